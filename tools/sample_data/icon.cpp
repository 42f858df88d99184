/*
 * Draws the icon by testing sample points against simple shapes instead of filling outlines. For
 * each pixel, app_icon maps a 4 by 4 grid of points into the −1..1 picture, asks sample for the
 * colour at each one and averages the answers into one RGBA pixel. sample tests its shapes from
 * front to back and returns at the first hit, so the order of its tests is the stacking order of
 * the picture.
 */
#include "icon.hpp"

#include <algorithm>
#include <cmath>

namespace sample_data {

namespace {

struct Paint {
    double r, g, b, a;
};

bool in_ellipse(double x, double y, double cx, double cy, double rx, double ry) {
    double dx = (x - cx) / rx, dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
}

// Measures how far the point lies past an inner square of half side half − radius. With 0.96 and
// 0.22 that square ends at 0.74, so (0.9, 0.9) gives 0.16² + 0.16² = 0.0512, above 0.0484, and
// falls just outside the rounded corner.
bool in_rounded_square(double x, double y, double half, double radius) {
    double dx = std::max(std::abs(x) - (half - radius), 0.0);
    double dy = std::max(std::abs(y) - (half - radius), 0.0);
    return dx * dx + dy * dy <= radius * radius;
}

// A wind line: a thin horizontal band at height cy from x0 to x1.
bool in_wind(double x, double y, double x0, double x1, double cy) {
    return x >= x0 && x <= x1 && std::abs(y - cy) <= 0.018;
}

// Colour of one sample point; the picture spans −1..1 on both axes, y downward.
Paint sample(double x, double y) {
    const Paint none{0, 0, 0, 0};
    const Paint plate{34, 92, 120, 1}, white{244, 242, 236, 1}, black{30, 30, 34, 1},
        pink{232, 168, 160, 1}, horn{222, 210, 176, 1}, wind{190, 226, 240, 1};
    if (!in_rounded_square(x, y, 0.96, 0.22)) return none;
    // Eyes, nostrils, muzzle, patches, head, ears, horns: front to back.
    for (double s : {-1.0, 1.0}) {
        if (in_ellipse(x, y, s * 0.2, -0.12, 0.06, 0.07)) return black;
        if (in_ellipse(x, y, s * 0.09, 0.44, 0.045, 0.035)) return black;
    }
    if (in_ellipse(x, y, 0.0, 0.42, 0.26, 0.16)) return pink;
    bool head = in_ellipse(x, y, 0.0, 0.05, 0.34, 0.5);
    if (head && in_ellipse(x, y, -0.2, -0.18, 0.2, 0.26)) return black;
    if (head && in_ellipse(x, y, 0.24, 0.0, 0.14, 0.2)) return black;
    if (head) return white;
    for (double s : {-1.0, 1.0}) {
        if (in_ellipse(x, y, s * 0.48, -0.18, 0.2, 0.09)) return s < 0 ? black : white;
        if (in_ellipse(x, y, s * 0.3, -0.4, 0.13, 0.06) && s * x > 0.16) return horn;
    }
    if (in_wind(x, y, -0.9, -0.5, -0.45) || in_wind(x, y, -0.86, -0.44, 0.05) ||
        in_wind(x, y, -0.9, -0.56, 0.55))
        return wind;
    return plate;
}

}  // namespace

imaging::Image app_icon(int size) {
    imaging::Image image(size, size, 4);
    constexpr int SS = 4;  // samples per pixel side
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            double r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < SS; ++sy) {
                for (int sx = 0; sx < SS; ++sx) {
                    double x = 2.0 * (px + (sx + 0.5) / SS) / size - 1.0;
                    double y = 2.0 * (py + (sy + 0.5) / SS) / size - 1.0;
                    Paint p = sample(x, y);
                    // Weighting by alpha keeps transparent samples from darkening the edge colour;
                    // they only lower the pixel's alpha.
                    r += p.r * p.a;
                    g += p.g * p.a;
                    b += p.b * p.a;
                    a += p.a;
                }
            }
            std::uint8_t* out = image.row(py) + 4 * px;
            // Straight (not premultiplied) colour of the covered samples.
            out[0] = static_cast<std::uint8_t>(a > 0 ? std::lround(r / a) : 0);
            out[1] = static_cast<std::uint8_t>(a > 0 ? std::lround(g / a) : 0);
            out[2] = static_cast<std::uint8_t>(a > 0 ? std::lround(b / a) : 0);
            // With 8 of 16 samples covered this is 127.5, which rounds to 128.
            out[3] = static_cast<std::uint8_t>(std::lround(255.0 * a / (SS * SS)));
        }
    }
    return image;
}

}  // namespace sample_data
