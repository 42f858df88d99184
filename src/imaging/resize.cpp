// Resampling on pixman images. Bilinear and Lanczos run as two one-axis passes
// (across, then down) with pixman's separable convolution filters: the kernel
// is the reconstruction filter when enlarging and the sampling filter, widened
// by the scale, when reducing, so that a reduction averages every source pixel.
// Grey images stay in one 8-bit channel (a8) so their values stay exact; RGBA
// is filtered premultiplied, so fully transparent pixels lend no colour.

#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include <fmt/format.h>

#include "imaging/image.hpp"

namespace imaging {

namespace {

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

// Pixels in one of pixman's 32-bit-aligned layouts, with the image that views them.
struct Surface {
    int width = 0;
    int height = 0;
    int stride = 0;  // bytes
    pixman_format_code_t format = PIXMAN_a8;
    std::vector<std::uint32_t> words;
    PixmanImage image;

    Surface(int w, int h, pixman_format_code_t f) : width(w), height(h), format(f) {
        const int bytes_per_pixel = f == PIXMAN_a8 ? 1 : 4;
        stride = (w * bytes_per_pixel + 3) / 4 * 4;
        words.assign(static_cast<std::size_t>(stride / 4) * h, 0);
        image.reset(pixman_image_create_bits(f, w, h, words.data(), stride));
        if (!image)
            throw ImageError(fmt::format("cannot create a {} x {} image for resampling", w, h));
    }
    std::uint8_t* row(int y) {
        return reinterpret_cast<std::uint8_t*>(words.data()) + static_cast<std::size_t>(y) * stride;
    }
};

pixman_format_code_t format_for(int channels) {
    switch (channels) {
        case 1:
            return PIXMAN_a8;
        case 3:
            return PIXMAN_x8r8g8b8;
        default:
            return PIXMAN_a8r8g8b8;
    }
}

Surface to_surface(const Image& image) {
    Surface s(image.width, image.height, format_for(image.channels));
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* src = image.row(y);
        std::uint8_t* dst = s.row(y);
        if (image.channels == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(image.width));
            continue;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(dst);
        for (int x = 0; x < image.width; ++x, src += image.channels) {
            std::uint32_t r = src[0], g = src[1], b = src[2], a = 255;
            if (image.channels == 4) {
                a = src[3];
                r = (r * a + 127) / 255;
                g = (g * a + 127) / 255;
                b = (b * a + 127) / 255;
            }
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    return s;
}

Image from_surface(Surface& s, int channels) {
    Image image(s.width, s.height, channels);
    for (int y = 0; y < s.height; ++y) {
        const std::uint8_t* src = s.row(y);
        std::uint8_t* dst = image.row(y);
        if (channels == 1) {
            std::memcpy(dst, src, static_cast<std::size_t>(s.width));
            continue;
        }
        const auto* in = reinterpret_cast<const std::uint32_t*>(src);
        for (int x = 0; x < s.width; ++x, dst += channels) {
            const std::uint32_t p = in[x];
            std::uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (channels == 4) {
                const std::uint32_t a = p >> 24;
                if (a == 0) {
                    r = g = b = 0;
                } else if (a < 255) {
                    r = std::min<std::uint32_t>(255, (r * 255 + a / 2) / a);
                    g = std::min<std::uint32_t>(255, (g * 255 + a / 2) / a);
                    b = std::min<std::uint32_t>(255, (b * 255 + a / 2) / a);
                }
                dst[3] = static_cast<std::uint8_t>(a);
            }
            dst[0] = static_cast<std::uint8_t>(r);
            dst[1] = static_cast<std::uint8_t>(g);
            dst[2] = static_cast<std::uint8_t>(b);
        }
    }
    return image;
}

// Filter parameters for one axis; the other axis keeps one tap of weight one.
std::unique_ptr<pixman_fixed_t, FilterParamsDeleter> axis_filter(bool across, double scale,
                                                                 Filter filter, int* n_params) {
    const pixman_kernel_t kernel =
        filter == Filter::Bilinear ? PIXMAN_KERNEL_LINEAR : PIXMAN_KERNEL_LANCZOS3;
    const bool reducing = scale > 1.0;
    const pixman_kernel_t reconstruct = reducing ? PIXMAN_KERNEL_IMPULSE : kernel;
    const pixman_kernel_t sample = reducing ? kernel : PIXMAN_KERNEL_IMPULSE;
    // BOX with IMPULSE at scale 1 is a single tap of weight one (IMPULSE with
    // IMPULSE would have no taps at all).
    const pixman_fixed_t s = pixman_double_to_fixed(scale);
    const pixman_fixed_t one = pixman_fixed_1;
    pixman_fixed_t* params = across ? pixman_filter_create_separable_convolution(
                                          n_params, s, one, reconstruct, PIXMAN_KERNEL_BOX, sample,
                                          PIXMAN_KERNEL_IMPULSE, subsample_bits, 0)
                                    : pixman_filter_create_separable_convolution(
                                          n_params, one, s, PIXMAN_KERNEL_BOX, reconstruct,
                                          PIXMAN_KERNEL_IMPULSE, sample, 0, subsample_bits);
    if (params == nullptr) throw ImageError("cannot create a resampling filter");
    return std::unique_ptr<pixman_fixed_t, FilterParamsDeleter>(params);
}

// Maps destination pixel centres onto the source: x_src = (x + 0.5) * sx.
void set_scale(pixman_image_t* src, double sx, double sy) {
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(sx), pixman_double_to_fixed(sy));
    if (!pixman_image_set_transform(src, &transform))
        throw ImageError("cannot set the resampling transform");
    pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
}

void composite(Surface& src, Surface& dst) {
    pixman_image_composite32(PIXMAN_OP_SRC, src.image.get(), nullptr, dst.image.get(), 0, 0, 0, 0,
                             0, 0, dst.width, dst.height);
}

Surface resample_axis(Surface& src, int w, int h, Filter filter) {
    const bool across = w != src.width;
    const double scale =
        across ? static_cast<double>(src.width) / w : static_cast<double>(src.height) / h;
    int n_params = 0;
    const auto params = axis_filter(across, scale, filter, &n_params);
    set_scale(src.image.get(), across ? scale : 1.0, across ? 1.0 : scale);
    if (!pixman_image_set_filter(src.image.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params.get(),
                                 n_params)) {
        throw ImageError("cannot set the resampling filter");
    }
    Surface dst(w, h, src.format);
    composite(src, dst);
    return dst;
}

}  // namespace

Image resize(const Image& image, int w, int h, Filter filter) {
    if (image.empty() || (image.channels != 1 && image.channels != 3 && image.channels != 4)) {
        throw ImageError(fmt::format("cannot resize an image of {} x {} pixels and {} channels",
                                     image.width, image.height, image.channels));
    }
    if (w < 1 || h < 1) {
        throw ImageError(fmt::format("cannot resize an image to {} x {} pixels", w, h));
    }
    if (w == image.width && h == image.height) return image;

    Surface src = to_surface(image);
    if (filter == Filter::Nearest) {
        set_scale(src.image.get(), static_cast<double>(image.width) / w,
                  static_cast<double>(image.height) / h);
        pixman_image_set_filter(src.image.get(), PIXMAN_FILTER_NEAREST, nullptr, 0);
        Surface dst(w, h, src.format);
        composite(src, dst);
        return from_surface(dst, image.channels);
    }
    if (w != image.width) {
        src = resample_axis(src, w, image.height, filter);
    }
    if (h != image.height) {
        src = resample_axis(src, w, h, filter);
    }
    return from_surface(src, image.channels);
}

}  // namespace imaging
