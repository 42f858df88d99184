#pragma once
// Decoders behind read_image; each takes the whole file in memory and names
// `path` in its errors.

#include <cstdint>
#include <filesystem>
#include <span>

#include "imaging/image.hpp"

namespace imaging::detail {

/// Largest side and pixel count a decoder accepts, so a hostile header cannot
/// make the program allocate gigabytes.
inline constexpr int max_side = 1 << 15;
inline constexpr std::int64_t max_pixels = std::int64_t{1} << 28;

/// The longest side a caller wants, and what to do with a picture beyond it.
/// A reducing decoder may return a picture still above the bound (its longer
/// side never below it); read_image resizes it the rest of the way.
struct Bound {
    int longest = max_side;
    Oversize oversize = Oversize::Refuse;
};

Image decode_png(std::span<const std::uint8_t> bytes, const std::filesystem::path& path,
                 Bound bound = {});
Image decode_jpeg(std::span<const std::uint8_t> bytes, const std::filesystem::path& path,
                  Bound bound = {});

/// The error of a w × h picture refused for `bound`.
ImageTooLarge too_large(const std::filesystem::path& path, int w, int h, const Bound& bound);

/// Throws ImageError unless the image can be a PNG (1, 3 or 4 channels, not empty,
/// its buffer matching its size) and the level is a zlib level (0..9).
void check_encodable(const Image& image, int zlib_level);

}  // namespace imaging::detail
