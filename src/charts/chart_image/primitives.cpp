/*
 * Turns colour text into RGB channels, mixes two colours, and picks round-numbered steps for a
 * value axis. Series colours and mixes both go through `parse_color`, so a bad colour text fails
 * the same way in each. Nothing is kept between calls.
 */
#include "charts/chart_image/primitives.hpp"

#include <cmath>
#include <cstdint>
#include <string>

#include "analysis_core/errors.hpp"
#include "imaging/colour.hpp"

namespace chart_image {

Rgb parse_color(std::string_view text) {
    const auto rgb = imaging::parse_hex_colour(text);
    if (!rgb) throw analysis_core::ValueError("Unknown colour: \"" + std::string(text) + "\"");
    return *rgb;
}

Rgb series_color(std::size_t i) {
    return parse_color(COLORS[i % COLORS.size()]);
}

Rgb blend(std::string_view color, std::string_view base, double alpha) {
    const Rgb c = parse_color(color);
    const Rgb b = parse_color(base);
    // nearbyint rounds in the default mode: to nearest, ties to even.
    auto mix = [alpha](int cv, int bv) {
        // An alpha within 0..1 keeps the result within 0..255, which the cast to a byte relies on.
        return static_cast<std::uint8_t>(std::nearbyint(cv * alpha + bv * (1 - alpha)));
    };
    return {mix(c.r, b.r), mix(c.g, b.g), mix(c.b, b.b)};
}

std::vector<double> ticks(double upper, int n) {
    if (!std::isfinite(upper)) {
        throw analysis_core::ValueError("Axis limit is not a finite number.");
    }
    if (upper <= 0) return {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
    // With upper 12 and n 5, raw is 2.4 and power 1; 1 and 2 fall short, so step becomes 2.5 and
    // the ticks run from 0 to 12.5.
    const double raw = upper / n;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    // A relative tolerance of 1e-12, so a raw step a hair above a nice one keeps it.
    double step = 10 * power;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        if (m * power >= raw * 0.999999999999) {
            step = m * power;
            break;
        }
    }
    const auto count = static_cast<long>(std::ceil(upper / step));
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(count) + 1);
    for (long i = 0; i <= count; ++i) out.push_back(static_cast<double>(i) * step);
    return out;
}

}  // namespace chart_image
