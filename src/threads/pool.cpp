/*
 * Sizes and runs a fixed set of helper threads that share numbered jobs with the caller. A run
 * publishes its call, job pointer and count under the mutex and wakes the helpers. Caller and
 * helpers then draw indices from the same counter, and the caller waits until no job is active.
 */
#include "threads/pool.hpp"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace threads {

int usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

Pool::Pool(int threads) {
    helpers_.reserve(std::size_t(std::max(threads - 1, 0)));
    for (int i = 1; i < threads; ++i) {
        try {
            helpers_.emplace_back([this] { serve(); });
        } catch (const std::system_error&) {
            break;  // the threads made so far do the work
        }
    }
}

Pool::~Pool() {
    {
        // Setting the flag under the mutex keeps a helper from missing the wake-up between testing
        // its condition and going to sleep.
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void Pool::work() {
    std::unique_lock lock(mutex_);
    while (next_ < jobs_) {
        const int i = next_++;
        ++active_;
        const Call call = call_;
        void* const job = job_;
        lock.unlock();
        call(job, i);
        lock.lock();
        // The last job to end wakes the caller, but only once no index is left to take.
        if (--active_ == 0 && next_ >= jobs_) done_.notify_all();
    }
}

void Pool::run_erased(int n, Call call, void* job) {
    if (n <= 0) return;
    if (n == 1 || helpers_.empty()) {
        for (int i = 0; i < n; ++i) call(job, i);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        call_ = call;
        job_ = job;
        jobs_ = n;
        next_ = 0;
        ++round_;
    }
    start_.notify_all();
    work();
    std::unique_lock lock(mutex_);
    // work() returned, so every index is taken; zero active jobs now means all have ended and the
    // job pointer may expire.
    done_.wait(lock, [&] { return active_ == 0; });
    // Helpers that wake from now on find nothing of this run.
    jobs_ = 0;
    next_ = 0;
}

void Pool::serve() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(mutex_);
            start_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) return;
            seen = round_;
        }
        work();
    }
}

}  // namespace threads
