#pragma once
// Children of the window (the document opener) whose end is looked at from a Tk
// timer, so the window never blocks on them.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "app/platform.hpp"
#include "tk/callback.hpp"
#include "tk/interp.hpp"

namespace app {

class ChildWatch {
  public:
    using Report = std::function<void(const std::string& reason)>;

    /// Watches each child for `limit` after its start, polling every `every`.
    explicit ChildWatch(tk::Interp& tk, std::chrono::milliseconds limit = std::chrono::seconds(30),
                        std::chrono::milliseconds every = std::chrono::milliseconds(100));

    /// Starts `argv`. Gives the error number when it cannot be started (0 when it
    /// was); a child that then ends with a failure within the limit is reported to
    /// `on_failure` with the reason (`failure_reason`). A child still running at the
    /// limit is no longer watched: a viewer that stays open is not a failure.
    int start(const std::vector<std::string>& argv, Report on_failure);
    /// Stops watching; the children left run on and are reaped when they end.
    void stop();
    bool watching() const { return !children_.empty(); }

  private:
    struct Watched {
        Child child;
        std::string program;
        Report report;
        std::chrono::steady_clock::time_point until;
    };
    void poll();

    std::chrono::milliseconds limit_, every_;
    std::vector<Watched> children_;
    tk::After timer_;
};

}  // namespace app
