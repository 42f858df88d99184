// The debounced recalculation: schedule, conditions, update and the page redraw.
#include "app/app.hpp"

#include "analysis_core/numtext.hpp"
#include "charts/graphs_page.hpp"
#include "compare/compare_page.hpp"
#include "explore/explore_page.hpp"

namespace app {

void App::schedule() {
    pending_.arm(90, [this] { update(); });
}

void App::tab_changed() {
    tab_history_.emplace_back(frame_->shown_page(), std::chrono::steady_clock::now());
    if (tab_history_.size() > 32) tab_history_.erase(tab_history_.begin());
    schedule();
}

analysis_core::ConditionArgs App::conditions() {
    return explore::condition_args(explore_->inputs());
}

// Reads: the Explore inputs, the page on show. Changes: the result, its key, the
// result text, the status line, the slider position; redraws the page on show.
// Reports: every failure in the status line; nothing reaches the caller.
void App::update() {
    pending_.cancel();
    const auto start = std::chrono::steady_clock::now();
    ++runs_;
    // The slow-run check runs on every way out, a failure of the error branch included.
    struct SlowRunCheck {
        App& app;
        std::chrono::steady_clock::time_point start;
        ~SlowRunCheck() {
            const double elapsed =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            try {
                if (auto message = slow_run_message(app.frame_->shown_page(), elapsed))
                    app.log_timing(*message);
            } catch (...) {
                // The window is gone: nothing to log against.
            }
        }
    } check{*this, start};
    try {
        recalculate();
    } catch (const std::exception& error) {
        frame_->set_status(CHECK_SETTINGS + analysis_core::failure_text(error, "recalculate"));
        result_.reset();
        explore_->show_unavailable();
    }
    if (refit_after_update_) {
        refit_after_update_ = false;
        refit();
    }
}

void App::recalculate() {
    const explore::ExploreInputs inputs = explore_->inputs();
    const auto args = explore::condition_args(inputs);
    const Variables& vars = *variables_;
    const auto code = vars.code_of(vars.v("animal"));
    if (!code) throw analysis_core::KeyError(vars.v("animal"));
    const auto motion = explore::motion_values(inputs);
    ResultKey key{
        *code,         args, motion, vars.v("units"), inputs.sensitivity, frame_->palette().dark,
        vars.v("font")};
    if (!result_ || !result_key_ || !(key == *result_key_)) {
        explore_->show_angle(analysis_core::number(inputs.angle, 0, 360, "Angle"));
        ++calculations_;
        result_ = window::ShownResult{core_.calculate(*code, args), motion};
        result_key_ = key;
        explore_->show_result(result_->record);
        frame_->set_status(READY);
        explore_->view().draw_compass();
    }
    const int page = frame_->shown_page();
    if (page == 0) {
        try {
            explore_->view().draw_view();
        } catch (const std::exception& error) {
            frame_->set_status("3D display unavailable: " +
                               analysis_core::failure_text(error, "show the 3D view") +
                               " • numerical results remain valid; see README.");
        }
    } else if (page == 1) {
        compare_->refresh_compare();
    } else {
        graphs_->draw_graph();
    }
}

std::optional<std::string> slow_run_message(int page, double seconds) {
    if (!(seconds > 0.3)) return std::nullopt;
    return "Update page " + std::to_string(page) + ": " + analysis_core::fixed(seconds, 3) + "s";
}

}  // namespace app
