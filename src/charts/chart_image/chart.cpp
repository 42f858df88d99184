/*
 * Draws one chart per request as an RGB image and can encode it as PNG. `draw` fetches the series,
 * sets up colours and fonts in a `Drawing`, derives the value ticks, then hands over to a polar,
 * bar or line layout. The layouts share that `Drawing`, so its fonts, ticks and `ymax`, and for
 * bars the wider frame, must be set before they run. Later drawing covers earlier drawing, which
 * is why panels and grid lines come before the data.
 */
#include "charts/chart_image/chart.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include <fmt/format.h>

#include "analysis_core/numtext.hpp"
#include "charts/chart_image/canvas.hpp"
#include "charts/chart_image/series.hpp"

namespace chart_image {

namespace {

using analysis_core::general;

// The rim spans x 145 to 775 and y 150 to 780, which leaves room for the angle labels 30 pixels
// outside it and for the legend from x 890.
constexpr double POLAR_CX = 460;
constexpr double POLAR_CY = 465;
constexpr double POLAR_R = 315;
constexpr double LEGEND_X = 890;
constexpr const char* EMPTY_MESSAGE = "No captured conditions yet. Capture a condition in Explore.";
constexpr const char* FOOTNOTE =
    "Shading / error bars: hypothetical coefficient sensitivity, not confidence intervals.";

struct Colours {
    Rgb bg, panel, fg, muted, grid;
};

/// What one drawing shares between its layouts.
struct Drawing {
    // The fonts start unset and `text` dereferences them, so `draw` fills them in before the first
    // text.
    Drawing(Canvas cv, Colours cs) : canvas(std::move(cv)), c(cs) {}
    Canvas canvas;
    Colours c;
    FontRef small, normal, heading;
    int f = 0;
    std::vector<double> yt;
    double ymax = 1;
    // The plot frame and the horizontal range of a line chart.
    double L = 112, T = 144, R = 875, B = 735;
    double xmin = 0, xmax = 1;

