#pragma once
// The requests from outside to end the program (SIGTERM, SIGINT, SIGHUP), taken
// on the event loop's thread, so that they close the window as its close button
// does instead of ending the process where it stands.

#include <csignal>
#include <functional>
#include <iterator>

#include "tk/file_handler.hpp"
#include "tk/interp.hpp"

namespace app {

/// While alive, SIGTERM, SIGINT and SIGHUP no longer end the process: the
/// handler only writes a byte into a pipe, so a save it interrupts finishes. A
/// signal that was ignored when the program started (nohup, a background job)
/// stays ignored. One per process at a time; the old handlers come back with
/// its end.
class StopSignals {
  public:
    StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;
    ~StopSignals();

    /// Runs `stop` on the event loop's thread for the requests that came, those
    /// from before this call included; several that come together make one call.
    tk::FileHandler watch(tk::Interp& tk, std::function<void()> stop);

  private:
    static constexpr int SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};
    int read_ = -1;
    int write_ = -1;
    struct sigaction old_[std::size(SIGNALS)]{};
    bool caught_[std::size(SIGNALS)]{};
};

}  // namespace app
