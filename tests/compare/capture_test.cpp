/*
 * Runs compare::capture and compare::motion_keys against a small data root written afresh for each
 * test, with a Core built on it. The checks compare whole values, so a snapshot is expected to
 * carry the same result as a direct calculate call, apart from its label.
 */
#include <gtest/gtest.h>

#include "analysis_core/errors.hpp"
#include "compare/capture.hpp"
#include "fixture.hpp"

namespace {

using analysis_core::ConditionArgs;

class CaptureTest : public ::testing::Test {
  protected:
    fixture::TempDir dir;
    std::unique_ptr<analysis_core::Core> core;
    void SetUp() override {
        fixture::write_data_root(dir.path(), fixture::three());
        core = std::make_unique<analysis_core::Core>(dir.path());
    }
};

TEST_F(CaptureTest, LabelCountsEverySnapshotHeld) {
    const ConditionArgs args{30.0, 90.0, 1.2, 0.8, 1.0, 0.8, 0.8};
    // The last argument is the count of snapshots already held; the label shows it plus one, so 0
    // gives "condition 1".
    auto first = compare::capture(*core, "AA", args, fixture::still("30"), 0);
    auto second = compare::capture(*core, "BB", args, fixture::still("30"), 1);
    auto again = compare::capture(*core, "BB", args, fixture::still("30"), 2);
    EXPECT_EQ(first.label, "Alpha cow / condition 1");
    EXPECT_EQ(second.label, "Beta ewe / condition 2");
    EXPECT_EQ(again.label, "Beta ewe / condition 3");
    // The same condition twice differs only in the label.
    again.label = second.label;
    EXPECT_EQ(again, second);
    EXPECT_EQ(first.result, core->calculate("AA", args));
}

TEST_F(CaptureTest, MotionKeysWithAndWithoutMotion) {
    // Without motion the speed text "4" is dropped for 0.0 and both directions stay empty; with it
    // they are parsed, spaces around a number included.
    auto still = compare::motion_keys({"25", false, "4", "90", "180"});
    EXPECT_EQ(still, (analysis_core::Motion{25.0, false, 0.0, std::nullopt, std::nullopt}));
    auto moving = compare::motion_keys({" 25 ", true, "4", "90", "180"});
    EXPECT_EQ(moving, (analysis_core::Motion{25.0, true, 4.0, 90.0, 180.0}));
}

TEST_F(CaptureTest, InvalidBandFailsInCalculate) {
    // The low Cd of 0.9 lies above the assumed 0.8.
    const ConditionArgs args{30.0, 90.0, 1.2, 0.8, 1.0, 0.9, 1.0};
    try {
        compare::capture(*core, "AA", args, fixture::still("30"), 0);
        ADD_FAILURE() << "no error";
    } catch (const analysis_core::ValueError& e) {
        EXPECT_STREQ(e.what(), "Require low Cd ≤ assumed Cd ≤ high Cd.");
    }
}

}  // namespace
