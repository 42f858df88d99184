// The help dialog and the user manual.
#include "app/help.hpp"

#include <algorithm>
#include <string>
#include <system_error>

#include "app/app.hpp"
#include "app/constants.hpp"
#include "app/platform.hpp"

namespace app {

namespace {

// The message boxes wrap their message at three inches; the share of the screen's
// height a long message may take before the box widens instead.
constexpr const char* MESSAGE_WRAP = "*Dialog.msg.wrapLength";
constexpr double MESSAGE_HEIGHT_SHARE = 0.6;
// The message boxes print their message in the bold TkCaptionFont, meant for a
// line or two; the help's paragraphs read in the regular weight.
constexpr const char* MESSAGE_FONT = "*Dialog.msg.font";
constexpr const char* HELP_FONT = "TkDefaultFont";

// The wrap length in pixels that keeps `text` in the help's font within its share
// of the screen's height, never below three inches nor wider than the screen allows.
int message_wrap(tk::Interp& tk, const std::string& text) {
    const auto number = [&](auto&&... words) { return tk.to_int(tk.call(words...)); };
    const int least = number("winfo", "pixels", ".", "3i");
    const int most = number("winfo", "screenwidth", ".") * 3 / 4;
    const int line = number("font", "metrics", HELP_FONT, "-linespace");
    double width = 0;
    int lines = 0;
    for (std::size_t at = 0; at <= text.size(); ++lines) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        width += number("font", "measure", HELP_FONT, "-displayof", ".", text.substr(at, end - at));
        at = end + 1;
    }
    // Lines break at words, so each wrapped line is a little short of the wrap length.
    const double room = MESSAGE_HEIGHT_SHARE * number("winfo", "screenheight", ".") / line - lines;
    const int wanted = room > 0 ? static_cast<int>(1.2 * width / room) : most;
    return std::clamp(wanted, least, std::max(least, most));
}

}  // namespace

// Reads: the fonts and the screen's size. Changes: the message boxes' wrap length
// and message font while the help is shown. Reports: the help text in an information dialog.
void App::help() {
    tk_.call("option", "add", MESSAGE_WRAP, message_wrap(tk_, HELP_TEXT), "userDefault");
    tk_.call("option", "add", MESSAGE_FONT, HELP_FONT, "userDefault");
    frame_->dialogs().info(HELP_TITLE, HELP_TEXT);
    tk_.call("option", "add", MESSAGE_WRAP, "3i", "userDefault");
    tk_.call("option", "add", MESSAGE_FONT, "TkCaptionFont", "userDefault");
}

// Reads: the manual beside the model data. Changes: starts the document opener,
// never waited for; a timer watches for its end. Reports: a missing manual, an
// opener that cannot be started, or one that ends with a failure status, in an
// error dialog.
void App::open_manual() {
    const auto manual = manual_path(paths_.base);
    std::error_code error;
    if (!std::filesystem::is_regular_file(manual, error)) {
        frame_->dialogs().error(MANUAL_TITLE, MANUAL_MISSING);
        return;
    }
    const auto not_opened = [this](const std::string& reason) {
        frame_->dialogs().error(MANUAL_TITLE, std::string(MANUAL_NOT_OPENED) + "\n\n" + reason);
    };
    const std::string program = opener();
    if (const int failed = openers_.start({program, manual.string()}, not_opened))
        not_opened(std::system_category().message(failed) + ": " + program);
}

}  // namespace app
