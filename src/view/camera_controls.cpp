// Camera presets, wind view, drag, zoom and full screen. Each changes camera
// values or the layout and asks for a recalculation; the redraw renders.
#include <string>
#include <vector>

#include "view/explore_view.hpp"
#include "view/view_rules.hpp"

namespace view {

void ExploreView::camera(double az, double el) {
    inputs_.set_flag("link", false);
    camera_.az = az;
    camera_.el = el;
    recalc_.schedule();
}

void ExploreView::wind_view() {
    inputs_.set_flag("link", true);
    recalc_.schedule();
}

void ExploreView::reset_zoom() {
    camera_.zoom = 1.0;
    recalc_.schedule();
}

void ExploreView::press(int x, int y) {
    drag_ = {x, y};
}

// Reads: the last pointer position. Changes: azimuth (0.45° a pixel, wrapped)
// and elevation (0.4° a pixel, clamped), follow wind off. Nothing before a press.
void ExploreView::rotate(int x, int y) {
    if (!drag_) return;
    inputs_.set_flag("link", false);
    const auto [x0, y0] = *drag_;
    camera_.az = dragged_azimuth(camera_.az, x - x0);
    camera_.el = dragged_elevation(camera_.el, y - y0);
    drag_ = {x, y};
    recalc_.schedule();
}

void ExploreView::zoom(double factor) {
    camera_.zoom = zoomed(camera_.zoom, factor);
    recalc_.schedule();
}

void ExploreView::wheel(int delta) {
    zoom(delta > 0 ? 1.12 : 1 / 1.12);
}

// Changes: the full-screen flag and attribute; hides the controls column (on the
// Explore page) or packs it back before the view area.
void ExploreView::fullscreen() {
    const bool full = !chrome_.full();
    chrome_.set_full(full);
    tk::Interp& tk = chrome_.tk();
    tk.call("wm", "attributes", ".", "-fullscreen", full);
    if (full) {
        chrome_.select(chrome_.explore_page());
        tk.call("pack", "forget", widgets_.left);
    } else {
        tk.call("pack", widgets_.left, "-side", "left", "-fill", "y", "-padx",
                std::vector<std::string>{"0", "10"}, "-before", widgets_.right);
    }
    recalc_.schedule();
}

void ExploreView::exit_full() {
    if (chrome_.full()) fullscreen();
}

}  // namespace view
