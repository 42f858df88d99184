// The debounced recalculation: schedule, conditions, update and the page redraw.
#include "app/app.hpp"

#include "analysis_core/numtext.hpp"

namespace app {

void App::schedule() {
    pending_.arm(90, [this] { update(); });
}

void App::tab_changed() {
    tab_history_.emplace_back(tabs_->index(tabs_->select()), std::chrono::steady_clock::now());
    if (tab_history_.size() > 32) tab_history_.erase(tab_history_.begin());
    schedule();
}

namespace {

ExploreInputs read_inputs(const App& app) {
    ExploreInputs in;
    in.wind = app.v("wind");
    in.angle = app.v("angle");
    in.rho = app.v("rho");
    in.cd = app.v("cd");
    in.scale = app.v("scale");
    in.low = app.v("low");
    in.high = app.v("high");
    in.walking = app.v("walking");
    in.heading = app.v("heading");
    in.bearing = app.v("bearing");
    in.motion = app.flag("motion");
    in.sensitivity = app.flag("sensitivity");
    return in;
}

}  // namespace

analysis_core::ConditionArgs App::conditions() {
    return condition_args(read_inputs(*this));
}

std::string App::format_result(const analysis_core::Result& result) const {
    return app::format_result(result, v("units"), flag("sensitivity"));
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
                if (auto message = slow_run_message(app.tabs_->index(app.tabs_->select()), elapsed))
                    app.log_timing(*message);
            } catch (...) {
                // The window is gone: nothing to log against.
            }
        }
    } check{*this, start};
    try {
        recalculate();
    } catch (const std::exception& error) {
        set_status(CHECK_SETTINGS + analysis_core::failure_text(error, "recalculate"));
        result_.reset();
        result_label_->set_text(UNAVAILABLE);
    }
    if (refit_after_update_) {
        refit_after_update_ = false;
        refit();
    }
}

void App::recalculate() {
    const ExploreInputs inputs = read_inputs(*this);
    const auto args = condition_args(inputs);
    const auto code = code_of(v("animal"));
    if (!code) throw analysis_core::KeyError(v("animal"));
    const auto motion = motion_values(inputs);
    ResultKey key{*code, args, motion, v("units"), inputs.sensitivity, palette_.dark, v("font")};
    if (!result_ || !result_key_ || !(key == *result_key_)) {
        const double typed = analysis_core::number(inputs.angle, 0, 360, "Angle");
        if (angle_position() != typed) angle_position_->set(tk::Obj(tk::to_obj(typed)));
        ++calculations_;
        result_ = ShownResult{core_.calculate(*code, args), motion};
        result_key_ = key;
        result_label_->set_text(format_result(result_->record));
        set_status(READY);
        draw_compass();
    }
    const int page = tabs_->index(tabs_->select());
    if (page == 0) {
        try {
            draw_view();
        } catch (const std::exception& error) {
            set_status("3D display unavailable: " +
                       analysis_core::failure_text(error, "show the 3D view") +
                       " • numerical results remain valid; see README.");
        }
    } else if (page == 1) {
        refresh_compare();
    } else {
        draw_graph();
    }
}

}  // namespace app
