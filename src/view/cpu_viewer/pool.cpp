/*
 * Keeps helper threads asleep between runs and shares out each run's job indexes among them and
 * the caller. A run posts its job under the mutex and raises the round number, which wakes the
 * helpers; the caller works too, then waits for busy_ to reach 0. Runs must not overlap, as they
 * share one job slot.
 */
#include "view/cpu_viewer/pool.hpp"

#include <sched.h>

#include <algorithm>
#include <system_error>

namespace cpu_viewer {

int usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    // hardware_concurrency() may give 0 when the count is unknown.
    return std::max(1, int(std::thread::hardware_concurrency()));
}

Pool::Pool(int threads) {
    helpers_.reserve(std::size_t(std::max(threads - 1, 0)));
    for (int i = 1; i < threads; ++i) {
        try {
            helpers_.emplace_back([this, i] { serve(i); });
        } catch (const std::system_error&) {
            break;  // the threads made so far do the work
        }
    }
}

Pool::~Pool() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

// Participant `first` of size() takes jobs first, first + size(), …
void Pool::take_jobs(int first, int n, Call call, void* job) const {
    // With size() 4 and n 10, participant 1 takes jobs 1, 5 and 9.
    for (int i = first; i < n; i += size()) call(job, i);
}

void Pool::run_erased(int n, Call call, void* job) {
    if (n <= 0) return;
    if (n == 1 || helpers_.empty()) {
        take_jobs(0, n, call, job);
        return;
    }
    {
        const std::lock_guard lock(mutex_);
        call_ = call;
        job_ = job;
        jobs_ = n;
        // Helpers left without a job count too, since each one wakes and checks in.
        busy_ = int(helpers_.size());
        ++round_;
    }
    start_.notify_all();
    take_jobs(0, n, call, job);
    std::unique_lock lock(mutex_);
    // Returning earlier could leave helpers using a job that no longer exists.
    done_.wait(lock, [&] { return busy_ == 0; });
}

void Pool::serve(int index) {
    std::uint64_t seen = 0;
    for (;;) {
        Call call;
        void* job;
        int n;
        {
            std::unique_lock lock(mutex_);
            start_.wait(lock, [&] { return stop_ || round_ != seen; });
            if (stop_) return;
            seen = round_;
            call = call_;
            job = job_;
            n = jobs_;
        }
        take_jobs(index, n, call, job);
        bool last;
        {
            const std::lock_guard lock(mutex_);
            last = --busy_ == 0;
        }
        if (last) done_.notify_one();
    }
}

}  // namespace cpu_viewer
