#pragma once
// The window controller: owns the window's parts (the variables, the chrome with
// the page deck, one object per page), the preferences, every timer and the
// recalculation, and gives each page the `window::Window` parts it talks to.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/child_watch.hpp"
#include "app/frame.hpp"
#include "app/recalc.hpp"
#include "app/variables.hpp"
#include "tk/callback.hpp"
#include "tk/handlers.hpp"
#include "tk/interp.hpp"
#include "tk/photo.hpp"
#include "window/window.hpp"

namespace explore {
class ExplorePage;
}
namespace compare {
class ComparePage;
}
namespace charts {
class GraphsPage;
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

class App final : public window::Recalc {
  public:
    /// Builds the whole window on the root of `tk` (the construction's steps in
    /// order). `dialogs` defaults to the real Tk dialogs.
    App(tk::Interp& tk, const analysis_core::Core& core, AppPaths paths,
        std::unique_ptr<window::Dialogs> dialogs = nullptr);
    App(const App&) = delete;
    App& operator=(const App&) = delete;
    ~App();

    // Recalc
    void schedule() override;
    analysis_core::ConditionArgs conditions() override;
    const std::optional<window::ShownResult>& result() const override { return result_; }
    const analysis_core::Core& core() const override { return core_; }
    void log_timing(const std::string& message) override;

    // Recalculation
    void update();
    /// The guarded steps of `update`: conditions, the result when its key changed,
    /// and the redraw of the page on show. Throws the first failure.
    void recalculate();
    void tab_changed();

    // Appearance
    void theme();

    // The window's parts.
    Variables& inputs() { return *variables_; }
    Frame& chrome() { return *frame_; }
    explore::ExplorePage& explore() { return *explore_; }
    compare::ComparePage& compare() { return *compare_; }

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
    bool pending() const { return pending_.armed(); }
    bool self_test_armed() const { return self_test_.armed(); }
    bool has_icon() const { return app_icon_.has_value(); }
    /// Recalculations that reached the calculation step (for tests of the debounce).
    int calculations() const { return calculations_; }
    int runs() const { return runs_; }
    /// The path of the preferences file this window reads and writes.
    const std::filesystem::path& pref_path() const { return paths_.prefs; }
    /// The text `close` writes into the preferences file.
    std::string prefs_to_save();

  private:
    void make_pages();
    void heartbeat();
    void attach_traces();
    void bind_keys();
    void load_icon();
    void apply_geometry();
    void fit_window();
    void refit();
    void ui();

    void theme_styles(int size, const Colours& colours);
    void theme_check_buttons(const Colours& colours);
    void theme_sliders(const Colours& colours);

    tk::Interp& tk_;
    const analysis_core::Core& core_;
    AppPaths paths_;
    nlohmann::ordered_json pref_;
    tk::Handlers handlers_;

    tk::After pending_;
    tk::After timing_job_;
    tk::After self_test_;
    ChildWatch openers_;  ///< the manual's opener, watched for a failed exit
    tk::After fit_job_;
    bool refit_after_update_ = false;
    std::optional<window::ShownResult> result_;
    std::optional<ResultKey> result_key_;
    std::chrono::steady_clock::time_point last_tick_;
    std::vector<std::pair<int, std::chrono::steady_clock::time_point>> tab_history_;
    bool closed_ = false;
    int calculations_ = 0;
    int runs_ = 0;
    std::optional<tk::Photo> app_icon_;

    std::unique_ptr<Variables> variables_;
    std::unique_ptr<Frame> frame_;
    std::unique_ptr<explore::ExplorePage> explore_;
    std::unique_ptr<compare::ComparePage> compare_;
    std::unique_ptr<charts::GraphsPage> graphs_;
};

}  // namespace app
