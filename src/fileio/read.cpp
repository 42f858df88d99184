// Reading a file named by outside data: never blocking on the open, never
// reading more than the caller's cap, only ever a regular file.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "fileio/fileio.hpp"

namespace fileio {

namespace {

class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);  // read-only: a failed close loses nothing
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

[[noreturn]] void fail(const std::filesystem::path& path, std::string reason, int code) {
    std::string what = fmt::format("Cannot read {}: {}", path.string(), reason);
    throw FileError(what, std::move(reason), code);
}

[[noreturn]] void fail_errno(const std::filesystem::path& path, int code) {
    fail(path, std::strerror(code), code);
}

std::string size_text(std::uint64_t bytes) {
    if (bytes % MiB == 0) return fmt::format("{} MiB", bytes / MiB);
    return fmt::format("{} bytes", bytes);
}

}  // namespace

std::string read_file(const std::filesystem::path& path, std::uint64_t cap) {
    // O_NONBLOCK: a FIFO with no writer would otherwise hold the open forever.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) fail_errno(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail_errno(path, errno);
    if (S_ISDIR(st.st_mode)) fail_errno(path, EISDIR);
    if (!S_ISREG(st.st_mode)) fail(path, "not a regular file", 0);
    const auto size = static_cast<std::uint64_t>(st.st_size);
    const std::string too_large = "larger than the limit of " + size_text(cap);
    if (size > cap) fail(path, too_large, 0);
    // Blocking reads from here on; a regular file never waits anyway.
    if (const int flags = ::fcntl(fd.get(), F_GETFL); flags >= 0)
        ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);

    std::string bytes;
    // One byte more than the size seen, so that a file growing meanwhile is
    // noticed; it is read on, up to the cap.
    bytes.resize(static_cast<std::size_t>(size) + 1);
    std::size_t done = 0;
    for (;;) {
        if (done == bytes.size()) {
            if (bytes.size() > cap) fail(path, too_large, 0);
            bytes.resize(static_cast<std::size_t>(
                std::min<std::uint64_t>(cap + 1, std::uint64_t{bytes.size()} * 2)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail_errno(path, errno);
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > cap) fail(path, too_large, 0);
    bytes.resize(done);
    return bytes;
}

}  // namespace fileio