    // Pixel rows grow downwards, so values are measured up from `B`: 0 lands on 735, `ymax` on 144
    // and half of `ymax` on 439.5. `ymax` must not be 0.
    double py(double v) const { return B - (v / ymax) * (B - T); }
    // Needs `xmax` to differ from `xmin`. `line_layout` sets both from the data before its first
    // call.
    double px(double x) const { return L + ((x - xmin) / (xmax - xmin)) * (R - L); }
    void text(double x, double y, const std::string& s, const FontRef& ft, Rgb fill,
              const char* anchor = "lt") {
        canvas.text(x, y, s, *ft, fill, anchor);
    }
};

// A kind without a case here is its own title, so changing such a kind's string changes the
// heading on the chart too. The kinds spelled out as literals in these functions must match the
// request exactly, or the fallback texts apply.
std::string title_of(const std::string& kind) {
    if (kind == POLAR_AREA) return "Geometric projected area (m²) — nose at 0°";
    if (kind == COMPARE_FORCES) return "Selected models — conditional force";
    return kind;
}

std::string subtitle_of(const std::string& kind) {
    if (kind == POLAR_AREA || kind == "Area vs wind direction") {
        return "Orthographic mesh projections  |  5° angular spacing";
    }
    return "Geometric model results  |  hypothetical Cd; not measured drag";
}

std::string x_caption_of(const std::string& kind) {
    if (kind == CAPTURED_CONDITIONS) return "Animal code / captured condition number";
    if (kind == COMPARE_FORCES) return "Animal code";
    if (kind == "Force vs wind speed") return "Relative wind (mph)";
    if (kind == "Area vs wind direction") return "Incoming angle (°)";
    if (kind == "Force vs scale") return "Uniform scale (×)";
    return "Hypothetical Cd";
}

// With sensitivity on, the upper bounds count in place of the values, so that error bars and
// shading fit under the top tick. A NaN never replaces the maximum, and empty data would give
// minus infinity, which `draw` avoids by returning first.
double largest(const std::vector<SeriesEntry>& data, bool sens) {
    double maximum = -std::numeric_limits<double>::infinity();
    for (const auto& e : data) {
        const auto& values = sens && e.hi ? *e.hi : e.y;
        for (double v : values) maximum = std::max(maximum, v);
    }
    return maximum;
}

void polar_layout(Drawing& d, const std::vector<SeriesEntry>& data) {
    const double cx = POLAR_CX, cy = POLAR_CY, R = POLAR_R;
    d.canvas.circle(cx, cy, R, &d.c.panel, d.c.muted, 2);
    // Starts at 1 because the first tick gets no ring; the last tick equals `ymax` and falls on
    // the rim.
    for (std::size_t k = 1; k < d.yt.size(); ++k) {
        const double v = d.yt[k];
        // Divided first: a value near the largest double would overflow R × v.
        const double r = R * (v / d.ymax);
        d.canvas.circle(cx, cy, r, nullptr, d.c.grid, 1);
        d.text(cx + 5, cy - r + 4, general(v), d.small, d.c.muted);
    }
    for (int a = 0; a < 360; a += 45) {
        // Sine drives x and minus cosine drives y, so 0° points up and angles run clockwise: 90°
        // ends at (775, 465).
        const double s = std::sin(a * M_PI / 180), c = std::cos(a * M_PI / 180);
        d.canvas.segment(cx, cy, cx + R * s, cy - R * c, d.c.grid, 1);
        d.text(cx + 345 * s, cy - 345 * c, fmt::format("{}°", a), d.small, d.c.fg, "mm");
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto& e = data[i];
        std::vector<double> xy;
        xy.reserve(2 * e.x.size());
        // Stops at the shorter of the two lists. The curve is not closed here, so it meets its
        // start only if the data repeat the first direction at the end.
        for (std::size_t k = 0; k < e.x.size() && k < e.y.size(); ++k) {
            const double a = e.x[k] * M_PI / 180;
            const double rho = R * (e.y[k] / d.ymax);
            xy.push_back(cx + rho * std::sin(a));
            xy.push_back(cy - rho * std::cos(a));
        }
        d.canvas.line(xy, series_color(i), 4, true);
    }
    d.text(cx, 833, "Incoming wind direction (clockwise from nose)", d.small, d.c.muted, "mm");
}

void plot_frame(Drawing& d, const std::string& kind) {
    d.canvas.framed_box(d.L, d.T, d.R, d.B, d.c.panel, d.c.muted);
    for (double v : d.yt) {
        const double p = d.py(v);
        d.canvas.segment(d.L, p, d.R, p, d.c.grid, 1);
        d.text(d.L - 12, p, general(v), d.small, d.c.fg, "rm");
    }
    const char* caption =
        kind == "Area vs wind direction" ? "Projected area (m²)" : "Conditional force (N)";
    d.text(d.L, d.T - 33, caption, d.small, d.c.fg);
}

void bar_layout(Drawing& d, const std::vector<SeriesEntry>& data, bool sens,
                const std::string& kind) {
    const std::size_t n = data.size();
    // Needs at least one entry, since the frame width is divided by the count.
    const double step = (d.R - d.L) / static_cast<double>(n);
    // Bars take 65% of their slot, at most 74 pixels. In a frame 1098 wide, 20 bars get slots of
    // 54.9 and widths of about 35.7, while 4 bars stop at 74.
    const double width = std::min(step * 0.65, 74.0);
    // The count divided by 16, rounded up: 20 bars give 2, so every second bar is labelled and ten
    // labels are drawn.
    const std::size_t k = (n + 15) / 16;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& e = data[i];
        const double x = d.L + (static_cast<double>(i) + 0.5) * step;
        const double p = d.py(e.y.front());
        d.canvas.box(x - width / 2, p, x + width / 2, d.B, series_color(i));
        if (sens && e.lo && e.hi) {
            const double a = d.py(e.lo->front()), b = d.py(e.hi->front());
            d.canvas.segment(x, a, x, b, d.c.fg, 2);
            d.canvas.segment(x - 5, a, x + 5, a, d.c.fg, 2);
            d.canvas.segment(x - 5, b, x + 5, b, d.c.fg, 2);
        }
        if (n <= 16 || i % k == 0) d.text(x, d.B + 14, e.label, d.small, d.c.fg, "mt");
    }
    d.text((d.L + d.R) / 2, d.B + 50, x_caption_of(kind), d.normal, d.c.fg, "mt");
}

void line_layout(Drawing& d, const std::vector<SeriesEntry>& data, bool sens,
                 const std::string& kind) {
    // Only the ends of each x list are read, so every series must be non-empty with x in ascending
    // order.
    d.xmin = data.front().x.front();
    d.xmax = data.front().x.back();
    for (const auto& e : data) {
        d.xmin = std::min(d.xmin, e.x.front());
        d.xmax = std::max(d.xmax, e.x.back());
    }
    std::vector<double> xt;
    if (kind == "Area vs wind direction") {
        xt = {0, 60, 120, 180, 240, 300, 360};
    } else {
        // Six evenly spaced ticks including both ends: a range of 0 to 50 gives 0, 10, 20, 30, 40
        // and 50.
        for (int j = 0; j <= 5; ++j) xt.push_back(d.xmin + (d.xmax - d.xmin) * j / 5);
    }
    for (double t : xt) {
        const double p = d.px(t);
        d.canvas.segment(p, d.T, p, d.B, d.c.grid, 1);
        d.text(p, d.B + 14, general(t, 3), d.small, d.c.fg, "mt");
    }
    for (std::size_t i = 0; i < data.size(); ++i) {
        const auto& e = data[i];
        const Rgb col = series_color(i);
        if (sens && e.lo && e.hi) {
            std::vector<double> poly;
            poly.reserve(4 * e.x.size());
            // The outline follows the lower bounds left to right and the upper bounds back again,
            // so the polygon does not cross itself. Both bound lists need a value for every x.
            for (std::size_t k = 0; k < e.x.size(); ++k) {
                poly.push_back(d.px(e.x[k]));
                poly.push_back(d.py((*e.lo)[k]));
            }
            // Testing before decrementing lets the unsigned index reach 0 and stop: three points
            // are visited as 2, 1, 0.
            for (std::size_t k = e.x.size(); k-- > 0;) {
                poly.push_back(d.px(e.x[k]));
                poly.push_back(d.py((*e.hi)[k]));
            }
            d.canvas.tint(poly, col, 45);
        }
        std::vector<double> xy;
        xy.reserve(2 * e.x.size());
        for (std::size_t k = 0; k < e.x.size(); ++k) {
            xy.push_back(d.px(e.x[k]));
            xy.push_back(d.py(e.y[k]));
        }
        d.canvas.line(xy, col, 4, true);
    }
    d.text((d.L + d.R) / 2, d.B + 52, x_caption_of(kind), d.normal, d.c.fg, "mt");
}

void legend(Drawing& d, Fonts& fonts, const std::vector<SeriesEntry>& data) {
    d.text(LEGEND_X, 147, "Selected animals", fonts.font(d.f, true), d.c.fg);
    for (std::size_t i = 0; i < data.size(); ++i) {
        const double y = 190 + 40 * static_cast<double>(i);
        // The colour comes from the same index as in the layouts, so the legend must receive the
        // series in the same order.
        d.canvas.segment(LEGEND_X, y + 9, LEGEND_X + 33, y + 9, series_color(i), 4);
        d.text(LEGEND_X + 44, y, data[i].label, d.small, d.c.fg);
    }
}

}  // namespace

