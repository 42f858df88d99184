/*
 * Pins the exact text that chart_key makes from a ChartSpec: JSON on one line, with sorted keys
 * and non-ASCII characters escaped. The tests start from small_spec and change single fields, so a
 * difference in the key can be traced to the field that caused it.
 */
#include <gtest/gtest.h>

#include "charts/chart_image/spec.hpp"

namespace chart_image {
namespace {

ChartSpec small_spec() {
    ChartSpec spec;
    spec.kind = "Force vs Cd";
    // The empty second value is the angle and must come out as null, while the integer 10 before
    // it must come out as 10.0.
    spec.entries = {{"AA", {10, std::nullopt, 1.2, 0.8, 1.0, 0.8, 0.8}}};
    spec.palette = {"#f2f4f6", "#ffffff", "#18232c", "#52616d"};
    spec.font = 11;
    return spec;
}

TEST(ChartKey, IsOneLineOfJsonWithSortedKeys) {
    EXPECT_EQ(chart_key(small_spec()),
              R"({"entries":[["AA",[10.0,null,1.2,0.8,1.0,0.8,0.8]]],"font":11,)"
              R"("kind":"Force vs Cd","palette":["#f2f4f6","#ffffff","#18232c","#52616d"],)"
              R"("sensitivity":false,"snapshots":[]})");
}

TEST(ChartKey, SortsTheSnapshotsKeysAndEscapesNonAscii) {
    ChartSpec spec = small_spec();
    spec.kind = "Captured conditions";
    // ordered_json keeps insertion order, and the keys go in unsorted at both levels, so the
    // sorted text below can only come from chart_key.
    nlohmann::ordered_json snap;
    snap["label"] = "Kuh / condition 1";
    snap["dimensions_m"] = {{"z_height", 1.4}, {"x_length", 2.0}};
    snap["angle_deg"] = nullptr;
    snap["subject"] = "Bœuf m²";
    spec.snapshots = {snap};
    const std::string key = chart_key(spec);
    EXPECT_NE(
        key.find(R"("snapshots":[{"angle_deg":null,"dimensions_m":{"x_length":2.0,)"
                 R"("z_height":1.4},"label":"Kuh / condition 1","subject":"B\u0153uf m\u00b2"}])"),
        std::string::npos)
        << key;
}

TEST(ChartKey, EqualExactlyWhenTheSpecsAre) {
    const ChartSpec a = small_spec();
    ChartSpec b = small_spec();
    EXPECT_EQ(chart_key(a), chart_key(b));
    b.font = 12;
    EXPECT_NE(chart_key(a), chart_key(b));
    b = small_spec();
    b.entries[0].second.angle = 0.0;  // calm air (none) is not nose-on wind
    EXPECT_NE(chart_key(a), chart_key(b));
    b = small_spec();
    b.sensitivity = true;
    EXPECT_NE(chart_key(a), chart_key(b));
}

}  // namespace
}  // namespace chart_image
