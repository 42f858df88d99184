#include <cmath>

#include <fmt/format.h>

#include "imaging/image.hpp"

namespace imaging {

namespace {

// Of the whole numbers just below and above `exact`, the one whose `error` is
// smaller, the lower on a tie; at least 1.
template <class Error>
int closer_whole(double exact, Error error) {
    const double lo = std::floor(exact);
    const double hi = std::ceil(exact);
    const double best = error(hi) < error(lo) ? hi : lo;
    return std::max(1, static_cast<int>(best));
}

}  // namespace

Size fit_within(int w, int h, int max_w, int max_h) {
    if (w < 1 || h < 1 || max_w < 1 || max_h < 1) {
        throw ImageError(
            fmt::format("cannot fit {} x {} pixels within {} x {}", w, h, max_w, max_h));
    }
    if (w <= max_w && h <= max_h) return {w, h};
    const double aspect = static_cast<double>(w) / h;
    if (static_cast<double>(max_w) / max_h >= aspect) {
        // The height limits; the width follows.
        const int width =
            closer_whole(max_h * aspect, [&](double n) { return std::abs(aspect - n / max_h); });
        return {width, max_h};
    }
    const int height = closer_whole(
        max_w / aspect, [&](double n) { return n == 0 ? 0.0 : std::abs(aspect - max_w / n); });
    return {max_w, height};
}

Image thumbnail(const Image& image, int max_w, int max_h, Filter filter) {
    const Size size = fit_within(image.width, image.height, max_w, max_h);
    if (size.width == image.width && size.height == image.height) return image;
    return resize(image, size.width, size.height, filter);
}

}  // namespace imaging
