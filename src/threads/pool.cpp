#include "threads/pool.hpp"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <system_error>

namespace threads {

int usable_cpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

// One call of run, on its caller's stack; every field is guarded by the pool's mutex.
struct Pool::Run {
    Run(Call c, void* j, int count) : call(c), job(j), n(count) {}
    const Call call;
    void* const job;
    const int n;
    int next = 0;    // the next job to take
    int active = 0;  // jobs taken and not yet ended
    std::exception_ptr error;
    std::condition_variable ended;
    Run* later = nullptr;  // the next run in the queue
};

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
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : helpers_) t.join();
}

void Pool::unqueue(Run& run) {
    Run** at = &first_;
    while (*at != &run) at = &(*at)->later;
    *at = run.later;
}

void Pool::take(Run& run, std::unique_lock<std::mutex>& lock) {
    const int i = run.next++;
    ++run.active;
    if (run.next == run.n) unqueue(run);
    lock.unlock();
    std::exception_ptr error;
    try {
        run.call(run.job, i);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    --run.active;
    if (error && !run.error) {
        run.error = std::move(error);
        if (run.next < run.n) {
            run.next = run.n;
            unqueue(run);
        }
    }
    // Notified under the lock: once the caller sees no job active, it may end the run.
    if (run.active == 0 && run.next == run.n) run.ended.notify_one();
}

void Pool::run_erased(int n, Call call, void* job) {
    if (n <= 0) return;
    if (n == 1 || helpers_.empty()) {
        for (int i = 0; i < n; ++i) call(job, i);
        return;
    }
    Run run{call, job, n};
    std::unique_lock lock(mutex_);
    Run** last = &first_;
    while (*last != nullptr) last = &(*last)->later;
    *last = &run;
    // All are woken at once, outside the lock: one call costs the caller less than one
    // per helper wanted, and a helper that finds nothing left goes back to sleep.
    lock.unlock();
    wake_.notify_all();
    lock.lock();
    // The caller takes jobs until none is left, so the run ends even when every
    // helper is busy elsewhere (another run, or the job that made this one).
    while (run.next < run.n) take(run, lock);
    run.ended.wait(lock, [&] { return run.active == 0; });
    lock.unlock();
    if (run.error) std::rethrow_exception(run.error);
}

void Pool::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || first_ != nullptr; });
        if (stop_) return;
        take(*first_, lock);
    }
}

Pool& shared_pool() {
    static Pool pool(usable_cpus());
    return pool;
}

}  // namespace threads
