/*
 * Moves bytes and length-prefixed records through pipes owned by Fd objects, with waits that a
 * stop descriptor can cut short. On the sending side write_all loops until both of its parts are
 * written, the reader is gone or a stop arrives. On the receiving side RecordReader makes at most
 * one read per call and keeps its position between calls, so a record may arrive in any number of
 * pieces. A finished record must be collected with take() before the next can be read. System
 * errors become std::system_error, and malformed or cut-off records wire::WireError.
 */
#include "view/render_async/io.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/uio.h>
#include <unistd.h>

#include "view/render_async/wire.hpp"

namespace render_async {

namespace {

// Reads errno, so it must be called before anything else can change it.
[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

// Blocks SIGPIPE in this thread while it writes, so a reader that went away shows
// up as EPIPE instead of ending the process; a SIGPIPE raised meanwhile is taken
// back before the old mask returns.
class SigpipeBlock {
  public:
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigpending(&pending);
        // A SIGPIPE already pending belongs to someone else and must not be swallowed by the
        // destructor.
        was_pending_ = sigismember(&pending, SIGPIPE) == 1;
        pthread_sigmask(SIG_BLOCK, &pipe_, &old_);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;
    ~SigpipeBlock() {
        if (raised_ && !was_pending_) {
            const timespec zero{0, 0};
            // The zero timeout collects the pending signal without waiting; it must happen before
            // the mask is restored, or the signal would be delivered then.
            while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }
    void raised() { raised_ = true; }

  private:
    sigset_t pipe_{};
    sigset_t old_{};
    bool was_pending_ = false;
    bool raised_ = false;
};

}  // namespace

Fd& Fd::operator=(Fd&& other) noexcept {
    // Without this test a self-move would close the descriptor it is meant to keep.
    if (this != &other) {
        reset();
        fd_ = other.release();
    }
    return *this;
}

int Fd::release() noexcept {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

void Fd::reset() noexcept {
    if (fd_ >= 0) ::close(fd_);  // no retry on EINTR: the descriptor is gone either way
    fd_ = -1;
}

Pipe make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) fail("pipe");
    return {Fd(fds[0]), Fd(fds[1])};
}

void set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl");
}

Event::Event() : fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!fd_) fail("eventfd");
}

// An eventfd stays readable until its counter is read, so a stop set before the other thread
// starts waiting is still seen.
void Event::set() noexcept {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(fd_.get(), &one, sizeof one);
}

Wait wait_readable(int fd, int stop_fd, int timeout_ms) {
    pollfd p[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    const int n = ::poll(p, stop_fd >= 0 ? 2 : 1, timeout_ms);
    if (n < 0) {
        // An interrupted wait counts as a timeout, so the caller has to be ready to call again
        // early.
        if (errno == EINTR) return Wait::Timeout;
        fail("poll");
    }
    // Tested before the data, so a stop wins even when both descriptors are ready.
    if (stop_fd >= 0 && (p[1].revents & (POLLIN | POLLHUP | POLLERR))) return Wait::Stopped;
    // poll reports a descriptor that is not open through revents and leaves errno alone, so errno
    // is filled in for fail().
    if (p[0].revents & POLLNVAL) {
        errno = EBADF;
        fail("poll");
    }
    // A hangup counts as ready, so that the caller's next read finds the end of the input.
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) return Wait::Ready;
    return Wait::Timeout;
}

bool write_all(int fd, std::span<const std::uint8_t> bytes, int stop_fd) {
    return write_all(fd, bytes, {}, stop_fd);
}

bool write_all(int fd, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
               int stop_fd) {
    SigpipeBlock block;
    iovec parts[2] = {{const_cast<std::uint8_t*>(head.data()), head.size()},
                      {const_cast<std::uint8_t*>(tail.data()), tail.size()}};
    iovec* next = parts;
    int count = 2;
    // Drops used-up parts from the front. Without it an empty part would keep count above zero and
    // the loop would write nothing for ever.
    const auto skip_empty = [&] {
        while (count > 0 && next->iov_len == 0) {
            ++next;
            --count;
        }
    };
    skip_empty();
    bool first = true;
    while (count > 0) {
        // A stop that came while a large write was under way ends it between chunks.
        if (!first && stop_fd >= 0 && readable(stop_fd)) return false;
        first = false;
        const ssize_t n = ::writev(fd, next, count);
        if (n < 0) {
            if (errno == EPIPE) {
                // Tells the guard that this write raised a SIGPIPE to take back. False therefore
                // means either a vanished reader or a stop.
                block.raised();
                return false;
            }
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                // Room in the pipe or a stop, whichever comes first: no signal can slip
                // in between a check and a blocking write.
                pollfd p[2] = {{fd, POLLOUT, 0}, {stop_fd, POLLIN, 0}};
                ::poll(p, stop_fd >= 0 ? 2 : 1, -1);
                continue;
            }
            fail("write");
        }
        // Advances over what was written: with a head of 4 bytes, a tail of 10 and n = 6, the head
        // is used up and the tail continues at byte 2 with 8 left.
        for (std::size_t done = std::size_t(n); done > 0;) {
            const std::size_t step = std::min(done, next->iov_len);
            next->iov_base = static_cast<std::uint8_t*>(next->iov_base) + step;
            next->iov_len -= step;
            done -= step;
            skip_empty();
        }
    }
    return true;
}

// The prefix is little-endian: bytes 44, 1, 0, 0 give 44 + 256 = 300. The range is checked here,
// before the caller sizes a buffer by it.
std::size_t payload_length(std::span<const std::uint8_t, 4> prefix, std::size_t max_payload) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < prefix.size(); ++i) length |= std::size_t(prefix[i]) << (8 * i);
    if (length == 0 || length > max_payload)
        throw wire::WireError("Malformed record: length " + std::to_string(length) +
                              " is outside 1 to " + std::to_string(max_payload) + ".");
    return length;
}

RecordReader::Status RecordReader::read_from(int fd) {
    if (complete_) return Status::Record;
    std::uint8_t* dst;
    std::size_t want;
    // Asks for no more than the rest of the prefix or payload, so bytes of a following record stay
    // in the pipe.
    if (have_prefix_ < wire::PREFIX) {
        dst = prefix_ + have_prefix_;
        want = wire::PREFIX - have_prefix_;
    } else {
        dst = payload_.data() + have_payload_;
        want = payload_.size() - have_payload_;
    }
    const ssize_t n = ::read(fd, dst, want);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN) return Status::More;
        fail("read");
    }
    if (n == 0) {
        // An end of input is normal only between records; after even one prefix byte it is an
        // error.
        if (have_prefix_ == 0) return Status::End;
        throw wire::WireError("Truncated record: the input ended inside a record.");
    }
    if (have_prefix_ < wire::PREFIX) {
        have_prefix_ += std::size_t(n);
        if (have_prefix_ < wire::PREFIX) return Status::More;
        // The length is at least 1, so the next read never asks for zero bytes, whose result of 0
        // would look like the end of the input.
        payload_.resize(payload_length(prefix_, max_));
        have_payload_ = 0;
        return Status::More;
    }
    have_payload_ += std::size_t(n);
    if (have_payload_ < payload_.size()) return Status::More;
    complete_ = true;
    return Status::Record;
}

// Hands the payload over without copying and resets the counters, so the next read starts on a new
// prefix.
std::vector<std::uint8_t> RecordReader::take() {
    std::vector<std::uint8_t> out = std::move(payload_);
    payload_ = {};
    have_prefix_ = 0;
    have_payload_ = 0;
    complete_ = false;
    return out;
}

}  // namespace render_async
