/*
 * Starts the render worker as a separate process and looks after its process id until it has been
 * reaped. The spawn step prepares descriptors, signal state and arguments, then hands the new id
 * to a Child, its sole owner. Checking for life is also what reaps an exited worker, and the
 * outcome is remembered so that signalling, waiting and destruction leave a reaped id alone.
 */
#include "view/render_async/child.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "view/render_async/worker_command.hpp"

extern char** environ;

namespace render_async {

namespace {

// Frees the action list on every way out of the spawn, including a throw from a later setup step.
class SpawnActions {
  public:
    SpawnActions() { check(posix_spawn_file_actions_init(&a_)); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&a_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &a_; }
    // The posix_spawn family returns its error number instead of setting errno, so `rc` itself
    // goes into the exception.
    static void check(int rc) {
        if (rc != 0) throw std::system_error(rc, std::generic_category(), "posix_spawn setup");
    }

  private:
    posix_spawn_file_actions_t a_;
};

class SpawnAttr {
  public:
    SpawnAttr() { SpawnActions::check(posix_spawnattr_init(&a_)); }
    ~SpawnAttr() { posix_spawnattr_destroy(&a_); }
    SpawnAttr(const SpawnAttr&) = delete;
    SpawnAttr& operator=(const SpawnAttr&) = delete;
    posix_spawnattr_t* get() { return &a_; }

  private:
    posix_spawnattr_t a_;
};

}  // namespace

Child Child::spawn_worker(const std::filesystem::path& executable, int requests, int replies,
                          int pictures) {
    SpawnActions actions;
    // Each descriptor goes first to a number above all of them, then to its
    // place, so that no move can overwrite another; closefrom then drops the
    // stepping stones and anything else that escaped close-on-exec.
    struct Move {
        int from;
        int to;
    };
    // The last entry must have the highest target number, because closefrom starts just above it.
    // Without a picture buffer that start is just above the replies descriptor.
    std::vector<Move> moves = {{requests, WORKER_REQUESTS_FD}, {replies, WORKER_REPLIES_FD}};
    if (pictures >= 0) moves.push_back({pictures, WORKER_PICTURES_FD});
    // A missing buffer, -1, does not affect the maximum. If 12 is the highest number here, the
    // copies land on 13, 14 and 15. Source and target then differ in each dup2, which leaves the
    // new descriptor without close-on-exec.
    const int above = std::max({requests, replies, pictures, WORKER_PICTURES_FD}) + 1;
    for (std::size_t i = 0; i < moves.size(); ++i)
        SpawnActions::check(
            posix_spawn_file_actions_adddup2(actions.get(), moves[i].from, above + int(i)));
    // Standard input from /dev/null; an output that is one of those descriptors
    // (the window started with it closed) goes there too, so nothing printed can
    // enter a pipe or the buffer.
    SpawnActions::check(
        posix_spawn_file_actions_addopen(actions.get(), 0, "/dev/null", O_RDONLY, 0));
    for (int fd : {1, 2}) {
        if (fd == requests || fd == replies || fd == pictures)
            SpawnActions::check(
                posix_spawn_file_actions_addopen(actions.get(), fd, "/dev/null", O_WRONLY, 0));
    }
    // Runs after the standard streams are set; by now the originals may be overwritten, so the
    // moves read from the copies.
    for (std::size_t i = 0; i < moves.size(); ++i)
        SpawnActions::check(
            posix_spawn_file_actions_adddup2(actions.get(), above + int(i), moves[i].to));
    SpawnActions::check(
        posix_spawn_file_actions_addclosefrom_np(actions.get(), moves.back().to + 1));

    SpawnAttr attr;
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    // Ignored signals and the blocked mask would otherwise pass through exec to the worker, and a
    // blocked or ignored SIGTERM would not end it.
    SpawnActions::check(posix_spawnattr_setsigdefault(attr.get(), &all));
    SpawnActions::check(posix_spawnattr_setsigmask(attr.get(), &none));
    // Without these flags posix_spawn disregards the two sets stored above.
    SpawnActions::check(
        posix_spawnattr_setflags(attr.get(), POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK));

    // `argv` points into these strings, so they must stay alive and unchanged until posix_spawn
    // returns.
    std::string path = executable.string();
    std::string marker = WORKER_MARKER;
    std::string in = std::to_string(WORKER_REQUESTS_FD);
    std::string out = std::to_string(WORKER_REPLIES_FD);
    std::string parent = std::to_string(::getpid());
    std::string buffer = std::to_string(WORKER_PICTURES_FD);
    std::vector<char*> argv = {path.data(), marker.data(), in.data(), out.data(), parent.data()};
    // The buffer argument is present only when a buffer is passed, so the worker's argument count
    // varies with it.
    if (pictures >= 0) argv.push_back(buffer.data());
    argv.push_back(nullptr);

    pid_t pid = -1;
    const int rc = posix_spawn(&pid, path.c_str(), actions.get(), attr.get(), argv.data(), environ);
    if (rc != 0)
        throw std::system_error(rc, std::generic_category(),
                                "Could not start the render worker " + path);
    return Child(pid);
}

// The source is left empty, so its destructor neither kills nor waits for the process that now
// belongs to the new object.
Child::Child(Child&& other) noexcept : pid_(other.pid_), reaped_(other.reaped_) {
    other.pid_ = -1;
    other.reaped_ = true;
}

// Kills a worker that is still running and then blocks until it is reaped, leaving no zombie. An
// interrupted waitpid is retried; another error ends the loop, since there is nothing left to wait
// for.
Child::~Child() {
    if (pid_ < 0 || reaped_) return;
    if (alive()) ::kill(pid_, SIGKILL);
    while (!reaped_) {
        int status = 0;
        const pid_t r = ::waitpid(pid_, &status, 0);
        if (r == pid_ || (r < 0 && errno != EINTR)) reaped_ = true;
    }
}

bool Child::alive() noexcept {
    if (pid_ < 0 || reaped_) return false;
    int status = 0;
    // WNOHANG makes this return 0 while the worker runs. An interrupted call also counts as alive,
    // and the next call asks again.
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    // ECHILD: someone else reaped it, or children are not kept; either way it is gone.
    if (r == pid_ || (r < 0 && errno != EINTR)) reaped_ = true;
    return !reaped_;
}

void Child::signal(int sig) noexcept {
    // An exited process keeps its id until it is reaped. Skipping reaped children therefore keeps
    // the signal from reaching an unrelated process that was given the same number.
    if (pid_ >= 0 && !reaped_) ::kill(pid_, sig);
}

// Polls instead of blocking, because waitpid has no time limit. The state is checked before the
// clock, so even a zero limit notices a worker that has already exited, and an empty Child gives
// true at once.
bool Child::wait_for(std::chrono::steady_clock::duration limit) noexcept {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (alive()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

}  // namespace render_async
