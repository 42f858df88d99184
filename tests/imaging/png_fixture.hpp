#pragma once
// Writes PNG files of any layout libpng knows, so the reader can be checked on
// palettes, low and high bit depths and interlacing.

#include <png.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <vector>

namespace imaging::testing {

struct PngLayout {
    int width = 0;
    int height = 0;
    int color_type = PNG_COLOR_TYPE_GRAY;
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<png_color> palette;                          // for palette images
    std::vector<std::uint8_t> palette_alpha;                 // tRNS of a palette image
    std::vector<std::uint8_t> rows;                          // packed rows as libpng takes them
    std::optional<png_color_16> transparent = std::nullopt;  // tRNS of a grey or RGB image
};

inline bool write_png_file(const std::filesystem::path& path, const PngLayout& layout) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const std::size_t stride = layout.rows.size() / static_cast<std::size_t>(layout.height);
    std::vector<png_bytep> rows(static_cast<std::size_t>(layout.height));
    for (int y = 0; y < layout.height; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(layout.rows.data()) + y * stride;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bit_depth, layout.color_type,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!layout.palette.empty()) {
        png_set_PLTE(png, info, layout.palette.data(), static_cast<int>(layout.palette.size()));
    }
    if (!layout.palette_alpha.empty()) {
        png_set_tRNS(png, info, layout.palette_alpha.data(),
                     static_cast<int>(layout.palette_alpha.size()), nullptr);
    }
    if (layout.transparent) {
        png_set_tRNS(png, info, nullptr, 0, &*layout.transparent);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

}  // namespace imaging::testing
