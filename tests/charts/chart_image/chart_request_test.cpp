/*
 * Checks the text key built from a chart request: its exact form, its key order and escaping, and
 * that a changed field changes it. The tests start from one small request and alter copies of it.
 */
#include <gtest/gtest.h>

#include "charts/chart_image/chart_request.hpp"

namespace chart_image {
namespace {

ChartRequest small_request() {
    ChartRequest request;
    request.kind = "Force vs Cd";
    // The missing angle must appear as null in the key, and the whole number 10 as 10.0 because
    // the field is a double.
    request.entries = {{"AA", {10, std::nullopt, 1.2, 0.8, 1.0, 0.8, 0.8}}};
    request.palette = {"#f2f4f6", "#ffffff", "#18232c", "#52616d"};
    request.font = 11;
    return request;
}

TEST(ChartKey, IsOneLineOfJsonWithSortedKeys) {
    EXPECT_EQ(chart_key(small_request()),
              R"({"entries":[["AA",[10.0,null,1.2,0.8,1.0,0.8,0.8]]],"font":11,)"
              R"("kind":"Force vs Cd","palette":["#f2f4f6","#ffffff","#18232c","#52616d"],)"
              R"("sensitivity":false,"snapshots":[]})");
}

TEST(ChartKey, SortsTheSnapshotsKeysAndEscapesNonAscii) {
    ChartRequest request = small_request();
    request.kind = "Captured conditions";
    // ordered_json keeps insertion order, so label comes first here and the key has to sort it,
    // nested objects included.
    nlohmann::ordered_json snap;
    snap["label"] = "Kuh / condition 1";
    snap["dimensions_m"] = {{"z_height", 1.4}, {"x_length", 2.0}};
    snap["angle_deg"] = nullptr;
    snap["subject"] = "Bœuf m²";
    request.snapshots = {snap};
    const std::string key = chart_key(request);
    EXPECT_NE(
        key.find(R"("snapshots":[{"angle_deg":null,"dimensions_m":{"x_length":2.0,)"
                 R"("z_height":1.4},"label":"Kuh / condition 1","subject":"B\u0153uf m\u00b2"}])"),
        std::string::npos)
        << key;
}

TEST(ChartKey, EqualExactlyWhenTheRequestsAre) {
    const ChartRequest a = small_request();
    ChartRequest b = small_request();
    EXPECT_EQ(chart_key(a), chart_key(b));
    b.font = 12;
    EXPECT_NE(chart_key(a), chart_key(b));
    b = small_request();
    b.entries[0].second.angle = 0.0;  // calm air (none) is not nose-on wind
    EXPECT_NE(chart_key(a), chart_key(b));
    b = small_request();
    b.sensitivity = true;
    EXPECT_NE(chart_key(a), chart_key(b));
}

}  // namespace
}  // namespace chart_image
