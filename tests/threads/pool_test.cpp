#include "threads/pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

using threads::Pool;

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

}  // namespace
