// The wind compass: the animal from above, nose up, and the incoming wind's arrow.
#include <string>
#include <vector>

#include "view/explore_view.hpp"
#include "view/view_rules.hpp"

namespace view {

namespace {

constexpr int TICK_MS = 90;
const char* const ARROW_COLOUR = "#d78939";

}  // namespace

// Reads: the result's incoming angle, `phase`, `animate`, the palette. Changes:
// every item of the compass canvas. Does nothing without a result.
void ExploreView::draw_compass() {
    const auto& shown = window_.result();
    if (!shown) return;
    tk::Interp& tk = window_.tk();
    const std::string& c = widgets_.compass;
    const app::Palette& p = window_.palette();
    tk.call(c, "delete", "all");
    tk.call(c, "create", "oval", 18, 18, 82, 82, "-outline", p.muted);
    tk.call(c, "create", "text", 50, 8, "-text", "Nose", "-fill", p.fg);
    tk.call(c, "create", "polygon", 50, 20, 43, 45, 57, 45, "-fill", p.fg);
    tk.call(c, "create", "rectangle", 45, 45, 55, 72, "-fill", p.fg, "-outline", "");
    const int offset = window_.flag("animate") ? phase_ : 0;
    if (const auto arrow = wind_arrow(shown->record.angle_deg, offset))
        tk.call(c, "create", "line", arrow->x0, arrow->y0, arrow->x1, arrow->y1, "-width", 3,
                "-fill", ARROW_COLOUR, "-arrow", "last");
    tk.call(c, "create", "text", 50, 94, "-text", "Incoming wind", "-fill", p.muted, "-font",
            std::vector<std::string>{"TkDefaultFont", "8"});
}

// Reads: `animate` as the check box left it. Changes: starts the ticks, or stops
// them and rests the arrow at its full length.
void ExploreView::animate_toggle() {
    anim_job_.cancel();
    if (window_.flag("animate")) {
        animate_tick();
    } else if (window_.result()) {
        phase_ = 0;
        draw_compass();
    }
}

// Reads: `animate`. Changes: `phase`, the compass, the next tick 90 ms ahead.
void ExploreView::animate_tick() {
    if (!window_.flag("animate")) {
        anim_job_.cancel();
        return;
    }
    phase_ = next_phase(phase_);
    if (window_.result()) draw_compass();
    anim_job_.arm(TICK_MS, [this] { animate_tick(); });
}

}  // namespace view
