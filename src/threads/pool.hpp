#pragma once
// A set of threads made once and kept, for work split many times a second (the
// renderer's passes, the view's enlargement): starting and ending threads twice
// per render cost a drag a fifth of the worker's time.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace threads {

/// The CPUs this process may run on (its affinity mask), at least 1.
int usable_cpus();

class Pool {
  public:
    /// `threads` taking part in each run, the calling thread one of them (at least 1).
    /// Fewer are kept when the system cannot start them all.
    explicit Pool(int threads);
    ~Pool();
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;

    /// Threads taking part in a run, the caller included.
    int size() const { return int(helpers_.size()) + 1; }

    /// Runs job(i) once for each i in [0, n) and returns when all have ended. Each job
    /// goes to whichever thread asks first, the caller among them, so on a busy
    /// machine a helper that wakes late finds nothing left and holds nothing back.
    /// Jobs must not wait for each other: any of them may run after another on the
    /// same thread.
    template <class Job>
    void run(int n, Job&& job) {
        using Fn = std::remove_reference_t<Job>;
        run_erased(
            n, [](void* f, int i) { (*static_cast<Fn*>(f))(i); }, &job);
    }

  private:
    using Call = void (*)(void*, int);
    void run_erased(int n, Call call, void* job);
    // Takes and runs jobs of the current run until none is left.
    void work();
    void serve();

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::uint64_t round_ = 0;  // counts runs, so a helper wakes once per run
    int jobs_ = 0;
    int next_ = 0;    // the next job to take
    int active_ = 0;  // jobs taken and not yet ended
    Call call_ = nullptr;
    void* job_ = nullptr;
    bool stop_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace threads
