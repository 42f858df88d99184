#include "app/stop_signals.hpp"

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace app {

namespace {

// The pipe's write end, for the handler; -1 while no StopSignals is alive.
std::atomic<int> g_request_fd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

void request_stop(int) {
    const int saved = errno;
    const int fd = g_request_fd.load();
    if (fd >= 0) {
        // A full pipe drops the byte: a request is waiting already.
        const char byte = 1;
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

}  // namespace

StopSignals::StopSignals() {
    int fds[2];
    // Close-on-exec: the render worker and the document opener never see it.
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::system_error(errno, std::generic_category(), "Cannot make the stop pipe");
    read_ = fds[0];
    write_ = fds[1];
    g_request_fd.store(write_);
    struct sigaction action {};
    action.sa_handler = request_stop;
    sigemptyset(&action.sa_mask);
    // Restarted calls: the other threads' blocking reads must not see EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i) {
        struct sigaction now {};
        if (::sigaction(SIGNALS[i], nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        caught_[i] = ::sigaction(SIGNALS[i], &action, &old_[i]) == 0;
    }
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < std::size(SIGNALS); ++i)
        if (caught_[i]) ::sigaction(SIGNALS[i], &old_[i], nullptr);
    g_request_fd.store(-1);
    ::close(read_);  // never retried: the descriptor is gone either way
    ::close(write_);
}

tk::FileHandler StopSignals::watch(tk::Interp& tk, std::function<void()> stop) {
    return tk::FileHandler(tk, read_, [fd = read_, stop = std::move(stop)] {
        char bytes[64];
        while (::read(fd, bytes, sizeof bytes) > 0) {
        }
        stop();
    });
}

}  // namespace app
