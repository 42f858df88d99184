#include "app/timing_log.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis_core/numtext.hpp"
#include "app/app.hpp"
#include "app/constants.hpp"

namespace app {

std::string timing_line(std::time_t when, const std::string& message) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    const std::size_t n = std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(stamp, n) + " " + VERSION + " " + message + "\n";
}

void append_line(const std::filesystem::path& file, const std::string& line) noexcept {
    try {
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        // O_NONBLOCK: a FIFO in place of the log must not hold the window; only a
        // regular file is written.
        const int fd = ::open(
            file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd < 0) return;
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            return;
        }
        // One write, so that the line lands whole after whatever another window
        // appended meanwhile. A full disk or a file-size limit may take only its
        // start: that piece is cut off again, unless more was appended after it
        // (the other writer's line would go with it), so no cut line stays.
        ssize_t n;
        do {
            n = ::write(fd, line.data(), line.size());
        } while (n < 0 && errno == EINTR);
        if (n > 0 && static_cast<std::size_t>(n) < line.size()) {
            const off_t end = ::lseek(fd, 0, SEEK_CUR);
            if (end >= n && ::fstat(fd, &st) == 0 && st.st_size == end) {
                [[maybe_unused]] const int ignored = ::ftruncate(fd, end - n);
            }
        }
        ::close(fd);  // never retried: the descriptor is gone either way
    } catch (...) {
        // Out of memory building a path: the line is lost like any other failure.
    }
}

std::optional<std::string> heartbeat_message(double seconds, int page) {
    if (!(seconds > 1.0)) return std::nullopt;
    return "Event loop delayed " + analysis_core::fixed(seconds, 2) + "s; page " +
           std::to_string(page);
}

std::filesystem::path App::timing_log_path() const {
    return paths_.prefs.parent_path() / "performance.log";
}

// Reads: the clock. Changes: appends one line to the timing log. Reports nothing,
// and never fails: a log that cannot be written loses the line.
void App::log_timing(const std::string& message) {
    try {
        append_line(timing_log_path(), timing_line(std::time(nullptr), message));
    } catch (...) {
    }
}

// Reads: the monotonic clock, the page on show. Changes: `last_tick_`, re-arms
// itself 200 ms ahead. Reports: a gap of more than 1.0 s in the timing log.
void App::heartbeat() {
    const auto now = std::chrono::steady_clock::now();
    const double delay = std::chrono::duration<double>(now - last_tick_).count();
    if (delay > 1.0) {
        try {
            if (auto message = heartbeat_message(delay, frame_->shown_page())) log_timing(*message);
        } catch (const std::exception&) {
            // The page deck is gone (the window is closing): nothing to report against.
        }
    }
    last_tick_ = now;
    timing_job_.arm(200, [this] { heartbeat(); });
}

}  // namespace app
