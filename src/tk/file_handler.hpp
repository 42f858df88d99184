#pragma once
// A C++ handler that the event loop runs whenever a descriptor is readable.

#include <functional>

#include "tk/interp.hpp"

namespace tk {

/// Runs `handler` on the event loop's thread each time `fd` is readable (a Tcl
/// file handler), until its owner dies; the handler must read what made the
/// descriptor readable. An exception escaping the handler goes to the
/// interpreter's background-error report and the loop goes on. The handler may
/// destroy its owner while it runs. One handler per descriptor.
class FileHandler {
  public:
    FileHandler() = default;
    FileHandler(Interp& interp, int fd, std::function<void()> handler);
    FileHandler(FileHandler&& other) noexcept : state_(other.state_) { other.state_ = nullptr; }
    FileHandler& operator=(FileHandler&& other) noexcept;
    FileHandler(const FileHandler&) = delete;
    FileHandler& operator=(const FileHandler&) = delete;
    ~FileHandler() { reset(); }

    void reset() noexcept;

    struct State;

  private:
    State* state_ = nullptr;
};

}  // namespace tk
