#pragma once
// Child processes of the window: the appearance probe and the document and web
// openers. Always posix_spawnp with an argument vector, never a shell.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace app {

/// Runs `argv` and returns its standard output once it has ended, or none when it
/// cannot be started or runs longer than `limit` (it is then killed).
std::optional<std::string> run_capture(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds limit);

/// A child process started from an argument vector (found on PATH, standard input
/// from /dev/null). Its end is looked at with `poll`, which never blocks; a child
/// still unreaped when its owner goes is left to a thread that only waits for it,
/// so no zombie stays and nobody blocks.
class Child {
  public:
    /// Starts `argv`; `start_error` then says whether it started.
    explicit Child(const std::vector<std::string>& argv);
    Child(Child&& other) noexcept;
    Child& operator=(Child&& other) noexcept;
    ~Child();

    /// The error number of a failed start; 0 when the child runs (or ran).
    int start_error() const { return error_; }
    /// The wait status once the child has ended (it is reaped then); none while it
    /// runs, and after it was reaped.
    std::optional<int> poll();

  private:
    void let_go() noexcept;
    pid_t pid_ = -1;
    int error_ = 0;
};

/// Starts `argv` without waiting for it; false when it cannot be started. A
/// detached thread reaps the child when it ends, so no zombie stays.
bool spawn_detached(const std::vector<std::string>& argv);
/// As `spawn_detached`, giving the error number of a failed start (0 when started).
int start_detached(const std::vector<std::string>& argv);

/// Why a child named `program` failed, from its wait status: none for exit status 0;
/// xdg-open's documented exit statuses get their meaning.
std::optional<std::string> failure_reason(const std::string& program, int wait_status);

/// True when `program` is found on PATH (or is an executable path).
bool on_path(const std::string& program);

/// The opener of documents and web addresses: `open` on macOS, `xdg-open` elsewhere
/// (on Linux an `open` on PATH is openvt or run-mailcap, never a desktop opener).
std::string opener();

/// The desktop's dark-mode setting: `defaults read -g AppleInterfaceStyle` giving
/// "Dark", else the desktop's colour scheme giving 'prefer-dark'; each with a 2 s
/// limit; false on any failure.
bool system_dark();

/// The answer of the probes' outputs (trimmed "Dark"; a colour scheme 'prefer-dark').
bool dark_answer(const std::optional<std::string>& defaults_output,
                 const std::optional<std::string>& scheme_output);

}  // namespace app
