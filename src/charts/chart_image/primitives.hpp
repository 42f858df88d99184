#pragma once
// Colours, value-axis ticks and the colour mix used by every chart.

#include <array>
#include <string_view>
#include <vector>

#include "imaging/colour.hpp"

namespace chart_image {

/// The series colour cycle: series i is drawn in COLORS[i % COLORS.size()].
inline constexpr std::array<std::string_view, 11> COLORS = {
    "#4c96c9", "#db823c", "#63ae78", "#c27bcc", "#c5a137", "#599eaa",
    "#b57265", "#8d96d8", "#77a45d", "#d777a4", "#a09a88"};

/// An RGB colour, each channel 0..255.
using imaging::Rgb;

/// Reads "#rrggbb"; anything else is a ValueError naming the text.
Rgb parse_color(std::string_view text);

/// The colour of series i.
Rgb series_color(std::size_t i);

/// color × alpha + base × (1 − alpha) per channel, rounded half to even.
Rgb blend(std::string_view color, std::string_view base, double alpha = 0.25);

/// Ticks from 0 in equal steps of 1, 2, 2.5, 5 or 10 times a power of ten, ending at
/// the first multiple of the step at or above `upper`; 0 .. 1.0 by 0.2 when `upper`
/// is not positive. A non-finite `upper` is a ValueError.
std::vector<double> ticks(double upper, int n = 5);

}  // namespace chart_image
