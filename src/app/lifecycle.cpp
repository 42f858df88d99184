// Shutdown, the heartbeat, the book link and the hooks of the result export,
// reset, help, manual and self-test.
#include "app/app.hpp"

#include <algorithm>

#include "app/constants.hpp"
#include "app/platform.hpp"
#include "app/prefs.hpp"

namespace app {

void App::heartbeat() {
    last_tick_ = std::chrono::steady_clock::now();
    timing_job_.arm(200, [this] { heartbeat(); });
}

void App::log_timing(const std::string& message) {
    (void)message;
}

void App::export_json() {}
void App::reset() {}
void App::help() {}
void App::open_manual() {}
void App::arm_self_test() {
    self_test_.arm(500, [] {});
}

bool wants_self_test(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--smoke-test") != args.end();
}

void App::open_book() {
    spawn_detached({opener(), BOOK_URL});
}

std::string App::prefs_to_save() {
    const auto font = whole_number(nlohmann::ordered_json(v("font")));
    std::string geometry;
    if (full_)
        geometry =
            pref_["geometry"].is_string() ? pref_["geometry"].get<std::string>() : "1280x850";
    else
        geometry = tk_.text("wm", "geometry", ".");
    return prefs_text(v("theme"), font.value_or(11), v("units"), geometry);
}

// Reads: the appearance, text size, units and geometry. Changes: cancels every
// timer, writes the preferences file, stops the pages and destroys the window, so
// the event loop returns.
void App::close() {
    if (closed_) return;
    closed_ = true;
    timing_job_.cancel();
    pending_.cancel();
    self_test_.cancel();
    save_prefs(paths_.prefs, prefs_to_save());
    close_pages();
    tk_.call("destroy", ".");
}

}  // namespace app
