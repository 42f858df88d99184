// Resampling on pixman images. Bilinear and Lanczos run as two one-axis passes
// (across, then down) with pixman's separable convolution filters: the kernel
// is the reconstruction filter when enlarging and the sampling filter, widened
// by the scale, when reducing, so that a reduction averages every source pixel.
// Grey images stay in one 8-bit channel (a8) so their values stay exact; RGBA
// is filtered premultiplied, so fully transparent pixels lend no colour.
// Bilinear resampling of grey or RGB pixels, the view's every paint, runs in
// fixed point of our own instead, with the same arithmetic and filter tables and
// so the same pixels, at a fraction of the convolution's cost: an enlargement
// with two taps and SSE2 for the rows, a reduction with pixman's wider tables.

#include <pixman.h>

#if QV_SIMD
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "imaging/image.hpp"
#include "threads/pool.hpp"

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

// Pixman's convolution costs tens of nanoseconds a pixel, so large images are
// split into bands of rows.
void composite(const Surface& src, Surface& dst, const Sampling& sampling) {
    std::vector<char> ok(static_cast<std::size_t>(dst.height) + 1, 1);
    in_bands(static_cast<long>(dst.width) * dst.height, dst.height, [&](int y0, int y1) {
        ok[static_cast<std::size_t>(y0)] =
            y1 == y0 || composite_band(src, dst, sampling, y0, y1 - y0);
    });
    if (std::find(ok.begin(), ok.end(), 0) != ok.end()) {
        throw ImageError(fmt::format("cannot resample to {} x {} pixels", dst.width, dst.height));
    }
}

// One pass along one axis towards a whole size of `full` pixels on that axis,
// of which the destination holds `out_w` × `out_h` from (x_offset, y_offset).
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

// The taps of positions [offset, offset + count) of one axis resampled from `size`
// to `full` pixels with pixman's own filter table for that scale, placed as its
// separable convolution places them: `width` source indices (edges repeated
// outward) and 16.16 weights per position.
struct AxisTaps {
    int width = 0;
    std::vector<int> index;
    std::vector<int> weight;
};

AxisTaps convolution_taps(int size, int full, int offset, int count, Filter filter) {
    const double scale = static_cast<double>(size) / full;
    int n_params = 0;
    const auto params = axis_filter(true, scale, filter, &n_params);
    AxisTaps taps;
    taps.width = pixman_fixed_to_int(params.get()[0]);
    const int phase_shift = 16 - pixman_fixed_to_int(params.get()[2]);
    const pixman_fixed_t* table = params.get() + 4;
    const std::int64_t x_off =
        ((static_cast<std::int64_t>(taps.width) << 16) - pixman_fixed_1) >> 1;
    const std::int64_t step = pixman_double_to_fixed(scale);
    const std::int64_t first =
        (step * ((static_cast<std::int64_t>(offset) << 16) + 0x8000) + 0x8000) >> 16;
    taps.index.resize(static_cast<std::size_t>(count) * taps.width);
    taps.weight.resize(taps.index.size());
    for (int k = 0; k < count; ++k) {
        const std::int64_t v = first + step * k;
        const std::int64_t x =
            ((v >> phase_shift) << phase_shift) + ((std::int64_t{1} << phase_shift) >> 1);
        const int phase = static_cast<int>((x & 0xffff) >> phase_shift);
        const int x1 = static_cast<int>((x - pixman_fixed_e - x_off) >> 16);
        for (int j = 0; j < taps.width; ++j) {
            const std::size_t at = static_cast<std::size_t>(k) * taps.width + j;
            taps.index[at] = std::clamp(x1 + j, 0, size - 1);
            taps.weight[at] = table[static_cast<std::size_t>(phase) * taps.width + j];
        }
    }
    return taps;
}

// One output position of a bilinear enlargement on one axis: the two source
// pixels (as indices) and the left one's weight in 1/512ths (the right one has
// the rest).
struct Tap {
    int left = 0;
    int right = 0;
    int weight = 0;
};

// The taps of an enlargement, whose filter has two taps at weights that are whole
// 1/512ths (phases in the middle of 1/256ths of a pixel); none when it has not.
std::optional<std::vector<Tap>> two_taps(const AxisTaps& taps) {
    if (taps.width != 2) return std::nullopt;
    std::vector<Tap> out(taps.index.size() / 2);
    for (std::size_t k = 0; k < out.size(); ++k) {
        const int w = taps.weight[2 * k];
        if (w % 128 != 0 || w + taps.weight[2 * k + 1] != pixman_fixed_1) return std::nullopt;
        out[k] = {taps.index[2 * k], taps.index[2 * k + 1], w / 128};
    }
    return out;
}

