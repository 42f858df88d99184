#pragma once
// Descriptors and record transport over pipes, shared by the worker and its client.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace render_async {

/// Owns one file descriptor; closes it once, never retrying on EINTR.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) noexcept : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const noexcept { return fd_; }
    explicit operator bool() const noexcept { return fd_ >= 0; }
    int release() noexcept;
    void reset() noexcept;

  private:
    int fd_ = -1;
};

/// Both ends of a pipe, close-on-exec. std::system_error on failure.
struct Pipe {
    Fd read;
    Fd write;
};
Pipe make_pipe();

/// Makes reads on `fd` return at once when nothing is there.
void set_nonblocking(int fd);

/// A one-way signal between threads, pollable as a descriptor (an eventfd).
class Event {
  public:
    Event();
    void set() noexcept;
    int fd() const noexcept { return fd_.get(); }

  private:
    Fd fd_;
};

enum class Wait { Ready, Stopped, Timeout };

/// Waits until `fd` can be read (or is at its end), `stop_fd` (may be -1) is
/// readable, or `timeout_ms` passes (-1: no limit). A stop wins over data; a
/// signal interrupting the wait counts as a timeout, so the caller looks again.
Wait wait_readable(int fd, int stop_fd, int timeout_ms);

/// Writes all bytes. Returns false when the reader is gone (no SIGPIPE is raised)
/// or, when `stop_fd` is given, when `stop_fd` turns readable before the last
/// chunk went out; for that, `fd` must be non-blocking, so the wait for room
/// also watches `stop_fd`. std::system_error on other failures.
bool write_all(int fd, std::span<const std::uint8_t> bytes, int stop_fd = -1);
/// The same for `head` followed by `tail`, gathered by the kernel, so that a
/// reader is woken once for both.
bool write_all(int fd, std::span<const std::uint8_t> head, std::span<const std::uint8_t> tail,
               int stop_fd = -1);

/// The payload length of a record from its length prefix; WireError for 0 or
/// above `max_payload`.
std::size_t payload_length(std::span<const std::uint8_t, 4> prefix, std::size_t max_payload);

/// Assembles length-prefixed records from a descriptor, one read() per call, so
/// that a call after the descriptor polled readable never blocks.
class RecordReader {
  public:
    explicit RecordReader(std::size_t max_payload) : max_(max_payload) {}

    enum class Status { Record, More, End };
    /// Record: a whole record is ready for `take`. More: call again when readable.
    /// End: the input ended between records. WireError for a truncated record or
    /// a length of 0 or above the limit; std::system_error for a read failure.
    Status read_from(int fd);
    /// The payload of the record that `read_from` completed.
    std::vector<std::uint8_t> take();

  private:
    std::size_t max_;
    std::uint8_t prefix_[4]{};
    std::size_t have_prefix_ = 0;
    std::vector<std::uint8_t> payload_;
    std::size_t have_payload_ = 0;
    bool complete_ = false;
};

}  // namespace render_async
