// The wind compass: the animal from above, nose up, and the incoming wind's arrow.
#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "analysis_core/numtext.hpp"
#include "view/explore_view.hpp"
#include "view/view_rules.hpp"

namespace view {

namespace {

constexpr int TICK_MS = 90;
const char* const ARROW_COLOUR = "#d78939";
const char* const CAPTION = "Incoming wind";

int linespace(tk::Interp& tk, const char* font) {
    return tk.to_int(tk.call("font", "metrics", font, "-linespace"));
}

// The compass's scale: 1 (the 100-pixel drawing) unless a text needs more at the
// fonts in use: the caption's width and height, and the nose label's height above
// the ring. The two line spaces come along for placing those texts.
struct CompassFit {
    double scale;
    int caption_linespace;
    int nose_linespace;
};

CompassFit compass_fit(tk::Interp& tk) {
    const double caption = tk.to_int(tk.call("font", "measure", window::COMPASS_FONT, CAPTION));
    const int caption_linespace = linespace(tk, window::COMPASS_FONT);
    const int nose_linespace = linespace(tk, "TkDefaultFont");
    return {std::max({1.0, (caption + 6) / 100.0, caption_linespace / 13.0, nose_linespace / 18.0}),
            caption_linespace, nose_linespace};
}

// The centre line of a text placed at `y` but kept `linespace` / 2 and a pixel
// inside the canvas of `side` pixels, so that no letter is cut by its edge.
double inside(double y, int linespace, int side) {
    const double half = linespace / 2.0 + 1;
    return std::clamp(y, half, std::max(half, side - half));
}

}  // namespace

// Reads: the result's incoming angle, `phase`, `animate`, the palette, the fonts.
// Changes: every item of the compass canvas, and its size when the texts need more
// than 100 pixels. Does nothing without a result.
void ExploreView::draw_compass() {
    const auto& shown = recalc_.result();
    if (!shown) return;
    tk::Interp& tk = chrome_.tk();
    const std::string& c = widgets_.compass;
    const window::Palette& p = chrome_.palette();
    const CompassFit fit = compass_fit(tk);
    const double k = fit.scale;
    const int side = static_cast<int>(std::lround(100 * k));
    if (tk.to_int(tk.call(c, "cget", "-width")) != side)
        tk.call(c, "configure", "-width", side, "-height", side);
    const auto at = [k](std::initializer_list<double> points) {
        std::vector<std::string> scaled;
        for (double point : points) scaled.push_back(analysis_core::fixed(point * k, 6));
        return scaled;
    };
    tk.call(c, "delete", "all");
    tk.call(c, "create", "oval", at({18, 18, 82, 82}), "-outline", p.muted);
    tk.call(c, "create", "text", 50 * k, inside(8 * k, fit.nose_linespace, side), "-text", "Nose",
            "-fill", p.fg);
    tk.call(c, "create", "polygon", at({50, 20, 43, 45, 57, 45}), "-fill", p.fg);
    tk.call(c, "create", "rectangle", at({45, 45, 55, 72}), "-fill", p.fg, "-outline", "");
    const int offset = inputs_.flag("animate") ? phase_ : 0;
    if (const auto arrow = wind_arrow(shown->record.angle_deg, offset))
        tk.call(c, "create", "line", at({arrow->x0, arrow->y0, arrow->x1, arrow->y1}), "-width",
                3 * k, "-fill", ARROW_COLOUR, "-arrow", "last");
    tk.call(c, "create", "text", 50 * k, inside(94 * k, fit.caption_linespace, side), "-text",
            CAPTION, "-fill", p.muted, "-font", window::COMPASS_FONT);
}

// Reads: `animate` as the check box left it. Changes: starts the ticks, or stops
// them and rests the arrow at its full length.
void ExploreView::animate_toggle() {
    anim_job_.cancel();
    if (inputs_.flag("animate")) {
        animate_tick();
    } else if (recalc_.result()) {
        phase_ = 0;
        draw_compass();
    }
}

// Reads: `animate`. Changes: `phase`, the compass, the next tick 90 ms ahead.
void ExploreView::animate_tick() {
    if (!inputs_.flag("animate")) {
        anim_job_.cancel();
        return;
    }
    phase_ = next_phase(phase_);
    if (recalc_.result()) draw_compass();
    anim_job_.arm(TICK_MS, [this] { animate_tick(); });
}

}  // namespace view
