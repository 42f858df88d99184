#pragma once
// The arithmetic of the Explore view without the toolkit: render size, the
// silhouette shortcut, the measurements, the scale bar, the camera line, the
// compass arrow and the camera controls' limits.

#include <optional>
#include <string>
#include <utility>

#include "analysis_core/core.hpp"
#include "view/render_async/render_key.hpp"

namespace view {

/// The render size of a w × h canvas: the longer side at most 700, no side below 100.
std::pair<int, int> render_size(int w, int h);

/// True when a key is drawn from the stored silhouette alone: "Silhouette" mode,
/// a level camera (|el| < 0.01) and no ground grid.
bool takes_shortcut(const render_async::RenderKey& key);

/// The preview's caption for a camera elevation.
std::string preview_label(double el);

/// Units of the measurements: feet for "US customary", metres otherwise.
struct Units {
    double mul = 1.0;
    std::string name = "m";
};
Units units_of(const std::string& units_text);

/// The three lines of the measurements text; KeyError for a missing dimension.
std::string measurements_text(const analysis_core::Result& result, const std::string& units_text);

/// The scale bar for `mpp` metres per canvas pixel on a canvas `w` wide: its
/// length in canvas pixels and its label. A bar longer than 0.7 of the width is
/// halved once.
struct ScaleBar {
    double px = 0.0;
    std::string label;
};
ScaleBar scale_bar(double mpp, int w, const std::string& units_text);

/// Where the scale bar goes on a canvas `h` tall, kept clear of the measurements'
/// backdrop that ends at `clear_below`: its line's y and its label either above the
/// bar's left end (where there is room) or beside its right end; none when even that
/// would touch the measurements.
struct ScaleBarPlace {
    double y = 0.0;
    bool label_beside = false;
};
std::optional<ScaleBarPlace> scale_bar_place(int h, double clear_below, double label_height);

/// The camera line; `snapped` is the stored axis of a silhouette shortcut,
/// `inspection` adds the note that calculations still follow the wind.
std::string camera_line(double az, double el, std::optional<int> snapped, bool inspection);

/// The compass's wind arrow from its outer to its inner (arrowhead) end, for an
/// incoming angle and an inward offset in pixels; none in calm air.
struct Arrow {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
std::optional<Arrow> wind_arrow(std::optional<double> angle_deg, int offset);

/// The next animation phase: 0, 2, 4, 6, 8, 10 and round again.
int next_phase(int phase);

/// Azimuth after a horizontal drag of `dx` pixels, in [0, 360).
double dragged_azimuth(double az, int dx);
/// Elevation after a vertical drag of `dy` pixels (down raises it), in [-89, 89].
double dragged_elevation(double el, int dy);
/// Zoom times `factor`, kept within [0.25, 5].
double zoomed(double zoom, double factor);
/// `value` reduced into [0, 360) by a floored modulo.
double floor_mod_360(double value);

}  // namespace view
