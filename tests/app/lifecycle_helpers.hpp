#pragma once
// Helpers of the lifecycle tests: a write that fails part way, the child
// processes of the test, and whether the window is gone.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "shared/file_size_limit.hpp"
#include "tk/interp.hpp"

namespace app_test {

using qv_testing::FileSizeLimit;

/// Child processes of this test process, found through /proc.
inline std::vector<int> children() {
    std::vector<int> found;
    const std::string self = std::to_string(getpid());
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');  // the command name may hold blanks
        if (close == std::string::npos || close + 2 > line.size()) continue;
        std::istringstream rest(line.substr(close + 2));
        std::string state, ppid;
        rest >> state >> ppid;
        if (ppid == self) found.push_back(std::stoi(name));
    }
    return found;
}

/// True once the main window has been destroyed (Tk's commands then fail).
inline bool window_gone(tk::Interp& tk) {
    try {
        return !tk.to_bool(tk.call("winfo", "exists", "."));
    } catch (const tk::Error&) {
        return true;
    }
}

}  // namespace app_test
