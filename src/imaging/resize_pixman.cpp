// Resampling on pixman images. Bilinear and Lanczos run as two one-axis passes
// (across, then down) with pixman's separable convolution filters: the kernel
// is the reconstruction filter when enlarging and the sampling filter, widened
// by the scale, when reducing, so that a reduction averages every source pixel.
// Grey images stay in one 8-bit channel (a8) so their values stay exact; RGBA
// is filtered premultiplied, so fully transparent pixels lend no colour.

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

#include "imaging/resize_detail.hpp"

namespace imaging::detail {

namespace {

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

}  // namespace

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

Image from_surface(const Surface& s, int channels) {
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

FilterParams axis_filter(bool across, double scale, Filter filter, int* n_params) {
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
    return FilterParams(params);
}

namespace {

// Fills destination rows [y0, y0 + rows) with pixman images of their own, so
// bands can run on separate threads without sharing any pixman state.
bool composite_band(const Surface& src, Surface& dst, const Sampling& sampling, int y0, int rows) {
    const PixmanImage source = src.view(0, src.height);
    const PixmanImage target = dst.view(y0, rows);
    if (!source || !target) return false;
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(sampling.sx),
                                pixman_double_to_fixed(sampling.sy));
    if (!pixman_image_set_transform(source.get(), &transform) ||
        !pixman_image_set_filter(source.get(), sampling.filter, sampling.params,
                                 sampling.n_params)) {
        return false;
    }
    pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), sampling.x_offset,
                             sampling.y_offset + y0, 0, 0, 0, 0, dst.width, rows);
    return true;
}

}  // namespace

// Pixman's convolution costs tens of nanoseconds a pixel, so large images are
// split into bands of rows.
void composite(const Surface& src, Surface& dst, const Sampling& sampling) {
    in_bands(static_cast<long>(dst.width) * dst.height, dst.height, [&](int y0, int y1) {
        if (y1 != y0 && !composite_band(src, dst, sampling, y0, y1 - y0)) {
            throw ImageError(
                fmt::format("cannot resample to {} x {} pixels", dst.width, dst.height));
        }
    });
}

Surface resample_axis(const Surface& src, bool across, int full, int x_offset, int y_offset,
                      int out_w, int out_h, Filter filter) {
    const double scale =
        across ? static_cast<double>(src.width) / full : static_cast<double>(src.height) / full;
    int n_params = 0;
    const auto params = axis_filter(across, scale, filter, &n_params);
    const Sampling sampling{across ? scale : 1.0,
                            across ? 1.0 : scale,
                            PIXMAN_FILTER_SEPARABLE_CONVOLUTION,
                            params.get(),
                            n_params,
                            x_offset,
                            y_offset};
    Surface dst(out_w, out_h, src.format);
    composite(src, dst, sampling);
    return dst;
}

}  // namespace imaging::detail
