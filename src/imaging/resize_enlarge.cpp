// The bilinear enlargement of grey or RGB pixels, the view's every paint: two
// taps a pixel on each axis, in fixed point of our own with pixman's arithmetic
// and so its pixels, with SSE2 for the rows where the build has it.

#if QV_SIMD
#include <emmintrin.h>
#endif

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/resize_detail.hpp"

namespace imaging::detail {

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

namespace {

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

// Across, then down, each pass rounded to 8 bits, the source rows enlarged across
// once each and the two in use kept. The layout is a template constant: known
// where the rows are enlarged, it makes an RGB enlargement a tenth faster.
template <bool words>
void enlarge(const Image& image, const std::vector<Tap>& cols, const std::vector<Tap>& rows,
             const Box& window, Rows out) {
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
            std::uint8_t* dst = out.row(y);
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

}  // namespace

void enlarge_bilinear(const Image& image, const std::vector<Tap>& cols,
                      const std::vector<Tap>& rows, const Box& window, bool words, Rows out) {
    if (words)
        enlarge<true>(image, cols, rows, window, out);
    else
        enlarge<false>(image, cols, rows, window, out);
}

}  // namespace imaging::detail
