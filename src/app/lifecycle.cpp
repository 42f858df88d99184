// The self-test argument, the book link and the preferences that shutdown saves.
// The other operations of the window's lifecycle have a file each: timing_log,
// export_result, reset, help, close and self_test.
#include "app/app.hpp"

#include <algorithm>

#include "app/constants.hpp"
#include "app/platform.hpp"
#include "app/prefs.hpp"

namespace app {

bool wants_self_test(const std::vector<std::string>& args) {
    return std::find(args.begin(), args.end(), "--smoke-test") != args.end();
}

void App::open_book() {
    spawn_detached({opener(), BOOK_URL});
}

std::string App::prefs_to_save() {
    const Variables& vars = *variables_;
    const auto font = whole_number(nlohmann::ordered_json(vars.v("font")));
    std::string geometry;
    if (frame_->full())
        geometry =
            pref_["geometry"].is_string() ? pref_["geometry"].get<std::string>() : "1280x850";
    else
        geometry = tk_.text("wm", "geometry", ".");
    return prefs_text(vars.v("theme"), font.value_or(11), vars.v("units"), geometry);
}

}  // namespace app