// (a × w + b × (512 − w) + 256) / 512: pixman's rounding of a two-tap sum in 16.16.
inline std::uint8_t mix(unsigned a, unsigned b, unsigned w) {
    return static_cast<std::uint8_t>((a * w + b * (512 - w) + 256) >> 9);
}

void mix_rows(std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, int w,
              std::size_t n) {
    std::size_t i = 0;
#if QV_SIMD
    // Eight values a step: a and b interleaved as 16-bit pairs, one multiply-add
    // with the weight pair.
    const __m128i weights = _mm_set1_epi32((512 - w) << 16 | w);
    const __m128i round = _mm_set1_epi32(256);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 16 <= n; i += 16) {
        const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        const auto half = [&](__m128i a16, __m128i b16) {
            const __m128i lo = _mm_madd_epi16(_mm_unpacklo_epi16(a16, b16), weights);
            const __m128i hi = _mm_madd_epi16(_mm_unpackhi_epi16(a16, b16), weights);
            return _mm_packs_epi32(_mm_srli_epi32(_mm_add_epi32(lo, round), 9),
                                   _mm_srli_epi32(_mm_add_epi32(hi, round), 9));
        };
        const __m128i low = half(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vb, zero));
        const __m128i high = half(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vb, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
#endif
    for (; i < n; ++i) out[i] = mix(a[i], b[i], static_cast<unsigned>(w));
}

// One source row enlarged across: `channels` values per pixel, one tap per output pixel.
template <int C>
void mix_across(std::uint8_t* out, const std::uint8_t* row, const std::vector<Tap>& taps) {
    for (const Tap& t : taps) {
        const std::uint8_t* a = row + static_cast<std::size_t>(t.left) * C;
        const std::uint8_t* b = row + static_cast<std::size_t>(t.right) * C;
        for (int k = 0; k < C; ++k) *out++ = mix(a[k], b[k], static_cast<unsigned>(t.weight));
    }
}

// Pixels of a grey or RGB row as x8r8g8b8 words, with `pad` copies of each edge
// pixel outside it.
void row_to_words(std::uint32_t* out, const std::uint8_t* row, int width, int channels, int pad) {
    const auto word = [&](int x) {
        const std::uint8_t* p = row + static_cast<std::size_t>(x) * channels;
        return channels == 1 ? 0x010101u * p[0]
                             : std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
    };
    for (int k = 0; k < pad; ++k) *out++ = word(0);
    for (int x = 0; x < width; ++x) *out++ = word(x);
    for (int k = 0; k < pad; ++k) *out++ = word(width - 1);
}

// The taps of an enlargement across words: the word where each output pixel's
// pair starts in a row padded with one edge copy on each side (the right one
// follows it), and the weight pair for a 16-bit multiply-add.
struct WordTaps {
    std::vector<int> start;
    std::vector<std::uint32_t> weights;
};

WordTaps word_taps(const std::vector<Tap>& taps) {
    WordTaps out;
    out.start.reserve(taps.size());
    out.weights.reserve(taps.size());
    for (const Tap& t : taps) {
        // A pair cut at the left edge is (edge, edge); every other starts at its
        // left pixel, the edge copies standing in for the pixels beyond the row.
        out.start.push_back(t.left == t.right && t.left == 0 ? 0 : t.left + 1);
        out.weights.push_back(static_cast<std::uint32_t>(512 - t.weight) << 16 |
                              static_cast<std::uint32_t>(t.weight));
    }
    return out;
}

// One padded row of words enlarged across.
void mix_words_across(std::uint32_t* out, const std::uint32_t* padded, const WordTaps& taps) {
    const std::size_t n = taps.start.size();
    std::size_t k = 0;
#if QV_SIMD
    // Two output pixels a step: each pair's channels interleaved as 16-bit
    // (left, right) and multiplied and added with its weight pair.
    const __m128i zero = _mm_setzero_si128();
    const __m128i round = _mm_set1_epi32(256);
    const auto one = [&](std::size_t at) {
        __m128i pair = _mm_unpacklo_epi8(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(padded + taps.start[at])), zero);
        pair = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
        const __m128i sum =
            _mm_madd_epi16(pair, _mm_set1_epi32(static_cast<int>(taps.weights[at])));
        return _mm_srli_epi32(_mm_add_epi32(sum, round), 9);
    };
    for (; k + 2 <= n; k += 2) {
        const __m128i pixels = _mm_packs_epi32(one(k), one(k + 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(pixels, pixels));
    }
#endif
    for (; k < n; ++k) {
        const auto* a = reinterpret_cast<const std::uint8_t*>(padded + taps.start[k]);
        const auto* b = a + 4;
        auto* o = reinterpret_cast<std::uint8_t*>(out + k);
        const unsigned w = taps.weights[k] & 0xffff;
        for (int c = 0; c < 4; ++c) o[c] = mix(a[c], b[c], w);
    }
}

