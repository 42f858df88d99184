// The bilinear resampling of grey or RGB pixels that is no enlargement, in fixed
// point of our own with pixman's filter tables: the same arithmetic and so the
// same pixels as its separable convolution, at a fraction of its cost.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "imaging/resize_detail.hpp"

namespace imaging::detail {

namespace {

// pixman's rounding of a 16.16 sum to 8 bits.
inline std::uint8_t to_level(std::int32_t sum) {
    return static_cast<std::uint8_t>(std::clamp<std::int32_t>((sum + 0x8000) >> 16, 0, 255));
}

}  // namespace

// A bilinear table's weights add up to one (65536), so a sum of 8-bit values
// stays far inside 32 bits.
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

}  // namespace imaging::detail
