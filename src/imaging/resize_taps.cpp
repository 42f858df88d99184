// The taps of pixman's filter tables, placed where its separable convolution
// places them, for the fixed-point bilinear paths.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "imaging/resize_detail.hpp"

namespace imaging::detail {

// Each of the `count` output pixels from `offset` on gets taps.width consecutive entries in index
// and weight.
AxisTaps convolution_taps(int size, int full, int offset, int count, Filter filter) {
    const double scale = static_cast<double>(size) / full;
    int n_params = 0;
    // Rows ask for the across filter too, because its table is the one right after the four header
    // values.
    const auto params = axis_filter(true, scale, filter, &n_params);
    AxisTaps taps;
    taps.width = pixman_fixed_to_int(params.get()[0]);
    const int phase_shift = 16 - pixman_fixed_to_int(params.get()[2]);
    const pixman_fixed_t* table = params.get() + 4;
    const std::int64_t x_off =
        ((static_cast<std::int64_t>(taps.width) << 16) - pixman_fixed_1) >> 1;
    const std::int64_t step = pixman_double_to_fixed(scale);
    // The first pixel's centre in 16.16 source coordinates: 100 pixels to 200 from offset 0 has
    // step 0x8000 and gives 0x4000, a quarter pixel.
    const std::int64_t first =
        (step * ((static_cast<std::int64_t>(offset) << 16) + 0x8000) + 0x8000) >> 16;
    taps.index.resize(static_cast<std::size_t>(count) * taps.width);
    taps.weight.resize(taps.index.size());
    for (int k = 0; k < count; ++k) {
        const std::int64_t v = first + step * k;
        // Snapped to the middle of its phase, since the table holds one set of weights per phase.
        const std::int64_t x =
            ((v >> phase_shift) << phase_shift) + ((std::int64_t{1} << phase_shift) >> 1);
        const int phase = static_cast<int>((x & 0xffff) >> phase_shift);
        const int x1 = static_cast<int>((x - pixman_fixed_e - x_off) >> 16);
        for (int j = 0; j < taps.width; ++j) {
            const std::size_t at = static_cast<std::size_t>(k) * taps.width + j;
            // Taps beyond an edge repeat the edge pixel, as PIXMAN_REPEAT_PAD does; in the example
            // x1 is -1, so both taps read pixel 0.
            taps.index[at] = std::clamp(x1 + j, 0, size - 1);
            taps.weight[at] = table[static_cast<std::size_t>(phase) * taps.width + j];
        }
    }
    return taps;
}

std::optional<std::vector<Tap>> two_taps(const AxisTaps& taps) {
    if (taps.width != 2) return std::nullopt;
    std::vector<Tap> out(taps.index.size() / 2);
    for (std::size_t k = 0; k < out.size(); ++k) {
        const int w = taps.weight[2 * k];
        // Only the first weight is kept, in 512ths, and mix takes 512 − w for the other: 49152 and
        // 16384 become 384 and 128. One inexact pair rejects the whole axis.
        if (w % 128 != 0 || w + taps.weight[2 * k + 1] != pixman_fixed_1) return std::nullopt;
        out[k] = {taps.index[2 * k], taps.index[2 * k + 1], w / 128};
    }
    return out;
}

BilinearTaps bilinear_taps(const Image& image, int w, int h, const Box& window) {
    BilinearTaps taps;
    const int out_w = window.x1 - window.x0;
    const int out_h = window.y1 - window.y0;
    // An axis that keeps its size stays an empty list, which enlarge takes as no pass; nullopt
    // means the taps do not fit.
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

}  // namespace imaging::detail
