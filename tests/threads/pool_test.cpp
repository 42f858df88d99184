#include "threads/pool.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using threads::Pool;

// Waits for a flag that another thread of the test sets.
void await(const std::atomic<bool>& flag) {
    while (!flag) std::this_thread::yield();
}

TEST(Pool, UsableCpusCountsAtLeastOne) {
    EXPECT_GE(threads::usable_cpus(), 1);
}

// Every job runs once per run, also with more jobs than threads, and a kept pool
// serves run after run (a lost wake-up would hang or skip jobs here).
TEST(Pool, RunsEveryJobOncePerRun) {
    struct Case {
        int threads, jobs;
    };
    for (const Case c : {Case{1, 1}, Case{1, 5}, Case{4, 1}, Case{4, 3}, Case{4, 4}, Case{3, 10}}) {
        Pool pool(c.threads);
        std::vector<std::atomic<int>> hits(std::size_t(c.jobs));
        for (int round = 0; round < 200; ++round) pool.run(c.jobs, [&](int i) { ++hits[i]; });
        for (int i = 0; i < c.jobs; ++i)
            EXPECT_EQ(hits[std::size_t(i)], 200) << c.threads << " threads, job " << i;
    }
}

// A run ends with its jobs, however many helpers there are; helpers that wake
// after it take nothing of it, so what a run captured is never touched again.
TEST(Pool, RunsEndWithTheirJobs) {
    Pool pool(8);
    for (int round = 0; round < 500; ++round) {
        std::vector<int> seen(3, 0);  // a fresh capture every run
        pool.run(3, [&](int i) { ++seen[std::size_t(i)]; });
        EXPECT_EQ(seen, std::vector<int>(3, 1));
    }
}

// A run bounded to fewer threads than jobs still runs every job once, never on more
// threads at once than it allows (a bound below one counting as one), and ends with
// a job's exception.
TEST(Pool, BoundedRunsKeepToTheirThreads) {
    Pool pool(6);
    for (const int threads : {-1, 0, 1, 2, 4, 9}) {
        std::vector<std::atomic<int>> hits(40);
        std::atomic<int> at_work{0}, most{0};
        pool.run(40, threads, [&](int i) {
            const int now = ++at_work;
            for (int seen = most; now > seen && !most.compare_exchange_weak(seen, now);) {
            }
            for (int k = 0; k < 100; ++k) std::this_thread::yield();
            ++hits[std::size_t(i)];
            --at_work;
        });
        for (const auto& h : hits) EXPECT_EQ(h, 1) << threads << " threads";
        EXPECT_LE(most, std::max(threads, 1));
    }
    // On one thread the jobs run in turn, so the ones after the failure are seen skipped.
    int ran = 0;
    EXPECT_THROW(pool.run(40, 1,
                          [&](int i) {
                              ++ran;
                              if (i == 5) throw std::runtime_error("sixth");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ran, 6);
}

// A job that throws, on the caller's thread or on a helper, ends the run with its
// exception once every job that began has ended, and the next run finds the pool
// whole.
TEST(Pool, AThrowingJobEndsItsRunAndLeavesThePoolUsable) {
    for (const bool on_caller : {true, false}) {
        SCOPED_TRACE(on_caller ? "thrown on the caller" : "thrown on a helper");
        Pool pool(4);
        const std::thread::id caller = std::this_thread::get_id();
        std::atomic<bool> helper_began{false}, thrown{false};
        std::atomic<int> began{0}, ended{0};
        const auto job = [&](int) {
            ++began;
            if (std::this_thread::get_id() == caller) {
                // The caller is busy here, so some other job goes to a helper.
                await(helper_began);
                if (on_caller) {
                    thrown = true;
                    throw std::runtime_error("caller");
                }
            } else {
                helper_began = true;
                if (!on_caller && !thrown.exchange(true)) throw std::runtime_error("helper");
                // Still at work when the caller's job throws.
                await(thrown);
                for (int i = 0; i < 1000; ++i) std::this_thread::yield();
            }
            ++ended;
        };
        try {
            pool.run(64, job);
            ADD_FAILURE() << "no exception";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), on_caller ? "caller" : "helper");
        }
        EXPECT_EQ(ended, began - 1);  // all but the one that threw, none left running

        std::vector<std::atomic<int>> hits(16);
        pool.run(16, [&](int i) { ++hits[std::size_t(i)]; });
        for (const auto& h : hits) EXPECT_EQ(h, 1);
    }
}

// With one thread there are no helpers: the jobs run in turn and the first to throw
// ends the run.
TEST(Pool, AThrowingJobOnOneThreadEndsTheRun) {
    Pool pool(1);
    int ran = 0;
    EXPECT_THROW(pool.run(5,
                          [&](int i) {
                              ++ran;
                              if (i == 2) throw std::runtime_error("third");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ran, 3);
    pool.run(2, [&](int) { ++ran; });
    EXPECT_EQ(ran, 5);
}

// A job may split its own work on the same pool, down several levels, with more
// jobs than threads at every level; an exception from an inner run reaches the
// outer caller through the job that made it.
TEST(Pool, NestedRunsCompleteAndPassExceptionsOut) {
    Pool pool(3);
    std::vector<std::atomic<int>> hits(4 * 5 * 6);
    pool.run(4, [&](int a) {
        pool.run(5, [&](int b) {
            pool.run(6, [&](int c) { ++hits[std::size_t((a * 5 + b) * 6 + c)]; });
        });
    });
    for (const auto& h : hits) EXPECT_EQ(h, 1);

    EXPECT_THROW(pool.run(4,
                          [&](int a) {
                              pool.run(4, [&](int b) {
                                  if (a == 1 && b == 3) throw std::runtime_error("inner");
                              });
                          }),
                 std::runtime_error);
    std::atomic<int> after{0};
    pool.run(8, [&](int) { pool.run(2, [&](int) { ++after; }); });
    EXPECT_EQ(after, 16);
}

// Runs from several threads at once share the helpers and each completes.
TEST(Pool, ConcurrentRunsFromSeveralThreadsComplete) {
    Pool pool(4);
    constexpr int callers = 3, rounds = 300, jobs = 7;
    std::vector<std::atomic<int>> hits(callers * jobs);
    std::vector<std::thread> calling;
    for (int c = 0; c < callers; ++c) {
        calling.emplace_back([&, c] {
            for (int r = 0; r < rounds; ++r)
                pool.run(jobs, [&](int i) { ++hits[std::size_t(c * jobs + i)]; });
        });
    }
    for (std::thread& t : calling) t.join();
    for (const auto& h : hits) EXPECT_EQ(h, rounds);
}

// A run completes on its caller alone while every helper is held by another run.
TEST(Pool, ARunCompletesWhileTheHelpersAreBusyElsewhere) {
    Pool pool(2);
    std::atomic<bool> held{false}, second_done{false};
    std::thread first([&] {
        pool.run(2, [&](int) {
            held = true;
            await(second_done);
        });
    });
    await(held);
    int ran = 0;
    pool.run(5, [&](int) { ++ran; });
    EXPECT_EQ(ran, 5);
    second_done = true;
    first.join();
}

}  // namespace
