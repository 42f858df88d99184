// Replacing a file: a temporary file beside the target, flushed and renamed
// over it; in place where a replace would lose a link or cannot be made.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "fileio/fileio.hpp"

namespace fileio {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail(const fs::path& path, std::string reason, int code) {
    std::string what = fmt::format("Cannot write {}: {}", path.string(), reason);
    throw FileError(what, std::move(reason), code);
}

[[noreturn]] void fail_errno(const fs::path& path, int code) {
    fail(path, std::strerror(code), code);
}

fs::path folder_of(const fs::path& path) {
    return path.has_parent_path() ? path.parent_path() : fs::path(".");
}

// The file a chain of symbolic links ends at (itself when it is none); the
// end may not exist yet.
fs::path follow_links(const fs::path& path) {
    fs::path target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return target;
        std::error_code error;
        const fs::path link = fs::read_symlink(target, error);
        if (error) fail_errno(path, error.value());
        target = link.is_absolute() ? link : folder_of(target) / link;
    }
    fail_errno(path, ELOOP);
}

bool write_all(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Closes once, never retrying: after EINTR the descriptor is gone already.
int close_once(int& fd) {
    const int rc = ::close(fd);
    fd = -1;
    return rc;
}

// A temporary file in the target's folder, removed unless renamed into place.
// made() is false when none could be created there.
class TempFile {
  public:
    explicit TempFile(const fs::path& target) {
        static std::atomic<unsigned> counter{0};
        // The name is shortened so that the temporary name stays within the
        // file system's name limit whenever the target's own name does.
        const std::string stem = target.filename().string().substr(0, 200);
        for (int attempt = 0; attempt < 100; ++attempt) {
            path_ = folder_of(target) / fmt::format(".{}.{}-{}.tmp", stem, ::getpid(), counter++);
            // 0666 less the umask, like any new file of the user's.
            fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
            if (fd_ >= 0 || errno != EEXIST) break;
        }
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (made_ && !renamed_) ::unlink(path_.c_str());
    }
    bool made() {
        made_ = fd_ >= 0;
        return made_;
    }
    int& fd() { return fd_; }
    const fs::path& path() const { return path_; }
    void renamed() { renamed_ = true; }

  private:
    fs::path path_;
    int fd_ = -1;
    bool made_ = false;
    bool renamed_ = false;
};

// The old file's owner and group where the process may set them, then its
// permission bits (a change of owner clears set-id bits, so the mode comes last).
void keep_owner_and_mode(int fd, const struct stat& old) {
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_uid != old.st_uid || now.st_gid != old.st_gid)) {
        if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
            [[maybe_unused]] const int ignored = ::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        }
    }
    ::fchmod(fd, old.st_mode & 07777);
}

// Create or truncate: the file keeps its inode, so every hard link and every
// reader holding it open sees the new content. Room is claimed before the first
// byte changes, so a full disk mostly leaves the old content whole.
void write_in_place(const fs::path& path, const fs::path& target, std::string_view bytes) {
    int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0) fail_errno(path, errno);
    const auto failed = [&](int code) {
        ::close(fd);
        fail_errno(path, code);
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) failed(errno);
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        fail(path, "not a regular file", 0);
    }
    if (!bytes.empty() && ::fallocate(fd, 0, 0, static_cast<off_t>(bytes.size())) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS && errno != EINVAL)
        failed(errno);
    if (!write_all(fd, bytes)) failed(errno);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) failed(errno);
    if (::fsync(fd) != 0) failed(errno);
    if (close_once(fd) != 0) fail_errno(path, errno);
}

}  // namespace

void replace_file(const fs::path& path, std::string_view bytes) {
    const fs::path target = follow_links(path);
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode)) fail_errno(path, EISDIR);
    if (exists && !S_ISREG(old.st_mode)) fail(path, "not a regular file", 0);
    // A rename needs only the folder's permission: without this check a file the
    // user made read-only would be replaced all the same. The effective rights
    // decide, capabilities included, so root writes such a file as it always may.
    if (exists && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
        fail_errno(path, errno);
    // A replace would leave the other names of the file with the old content.
    if (exists && old.st_nlink > 1) return write_in_place(path, target, bytes);

    TempFile temp(target);
    if (!temp.made()) return write_in_place(path, target, bytes);
    if (exists) keep_owner_and_mode(temp.fd(), old);
    if (!write_all(temp.fd(), bytes)) fail_errno(path, errno);
    if (::fsync(temp.fd()) != 0) fail_errno(path, errno);
    if (close_once(temp.fd()) != 0) fail_errno(path, errno);
    // A folder may let a file be made but not renamed over another's (a sticky
    // folder): the content then goes in place.
    if (::rename(temp.path().c_str(), target.c_str()) != 0)
        return write_in_place(path, target, bytes);
    temp.renamed();
    // Make the rename itself durable; the new file is in place either way, so a
    // folder that cannot be synced is not an error.
    const int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace fileio
