#pragma once
// The window controller: owns the window state, the named input variables and
// every timer, and one object per page, each of which gets the `Window` helpers.

#include <chrono>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/child_watch.hpp"
#include "app/deck.hpp"
#include "app/recalc.hpp"
#include "app/window.hpp"
#include "tk/callback.hpp"
#include "tk/flow.hpp"
#include "tk/interp.hpp"
#include "tk/photo.hpp"
#include "tk/text_fit.hpp"
#include "tk/variable.hpp"

namespace view {
class ExploreView;
}

namespace app {

struct Colours;

/// Where the controller finds its files; `main` takes them from the data root and
/// HOME, tests point them at temporary folders.
struct AppPaths {
    std::filesystem::path base;   ///< data root: app_icon.png, User_Manual.pdf
    std::filesystem::path prefs;  ///< the preferences file; its folder holds the timing log
};

/// True when an argument, compared whole, is `--smoke-test`.
bool wants_self_test(const std::vector<std::string>& args);

class App final : public Window {
  public:
    /// Builds the whole window on the root of `tk` (the construction's steps in
    /// order). `dialogs` defaults to the real Tk dialogs.
    App(tk::Interp& tk, const analysis_core::Core& core, AppPaths paths,
        std::unique_ptr<Dialogs> dialogs = nullptr);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // Window
    std::string v(const std::string& name) const override;
    using Window::set;
    void set(const std::string& name, const std::string& text) override;
    void set(const std::string& name, double value) override;
    void set(const std::string& name, int value) override;
    bool flag(const std::string& name) const override;
    void set_flag(const std::string& name, bool value) override;
    std::string var_name(const std::string& name) const override;
    void schedule() override;
    analysis_core::ConditionArgs conditions() override;
    void log_timing(const std::string& message) override;
    void set_status(const std::string& text) override;
    const Palette& palette() const override { return palette_; }
    int font_size() const override;
    std::string select() override { return tabs_->select(); }
    std::string select(const std::string& page) override { return tabs_->select(page); }
    int index(const std::string& page) const override { return tabs_->index(page); }
    const std::string& explore_page() const override { return explore_; }
    const std::string& compare_page() const override { return compare_; }
    const std::string& graphs_page() const override { return graphs_; }
    const ExploreWidgets& explore_widgets() const override { return explore_widgets_; }
    const std::vector<std::pair<std::string, std::string>>& names() const override {
        return names_;
    }
    std::optional<std::string> code_of(const std::string& name) const override;
    std::string combo(const std::string& parent, const std::string& name,
                      const std::vector<std::string>& values, int width = 16) override;
    const analysis_core::Core& core() const override { return core_; }
    tk::Interp& tk() override { return tk_; }
    const std::optional<ShownResult>& result() const override { return result_; }
    Dialogs& dialogs() override { return *dialogs_; }
    bool full() const override { return full_; }
    void set_full(bool on) override { full_ = on; }
    void refit_window() override { refit(); }

    /// A label and an entry bound to the named variable in one grid row of `parent`.
    std::string field(const std::string& parent, const std::string& label, const std::string& name,
                      int row, int width = 10);

    // Recalculation
    void update();
    /// The guarded steps of `update`: conditions, the result when its key changed,
    /// and the redraw of the page on show. Throws the first failure.
    void recalculate();
    void tab_changed();
    std::string format_result(const analysis_core::Result& result) const;

    // Appearance
    void theme();

    // Layout toggles
    void motion_toggle();
    void advanced_toggle();

    // Page hooks: each forwards to its page object when that page is built in.
    void build_compare();
    void build_graphs();
    void refresh_compare();
    void draw_graph();
    void draw_view();
    void draw_compass();
    void capture();
    void view_configured();
    void press(int x, int y);
    void rotate(int x, int y);
    void zoom(double factor);
    void wheel(int delta);
    void wind_view();
    void camera(double az, double el);
    void reset_zoom();
    void fullscreen();
    void exit_full();
    void animate_toggle();

    /// Re-colours the widgets the pages own; stops their timers at close.
    void theme_pages();
    void close_pages();
    /// On while the window's need is measured: the pages ask for their whole widths.
    void natural_pages(bool on);
    void clear_overrides();
    std::size_t comparison_rows() const;
    bool has_chart() const;
    std::string graph_message() const;
    /// The Explore view object (made on first use), or none when the view is not built in.
    view::ExploreView* explore_view();

    // Operations of the window's lifecycle.
    void export_json();
    void reset();
    void help();
    void open_manual();
    void open_book();
    /// Cancels the timers, saves the preferences, stops the pages and destroys the window.
    void close();
    /// Arms the self-test 500 ms ahead.
    void arm_self_test();
    /// The self-test's first step: the Explore result, the Compare rows, then the chart.
    void test();
    /// The self-test's chart poll: the pass line and `close` once a chart is on show.
    void check_graph();
    /// The timing log beside the preferences file.
    std::filesystem::path timing_log_path() const;

