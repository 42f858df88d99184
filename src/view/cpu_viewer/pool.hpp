#pragma once
// A set of render threads made once and kept: starting and ending threads twice per
// render cost a drag a fifth of the worker's time.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

namespace cpu_viewer {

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

    /// Runs job(i) for i in [0, n) and returns when all have ended. With n <= size()
    /// every job runs on a thread of its own at the same time as the others, so jobs
    /// may wait for each other; the caller runs job 0.
    template <class Job>
    void run(int n, Job&& job) {
        using Fn = std::remove_reference_t<Job>;
        run_erased(
            n, [](void* f, int i) { (*static_cast<Fn*>(f))(i); }, &job);
    }

  private:
    using Call = void (*)(void*, int);
    void run_erased(int n, Call call, void* job);
    void take_jobs(int first, int n, Call call, void* job) const;
    void serve(int index);

    std::mutex mutex_;
    std::condition_variable start_;
    std::condition_variable done_;
    std::uint64_t round_ = 0;  // counts runs, so a helper wakes once per run
    int jobs_ = 0;
    int busy_ = 0;  // helpers still working on the current run
    Call call_ = nullptr;
    void* job_ = nullptr;
    bool stop_ = false;
    std::vector<std::thread> helpers_;
};

}  // namespace cpu_viewer
