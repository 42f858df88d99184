#include "compare/picture.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace comparison {

namespace {

struct Rgb {
    std::uint8_t r, g, b;
};

// "#rrggbb" as the palette holds it.
Rgb parse_colour(const std::string& text) {
    unsigned r = 0, g = 0, b = 0;
    if (text.size() != 7 || text[0] != '#' ||
        std::sscanf(text.c_str() + 1, "%2x%2x%2x", &r, &g, &b) != 3)
        throw std::invalid_argument("Not a colour: " + text);
    return {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
            static_cast<std::uint8_t>(b)};
}

// Weights in 1/2^14, summing to exactly one per output pixel.
constexpr int weight_bits = 14;

// The taps of one axis: output pixel i reads `count[i]` source pixels from
// `first[i]` with the weights at `weights[i * stride]`. The weights are the
// ones imaging::resize uses for bilinear: a triangle around the source point of
// the output pixel's centre, widened by the scale when reducing, so a reduction
// averages every source pixel; edge pixels repeat outward.
struct Taps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<std::int32_t> weights;
    int stride = 0;
};

Taps axis_taps(int src, int dst, bool mirror) {
    const double scale = static_cast<double>(src) / dst;
    const double support = std::max(1.0, scale);
    Taps taps;
    taps.stride = static_cast<int>(std::ceil(2 * support)) + 2;
    taps.first.resize(static_cast<std::size_t>(dst));
    taps.count.resize(static_cast<std::size_t>(dst));
    taps.weights.assign(static_cast<std::size_t>(dst) * taps.stride, 0);
    std::vector<double> w(static_cast<std::size_t>(taps.stride));
    for (int i = 0; i < dst; ++i) {
        const double centre = (i + 0.5) * scale;  // in source coordinates
        const int k0 = static_cast<int>(std::floor(centre - support - 0.5));
        const int k1 = static_cast<int>(std::ceil(centre + support - 0.5));
        const int lo = std::clamp(k0, 0, src - 1);
        const int hi = std::clamp(k1, 0, src - 1);
        std::fill(w.begin(), w.end(), 0.0);
        double sum = 0;
        for (int k = k0; k <= k1; ++k) {
            const double t = 1.0 - std::abs((k + 0.5 - centre) / support);
            if (t <= 0) continue;
            w[static_cast<std::size_t>(std::clamp(k, 0, src - 1) - lo)] += t;
            sum += t;
        }
        const int slot = mirror ? dst - 1 - i : i;
        std::int32_t* out = &taps.weights[static_cast<std::size_t>(slot) * taps.stride];
        std::int32_t total = 0;
        int largest = 0;
        for (int k = 0; k <= hi - lo; ++k) {
            out[k] = static_cast<std::int32_t>(
                std::lround(w[static_cast<std::size_t>(k)] / sum * (1 << weight_bits)));
            total += out[k];
            if (out[k] > out[largest]) largest = k;
        }
        out[largest] += (1 << weight_bits) - total;
        taps.first[static_cast<std::size_t>(slot)] = lo;
        taps.count[static_cast<std::size_t>(slot)] = hi - lo + 1;
    }
    return taps;
}

}  // namespace

// Two one-axis passes in fixed point; the pass between keeps 8 bits more than a
// byte, and the mirror is the across pass's taps taken in reverse.
imaging::Image silhouette_picture(const imaging::Image& mask, bool mirror, int sw, int sh,
                                  const std::string& colour) {
    const Rgb rgb = parse_colour(colour);
    if (mask.channels != 1) throw imaging::ImageError("a silhouette mask must be greyscale");
    if (mask.empty() || sw < 1 || sh < 1 || sw > imaging::max_resize_side ||
        sh > imaging::max_resize_side)
        throw imaging::ImageError("cannot resize a silhouette mask to " + std::to_string(sw) +
                                  " x " + std::to_string(sh) + " pixels");
    const Taps across = axis_taps(mask.width, sw, mirror);
    const Taps down = axis_taps(mask.height, sh, false);

    // Only the source rows some output row reads.
    const int row0 = down.first.front();
    const int row1 = down.first.back() + down.count.back();
    std::vector<std::uint16_t> middle(static_cast<std::size_t>(row1 - row0) * sw);
    for (int y = row0; y < row1; ++y) {
        const std::uint8_t* in = mask.row(y);
        std::uint16_t* out = &middle[static_cast<std::size_t>(y - row0) * sw];
        for (int x = 0; x < sw; ++x) {
            const std::uint8_t* p = in + across.first[static_cast<std::size_t>(x)];
            const std::int32_t* w = &across.weights[static_cast<std::size_t>(x) * across.stride];
            std::int32_t acc = 0;
            for (int k = 0, n = across.count[static_cast<std::size_t>(x)]; k < n; ++k)
                acc += w[k] * p[k];
            out[x] =
                static_cast<std::uint16_t>((acc + (1 << (weight_bits - 9))) >> (weight_bits - 8));
        }
    }

    imaging::Image picture(sw, sh, 4);
    std::vector<std::int32_t> acc(static_cast<std::size_t>(sw));
    for (int y = 0; y < sh; ++y) {
        std::fill(acc.begin(), acc.end(), 0);
        const std::int32_t* w = &down.weights[static_cast<std::size_t>(y) * down.stride];
        const int first = down.first[static_cast<std::size_t>(y)] - row0;
        for (int k = 0, n = down.count[static_cast<std::size_t>(y)]; k < n; ++k) {
            const std::uint16_t* in = &middle[static_cast<std::size_t>(first + k) * sw];
            for (int x = 0; x < sw; ++x) acc[static_cast<std::size_t>(x)] += w[k] * in[x];
        }
        std::uint8_t* out = picture.row(y);
        for (int x = 0; x < sw; ++x, out += 4) {
            const std::int32_t a =
                (acc[static_cast<std::size_t>(x)] + (1 << (weight_bits + 7))) >> (weight_bits + 8);
            out[0] = rgb.r;
            out[1] = rgb.g;
            out[2] = rgb.b;
            out[3] = static_cast<std::uint8_t>(std::min(a, 255));
        }
    }
    return picture;
}

}  // namespace comparison
