#pragma once
// A file size limit makes a write fail part way, as a full disk would, even for root.

#include <csignal>

#include <sys/resource.h>

namespace qv_testing {

/// While alive, every write past `bytes` of a file fails (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (::getrlimit(RLIMIT_FSIZE, &old_) != 0) return;
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        set_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit() {
        if (set_) ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, old_handler_);
    }
    /// Whether the limit is in force.
    bool set() const { return set_; }

  private:
    rlimit old_{};
    bool set_ = false;
    void (*old_handler_)(int) = nullptr;
};

}  // namespace qv_testing