// The part `window` of a bilinear enlargement of a grey or RGB image (neither axis
// reduced) with the taps of its resampled axes: across, then down, each pass
// rounded to 8 bits, the source rows enlarged across once each and the two in use
// kept. Row y of the window goes to out_row(y): the image's own layout, or
// x8r8g8b8 words when `words`.
template <class OutRow>
void enlarge_bilinear(const Image& image, const std::vector<Tap>& cols,
                      const std::vector<Tap>& rows, const Box& window, bool words,
                      OutRow&& out_row) {
    const int c = image.channels;
    const int out_w = window.x1 - window.x0;
    const int out_h = window.y1 - window.y0;
    const bool across = !cols.empty();
    const bool down = !rows.empty();
    const std::size_t line = static_cast<std::size_t>(out_w) * (words ? 4 : c);
    const WordTaps col_words = words && across ? word_taps(cols) : WordTaps();
    in_bands(static_cast<long>(out_w) * out_h, out_h, [&](int y0, int y1) {
        // Source row `y` enlarged across, in one of two kept lines; the one
        // holding `keep` stays.
        const bool held_lines = across || words;
        std::vector<std::uint32_t> held[2] = {
            std::vector<std::uint32_t>(held_lines ? (line + 3) / 4 : 0),
            std::vector<std::uint32_t>(held_lines ? (line + 3) / 4 : 0)};
        std::vector<std::uint32_t> padded(words && across ? image.width + 2 : 0);
        int held_row[2] = {-1, -1};
        const auto source = [&](int y, int keep) -> const std::uint8_t* {
            if (!held_lines) return image.row(y) + static_cast<std::size_t>(window.x0) * c;
            for (int k = 0; k < 2; ++k)
                if (held_row[k] == y) return reinterpret_cast<const std::uint8_t*>(held[k].data());
            const int k = held_row[0] == keep ? 1 : 0;
            held_row[k] = y;
            if (words && across) {
                row_to_words(padded.data(), image.row(y), image.width, c, 1);
                mix_words_across(held[k].data(), padded.data(), col_words);
            } else if (words) {
                row_to_words(held[k].data(), image.row(y) + static_cast<std::size_t>(window.x0) * c,
                             out_w, c, 0);
            } else if (c == 1) {
                mix_across<1>(reinterpret_cast<std::uint8_t*>(held[k].data()), image.row(y), cols);
            } else {
                mix_across<3>(reinterpret_cast<std::uint8_t*>(held[k].data()), image.row(y), cols);
            }
            return reinterpret_cast<const std::uint8_t*>(held[k].data());
        };
        for (int y = y0; y < y1; ++y) {
            std::uint8_t* dst = out_row(y);
            if (!down) {
                std::memcpy(dst, source(window.y0 + y, -1), line);
                continue;
            }
            const Tap& t = rows[static_cast<std::size_t>(y)];
            const std::uint8_t* a = source(t.left, -1);
            const std::uint8_t* b = source(t.right, t.left);
            mix_rows(dst, a, b, t.weight, line);
        }
    });
}

// pixman's rounding of a 16.16 sum to 8 bits.
inline std::uint8_t to_level(std::int32_t sum) {
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>((sum + 0x8000) >> 16, 0, 255));
}

