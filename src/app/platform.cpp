/*
 * Starts programs with posix_spawnp and makes sure that they are reaped. run_capture waits for its
 * child and collects the output through a pipe, while Child keeps a process id that poll checks
 * and that the destructor hands to a waiting thread. start_detached relies on that destructor to
 * let a program run on unattended. The dark-mode check is built on run_capture and on_path, and
 * failure_reason turns a wait status, such as Child::poll returns, into a sentence.
 */
#include "app/platform.hpp"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace app {

namespace {

// The pointers lead into the strings of argv, so argv must outlive the result and stay unchanged
// meanwhile. The null at the end is how posix_spawnp finds the end of the list.
std::vector<char*> c_argv(const std::vector<std::string>& argv) {
    std::vector<char*> out;
    for (const auto& word : argv) out.push_back(const_cast<char*>(word.c_str()));
    out.push_back(nullptr);
    return out;
}

// Text of nothing but blanks gives an empty string. For "Dark\n" first is 0 and last is 3, so four
// characters are kept.
std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

// Owns one descriptor and closes it once. Copying is deleted because two owners would close the
// same number twice, and by then it could belong to another file.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }
    int get() const { return fd_; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);  // no retry on EINTR: the descriptor is gone either way
        fd_ = -1;
    }

  private:
    int fd_;
};

}  // namespace

std::optional<std::string> run_capture(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds limit) {
    if (argv.empty()) return std::nullopt;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    Fd read_end(fds[0]), write_end(fds[1]);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Both pipe ends are close-on-exec, so the child keeps only this copy on standard output,
    // which dup2 leaves open across the exec.
    posix_spawn_file_actions_adddup2(&actions, write_end.get(), STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    auto args = c_argv(argv);
    const int failed = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before the reading starts: while it is open, read would never
    // report the end of the output.
    write_end.reset();
    if (failed) return std::nullopt;

    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string output;
    bool timed_out = false;
    for (;;) {
        // The time left is worked out anew on each pass, so neither a signal nor a child that
        // keeps writing can extend the limit.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            break;
        }
        pollfd p{read_end.get(), POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready == 0) timed_out = true;
        if (ready <= 0) break;
        char buffer[4096];
        const ssize_t n = read(read_end.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        output.append(buffer, static_cast<std::size_t>(n));
    }
    // The kill comes before waitpid, which would otherwise wait for the child to end by itself.
    // The process id cannot have been reused, since the child is not reaped yet.
    if (timed_out) kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timed_out) return std::nullopt;
    // The exit status is not looked at: a child that fails still yields whatever it wrote,
    // possibly an empty string.
    return output;
}

Child::Child(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        error_ = EINVAL;
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    pid_t pid = 0;
    auto args = c_argv(argv);
    error_ = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error_ == 0) pid_ = pid;
}

// The source is left with -1, so just one object ever reaps the child.
Child::Child(Child&& other) noexcept : pid_(std::exchange(other.pid_, -1)), error_(other.error_) {}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        // The child held so far is handed to a reaper first, or its process id would be lost when
        // overwritten.
        let_go();
        pid_ = std::exchange(other.pid_, -1);
        error_ = other.error_;
    }
    return *this;
}

Child::~Child() {
    let_go();
}

void Child::let_go() noexcept {
    if (pid_ <= 0) return;
    const pid_t pid = std::exchange(pid_, -1);
    // The reaper only waits: it touches nothing else of the program.
    try {
        std::thread([pid] {
            int status = 0;
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the child stays a zombie until the program ends.
    }
}

std::optional<int> Child::poll() {
    if (pid_ <= 0) return std::nullopt;
    int status = 0;
    pid_t done;
    while ((done = waitpid(pid_, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, 0 means that the child is still running, so pid_ is kept for the next call.
    if (done == 0) return std::nullopt;
    pid_ = -1;  // reaped, or not ours to reap
    if (done < 0) return std::nullopt;
    return status;
}

bool spawn_detached(const std::vector<std::string>& argv) {
    return start_detached(argv) == 0;
}

int start_detached(const std::vector<std::string>& argv) {
    // The temporary Child lives until the end of this statement: its error is read first, then its
    // destructor passes a started child to the reaper thread.
    return Child(argv).start_error();
}

std::optional<std::string> failure_reason(const std::string& program, int wait_status) {
    if (WIFSIGNALED(wait_status)) {
        const int signal = WTERMSIG(wait_status);
        return fmt::format("{} was ended by signal {} ({}).", program, signal, strsignal(signal));
    }
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) == 0) return std::nullopt;
    const int code = WEXITSTATUS(wait_status);
    // The exit statuses that xdg-open's manual page lists.
    static const char* const xdg_open_meaning[] = {
        nullptr,
        "error in command line syntax",
        "one of the files passed on the command line did not exist",
        "a required tool could not be found",
        "the action failed",
    };
    // Exit status 0 has already returned above, so code is 1 to 4 here and the null entry of the
    // table is never formatted.
    if (program == "xdg-open" && code < 5)
        return fmt::format("{} ended with exit status {}: {}.", program, code,
                           xdg_open_meaning[code]);
    return fmt::format("{} ended with exit status {}.", program, code);
}

bool on_path(const std::string& program) {
    if (program.find('/') != std::string::npos) return access(program.c_str(), X_OK) == 0;
    const char* path = std::getenv("PATH");
    if (!path) return false;
    std::string dirs = path;
    std::size_t start = 0;
    // The test is <= so that an empty entry after a final colon is still seen. An empty entry
    // means the current directory: "/bin:" tries "/bin/" plus the name, then "./" plus the name.
    while (start <= dirs.size()) {
        const auto end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        // A directory with search permission also passes X_OK, hence the second test.
        if (access(candidate.c_str(), X_OK) == 0 && !std::filesystem::is_directory(candidate))
            return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

std::string opener() {
#ifdef __APPLE__
    return "open";
#else
    return "xdg-open";
#endif
}

bool dark_answer(const std::optional<std::string>& defaults_output,
                 const std::optional<std::string>& scheme_output) {
    if (defaults_output && trim(*defaults_output) == "Dark") return true;
    // gsettings prints a string value inside single quotes, so the quotes are part of the
    // comparison.
    return scheme_output && trim(*scheme_output) == "'prefer-dark'";
}

bool system_dark() {
    using namespace std::chrono_literals;
    const auto defaults = run_capture({"defaults", "read", "-g", "AppleInterfaceStyle"}, 2000ms);
    if (defaults && trim(*defaults) == "Dark") return true;
    if (!on_path("gsettings")) return false;
    return dark_answer(
        std::nullopt,
        run_capture({"gsettings", "get", "org.gnome.desktop.interface", "color-scheme"}, 2000ms));
}

}  // namespace app
