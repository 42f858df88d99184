#pragma once
// Decoders behind read_image; each takes the whole file in memory and names
// `path` in its errors.

#include <cstdint>
#include <filesystem>
#include <span>

#include "imaging/image.hpp"

namespace imaging::detail {

Image decode_png(std::span<const std::uint8_t> bytes, const std::filesystem::path& path);
Image decode_jpeg(std::span<const std::uint8_t> bytes, const std::filesystem::path& path);

/// Throws ImageError unless the image can be a PNG (1, 3 or 4 channels, not empty,
/// its buffer matching its size) and the level is a zlib level (0..9).
void check_encodable(const Image& image, int zlib_level);

/// Largest side and pixel count a decoder accepts, so a hostile header cannot
/// make the program allocate gigabytes.
inline constexpr int max_side = 1 << 15;
inline constexpr std::int64_t max_pixels = std::int64_t{1} << 28;

}  // namespace imaging::detail
