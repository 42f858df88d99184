// The footer's status line: always the same number of lines high, whatever its
// text, so that a new status never changes the size of the pages above it.
#include <cstdio>

#include "app/frame.hpp"
#include "tk/first_time.hpp"

namespace app {

namespace {

constexpr int STATUS_LINES = 2;
// The room before the footer is first laid out.
constexpr int START_ROOM = 850;
// The distinct shortened texts written to standard error, at most.
constexpr std::size_t MOST_WRITTEN = 64;

}  // namespace

// Changes: makes the status label, which shows the `status` variable on every
// write. Reports: a text that had to be shortened, whole, on standard error, once.
void Frame::ui_status_line(const std::string& path) {
    // One character wide as a request: the label takes the room the footer gives
    // it, and a long status never widens the window.
    tk_.call("ttk::label", path, "-text", status_->str(), "-style", "Muted.TLabel", "-width", 1,
             "-anchor", "w", "-justify", "left");
    status_line_ = std::make_unique<tk::FittedLabel>(
        tk_, path, tk::FittedLabel::Options{STATUS_LINES, true, true}, START_ROOM);
    status_line_->on_shortened =
        [written = tk::FirstTime(MOST_WRITTEN)](const std::string& whole) mutable {
            if (!written.first(whole)) return;
            std::fprintf(stderr, "quorvane: %s\n", whole.c_str());
        };
    status_->on_write([this] { status_line_->set_text(status_->str()); });
}

void Frame::status_line_lines(bool short_screen) {
    status_line_->set_room(status_line_->room(), short_screen ? 1 : STATUS_LINES);
}

// Changes: the status line's room, whenever the footer or the link beside it
// changes size (a new window size or new fonts).
void Frame::fit_status_line_to(const std::string& footer, std::function<void()> first) {
    const auto fit = [this, footer, first = std::move(first)] {
        first();
        const int width = tk_.to_int(tk_.call("winfo", "width", footer));
        if (width <= 1) return;  // not laid out yet
        // Fitted again at the same room too: the fonts may be new.
        status_line_->set_room(width - tk_.to_int(tk_.call("winfo", "reqwidth", book_link_)));
    };
    handlers_.bind(footer, "<Configure>", fit);
    handlers_.bind(book_link_, "<Configure>", fit);
}

void Frame::set_status(const std::string& text) {
    status_->set(text);
}

}  // namespace app
