// Names from data files stay inside their folder, judged on the name itself.

#include <fmt/format.h>

#include "fileio/fileio.hpp"

namespace fileio {

namespace fs = std::filesystem;

namespace {

// `path` made absolute against the working folder and lexically normalised:
// "." and ".." are taken as written, links are not looked at.
fs::path normal(const fs::path& path) {
    std::error_code error;
    fs::path whole = fs::absolute(path, error);
    if (error) whole = path;
    return whole.lexically_normal();
}

}  // namespace

fs::path inside(const fs::path& root, const fs::path& folder, const std::string& name) {
    const auto outside = [&] {
        return PathError(fmt::format("The path '{}' leads outside {}", name, root.string()));
    };
    if (fs::path(name).is_absolute()) throw outside();
    // Joined lexically first, so a ".." never climbs out through a link in the
    // folder: what was judged is what is opened.
    const fs::path file = normal(folder / name);
    const fs::path relative = file.lexically_relative(normal(root));
    if (relative.empty() || *relative.begin() == "..") throw outside();
    return file;
}

}  // namespace fileio
