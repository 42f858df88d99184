#pragma once
// Masks written into a data root's projections folder for the view's tests.

#include <filesystem>
#include <fstream>
#include <string>

#include "imaging/image.hpp"

namespace view_testing {

/// A grey image of w × h zeros with the box [x0, x1) × [y0, y1) set to `value`.
inline imaging::Image block(int w, int h, int x0, int y0, int x1, int y1,
                            std::uint8_t value = 255) {
    imaging::Image image(w, h, 1);
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) image.row(y)[x] = value;
    }
    return image;
}

inline void write_mask(const std::filesystem::path& work, const std::string& name,
                       const imaging::Image& mask) {
    std::filesystem::create_directories(work / "projections");
    // A plain write: the tests write many masks and need no flush to disk.
    const std::vector<std::uint8_t> bytes = imaging::encode_png(mask, 1);
    std::ofstream(work / "projections" / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

}  // namespace view_testing