// The part `window` of the bilinear resampling of a grey or RGB image with the
// taps of its resampled axes: pixman's separable convolution (across, then down,
// each pass rounded to 8 bits) with its own filter tables, on the pixels as they
// are, without its 32-bit surfaces. A bilinear table's weights add up to one
// (65536), so a sum of 8-bit values stays far inside 32 bits.
Image convolve_bilinear(const Image& image, const AxisTaps& cols, const AxisTaps& rows,
                        const Box& window) {
    const int c = image.channels;
    const int out_w = window.x1 - window.x0;
    const int out_h = window.y1 - window.y0;
    const bool across = cols.width > 0;
    const bool down = rows.width > 0;
    const std::size_t line = static_cast<std::size_t>(out_w) * c;
    // Source row `y` resampled across into `out`.
    const auto across_row = [&](int y, std::uint8_t* out) {
        const std::uint8_t* row = image.row(y);
        if (!across) {
            std::memcpy(out, row + static_cast<std::size_t>(window.x0) * c, line);
            return;
        }
        if (c == 1) {
            // Masks, the common case: one value a pixel.
            for (int k = 0; k < out_w; ++k) {
                const int* index = &cols.index[static_cast<std::size_t>(k) * cols.width];
                const int* weight = &cols.weight[static_cast<std::size_t>(k) * cols.width];
                std::int32_t sum = 0;
                for (int j = 0; j < cols.width; ++j) sum += std::int32_t{row[index[j]]} * weight[j];
                out[k] = to_level(sum);
            }
            return;
        }
        for (int k = 0; k < out_w; ++k) {
            const int* index = &cols.index[static_cast<std::size_t>(k) * cols.width];
            const int* weight = &cols.weight[static_cast<std::size_t>(k) * cols.width];
            for (int ch = 0; ch < c; ++ch) {
                std::int32_t sum = 0;
                for (int j = 0; j < cols.width; ++j)
                    sum +=
                        std::int32_t{row[static_cast<std::size_t>(index[j]) * c + ch]} * weight[j];
                out[static_cast<std::size_t>(k) * c + ch] = to_level(sum);
            }
        }
    };
    Image out(out_w, out_h, c);
    in_bands(static_cast<long>(out_w) * out_h, out_h, [&](int y0, int y1) {
        if (y1 == y0) return;
        if (!down) {
            for (int y = y0; y < y1; ++y) across_row(window.y0 + y, out.row(y));
            return;
        }
        // The source rows this band reads, resampled across once each.
        const auto first = rows.index.begin() + static_cast<std::ptrdiff_t>(y0) * rows.width;
        const auto last = rows.index.begin() + static_cast<std::ptrdiff_t>(y1) * rows.width;
        const int lo = *std::min_element(first, last);
        const int hi = *std::max_element(first, last);
        std::vector<std::uint8_t> resampled(static_cast<std::size_t>(hi - lo + 1) * line);
        for (int y = lo; y <= hi; ++y)
            across_row(y, resampled.data() + static_cast<std::size_t>(y - lo) * line);
        std::vector<std::int32_t> sum(line);
        for (int y = y0; y < y1; ++y) {
            std::fill(sum.begin(), sum.end(), 0);
            for (int j = 0; j < rows.width; ++j) {
                const std::size_t at = static_cast<std::size_t>(y) * rows.width + j;
                const int weight = rows.weight[at];
                if (weight == 0) continue;
                // Apart, so the compiler may run the loop on vectors.
                const std::uint8_t* __restrict src =
                    resampled.data() + static_cast<std::size_t>(rows.index[at] - lo) * line;
                std::int32_t* __restrict acc = sum.data();
                for (std::size_t i = 0; i < line; ++i) acc[i] += std::int32_t{src[i]} * weight;
            }
            std::uint8_t* dst = out.row(y);
            for (std::size_t i = 0; i < line; ++i) dst[i] = to_level(sum[i]);
        }
    });
    return out;
}

}  // namespace

Image resize(const Image& image, int w, int h, Filter filter) {
    return resize_window(image, w, h, Box{0, 0, w, h}, filter);
}

namespace {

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

BilinearTaps bilinear_taps(const Image& image, int w, int h, const Box& window) {
    BilinearTaps taps;
    const int out_w = window.x1 - window.x0;
    const int out_h = window.y1 - window.y0;
    taps.cols2.emplace();
    taps.rows2.emplace();
    if (w != image.width) {
        taps.cols = convolution_taps(image.width, w, window.x0, out_w, Filter::Bilinear);
        taps.cols2 = two_taps(taps.cols);
    }
    if (h != image.height) {
        taps.rows = convolution_taps(image.height, h, window.y0, out_h, Filter::Bilinear);
        taps.rows2 = two_taps(taps.rows);
    }
    return taps;
}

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
        enlarge_bilinear(image, *taps.cols2, *taps.rows2, window, false,
                         [&](int y) { return out.row(y); });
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
                     [&](int y) { return reinterpret_cast<std::uint8_t*>(row(y)); });
}

}  // namespace imaging
