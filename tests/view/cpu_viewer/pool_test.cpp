#include "view/cpu_viewer/pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <vector>

namespace {

using cpu_viewer::Pool;

TEST(Pool, UsableCpusCountsAtLeastOne) {
    EXPECT_GE(cpu_viewer::usable_cpus(), 1);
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

// Up to size() jobs run at the same time, so they may wait for each other.
TEST(Pool, JobsUpToItsSizeRunTogether) {
    Pool pool(4);
    ASSERT_EQ(pool.size(), 4);
    for (int round = 0; round < 50; ++round) {
        std::barrier meet(4);
        std::atomic<int> passed{0};
        pool.run(4, [&](int) {
            meet.arrive_and_wait();
            ++passed;
        });
        EXPECT_EQ(passed, 4);
    }
}

}  // namespace
