// The bilinear resampler of grey and RGB pixels runs in fixed point of its own
// and promises pixman's pixels: here pixman itself resamples the same input,
// with its separable convolution along each axis that changes size (across, then
// down), and every pixel must be equal.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "imaging/image.hpp"

namespace imaging {
namespace {

// 32-bit-aligned rows of one pixman format.
struct Bits {
    int width = 0;
    int height = 0;
    pixman_format_code_t format = PIXMAN_a8;
    int stride = 0;
    std::vector<std::uint32_t> words;

    Bits(int w, int h, pixman_format_code_t f)
        : width(w),
          height(h),
          format(f),
          stride(((f == PIXMAN_a8 ? w : 4 * w) + 3) / 4 * 4),
          words(static_cast<std::size_t>(stride / 4) * h) {}
    std::uint8_t* row(int y) {
        return reinterpret_cast<std::uint8_t*>(words.data()) + static_cast<std::size_t>(y) * stride;
    }
};

struct Unref {
    void operator()(pixman_image_t* image) const { pixman_image_unref(image); }
};
using PixmanImage = std::unique_ptr<pixman_image_t, Unref>;

PixmanImage view(Bits& b) {
    return PixmanImage(
        pixman_image_create_bits(b.format, b.width, b.height, b.words.data(), b.stride));
}

// One axis towards `full` pixels: the linear kernel reconstructs when enlarging
// and, widened by the scale, samples when reducing; 8 subsample bits.
Bits pixman_axis(Bits& src, bool across, int full) {
    const double scale =
        across ? static_cast<double>(src.width) / full : static_cast<double>(src.height) / full;
    const bool reducing = scale > 1.0;
    const pixman_kernel_t reconstruct = reducing ? PIXMAN_KERNEL_IMPULSE : PIXMAN_KERNEL_LINEAR;
    const pixman_kernel_t sample = reducing ? PIXMAN_KERNEL_LINEAR : PIXMAN_KERNEL_IMPULSE;
    const pixman_fixed_t s = pixman_double_to_fixed(scale);
    int n_params = 0;
    pixman_fixed_t* params = across ? pixman_filter_create_separable_convolution(
                                          &n_params, s, pixman_fixed_1, reconstruct,
                                          PIXMAN_KERNEL_BOX, sample, PIXMAN_KERNEL_IMPULSE, 8, 0)
                                    : pixman_filter_create_separable_convolution(
                                          &n_params, pixman_fixed_1, s, PIXMAN_KERNEL_BOX,
                                          reconstruct, PIXMAN_KERNEL_IMPULSE, sample, 0, 8);
    EXPECT_NE(params, nullptr);
    Bits dst(across ? full : src.width, across ? src.height : full, src.format);
    const PixmanImage source = view(src);
    const PixmanImage target = view(dst);
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, across ? s : pixman_fixed_1,
                                across ? pixman_fixed_1 : s);
    EXPECT_TRUE(pixman_image_set_transform(source.get(), &transform));
    EXPECT_TRUE(pixman_image_set_filter(source.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params,
                                        n_params));
    pixman_image_set_repeat(source.get(), PIXMAN_REPEAT_PAD);
    pixman_image_composite32(PIXMAN_OP_SRC, source.get(), nullptr, target.get(), 0, 0, 0, 0, 0, 0,
                             dst.width, dst.height);
    std::free(params);
    return dst;
}

Image pixman_bilinear(const Image& image, int w, int h) {
    const bool grey = image.channels == 1;
    Bits bits(image.width, image.height, grey ? PIXMAN_a8 : PIXMAN_x8r8g8b8);
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* in = image.row(y);
        if (grey) {
            std::memcpy(bits.row(y), in, static_cast<std::size_t>(image.width));
            continue;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(bits.row(y));
        for (int x = 0; x < image.width; ++x, in += 3)
            out[x] = 0xff000000u | std::uint32_t{in[0]} << 16 | std::uint32_t{in[1]} << 8 | in[2];
    }
    if (w != image.width) bits = pixman_axis(bits, true, w);
    if (h != image.height) bits = pixman_axis(bits, false, h);
    Image out(w, h, image.channels);
    for (int y = 0; y < h; ++y) {
        if (grey) {
            std::memcpy(out.row(y), bits.row(y), static_cast<std::size_t>(w));
            continue;
        }
        const auto* in = reinterpret_cast<const std::uint32_t*>(bits.row(y));
        std::uint8_t* o = out.row(y);
        for (int x = 0; x < w; ++x, o += 3) {
            o[0] = static_cast<std::uint8_t>(in[x] >> 16);
            o[1] = static_cast<std::uint8_t>(in[x] >> 8);
            o[2] = static_cast<std::uint8_t>(in[x]);
        }
    }
    return out;
}

int differing(const Image& a, const Image& b) {
    int n = 0;
    for (std::size_t i = 0; i < a.pixels.size(); i += a.channels)
        n += std::memcmp(&a.pixels[i], &b.pixels[i], static_cast<std::size_t>(a.channels)) != 0;
    return n;
}

TEST(Resize, BilinearGivesPixmansPixels) {
    const struct {
        int sw, sh, w, h;
    } cases[] = {
        {640, 480, 213, 160},   // by three, a whole factor
        {700, 333, 251, 97},    // by 2.79 and 3.43: odd sizes, non-whole factors
        {333, 251, 200, 151},   // by 1.66, just past the two-tap range
        {97, 89, 96, 88},       // by a hair
        {1000, 37, 7, 5},       // by 143 across: wide tables
        {45, 20, 1, 1},         // to one pixel
        {45, 1, 13, 1},         // a one-pixel row, reduced across
        {1, 45, 1, 13},         // a one-pixel column, reduced down
        {45, 20, 45, 7},        // width kept, reduced down
        {45, 20, 11, 20},       // height kept, reduced across
        {45, 20, 90, 7},        // enlarged across, reduced down
        {45, 20, 13, 61},       // reduced across, enlarged down
        {5, 3, 19, 7},          // enlarged, odd sizes
        {1, 1, 7, 3},           // one pixel spread
        {700, 333, 1210, 576},  // a render enlarged on the default canvas
    };
    std::mt19937 rng(23);
    for (int channels : {1, 3}) {
        for (const auto& c : cases) {
            Image image(c.sw, c.sh, channels);
            for (auto& v : image.pixels) v = static_cast<std::uint8_t>(rng());
            const Image want = pixman_bilinear(image, c.w, c.h);
            const std::string name = std::to_string(channels) + "ch " + std::to_string(c.sw) + "x" +
                                     std::to_string(c.sh) + " to " + std::to_string(c.w) + "x" +
                                     std::to_string(c.h);
            const Image got = resize(image, c.w, c.h, Filter::Bilinear);
            ASSERT_EQ(got.width, c.w) << name;
            ASSERT_EQ(got.height, c.h) << name;
            EXPECT_EQ(differing(got, want), 0) << "resize " << name;

            std::vector<std::uint32_t> words(static_cast<std::size_t>(c.w) * c.h);
            resize_xrgb(image, c.w, c.h, words.data(), c.w);
            const Image rgb = to_rgb(want);
            int wrong = 0;
            for (int y = 0; y < c.h; ++y) {
                for (int x = 0; x < c.w; ++x) {
                    const std::uint8_t* p = rgb.row(y) + 3 * x;
                    wrong += words[static_cast<std::size_t>(y) * c.w + x] !=
                             (std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
                }
            }
            EXPECT_EQ(wrong, 0) << "resize_xrgb " << name;
        }
    }
}

}  // namespace
}  // namespace imaging
