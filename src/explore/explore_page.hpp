#pragma once
// The Explore page: the scrolling column of inputs (animal and wind, the motion and
// advanced panels, the angle slider), the calculated results, and the view area
// with its rows of controls over the model view and the compass. Owned by App;
// talks to the window through the `window::Window` parts only.

#include <functional>
#include <memory>
#include <string>

#include "analysis_core/core.hpp"
#include "explore/rules.hpp"
#include "tk/handlers.hpp"
#include "tk/interp.hpp"
#include "tk/text_fit.hpp"
#include "tk/variable.hpp"
#include "view/explore_view.hpp"
#include "window/window.hpp"

namespace explore {

class ExplorePage {
  public:
    explicit ExplorePage(const window::Window& window);
    ExplorePage(const ExplorePage&) = delete;
    ExplorePage& operator=(const ExplorePage&) = delete;
    ~ExplorePage();

    /// Fills the page frame once: the controls column, then the view area, whose
    /// canvas the view object then draws in.
    void build(const std::string& frame);

    /// The inputs as typed.
    ExploreInputs inputs() const;
    /// A new result: the slider moves to the typed angle before it is calculated.
    void show_angle(double typed);
    /// The result's text in the results box, in the units chosen.
    void show_result(const analysis_core::Result& result);
    /// The results box when the inputs give no result.
    void show_unavailable();

    /// The motion check button: the motion panel shows, and the slider is off, while it is on.
    void motion_toggle();
    /// "Show/Hide advanced settings".
    void advanced_toggle();
    /// The window's reset: the slider back at 90° and the motion panel closed.
    void reset();

    /// Reads: the fonts in use, through the requested widths of the column's rows.
    /// Changes: the column's width (never below the least), so that each row gets
    /// what it asks for, and the wrap lengths of the hints and the result text.
    void fit_controls();
    /// The canvases take the palette's colours.
    void theme();
    /// Stops the view's animation, render poll and renderer.
    void close();

    /// "Capture comparison condition": set by the window to the Compare page's capture.
    std::function<void()> on_capture;

    view::ExploreView& view() { return *view_; }
    const view::ExploreWidgets& widgets() const { return widgets_; }

    // Widgets and state, for tests.
    const std::string& result_text_label() const { return result_text_; }
    const std::string& angle_slider() const { return angle_slider_; }
    const std::string& control_canvas() const { return control_canvas_; }
    const std::string& motion_frame() const { return motion_frame_; }
    const std::string& adv_frame() const { return adv_frame_; }
    const std::string& adv_btn() const { return adv_btn_; }
    const std::string& wind_entry() const { return wind_entry_; }
    double angle_position() const;

  private:
    void ui_controls(const std::string& frame);
    void ui_controls_inputs(const std::string& controls);
    void ui_results(const std::string& controls);
    void ui_motion_panel(const std::string& controls);
    void ui_advanced_panel(const std::string& controls);
    void ui_view_area(const std::string& frame);
    void ui_view_choices(const std::string& right);
    void ui_camera_row(const std::string& right);
    void ui_overlay_row(const std::string& right);
    void ui_view_canvas(const std::string& right);
    void bind_view();
    void snap_angle(const std::string& value);
    void scroll_controls(int units);
    void wheel_over_controls(const std::string& widget);
    /// A label and an entry bound to the named variable in one grid row of `parent`.
    std::string field(const std::string& parent, const std::string& label, const std::string& name,
                      int row, int width = 10);
    /// A fresh child name for a widget made by a helper.
    std::string fresh(const std::string& stem) { return stem + std::to_string(++widget_counter_); }

    window::Window window_;
    window::Inputs& inputs_;
    window::Chrome& chrome_;
    tk::Interp& tk_;
    tk::Handlers handlers_;
    std::unique_ptr<tk::FittedLabel> result_label_;
    std::unique_ptr<tk::Variable> angle_position_;
    std::unique_ptr<view::ExploreView> view_;
    view::ExploreWidgets widgets_;
    int widget_counter_ = 0;
    std::string control_canvas_, controls_, win_item_;
    std::string wind_entry_, angle_slider_, motion_frame_, adv_btn_, adv_frame_, results_,
        result_text_;
};

}  // namespace explore
