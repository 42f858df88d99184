#include "tk/file_handler.hpp"

#include <exception>

namespace tk {

struct FileHandler::State {
    Interp* interp;
    int fd;
    std::function<void()> handler;
};

namespace {

// Reads: nothing itself. Changes: whatever the handler does. Reports: an
// exception that escaped the handler, as a background error.
void on_readable(ClientData data, int) {
    auto* state = static_cast<FileHandler::State*>(data);
    Tcl_Preserve(state);  // the handler may drop its owner, and with it the state
    try {
        state->handler();
    } catch (const std::exception& error) {
        state->interp->report_background_error(error.what(), "");
    } catch (...) {
        state->interp->report_background_error("unknown C++ exception", "");
    }
    Tcl_Release(state);
}

void free_state(char* data) {
    delete reinterpret_cast<FileHandler::State*>(data);
}

}  // namespace

FileHandler::FileHandler(Interp& interp, int fd, std::function<void()> handler)
    : state_(new State{&interp, fd, std::move(handler)}) {
    Tcl_CreateFileHandler(fd, TCL_READABLE, on_readable, state_);
}

FileHandler& FileHandler::operator=(FileHandler&& other) noexcept {
    if (this != &other) {
        reset();
        state_ = other.state_;
        other.state_ = nullptr;
    }
    return *this;
}

void FileHandler::reset() noexcept {
    if (!state_) return;
    Tcl_DeleteFileHandler(state_->fd);
    Tcl_EventuallyFree(state_, free_state);
    state_ = nullptr;
}

}  // namespace tk
