/*
 * Turns canvas sizes, camera values and analysis results into plain numbers and captions that the
 * painting code draws. No function keeps state, so calls may come in any order. Measurements and
 * scale bar both take their unit from units_of, so their figures agree. The bar's length and its
 * position are worked out separately, and the caller joins them.
 */
#include "view/view_rules.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "analysis_core/core.hpp"
#include "analysis_core/errors.hpp"
#include "analysis_core/numtext.hpp"

namespace view {

namespace {

constexpr double FEET_PER_METRE = 3.280839895;
constexpr int RENDER_LONGEST = 700;
constexpr int RENDER_SHORTEST = 100;

double dimension(const analysis_core::Result& result, const std::string& name) {
    for (const auto& [key, value] : result.dimensions_m)
        if (key == name) return value;
    throw analysis_core::KeyError(name, "'bounding_dimensions_m' of model '" + result.code + "'");
}

}  // namespace

std::pair<int, int> render_size(int w, int h) {
    // The cap at 1.0 keeps small canvases from being enlarged. The floor of 100 is applied per
    // side afterwards, so extreme shapes lose their proportions: 2000 × 100 gives 700 × 100, not
    // 700 × 35.
    const double factor = std::min(1.0, double(RENDER_LONGEST) / std::max(w, h));
    // Truncation as the examples show: 1050 × 700 renders at 700 × 466.
    const int rw = std::max(RENDER_SHORTEST, static_cast<int>(w * factor));
    const int rh = std::max(RENDER_SHORTEST, static_cast<int>(h * factor));
    return {rw, rh};
}

bool takes_shortcut(const render_async::RenderKey& key) {
    return key.mode == "Silhouette" && std::abs(key.el) < 0.01 && !key.grid;
}

std::string preview_label(double el) {
    return std::abs(el) > 0.01 ? "Preview only · horizontal silhouette" : "Silhouette preview";
}

Units units_of(const std::string& units_text) {
    if (units_text == "US customary") return {FEET_PER_METRE, "ft"};
    return {};
}

std::string measurements_text(const analysis_core::Result& r, const std::string& units_text) {
    using analysis_core::fixed;
    const Units u = units_of(units_text);
    const auto length = [&](double metres) { return fixed(metres * u.mul, 2) + " " + u.name; };
    // Looked up in this order, so a record without them names the first.
    const double x = dimension(r, "x_length");
    const double y = dimension(r, "y_width");
    const double z = dimension(r, "z_height");
    std::string text = "Length " + length(x) + "   Width " + length(y) + "\n";
    text +=
        "Overall height " + length(z) + "   Withers target " + length(r.withers_target_m) + "\n";
    text += "Wind projected area: ";
    // An area takes the length factor twice: 2 m² becomes 21.528 ft². A record without an area
    // still gets its line, with a dash.
    if (r.area_m2)
        text += fixed(*r.area_m2 * u.mul * u.mul, 3) + " " + u.name + "²";
    else
        text += "—";
    return text;
}

ScaleBar scale_bar(double mpp, int w, const std::string& units_text) {
    const Units u = units_of(units_text);
    double length = units_text == "US customary" ? 0.3048 : 1.0;
    double px = length / mpp;
    // Length and pixels are halved together, so the label stays true to the bar. At 0.002 m per
    // pixel on a width of 600, 500 px exceeds 420 and becomes 250 px for half a metre.
    if (px > 0.7 * w) {
        length /= 2;
        px /= 2;
    }
    return {px, analysis_core::general(length * u.mul) + " " + u.name};
}

std::optional<ScaleBarPlace> scale_bar_place(int h, double clear_below, double label_height) {
    // TICK and LABEL_LIFT must match the offsets ExploreView::scale_bar_over draws with, or the
    // clearance tested here is wrong.
    constexpr double GAP = 4, TICK = 5, LABEL_LIFT = 8, BOTTOM_ROOM = 2;
    const double y = h - 24;
    if (y - LABEL_LIFT - label_height >= clear_below + GAP) return ScaleBarPlace{y, false};
    // Beside the bar the label is centred on its line: the bar may move down to make room.
    const double half = std::max(TICK, label_height / 2);
    // With clear_below 80 and a label height of 16, the line needs y of at least 92. A height of
    // 105 moves it down from 81 to 92; a height of 100 leaves no room.
    const double lower = std::max(y, clear_below + GAP + half);
    if (lower + half + BOTTOM_ROOM > h) return std::nullopt;
    return ScaleBarPlace{lower, true};
}

std::string camera_line(double az, double el, std::optional<int> snapped, bool inspection) {
    using analysis_core::fixed;
    std::string line = "Camera: " + fixed(floor_mod_360(az), 0) + "° azimuth / " + fixed(el, 0) +
                       "° elevation · drag to rotate, scroll to zoom";
    if (snapped) line += " · silhouette at " + std::to_string(*snapped) + "° (nearest 5°)";
    if (inspection) line += " · inspection view; calculations still use wind direction";
    return line;
}

std::optional<Arrow> wind_arrow(std::optional<double> angle_deg, int offset) {
    if (!angle_deg) return std::nullopt;
    const double a = *angle_deg * std::numbers::pi / 180.0;
    // The offset shortens both radii alike, so the arrow slides inward at a constant length of 29.
    // Angle 0 with no offset runs from (50, 8) to (50, 37).
    const double outer = 42 - offset;
    const double inner = 13 - offset;
    return Arrow{50 + outer * std::sin(a), 50 - outer * std::cos(a), 50 + inner * std::sin(a),
                 50 - inner * std::cos(a)};
}

int next_phase(int phase) {
    return (phase + 2) % 12;
}

double floor_mod_360(double value) {
    return analysis_core::floor_mod(value, 360.0);
}

double dragged_azimuth(double az, int dx) {
    // Dragging 40 pixels from 350 reaches 368, which wraps to 8.
    return floor_mod_360(az + dx * 0.45);
}

double dragged_elevation(double el, int dy) {
    return std::clamp(el + dy * 0.4, -89.0, 89.0);
}

double zoomed(double zoom, double factor) {
    return std::clamp(zoom * factor, 0.25, 5.0);
}

}  // namespace view
