#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "imaging/codecs.hpp"

namespace imaging {

namespace {

class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);  // read-only: nothing to lose on a failed close
    }
    int get() const { return fd_; }

  private:
    int fd_;
};

[[noreturn]] void fail_errno(const std::filesystem::path& path, int err) {
    throw ImageError(
        fmt::format("cannot read image file '{}': {}", path.string(), std::strerror(err)));
}

std::vector<std::uint8_t> read_whole_file(const std::filesystem::path& path) {
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) fail_errno(path, errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail_errno(path, errno);
    if (S_ISDIR(st.st_mode)) fail_errno(path, EISDIR);
    std::vector<std::uint8_t> bytes;
    if (S_ISREG(st.st_mode)) bytes.reserve(static_cast<std::size_t>(st.st_size));
    std::uint8_t buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail_errno(path, errno);
        }
        if (n == 0) break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

bool starts_with(const std::vector<std::uint8_t>& bytes,
                 std::initializer_list<std::uint8_t> signature) {
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace

Image read_image(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = read_whole_file(path);
    if (starts_with(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) {
        return detail::decode_png(bytes, path);
    }
    if (starts_with(bytes, {0xff, 0xd8, 0xff})) {
        return detail::decode_jpeg(bytes, path);
    }
    throw ImageError(fmt::format("cannot identify image file '{}'", path.string()));
}

}  // namespace imaging