ChartRenderer::ChartRenderer(const analysis_core::Core& core, FontCandidates candidates)
    : core_(core), fonts_(std::move(candidates)) {}

std::vector<std::uint8_t> ChartRenderer::chart(const ChartRequest& request) {
    return encode(draw(request));
}

imaging::Image ChartRenderer::draw(const ChartRequest& request) {
    const std::vector<SeriesEntry> data = series(core_, request);
    const std::string& kind = request.kind;
    const Palette& p = request.palette;
    // Captured conditions show their bounds even when the request leaves sensitivity off.
    const bool sens = request.sensitivity || kind == CAPTURED_CONDITIONS;
    const bool bar = is_bar_kind(kind);
    const bool polar = kind == POLAR_AREA;

    const Colours colours{parse_color(p.bg), parse_color(p.panel), parse_color(p.fg),
                          parse_color(p.muted), blend(p.muted, p.panel, 0.35)};
    Drawing d{Canvas(CHART_WIDTH, CHART_HEIGHT, colours.bg), colours};
    // Twice the requested size, held between 16 and 25: 7 gives 16, 10 gives 20 and 14 gives 25.
    // Small text is 3 less but at least 15, and the heading is 8 more.
    d.f = std::max(16, std::min(25, 2 * request.font));
    d.small = fonts_.font(std::max(15, d.f - 3));
    d.normal = fonts_.font(d.f);
    d.heading = fonts_.font(d.f + 8, true);

    d.text(44, 32, title_of(kind), d.heading, d.c.fg);
    d.text(44, 76, subtitle_of(kind), d.small, d.c.muted);
    // Must come before the ticks and layouts, which read the first entry or divide by the count.
    if (data.empty()) {
        d.text(CHART_WIDTH / 2.0, CHART_HEIGHT / 2.0, EMPTY_MESSAGE, d.normal, d.c.fg, "mm");
        return d.canvas.to_rgb();
    }
    d.yt = ticks(largest(data, sens));
    d.ymax = d.yt.back();

    if (polar) {
        polar_layout(d, data);
    } else {
        // Bars have no legend, so the frame extends over its space. This has to precede
        // `plot_frame`, which draws to `R`.
        if (bar) d.R = 1210;
        plot_frame(d, kind);
        if (bar) {
            bar_layout(d, data, sens, kind);
        } else {
            line_layout(d, data, sens, kind);
        }
    }
    if (!bar) legend(d, fonts_, data);
    const bool footnote = bar || kind == "Force vs wind speed" || kind == "Force vs scale";
    if (sens && footnote) d.text(44, 850, FOOTNOTE, d.small, d.c.muted, "ls");
    return d.canvas.to_rgb();
}

}  // namespace chart_image