    // State read by tests and the self-test.
    const nlohmann::ordered_json& pref() const { return pref_; }
    const TabDeck& tabs() const { return *tabs_; }
    bool pending() const { return pending_.armed(); }
    bool self_test_armed() const { return self_test_.armed(); }
    const std::string& result_text_label() const { return result_text_; }
    const std::string& status_var() const { return status_->name(); }
    const std::string& angle_slider() const { return angle_slider_; }
    const std::string& control_canvas() const { return control_canvas_; }
    const std::string& motion_frame() const { return motion_frame_; }
    const std::string& adv_frame() const { return adv_frame_; }
    const std::string& adv_btn() const { return adv_btn_; }
    const std::string& book_link() const { return book_link_; }
    const std::string& wind_entry() const { return wind_entry_; }
    bool has_icon() const { return app_icon_.has_value(); }
    double angle_position() const;
    /// Recalculations that reached the calculation step (for tests of the debounce).
    int calculations() const { return calculations_; }
    int runs() const { return runs_; }
    bool dark() const { return palette_.dark; }
    /// The path of the preferences file this window reads and writes.
    const std::filesystem::path& pref_path() const { return paths_.prefs; }
    /// The text `close` writes into the preferences file.
    std::string prefs_to_save();

  private:
    struct Pages;
    struct PagesDeleter {
        void operator()(Pages* pages) const;
    };

    void make_variables();
    void make_pages();
    void heartbeat();
    /// A fresh child name for a widget made by a helper.
    std::string fresh(const std::string& stem) { return stem + std::to_string(++widget_counter_); }
    void attach_traces();
    void bind_keys();
    void load_icon();
    void apply_geometry();
    void fit_window();
    void refit();

    void ui();
    void ui_header(const std::string& outer);
    void ui_toolbar(const std::string& outer);
    void ui_footer(const std::string& outer);
    void ui_status_line(const std::string& path);
    void status_line_lines(bool short_screen);
    /// `first` runs before the room is measured, on every change of the footer.
    void fit_status_line_to(const std::string& footer, std::function<void()> first);
    void ui_deck(const std::string& outer);
    void ui_controls();
    void ui_controls_inputs(const std::string& controls);
    void ui_motion_panel(const std::string& controls);
    void ui_advanced_panel(const std::string& controls);
    void ui_view_area();
    void snap_angle(const std::string& value);
    void scroll_controls(int units);
    void wheel_over_controls(const std::string& widget);
    void fit_controls();
    /// A wrapping row over the frame `row`, owned by the window.
    tk::FlowRow& flow(const std::string& row);

    void theme_styles(int size, const Colours& colours);
    void theme_widgets(int size, const Colours& colours);
    void theme_check_buttons(const Colours& colours);
    void theme_sliders(const Colours& colours);

    tk::StringVar& var(const std::string& name) const;
    tk::BoolVar& bool_var(const std::string& name) const;
    /// A C++ handler as a Tcl command owned by the window, for -command options.
    std::string command(std::function<void()> handler);
    std::string command_with_args(tk::Handler handler);
    void bind(const std::string& path, const std::string& sequence, tk::Handler handler,
              const std::vector<std::string>& fields = {});
    void bind(const std::string& path, const std::string& sequence, std::function<void()> handler);

    tk::Interp& tk_;
    const analysis_core::Core& core_;
    AppPaths paths_;
    std::unique_ptr<Dialogs> dialogs_;
    nlohmann::ordered_json pref_;

    std::map<std::string, std::unique_ptr<tk::StringVar>> vars_;
    std::map<std::string, std::unique_ptr<tk::BoolVar>> bools_;
    std::vector<std::pair<std::string, std::string>> names_;
    std::unique_ptr<tk::StringVar> status_;
    std::unique_ptr<tk::FittedLabel> status_line_;
    std::unique_ptr<tk::FittedLabel> result_label_;
    std::unique_ptr<tk::Variable> angle_position_;

    tk::After pending_;
    tk::After timing_job_;
    tk::After self_test_;
    ChildWatch openers_;  ///< the manual's opener, watched for a failed exit
    tk::After fit_job_;
    bool refit_after_update_ = false;
    std::optional<ShownResult> result_;
    std::optional<ResultKey> result_key_;
    std::chrono::steady_clock::time_point last_tick_;
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> tab_history_;
    Palette palette_;
    bool full_ = false;
    bool closed_ = false;
    int calculations_ = 0;
    int runs_ = 0;
    int widget_counter_ = 0;
    std::optional<tk::Photo> app_icon_;

    std::unique_ptr<TabDeck> tabs_;
    std::string explore_, compare_, graphs_;
    ExploreWidgets explore_widgets_;
    std::string manual_button_, book_link_, control_canvas_, controls_, win_item_;
    std::string wind_entry_, angle_slider_, motion_frame_, adv_btn_, adv_frame_, results_,
        result_text_;

    std::deque<tk::Command> commands_;
    std::vector<tk::Binding> bindings_;
    std::vector<std::unique_ptr<tk::FlowRow>> flows_;
    std::unique_ptr<Pages, PagesDeleter> pages_;
};

}  // namespace app
