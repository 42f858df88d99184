// The entry point of both roles: the render worker, or the window process.
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "analysis_core/core.hpp"
#include "app/app.hpp"
#include "app/prefs.hpp"
#include "app/stop_signals.hpp"
#include "tk/interp.hpp"

#include "view/render_async/worker.hpp"

namespace {

std::filesystem::path executable(const char* argv0) {
    std::error_code error;
    auto self = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::absolute(argv0) : self;
}

}  // namespace

int main(int argc, char** argv) {
    // Past a file-size limit a write then fails with EFBIG, which every writer
    // handles, instead of ending the process with a cut file behind.
    std::signal(SIGXFSZ, SIG_IGN);
    if (render_async::is_worker(argc, argv)) return render_async::run_worker(argc, argv);
    std::optional<analysis_core::Core> core;
    try {
        core.emplace(analysis_core::Core::from_executable(executable(argv[0])));
    } catch (const std::exception& error) {
        std::cerr << "quorvane: " << error.what() << std::endl;
        return 1;
    }
    try {
        // From here a request to end closes the window once it runs, as its close
        // button does.
        app::StopSignals stop_signals;
        const std::vector<std::string> args(argv + 1, argv + argc);
        tk::Interp tk(argv[0], args);
        app::App window(tk, *core, app::AppPaths{core->base(), app::pref_path()});
        const tk::FileHandler on_stop = stop_signals.watch(tk, [&window] { window.close(); });
        if (app::wants_self_test(args)) window.arm_self_test();
        tk.main_loop();
    } catch (const std::exception& error) {
        std::cerr << "quorvane: " << error.what() << std::endl;
        return 1;
    }
    return 0;
}
