#pragma once
// Raster images: the one place for pixels, PNG/JPEG in and out and resampling.
// Used by the view, the comparison panel, the charts, the renderer and the tools.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace imaging {

/// An 8-bit image, rows from the top, `channels` bytes per pixel
/// (1 grey, 3 RGB, 4 RGBA; RGBA is not premultiplied).
struct Image {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<std::uint8_t> pixels;

    Image() = default;
    Image(int w, int h, int c, std::uint8_t fill = 0);
    std::uint8_t* row(int y) {
        return pixels.data() + static_cast<std::size_t>(y) * width * channels;
    }
    const std::uint8_t* row(int y) const {
        return pixels.data() + static_cast<std::size_t>(y) * width * channels;
    }
    bool empty() const { return width == 0 || height == 0; }
    bool operator==(const Image&) const = default;
};

/// A failed read, decode or write; what() names the file and the reason.
class ImageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// A picture refused for its size before its pixels were decoded; width and
/// height are the ones its header gives.
class ImageTooLarge : public ImageError {
  public:
    ImageTooLarge(const std::string& what, int width, int height)
        : ImageError(what), width(width), height(height) {}
    int width;
    int height;
};

/// Reads a PNG or JPEG file (by its signature), keeping its layout as 1, 3 or 4
/// channels (grey+alpha becomes RGBA, palettes expand, 16-bit drops to 8). Only
/// a regular file within fileio::image_cap is read.
Image read_image(const std::filesystem::path& path);

/// What read_image does with a picture that has a side longer than wanted.
enum class Oversize {
    Refuse,  ///< ImageTooLarge, before any pixel is decoded
    Reduce,  ///< reduced to fit within the bound, keeping its aspect ratio
};
/// As read_image, for a picture with a side longer than `longest`. Reduce
/// reduces while decoding where the format allows (PNG rows by a whole factor,
/// JPEG by DCT scaling), so that a picture many times the bound never takes its
/// full size in memory (an interlaced PNG does), then resizes the rest of the
/// way (bilinear).
Image read_image(const std::filesystem::path& path, int longest, Oversize oversize);

/// Layout conversions; luminance as ITU-R 601-2 (L = R*299/1000 + G*587/1000 + B*114/1000).
Image to_gray(const Image& image);
Image to_rgb(const Image& image);
Image to_rgba(const Image& image);

/// Row filters of the PNG encoder: `Adaptive` tries every filter per row (smallest
/// files, slowest); `Sub` is one cheap filter that suits flat-coloured drawings.
enum class PngFilter { Adaptive, Sub, None };

/// PNG bytes of the image at the given zlib level (0..9); the same image always
/// gives the same bytes.
std::vector<std::uint8_t> encode_png(const Image& image, int zlib_level = 6,
                                     PngFilter filter = PngFilter::Adaptive);

/// PNG bytes of the image with unfiltered rows at the given zlib level, the rows
/// deflated in pieces on up to `threads` threads (0: as many as the process may use,
/// at most 8). The same image and level always give the same bytes, whatever the
/// number of threads.
std::vector<std::uint8_t> encode_png_parallel(const Image& image, int zlib_level, int threads = 0);

/// Decodes PNG bytes held in memory; `name` stands for the file in errors.
Image decode_png(std::span<const std::uint8_t> bytes, const std::string& name);
/// Writes PNG bytes to `path` through fileio::replace_file: complete or left as
/// it was, its mode and links kept. ImageError on failure.
void write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

/// Box of pixels [x0, x1) × [y0, y1).
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const Box&) const = default;
};
/// Bounding box of the pixels with any non-zero channel; none when all are zero.
std::optional<Box> bbox(const Image& image);
Image crop(const Image& image, const Box& box);
/// Left-right mirror.
Image mirror(const Image& image);

enum class Filter { Nearest, Bilinear, Lanczos3 };
/// Resizes to exactly w × h; bilinear and Lanczos widen their support when
/// reducing, so a reduction averages every source pixel.
Image resize(const Image& image, int w, int h, Filter filter);
/// The part `window` of resize(image, w, h, filter), computed without the rest:
/// the same pixels as cropping the whole result, at the cost of the window only.
Image resize_window(const Image& image, int w, int h, const Box& window, Filter filter);
/// resize(image, w, h, Filter::Bilinear) of a grey or RGB image, written as
/// x8r8g8b8 words (0x00RRGGBB, the layout of X servers' 24-bit pixels) to rows
/// `stride` words apart from `out`, without an RGB picture between. ImageError
/// for an RGBA image, a bad size or a stride narrower than `w`.
void resize_xrgb(const Image& image, int w, int h, std::uint32_t* out, std::ptrdiff_t stride);
/// The largest side resize and resize_window accept.
inline constexpr int max_resize_side = 32767;

struct Size {
    int width = 0;
    int height = 0;
    bool operator==(const Size&) const = default;
};
/// The size of a w × h image reduced to fit within max_w × max_h, keeping its
/// aspect ratio: the side that limits takes its bound, the other the neighbouring
/// whole number that keeps the ratio closer (the lower one on a tie), at least 1.
/// A size that fits already is returned unchanged: it never enlarges.
Size fit_within(int w, int h, int max_w, int max_h);
/// The image resized to fit_within its size and the bounds; one that fits is returned as it is.
Image thumbnail(const Image& image, int max_w, int max_h, Filter filter = Filter::Bilinear);

}  // namespace imaging
