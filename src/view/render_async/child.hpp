#pragma once
// The worker process as an owned child: started without a shell, reaped once.

#include <chrono>
#include <filesystem>

#include <sys/types.h>

namespace render_async {

/// A started child process. Destruction kills and reaps a child that is still
/// there, so no zombie is left behind; it never throws.
class Child {
  public:
    /// Starts `executable` as the render worker with posix_spawn: its marker
    /// argument, the descriptor numbers and this process's id on the command
    /// line, `requests` and `replies` (the child's pipe ends) and `pictures` (the
    /// picture buffer, none when -1) moved to those numbers, standard input from
    /// /dev/null, every other descriptor above 2 closed, default signal handling
    /// and an empty signal mask. std::system_error on failure.
    static Child spawn_worker(const std::filesystem::path& executable, int requests, int replies,
                              int pictures = -1);

    Child(Child&& other) noexcept;
    Child& operator=(Child&&) = delete;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child();

    pid_t pid() const noexcept { return pid_; }
    /// True until the child has ended (it is reaped on the first look after that).
    bool alive() noexcept;
    /// Sends `sig` unless the child is already reaped.
    void signal(int sig) noexcept;
    /// Waits up to `limit` for the child to end; true when it has.
    bool wait_for(std::chrono::steady_clock::duration limit) noexcept;

  private:
    explicit Child(pid_t pid) noexcept : pid_(pid) {}

    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace render_async
