#pragma once
// A set of threads made once and kept, for work split many times a second (the
// renderer's passes, the view's enlargement): starting and ending threads twice
// per render cost a drag a fifth of the worker's time.

#include <algorithm>
#include <atomic>
#include <condition_variable>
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
    ///
    /// When a job throws, the jobs not yet begun are skipped, and the first exception
    /// is thrown here once every job that began has ended; the pool stays usable.
    /// Runs may be made from several threads at once, and a job may itself call run:
    /// the caller of a run works on that run's jobs until none is left, and the
    /// helpers that are free join in, so a run never waits for a busy thread.
    template <class Job>
    void run(int n, Job&& job) {
        using Fn = std::remove_reference_t<Job>;
        run_erased(
            n, [](void* f, int i) { (*static_cast<Fn*>(f))(i); },
            const_cast<std::remove_const_t<Fn>*>(&job));
    }

    /// The same with at most `threads` of the pool's threads at work on it at once
    /// (at least 1).
    template <class Job>
    void run(int n, int threads, Job&& job) {
        threads = std::max(threads, 1);
        if (threads >= n) return run(n, job);
        std::atomic<int> next{0};
        run(threads, [&](int) {
            for (int i; (i = next++) < n;) {
                try {
                    job(i);
                } catch (...) {
                    next = n;  // the others take no more
                    throw;
                }
            }
        });
    }

  private:
    using Call = void (*)(void*, int);
    struct Run;
    void run_erased(int n, Call call, void* job);
    // Runs the next job of `run`; `lock` holds mutex_ and is released meanwhile.
    void take(Run& run, std::unique_lock<std::mutex>& lock);
    void unqueue(Run& run);
    void serve();

    std::mutex mutex_;
    std::condition_variable wake_;
    Run* first_ = nullptr;  // runs with jobs not yet taken, oldest first
    bool stop_ = false;
    std::vector<std::thread> helpers_;
};

/// The pool the whole process shares, one thread for each CPU it may use, made on
/// first use. Callers bound how many threads work for them by how many jobs they run.
Pool& shared_pool();

}  // namespace threads
