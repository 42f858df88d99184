// Names from data files stay inside their folder, after links are resolved.

#include <algorithm>

#include <fmt/format.h>

#include "fileio/fileio.hpp"

namespace fileio {

namespace fs = std::filesystem;

namespace {

// Whether `path` is `root` or lies below it; both resolved, compared by component.
bool within(const fs::path& root, const fs::path& path) {
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        // A trailing separator shows as an empty last component.
        if (r->empty() && std::next(r) == root.end()) break;
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

}  // namespace

fs::path inside(const fs::path& root, const fs::path& folder, const std::string& name) {
    const auto outside = [&] {
        return PathError(fmt::format("The path '{}' leads outside {}", name, root.string()));
    };
    if (fs::path(name).is_absolute()) throw outside();
    const auto resolved = [&](const fs::path& path) {
        std::error_code error;
        fs::path real = fs::weakly_canonical(fs::absolute(path, error), error);
        if (error)
            throw PathError(fmt::format("Cannot resolve the path '{}': {}", name, error.message()));
        return real;
    };
    const fs::path real = resolved(folder / name);
    if (!within(resolved(root), real)) throw outside();
    return real;
}

}  // namespace fileio
