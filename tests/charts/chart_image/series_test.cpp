/*
 * Checks the numbers behind each chart kind before anything is drawn. The fixture writes a data
 * root, builds a core on it, and run wraps a kind, its entries and any snapshots into a request
 * for series. Results are compared with the core's own calculation or with the fixture's area
 * formulas. The tests cover sweep ranges, bounds, labels, captured values and errors.
 */
#include <gtest/gtest.h>

#include "charts/chart_image/fixture.hpp"
#include "charts/chart_image/series.hpp"

namespace chart_image {
namespace {

using analysis_core::ConditionArgs;

class SeriesTest : public ::testing::Test {
  protected:
    // The root must be declared before the core, which is built from its folder.
    chart_fixture::DataRoot root;
    analysis_core::Core core{root.base()};

    // The parameter order differs from the struct's: scale comes before cd here, but after it in
    // ConditionArgs. The arguments are swapped on the way in, so calls to args and direct
    // initialisers cannot be exchanged.
    static ConditionArgs args(double speed, std::optional<double> angle, double scale = 1.0,
                              double cd = 0.8, double low = 0.8, double high = 0.8) {
        return ConditionArgs{speed, angle, 1.2, cd, scale, low, high};
    }
    std::vector<SeriesEntry> run(const std::string& kind, std::vector<Entry> entries,
                                 std::vector<nlohmann::ordered_json> snapshots = {}) {
        ChartRequest request;
        request.kind = kind;
        request.entries = std::move(entries);
        request.snapshots = std::move(snapshots);
        return series(core, request);
    }
};

TEST_F(SeriesTest, WindSpeedSweepRunsTo60OrTheEntrysOwnSpeed) {
    const auto slow = run("Force vs wind speed", {{"AA", args(15, 90)}});
    ASSERT_EQ(slow.size(), 1u);
    // The sweep has 120 equal steps and both ends, hence 121 points: 60 / 120 = 0.5 per step here,
    // and 75 / 120 = 0.625 for the faster entry below.
    ASSERT_EQ(slow[0].x.size(), 121u);
    EXPECT_EQ(slow[0].x.front(), 0.0);
    EXPECT_EQ(slow[0].x[1], 0.5);
    EXPECT_EQ(slow[0].x.back(), 60.0);
    EXPECT_EQ(slow[0].y.front(), 0.0);
    EXPECT_EQ(slow[0].label, "Alpha cow");

    const ConditionArgs fast = args(75, 30, 1.3, 0.9, 0.7, 1.1);
    const auto s = run("Force vs wind speed", {{"AA", fast}});
    ASSERT_EQ(s[0].x.size(), 121u);
    EXPECT_EQ(s[0].x[1], 0.625);
    EXPECT_EQ(s[0].x.back(), 75.0);
    // The last point is at the entry's own speed, so it must agree with a single calculation
    // there, bounds included. The tolerance is relative to leave room for rounding.
    const auto r = core.calculate("AA", fast);
    EXPECT_NEAR(s[0].y.back(), r.force_n, 1e-12 * r.force_n);
    EXPECT_NEAR(s[0].lo->back(), r.force_low_n, 1e-12 * r.force_n);
    EXPECT_NEAR(s[0].hi->back(), r.force_high_n, 1e-12 * r.force_n);
}

TEST_F(SeriesTest, CalmAirUsesTheNoseOnAreaAndGivesZeroForces) {
    const ConditionArgs calm = args(0, std::nullopt);
    const auto speed = run("Force vs wind speed", {{"AA", calm}});
    EXPECT_EQ(speed[0].x.back(), 60.0);
    const double w = 60 * analysis_core::MPS;
    // The wind sweep replaces the entry's speed of 0, so forces appear even for calm air. With no
    // angle the area at 0° is used, which is 1.0 m² for AA.
    EXPECT_DOUBLE_EQ(speed[0].y.back(), 0.5 * 1.2 * (w * w) * chart_fixture::area_aa(0) * 0.8);
    // These kinds sweep another value and keep the entry's speed of 0, so each point is zero.
    for (const char* kind : {"Force vs scale", "Force vs Cd"}) {
        const auto s = run(kind, {{"AA", calm}});
        for (double y : s[0].y) EXPECT_EQ(y, 0.0) << kind;
    }
}

TEST_F(SeriesTest, AreaSeriesCoverTheWholeCircle) {
    for (const char* kind : {"Area vs wind direction", "Polar projected area"}) {
        const auto s = run(kind, {{"BB", args(20, 10, 1.5)}});
        // Steps of 5° from 0 to 360 with both ends give 73 points.
        ASSERT_EQ(s[0].x.size(), 73u) << kind;
        EXPECT_EQ(s[0].x.front(), 0.0);
        EXPECT_EQ(s[0].x.back(), 360.0);
        EXPECT_EQ(s[0].y.front(), s[0].y.back());
        // Stored angles end at 175°, so the second half of the circle repeats the first.
        EXPECT_EQ(s[0].y[37], s[0].y[1]);  // 185° repeats 5°
        // Index 18 is 90°. Area grows with the square of the scale, and 1.5 squared is 2.25, so
        // BB's 0.95 m² becomes 2.1375 m².
        EXPECT_DOUBLE_EQ(s[0].y[18], chart_fixture::area_bb(90) * 2.25);
        EXPECT_FALSE(s[0].lo.has_value());
        EXPECT_FALSE(s[0].hi.has_value());
    }
}

TEST_F(SeriesTest, CdAndScaleSweepsSpanTheirWholeRange) {
    const ConditionArgs a = args(30, 45, 1.7, 0.8, 0.6, 1.0);
    const auto cd = run("Force vs Cd", {{"AA", a}});
    ASSERT_EQ(cd[0].x.size(), 121u);
    EXPECT_EQ(cd[0].x.front(), 0.01);
    EXPECT_EQ(cd[0].x.back(), 3.0);
    // A constant ratio of force to Cd shows that the line is straight through the origin, whatever
    // the entry's own Cd.
    EXPECT_NEAR(cd[0].y[60] / cd[0].x[60], cd[0].y.back() / cd[0].x.back(), 1e-12);
    EXPECT_FALSE(cd[0].lo.has_value());

    const auto scale = run("Force vs scale", {{"AA", a}});
    ASSERT_EQ(scale[0].x.size(), 101u);
    EXPECT_EQ(scale[0].x.front(), 0.25);
    EXPECT_EQ(scale[0].x.back(), 2.0);
    // The entry's own scale (1.7) plays no part: each point is the force at its own scale.
    const auto at = core.calculate("AA", args(30, 45, scale[0].x[43], 0.8, 0.6, 1.0));
    EXPECT_NEAR(scale[0].y[43], at.force_n, 1e-12 * at.force_n);
    EXPECT_LT(scale[0].lo->back(), scale[0].y.back());
    EXPECT_GT(scale[0].hi->back(), scale[0].y.back());
}

TEST_F(SeriesTest, WithoutSensitivityTheBoundsEqualTheForce) {
    // Low, assumed and high Cd are all 0.8 by default, so the three curves must match exactly and
    // not just closely.
    const ConditionArgs a = args(25, 60);
    for (const char* kind : {"Force vs wind speed", "Force vs scale", "Compare forces"}) {
        const auto s = run(kind, {{"AA", a}});
        EXPECT_EQ(*s[0].lo, s[0].y) << kind;
        EXPECT_EQ(*s[0].hi, s[0].y) << kind;
    }
}

TEST_F(SeriesTest, LinesFollowTheEntriesWithTheirOwnSweeps) {
    const auto s = run("Force vs wind speed", {{"BB", args(80, 0)}, {"AA", args(10, 0)}});
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].label, "Beta sheep");
    EXPECT_EQ(s[1].label, "Alpha cow");
    // The first entry's 80 must not stretch the second one's sweep, which still ends at 60.
    EXPECT_EQ(s[0].x.back(), 80.0);
    EXPECT_EQ(s[1].x.back(), 60.0);
}

