#pragma once
// Allocation failures made to happen: a test program that links failing_new.cpp
// gets an operator new that can be told to throw std::bad_alloc once, on
// whichever thread makes the chosen allocation.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <new>

namespace failing_new {

/// Allocation `n` through operator new from now on (0: the next) throws std::bad_alloc.
void arm(long n);

struct Outcome {
    long made = 0;        ///< allocations since arm, the failed one included
    bool failed = false;  ///< whether allocation n was reached
};
/// Stops failing and reports what happened since arm.
Outcome disarm();

/// Runs `call` with one of its allocations failing, for up to `tries` allocations
/// spread over all that a whole call makes, and expects each failure to end the
/// call with std::bad_alloc; `after` runs once each call has ended.
template <class Call, class After>
void fail_each(int tries, Call&& call, After&& after) {
    arm(LONG_MAX);
    call();
    const long total = disarm().made;
    ASSERT_GT(total, 0);
    for (long n = 0; n < total; n += std::max(1L, total / tries)) {
        bool thrown = false;
        arm(n);
        try {
            call();
        } catch (const std::bad_alloc&) {
            thrown = true;
        }
        const Outcome outcome = disarm();
        EXPECT_EQ(thrown, outcome.failed) << "allocation " << n << " of " << total;
        after();
    }
}

}  // namespace failing_new
