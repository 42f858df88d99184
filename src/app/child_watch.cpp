#include "app/child_watch.hpp"

#include <utility>

namespace app {

ChildWatch::ChildWatch(tk::Interp& tk, std::chrono::milliseconds limit,
                       std::chrono::milliseconds every)
    : limit_(limit), every_(every), timer_(tk) {}

int ChildWatch::start(const std::vector<std::string>& argv, Report on_failure) {
    Child child(argv);
    if (const int error = child.start_error()) return error;
    children_.push_back(Watched{std::move(child), argv.front(), std::move(on_failure),
                                std::chrono::steady_clock::now() + limit_});
    if (timer_.empty()) timer_.arm(static_cast<int>(every_.count()), [this] { poll(); });
    return 0;
}

void ChildWatch::stop() {
    timer_.cancel();
    children_.clear();
}

// Reads: the watched children's states. Changes: drops the ended and the timed-out
// ones and re-arms itself while any is left. Reports: each failure, after the list
// is settled, since a report may open a dialog whose event loop runs this again.
void ChildWatch::poll() {
    const auto now = std::chrono::steady_clock::now();
    std::vector<std::pair<Report, std::string>> failures;
    std::vector<Watched> left;
    for (auto& watched : children_) {
        if (const auto status = watched.child.poll()) {
            if (auto reason = failure_reason(watched.program, *status))
                failures.emplace_back(std::move(watched.report), std::move(*reason));
        } else if (now < watched.until) {
            left.push_back(std::move(watched));
        }
    }
    children_ = std::move(left);
    if (!children_.empty()) timer_.arm(static_cast<int>(every_.count()), [this] { poll(); });
    for (auto& [report, reason] : failures) report(reason);
}

}  // namespace app
