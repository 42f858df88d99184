// The Explore page: its inputs as the recalculation reads them, the result on
// show, the panels' toggles, and the view it owns.
#include "explore/explore_page.hpp"

#include "analysis_core/numtext.hpp"

namespace explore {

// Connects the page's widgets to the window's shared inputs: typed text goes out through inputs(),
// and a calculated result or the unavailable notice comes back into the results label. build() has
// to run first, because the constructor leaves the label, the slider variable and the view as null
// pointers, and close() alone checks for that. The toggles pack or unpack their panels from flags
// kept in the shared inputs, so flag and layout must change together.
ExplorePage::ExplorePage(const window::Window& window)
    : window_(window),
      inputs_(window.inputs),
      chrome_(window.chrome),
      tk_(chrome_.tk()),
      handlers_(tk_) {}

ExplorePage::~ExplorePage() = default;

void ExplorePage::build(const std::string& frame) {
    ui_controls(frame);
    ui_view_area(frame);
    // Made last because it takes widgets_, which ui_view_area() fills. The handlers bound there
    // look up view_ only when they fire, so they can be bound before it exists.
    view_ = std::make_unique<view::ExploreView>(window_, widgets_);
}

ExploreInputs ExplorePage::inputs() const {
    ExploreInputs in;
    in.wind = inputs_.v("wind");
    in.angle = inputs_.v("angle");
    in.rho = inputs_.v("rho");
    in.cd = inputs_.v("cd");
    in.scale = inputs_.v("scale");
    in.low = inputs_.v("low");
    in.high = inputs_.v("high");
    in.walking = inputs_.v("walking");
    in.heading = inputs_.v("heading");
    in.bearing = inputs_.v("bearing");
    in.motion = inputs_.flag("motion");
    in.sensitivity = inputs_.flag("sensitivity");
    return in;
}

double ExplorePage::angle_position() const {
    return tk_.to_double(angle_position_->get());
}

void ExplorePage::show_angle(double typed) {
    // An equal position is not written again, so an unchanged angle triggers nothing that watches
    // the variable.
    if (angle_position() != typed) angle_position_->set(tk::Obj(tk::to_obj(typed)));
}

void ExplorePage::show_result(const analysis_core::Result& result) {
    result_label_->set_text(format_result(result, inputs_.v("units"), inputs_.flag("sensitivity")));
}

void ExplorePage::show_unavailable() {
    result_label_->set_text(UNAVAILABLE);
}

// The slider writes its position as a plain decimal; the angle takes the nearest
// multiple of 5.
void ExplorePage::snap_angle(const std::string& value) {
    const auto position = analysis_core::decimal(value);
    if (!position) throw analysis_core::ValueError("Angle slider: " + value + " is not a number.");
    // The qualifier is needed: unqualified, the name finds this member, which hides the free
    // function. "87.6" gives 17.52 steps, rounds to 18 and stores "90".
    inputs_.set("angle", explore::snap_angle(*position));
}

void ExplorePage::motion_toggle() {
    if (inputs_.flag("motion")) {
        // Without -before, pack would put the panel at the end of the column instead of above the
        // advanced button.
        tk_.call("pack", motion_frame_, "-fill", "x", "-pady", 4, "-before", adv_btn_);
        tk_.call(angle_slider_, "state", "disabled");
    } else {
        tk_.call("pack", "forget", motion_frame_);
        tk_.call(angle_slider_, "state", "!disabled");
    }
}

void ExplorePage::advanced_toggle() {
    // The flag is flipped here, so each call changes the state; motion_toggle() only applies a
    // flag already set and can be repeated.
    const bool on = !inputs_.flag("advanced");
    inputs_.set_flag("advanced", on);
    tk_.call(adv_btn_, "configure", "-text",
             on ? "Hide advanced settings" : "Show advanced settings");
    if (on)
        tk_.call("pack", adv_frame_, "-fill", "x", "-pady", 4, "-before", results_);
    else
        tk_.call("pack", "forget", adv_frame_);
}

void ExplorePage::reset() {
    // Through the slider's variable: a disabled slider (motion on) ignores `set`.
    angle_position_->set(tk::Obj(tk::to_obj(90.0)));
    // The flag is cleared first because motion_toggle() reads it to close the panel and enable the
    // slider again.
    inputs_.set_flag("motion", false);
    motion_toggle();
}

void ExplorePage::theme() {
    const window::Palette& p = chrome_.palette();
    tk_.call(widgets_.view, "configure", "-background", p.panel);
    tk_.call(widgets_.compass, "configure", "-background", p.panel);
    tk_.call(control_canvas_, "configure", "-background", p.bg);
}

void ExplorePage::close() {
    if (view_) view_->close();
}

}  // namespace explore
