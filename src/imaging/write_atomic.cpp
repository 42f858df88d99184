// Replacing a file so that a reader sees the old bytes or the new ones, never a
// mix: write a temporary file beside it, flush it to disk, rename it over.

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include <fmt/format.h>

#include "imaging/image.hpp"

namespace imaging {

namespace {

[[noreturn]] void fail(const std::filesystem::path& path, const char* step, int err) {
    throw ImageError(
        fmt::format("cannot write '{}': {}: {}", path.string(), step, std::strerror(err)));
}

// A temporary file that is removed unless it was renamed into place.
class TempFile {
  public:
    explicit TempFile(const std::filesystem::path& target) {
        static std::atomic<unsigned> counter{0};
        const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : ".";
        for (int attempt = 0; attempt < 100; ++attempt) {
            // A long name is shortened so that the temporary name stays within the
            // file system's name limit whenever the target's own name does.
            path_ = folder / fmt::format(".{}.{}-{}.tmp", target.filename().string().substr(0, 200),
                                         ::getpid(), counter++);
            // 0666 less the umask, like any new file of the user's.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
        if (fd_ < 0) fail(target, "cannot create a temporary file", errno);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!committed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    // Closes the descriptor, reporting the error a close can carry.
    int close() {
        const int rc = ::close(fd_);
        fd_ = -1;  // never retry a close, even on EINTR
        return rc;
    }
    void committed() { committed_ = true; }

  private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool committed_ = false;
};

}  // namespace

void write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    TempFile temp(path);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(temp.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            fail(path, "write failed", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(temp.fd()) != 0) fail(path, "fsync failed", errno);
    if (temp.close() != 0) fail(path, "close failed", errno);
    if (::rename(temp.path().c_str(), path.c_str()) != 0) fail(path, "rename failed", errno);
    temp.committed();
    // Make the rename itself durable; the new file is in place either way, so a
    // folder that cannot be synced is not an error.
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace imaging