TEST_F(SeriesTest, CompareForcesIsOneBarPerEntryWithItsOverrides) {
    const ConditionArgs big = args(40, 90, 2.0, 0.8, 0.6, 1.0);
    const auto s = run("Compare forces", {{"AA", args(40, 90)}, {"BB", big}});
    ASSERT_EQ(s.size(), 2u);
    // Bars are labelled with the short code, while the sweeps use the model's name; x is the
    // entry's position, counted from 0.
    EXPECT_EQ(s[0].label, "AA");
    EXPECT_EQ(s[1].label, "BB");
    EXPECT_EQ(s[1].x, std::vector<double>{1.0});
    const auto r = core.calculate("BB", big);
    EXPECT_EQ(s[1].y, std::vector<double>{r.force_n});
    EXPECT_EQ(*s[1].lo, std::vector<double>{r.force_low_n});
    EXPECT_EQ(*s[1].hi, std::vector<double>{r.force_high_n});
}

TEST_F(SeriesTest, CompareForcesPassesOnTheCalculationsError) {
    // The message is compared as well, which EXPECT_THROW alone would not do. The low Cd of 0.9
    // lies above the assumed 0.8, so the calculation refuses it.
    try {
        run("Compare forces", {{"AA", args(40, 90, 1.0, 0.8, 0.9, 1.0)}});
        FAIL() << "no error";
    } catch (const analysis_core::ValueError& e) {
        EXPECT_STREQ(e.what(), "Require low Cd ≤ assumed Cd ≤ high Cd.");
    }
}

