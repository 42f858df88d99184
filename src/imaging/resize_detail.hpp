#pragma once
// The parts of resize, resize_window and resize_xrgb (resize.cpp), one file each:
// pixman's surfaces, filter tables and convolution (resize_pixman.cpp), the taps
// read from those tables (resize_taps.cpp), the bilinear convolution in fixed point
// of our own (resize_convolve.cpp) and the two-tap enlargement with SSE2 rows
// (resize_enlarge.cpp); all of them run in the row bands below.

#include <pixman.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "imaging/image.hpp"
#include "threads/pool.hpp"

namespace imaging::detail {

// Pixman: its images, filters and convolution.

// Phases of each filter: a sample point lands within 1/512 of a source pixel of
// where it should.
constexpr int subsample_bits = 8;

struct PixmanImageDeleter {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, PixmanImageDeleter>;

struct FilterParamsDeleter {
    void operator()(pixman_fixed_t* params) const { std::free(params); }
};
using FilterParams = std::unique_ptr<pixman_fixed_t, FilterParamsDeleter>;

// Pixels in one of pixman's 32-bit-aligned layouts.
struct Surface {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes
    pixman_format_code_t format = PIXMAN_a8;
    std::vector<std::uint32_t> words;

    Surface(int w, int h, pixman_format_code_t f) : width(w), height(h), format(f) {
        const int bytes_per_pixel = f == PIXMAN_a8 ? 1 : 4;
        stride = (w * bytes_per_pixel + 3) / 4 * 4;
        words.assign(static_cast<std::size_t>(stride / 4) * h, 0);
    }
    std::uint8_t* row(int y) {
        return reinterpret_cast<std::uint8_t*>(words.data()) + static_cast<std::size_t>(y) * stride;
    }
    const std::uint8_t* row(int y) const {
        return reinterpret_cast<const std::uint8_t*>(words.data()) +
               static_cast<std::size_t>(y) * stride;
    }
    // A pixman view of rows [y0, y0 + rows); pixman never writes to a source.
    PixmanImage view(int y0, int rows) const {
        auto* bits = reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(row(y0)));
        return PixmanImage(pixman_image_create_bits(format, width, rows, bits, stride));
    }
};

/// The image's pixels in pixman's layout for its channels: a8, x8r8g8b8, or
/// a8r8g8b8 premultiplied.
Surface to_surface(const Image& image);
/// The surface's pixels as an image of `channels` channels, RGBA unpremultiplied.
Image from_surface(const Surface& s, int channels);

/// Filter parameters for one axis; the other axis keeps one tap of weight one.
FilterParams axis_filter(bool across, double scale, Filter filter, int* n_params);

// How destination pixels sample the source: a scale of pixel centres,
// x_src = (x + 0.5) * sx, the edge pixels repeated outward, and a filter.
struct Sampling {
    double sx = 1.0;
    double sy = 1.0;
    pixman_filter_t filter = PIXMAN_FILTER_NEAREST;
    const pixman_fixed_t* params = nullptr;
    int n_params = 0;
    // Where the destination starts within the whole resized image.
    int x_offset = 0;
    int y_offset = 0;
};

/// Fills `dst` from `src` as `sampling` says, in row bands; ImageError when
/// pixman refuses.
void composite(const Surface& src, Surface& dst, const Sampling& sampling);

/// One pass along one axis towards a whole size of `full` pixels on that axis,
/// of which the destination holds `out_w` × `out_h` from (x_offset, y_offset).
Surface resample_axis(const Surface& src, bool across, int full, int x_offset, int y_offset,
                      int out_w, int out_h, Filter filter);

// Bands.

// Threads at work on the bands of one image: the view enlarges a picture on every
// paint, and beyond this more threads mostly mean more of them to wait for.
constexpr int band_threads = 8;

// Runs band(y0, y1) over row bands of a `rows`-row destination of `pixels`
// pixels, on the process's threads: one band per 2^15 pixels, at most four per
// thread, so that a thread that wakes late finds the others have taken its share.
template <class Band>
void in_bands(long pixels, int rows, Band&& band) {
    constexpr long pixels_per_band = 1L << 15;
    const int workers = std::min(band_threads, threads::shared_pool().size());
    const int bands = static_cast<int>(std::clamp(pixels / pixels_per_band, 1L, 4L * workers));
    threads::shared_pool().run(bands, workers, [&](int b) {
        band(static_cast<int>(static_cast<long>(rows) * b / bands),
             static_cast<int>(static_cast<long>(rows) * (b + 1) / bands));
    });
}

// Taps.

// The taps of positions [offset, offset + count) of one axis resampled from `size`
// to `full` pixels with pixman's own filter table for that scale, placed as its
// separable convolution places them: `width` source indices (edges repeated
// outward) and 16.16 weights per position.
struct AxisTaps {
    int width = 0;
    std::vector<int> index;
    std::vector<int> weight;
};

AxisTaps convolution_taps(int size, int full, int offset, int count, Filter filter);

// One output position of a bilinear enlargement on one axis: the two source
// pixels (as indices) and the left one's weight in 1/512ths (the right one has
// the rest).
struct Tap {
    int left = 0;
    int right = 0;
    int weight = 0;
};

/// The taps of an enlargement, whose filter has two taps at weights that are whole
/// 1/512ths (phases in the middle of 1/256ths of a pixel); none when it has not.
std::optional<std::vector<Tap>> two_taps(const AxisTaps& taps);

// The taps of a bilinear resampling of a grey or RGB image to the part `window`
// of w × h: pixman's tables for each resampled axis (none for an axis that keeps
// its size), and their two-tap form when the whole resampling is an enlargement.
struct BilinearTaps {
    AxisTaps cols;
    AxisTaps rows;
    std::optional<std::vector<Tap>> cols2;
    std::optional<std::vector<Tap>> rows2;
    bool enlarging() const { return cols2 && rows2; }
};

BilinearTaps bilinear_taps(const Image& image, int w, int h, const Box& window);

// The bilinear resampling of grey or RGB pixels in fixed point.

/// The part `window` of the bilinear resampling of a grey or RGB image with the
/// taps of its resampled axes: pixman's separable convolution (across, then down,
/// each pass rounded to 8 bits) with its own filter tables, on the pixels as they
/// are, without its 32-bit surfaces.
Image convolve_bilinear(const Image& image, const AxisTaps& cols, const AxisTaps& rows,
                        const Box& window);

/// Rows of bytes `stride` bytes apart from `first`.
struct Rows {
    std::uint8_t* first = nullptr;
    std::ptrdiff_t stride = 0;
    std::uint8_t* row(int y) const { return first + static_cast<std::ptrdiff_t>(y) * stride; }
};

/// The part `window` of a bilinear enlargement of a grey or RGB image (neither axis
/// reduced) with the taps of its resampled axes, written to `out`: row y of the
/// window in the image's own layout, or as x8r8g8b8 words when `words`.
void enlarge_bilinear(const Image& image, const std::vector<Tap>& cols,
                      const std::vector<Tap>& rows, const Box& window, bool words, Rows out);

/// Pixels of a grey or RGB row as x8r8g8b8 words, with `pad` copies of each edge
/// pixel outside it.
void row_to_words(std::uint32_t* out, const std::uint8_t* row, int width, int channels, int pad);

}  // namespace imaging::detail
