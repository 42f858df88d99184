// Resizing: pixman's filters for nearest, Lanczos and RGBA (resize_pixman.cpp).
// Bilinear resampling of grey or RGB pixels, the view's every paint, runs in
// fixed point of our own instead, with the same arithmetic and filter tables and
// so the same pixels, at a fraction of the convolution's cost: an enlargement
// with two taps and SSE2 for the rows (resize_enlarge.cpp), a reduction with
// pixman's wider tables (resize_convolve.cpp).

#include <cstddef>
#include <cstdint>

#include <fmt/format.h>

#include "imaging/image.hpp"
#include "imaging/resize_detail.hpp"

namespace imaging {

using namespace detail;

Image resize(const Image& image, int w, int h, Filter filter) {
    return resize_window(image, w, h, Box{0, 0, w, h}, filter);
}

namespace {

void check_resize(const Image& image, int w, int h) {
    if (image.empty() || (image.channels != 1 && image.channels != 3 && image.channels != 4)) {
        throw ImageError(fmt::format("cannot resize an image of {} x {} pixels and {} channels",
                                     image.width, image.height, image.channels));
    }
    // Pixman's 16.16 fixed-point coordinates end at 32767.
    if (w < 1 || h < 1 || w > max_resize_side || h > max_resize_side) {
        throw ImageError(fmt::format("cannot resize an image to {} x {} pixels", w, h));
    }
}

}  // namespace

Image resize_window(const Image& image, int w, int h, const Box& window, Filter filter) {
    check_resize(image, w, h);
    if (window.x0 < 0 || window.y0 < 0 || window.x1 > w || window.y1 > h || window.x1 < window.x0 ||
        window.y1 < window.y0) {
        throw ImageError(fmt::format("window ({}, {}, {}, {}) lies outside the {} x {} image",
                                     window.x0, window.y0, window.x1, window.y1, w, h));
    }
    if (w == image.width && h == image.height) return crop(image, window);
    const int out_w = window.x1 - window.x0;
    const int out_h = window.y1 - window.y0;
    if (out_w == 0 || out_h == 0) return Image(out_w, out_h, image.channels);

    if (filter == Filter::Nearest) {
        const Surface src = to_surface(image);
        Surface dst(out_w, out_h, src.format);
        composite(
            src, dst,
            Sampling{static_cast<double>(image.width) / w, static_cast<double>(image.height) / h,
                     PIXMAN_FILTER_NEAREST, nullptr, 0, window.x0, window.y0});
        return from_surface(dst, image.channels);
    }
    // An axis that keeps its size is only cut to the window; the size is not
    // the same on both, so at least one pass runs.
    const bool across = w != image.width;
    const bool down = h != image.height;
    if (filter == Filter::Bilinear && image.channels != 4) {
        const BilinearTaps taps = bilinear_taps(image, w, h, window);
        if (!taps.enlarging()) return convolve_bilinear(image, taps.cols, taps.rows, window);
        Image out(out_w, out_h, image.channels);
        enlarge_bilinear(
            image, *taps.cols2, *taps.rows2, window, false,
            Rows{out.pixels.data(), static_cast<std::ptrdiff_t>(out_w) * image.channels});
        return out;
    }
    Surface src =
        to_surface(across ? image : crop(image, Box{window.x0, 0, window.x1, image.height}));
    if (across) {
        src = resample_axis(src, true, w, window.x0, down ? 0 : window.y0, out_w,
                            down ? image.height : out_h, filter);
    }
    if (down) {
        src = resample_axis(src, false, h, 0, window.y0, out_w, out_h, filter);
    }
    return from_surface(src, image.channels);
}

void resize_xrgb(const Image& image, int w, int h, std::uint32_t* out, std::ptrdiff_t stride) {
    check_resize(image, w, h);
    if (image.channels == 4) throw ImageError("cannot resize an RGBA image to x8r8g8b8 words");
    if (stride < w)
        throw ImageError(fmt::format("rows of {} words cannot hold {} pixels", stride, w));
    const auto row = [&](int y) { return out + static_cast<std::ptrdiff_t>(y) * stride; };
    const auto copy = [&](const Image& pixels) {
        for (int y = 0; y < h; ++y) row_to_words(row(y), pixels.row(y), w, pixels.channels, 0);
    };
    if (w == image.width && h == image.height) return copy(image);
    const Box whole{0, 0, w, h};
    const BilinearTaps taps = bilinear_taps(image, w, h, whole);
    if (!taps.enlarging()) return copy(convolve_bilinear(image, taps.cols, taps.rows, whole));
    enlarge_bilinear(image, *taps.cols2, *taps.rows2, whole, true,
                     Rows{reinterpret_cast<std::uint8_t*>(out),
                          stride * static_cast<std::ptrdiff_t>(sizeof *out)});
}

}  // namespace imaging