TEST_F(SeriesTest, CapturedConditionsShowTheStoredForces) {
    std::vector<nlohmann::ordered_json> snaps;
    for (int i = 0; i < 3; ++i) {
        // These forces follow no calculation for BB, so a result that was computed again instead
        // of read from the snapshot would not match.
        snaps.push_back({{"code", "BB"},
                         {"force_n", 10.0 * (i + 1)},
                         {"force_low_n", 5.0 * (i + 1)},
                         {"force_high_n", 20.0 * (i + 1)},
                         {"label", "Beta sheep / condition " + std::to_string(i + 1)}});
    }
    const auto with = run("Captured conditions", {{"AA", args(10, 0)}}, snaps);
    const auto without = run("Captured conditions", {}, snaps);
    // The entries must make no difference to this kind.
    EXPECT_EQ(with, without);
    ASSERT_EQ(with.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The label joins the code with the condition's number, so the stored "Beta sheep /
        // condition 1" becomes "BB / 1".
        EXPECT_EQ(with[i].label, "BB / " + std::to_string(i + 1));
        EXPECT_EQ(with[i].x, std::vector<double>{double(i)});
        EXPECT_EQ(with[i].y, std::vector<double>{10.0 * (i + 1)});
        EXPECT_EQ(*with[i].hi, std::vector<double>{20.0 * (i + 1)});
    }
    EXPECT_TRUE(run("Captured conditions", {{"AA", args(10, 0)}}).empty());
    // One incomplete snapshot in the middle makes the whole call fail instead of being passed
    // over.
    snaps[1].erase("force_high_n");
    EXPECT_THROW(run("Captured conditions", {}, snaps), analysis_core::KeyError);
}

TEST_F(SeriesTest, EmptyEntriesGiveNoSeries) {
    for (const char* kind : {"Force vs wind speed", "Polar projected area", "Compare forces"}) {
        EXPECT_TRUE(run(kind, {}).empty()) << kind;
    }
}

TEST_F(SeriesTest, UnknownKindsAndModelsFail) {
    // An unknown kind passes unnoticed without entries; the error comes once there is an entry to
    // compute.
    EXPECT_TRUE(run("Pie chart", {}).empty());
    try {
        run("Pie chart", {{"AA", args(10, 0)}});
        FAIL() << "no error";
    } catch (const analysis_core::ValueError& e) {
        EXPECT_STREQ(e.what(), "Unknown chart type: Pie chart");
    }
    // An unknown model code fails in a sweep and in a bar chart alike, with a KeyError in place of
    // the ValueError for an unknown kind.
    EXPECT_THROW(run("Force vs Cd", {{"ZZ", args(10, 0)}}), analysis_core::KeyError);
    EXPECT_THROW(run("Compare forces", {{"ZZ", args(10, 0)}}), analysis_core::KeyError);
}

}  // namespace
}  // namespace chart_image
