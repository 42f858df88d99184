// Shutdown in a fixed order: timers, preferences, the pages' timers and the
// renderer, then the window.
#include <exception>

#include "app/app.hpp"
#include "app/prefs.hpp"
#include "charts/graphs_page.hpp"
#include "compare/compare_page.hpp"
#include "explore/explore_page.hpp"

namespace app {

// Reads: the appearance, text size, units and geometry (the start geometry while
// in full screen). Changes: cancels every timer of the window, writes the
// preferences file, stops the pages (with the render worker) and destroys the
// window, so the event loop returns. A failed save is ignored; a failing page
// still lets the window close, and its error is reported afterwards.
void App::close() {
    if (closed_) return;
    closed_ = true;
    timing_job_.cancel();
    pending_.cancel();
    self_test_.cancel();
    openers_.stop();
    fit_job_.cancel();
    try {
        save_prefs(paths_.prefs, prefs_to_save());
    } catch (const std::exception&) {
        // Shutdown goes on without the preferences.
    }
    std::exception_ptr failure;
    try {
        // The comparison panel, the chart repaint, the animation, the render poll and
        // the renderer, which only exists once a render was asked for.
        compare_->close();
        graphs_->close();
        explore_->close();
    } catch (...) {
        failure = std::current_exception();
    }
    tk_.call("destroy", ".");
    if (failure) std::rethrow_exception(failure);
}

}  // namespace app
