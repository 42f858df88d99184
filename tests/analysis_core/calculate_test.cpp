// Projected area, silhouette lookup, the force calculation and its record.

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include <gtest/gtest.h>

#include "analysis_core/core.hpp"
#include "fixture.hpp"
#include "shared/export_keys.hpp"

namespace {

using namespace analysis_core;
using fixture::DataRoot;
using fixture::entry;
using fixture::ordered_json;

// GoogleTest builds a new object of this class for each TEST_F, so a test has its own data files
// and its own Core. An index kept by one Core therefore does not reach the next test.
class CoreTest : public testing::Test {
  protected:
    // Must stand before core: members are built in declaration order, and core is given
    // root.base(). Destruction runs the other way, so core goes first.
    DataRoot root;
    Core core{root.base()};
};

// The areas expected here follow 1 + angle / 100, so 0° has 1.0, 90° has 1.9 and 175° has 2.75. An
// angle is folded by 180 and blended between the two 5° axes around it. 359 folds to 179, which
// lies 4/5 of the way from 175 to the 0° record: 2.75 × 0.2 + 1.0 × 0.8 = 1.35.
TEST_F(CoreTest, ProjectionInterpolatesAndFolds) {
    // Adding 180 to -1e-20 gives exactly 180.0 in doubles, which would be axis 36 of a list that
    // ends at 35, hence the row for it. The nextafter rows sit one double away from an axis, where
    // a rounded division could pick the neighbouring span.
    const std::pair<double, double> cases[] = {
        {0, 1.0},
        {90, 1.9},
        {92.5, 1.925},   // halfway between 90 and 95
        {177.5, 1.875},  // halfway between 175 and the 0° record
        {270, 1.9},      // 180° away: the same area
        {-10, 2.7},      // floored: -10 folds to 170
        {170, 2.7},
        {180, 1.0},
        {359, 2.75 * 0.2 + 1.0 * 0.8},
        {725, 1.05},
        {-1e-20, 1.0},                      // wraps to the very start, not past the last axis
        {std::nextafter(5.0, 0.0), 1.05},   // just below an axis: still the lower span
        {std::nextafter(180.0, 0.0), 1.0},  // just below 180: blends into the 0° record
        {std::nextafter(175.0, 200.0), 2.75},
    };
    for (const auto& [angle, area] : cases)
        EXPECT_NEAR(core.projection("AA", angle), area, 1e-12) << angle;
    EXPECT_EQ(core.projection("AA", 95), 1.95);  // an exact axis returns its record's area
    // Once folded, -10 and 170 are the same angle, so the two areas are compared exactly and not
    // within a tolerance.
    EXPECT_EQ(core.projection("AA", -10), core.projection("AA", 170));
}

TEST_F(CoreTest, ProjectionErrors) {
    // A try block takes the place of EXPECT_THROW because the key inside the exception is checked
    // too. ADD_FAILURE covers a call that returns without throwing.
    try {
        core.projection("CC", 0);
        ADD_FAILURE();
    } catch (const KeyError& e) {
        EXPECT_EQ(e.key(), "CC");
    }
    // NaN and infinity have no remainder by 180, so no axis could be found for them; they must be
    // refused as values, unlike the unknown code above.
    EXPECT_THROW(core.projection("AA", std::nan("")), ValueError);
    EXPECT_THROW(core.projection("AA", INFINITY), ValueError);
}

// The angle is rounded to the nearest 5° on the full circle, with halves going up, and 360 becomes
// 0. From 180 on, the record is the one 180° lower and mirror is set. So 272 snaps to 270 and
// shows the mirrored 90 record, while -2.6 is 357.4, snaps to 355 and shows the mirrored 175
// record.
TEST_F(CoreTest, PreviewSnapsToTheNearestAxisWithMirror) {
    struct Case {
        double angle;
        const char* record;
        bool mirror;
        // The snapped angle before the fold by 180, in whole degrees from 0 to 355. It can differ
        // from the record's axis: 181 gives 180 here but record 0.
        int snapped;
    };
    // The exact halves fix the rounding rule. 812.5 is 92.5 after two turns and must give 95;
    // rounding halves to even would give 90. At the upper end 357.5 goes up to 360, which must
    // come out as 0 without a mirror, not as 360 with one.
    const Case cases[] = {
        {2.5, "5", false, 5},          {272, "90", true, 270}, {358, "0", false, 0},
        {-2.6, "175", true, 355},      {-2.5, "0", false, 0},  {181, "0", true, 180},
        {357.5, "0", false, 0},        {0, "0", false, 0},     {177.4, "175", false, 175},
        {720 + 92.5, "95", false, 95},
    };
    for (const auto& c : cases) {
        const Preview p = core.preview("AA", c.angle);
        EXPECT_EQ(p.record["png"], std::string("AA_") + c.record + ".png") << c.angle;
        EXPECT_EQ(p.mirror, c.mirror) << c.angle;
        EXPECT_EQ(p.angle, c.snapped) << c.angle;
    }
    EXPECT_THROW(core.preview("CC", 0), KeyError);
}

// Speed 10 mph is 4.4704 m/s, so the dynamic pressure is 0.5 × 1.2 × 4.4704² ≈ 11.99 Pa and the
// force 11.99 × 0.8 × 1.9 ≈ 18.23 N. The rounded literals check the physics; the exact comparisons
// check that the same products are formed.
TEST_F(CoreTest, CalculateFillsTheRecord) {
    const Result r = core.calculate("AA", 10, 90.0, 1.2, 0.8, 1.0);
    const double v = 10 * MPS;
    // The brackets around v * v matter: floating-point products depend on grouping, and q is
    // compared with the record for exact equality below.
    const double q = 0.5 * 1.2 * (v * v);
    EXPECT_EQ(r.code, "AA");
    EXPECT_EQ(r.subject, "Animal AA");
    EXPECT_EQ(r.obj_path, "meshes/AA.obj");
    EXPECT_EQ(r.sha256_obj, "sha-AA");
    EXPECT_EQ(r.angle_deg, 90.0);
    EXPECT_EQ(r.relative_wind_mph, 10.0);
    EXPECT_EQ(r.rho_kg_m3, 1.2);
    EXPECT_EQ(r.assumed_cd, 0.8);
    // No low or high Cd was passed, so both take the assumed Cd, and the force range below shrinks
    // to the single force.
    EXPECT_EQ(r.cd_low, 0.8);
    EXPECT_EQ(r.cd_high, 0.8);
    EXPECT_EQ(r.scale, 1.0);
    EXPECT_EQ(r.area_m2, 1.9);
    EXPECT_EQ(r.front_m2, 1.0);
    EXPECT_EQ(r.broadside_m2, 1.9);
    EXPECT_NEAR(r.dynamic_pressure_pa, 11.990685696, 1e-12);
    EXPECT_EQ(r.dynamic_pressure_pa, q);
    EXPECT_NEAR(r.force_n, 18.22584225792, 1e-11);
    EXPECT_EQ(r.force_n, q * 0.8 * 1.9);
    EXPECT_EQ(r.force_low_n, r.force_n);
    EXPECT_EQ(r.force_high_n, r.force_n);
    EXPECT_NEAR(r.force_lbf, 4.0973323351103, 1e-12);
    EXPECT_EQ(r.withers_target_m, 1.25);
    EXPECT_EQ(r.raster_pixels, 512);
    EXPECT_EQ(r.method,
              "Orthographic triangle union; 5° axes, linear interpolation; opaque hair cards; "
              "hypothetical Cd.");
    EXPECT_EQ(r.caution, "Model only.");
}

// Areas grow with the square of the scale and lengths with the scale itself. At scale 2 the area
// at 92.5° is 1.925 × 4 = 7.7 and the withers height 1.25 × 2 = 2.5. At 20 mph q is about 39.969,
// so the low force is 39.969 × 0.5 × 7.7 ≈ 153.88 and the high one three times that.
TEST_F(CoreTest, CalculateScalesAreasAndLengths) {
    const Result r = core.calculate("BB", 20, 92.5, 1.0, 1.0, 2.0, 0.5, 1.5);
    EXPECT_NEAR(*r.area_m2, 1.925 * 4, 1e-12);
    EXPECT_EQ(r.front_m2, 4.0);
    EXPECT_NEAR(r.broadside_m2, 7.6, 1e-12);
    EXPECT_EQ(r.withers_target_m, 2.5);
    const std::vector<std::pair<std::string, double>> dims{
        {"x_length", 5.0}, {"y_width", 1.6}, {"z_height", 3.2}};
    EXPECT_EQ(r.dimensions_m, dims);
    EXPECT_EQ(r.cd_low, 0.5);
    EXPECT_EQ(r.cd_high, 1.5);
    EXPECT_NEAR(r.force_low_n, 153.880466432, 1e-10);
    EXPECT_NEAR(r.force_high_n, 461.641399296, 1e-10);
    // The overload taking ConditionArgs must give an equal record, so the order of the fields in
    // that struct has to match the order of the separate arguments.
    EXPECT_EQ(core.calculate("BB", ConditionArgs{20, 92.5, 1.0, 1.0, 2.0, 0.5, 1.5}), r);
}

// Without an angle, angle_deg and area_m2 stay empty, yet the front and broadside areas and the
// lengths are still filled and scaled: at 1.5 the front area is 1.0 × 2.25 and the withers height
// 1.25 × 1.5 = 1.875.
TEST_F(CoreTest, CalmAirRecord) {
    const Result calm = core.calculate("AA", 0, std::nullopt, 1.2, 0.8, 1.5);
    EXPECT_FALSE(calm.angle_deg);
    EXPECT_FALSE(calm.area_m2);
    EXPECT_EQ(calm.front_m2, 2.25);
    EXPECT_NEAR(calm.broadside_m2, 1.9 * 2.25, 1e-12);
    EXPECT_EQ(calm.withers_target_m, 1.875);
    EXPECT_EQ(calm.dimensions_m.size(), 3u);
    for (double f : {calm.force_n, calm.force_low_n, calm.force_high_n, calm.force_lbf})
        EXPECT_EQ(f, 0.0);

    // Zero speed alone does not empty the area: with an angle given it is still looked up, and
    // only the force becomes zero.
    const Result still = core.calculate("AA", 0, 90.0, 1.2, 0.8, 1.0);  // speed 0 with an angle
    EXPECT_EQ(still.area_m2, 1.9);
    EXPECT_EQ(still.force_n, 0.0);

    const Result no_angle =
        core.calculate("AA", 10, std::nullopt, 1.2, 0.8, 1.0);  // frontal area, no area_m2
    EXPECT_FALSE(no_angle.area_m2);
    // Wind without an angle is computed with the front area, so the force equals the one at 0°
    // although the record shows no area.
    EXPECT_EQ(no_angle.force_n, core.calculate("AA", 10, 0.0, 1.2, 0.8, 1.0).force_n);
    EXPECT_GT(no_angle.force_n, 0.0);
}

// The checks run in the order speed, density, assumed Cd, scale, low Cd, high Cd, then the
// ordering of the three Cd values, and the first failure is the one reported. The first row breaks
// four limits at once and must name just the speed.
TEST_F(CoreTest, CalculateChecksInOrder) {
    struct Case {
        double speed, rho, cd, scale;
        // An empty bound stands for the assumed Cd. With Cd 0.8, a low of 0.9 and no high
        // therefore fails the ordering rule, as does a high of 0.7 with no low.
        std::optional<double> low, high;
        const char* code;
        const char* message;
    };
    // The second row's speed is 400.00000003, a hair above the limit, and is refused all the same.
    const Case cases[] = {
        {401, 0, 0, 0, {}, {}, "AA", "Relative speed: enter 0–400."},
        {300 * 1.0000000001 + 100,
         1.2,
         0.8,
         1,
         {},
         {},
         "AA",
         "Relative speed: enter 0–400."},  // no tolerance
        {10, 0.4, 0, 0, {}, {}, "AA", "Air density: enter 0.5–2."},
        {10, 1.2, 3.5, 0, {}, {}, "AA", "Assumed Cd: enter 0.01–3."},
        {10, 1.2, 0.8, 2.1, {}, {}, "AA", "Scale: enter 0.25–2."},
        {10, 1.2, 0.8, 1, 0.0, 5.0, "AA", "Low Cd: enter 0.01–3."},
        {10, 1.2, 0.8, 1, 0.5, 5.0, "AA", "High Cd: enter 0.01–3."},
        {10, 1.2, 0.8, 1, 0.9, {}, "AA", "Require low Cd ≤ assumed Cd ≤ high Cd."},
        {10, 1.2, 0.8, 1, {}, 0.7, "AA", "Require low Cd ≤ assumed Cd ≤ high Cd."},
        {10, 1.2, 3.5, 1, {}, {}, "nope", "Assumed Cd: enter 0.01–3."},  // checks run before the
                                                                         // lookup
    };
    for (const auto& c : cases) {
        try {
            core.calculate(c.code, c.speed, 0.0, c.rho, c.cd, c.scale, c.low, c.high);
            ADD_FAILURE() << c.message;
        } catch (const ValueError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_NO_THROW(core.calculate("AA", 400, 0.0, 2, 3, 2, 3.0, 3.0));  // bounds are inclusive
    // The ordering rule allows equality, so low, assumed and high may all be 0.8, and the two end
    // forces then agree exactly.
    const Result equal = core.calculate("AA", 10, 0.0, 1.2, 0.8, 1, 0.8, 0.8);
    EXPECT_EQ(equal.force_low_n, equal.force_high_n);
}

// Core reads the register when it is built but the index not until it is needed, so construction
// succeeds over a broken index. The code is looked up in the register first: CC fails there, and
// AA gets as far as the index and meets its error.
TEST(Calculate, UnknownCodeFailsBeforeTheIndexIsRead) {
    const DataRoot root;
    root.write_index("broken");
    const Core core(root.base());
    try {
        core.calculate("CC", 10, 0.0, 1.2, 0.8, 1);
        ADD_FAILURE();
    } catch (const KeyError& e) {
        EXPECT_EQ(e.key(), "CC");
    }
    EXPECT_THROW(core.calculate("AA", 10, 0.0, 1.2, 0.8, 1), ValueError);  // the index's own error
}

// A data root of the one model AA, its register entry changed by `reg` and its index by `index`.
std::unique_ptr<DataRoot> spoiled_root(void (*reg)(ordered_json&), void (*index)(ordered_json&)) {
    // The index is made from the entry while it is still whole. Only then does reg change the
    // entry, so a key erased from the register cannot upset the building of the index, and each
    // callback spoils just its own file.
    ordered_json e = entry("AA");
    auto root = std::make_unique<DataRoot>(fixture::Entries{e});
    ordered_json i = fixture::index_json({e});
    reg(e);
    index(i);
    root->write_register(fixture::register_json({e}).dump());
    root->write_index(i.dump());
    return root;
}

// Each row removes one key from one of the two files, then runs the same calculation. The error
// must carry the key and say in words where it was expected, followed by that file's path.
TEST(Calculate, MissingKeysFailWhereTheyAreUsedNamingTheModelAndTheFile) {
    struct Case {
        const char* name;
        // Plain function pointers suffice because the lambdas in the table capture nothing; one
        // with a capture would not convert.
        void (*reg)(ordered_json& e);
        void (*index)(ordered_json& i);
        const char* key;
        const char* where;  // followed by the file's path
    };
    const char* const entry_of_aa = "the register entry of model 'AA' in ";
    const Case cases[] = {
        {"id", [](ordered_json& e) { e.erase("id"); }, [](ordered_json&) {}, "id", entry_of_aa},
        {"obj", [](ordered_json& e) { e.erase("obj"); }, [](ordered_json&) {}, "obj", entry_of_aa},
        {"withers", [](ordered_json& e) { e.erase("withers_target_m"); }, [](ordered_json&) {},
         "withers_target_m", entry_of_aa},
        {"caution", [](ordered_json& e) { e.erase("caution"); }, [](ordered_json&) {}, "caution",
         entry_of_aa},
        {"dims", [](ordered_json&) {},
         [](ordered_json& i) { i["models"]["AA"].erase("bounding_dimensions_m"); },
         "bounding_dimensions_m", "the record of model 'AA' in "},
        {"raster", [](ordered_json&) {},
         [](ordered_json& i) { i.erase("longest_axis_raster_pixels"); },
         "longest_axis_raster_pixels", "the top level of "},
        {"projection 95", [](ordered_json&) {},
         [](ordered_json& i) { i["models"]["AA"]["projections"].erase("95"); }, "95",
         "'projections' of model 'AA' in "},
        {"area", [](ordered_json&) {},
         [](ordered_json& i) { i["models"]["AA"]["projections"]["90"].erase("area_m2"); },
         "area_m2", "projection '90' of model 'AA' in "},
        {"projections", [](ordered_json&) {},
         [](ordered_json& i) { i["models"]["AA"].erase("projections"); }, "projections",
         "the record of model 'AA' in "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto root = spoiled_root(c.reg, c.index);
        const Core core(root->base());
        // The where text also tells which file the message must end with: rows about the register
        // share entry_of_aa, and the others concern the index.
        const bool in_register = std::string(c.where) == entry_of_aa;
        const auto file =
            root->work() / (in_register ? "model_register.json" : "projection_index_full.json");
        try {
            // 92.5 lies between two axes and so needs the records of both 90 and 95. At an exact
            // axis such as 90 the row that erases 95 could pass without an error.
            core.calculate("AA", 10, 92.5, 1.2, 0.8, 1);
            ADD_FAILURE() << "no error";
        } catch (const KeyError& err) {
            EXPECT_EQ(err.key(), c.key);
            EXPECT_EQ(std::string(err.what()),
                      std::string("Missing key '") + c.key + "' in " + c.where + file.string());
        }
    }
}

// The two calls differ in where they look up a code: preview goes to the index and calculate to
// the register, so the same unknown CC is reported against different files.
TEST(Calculate, PreviewAndUnknownCodesNameTheFile) {
    const DataRoot root;
    ordered_json index = fixture::index_json({entry("AA"), entry("BB")});
    // 44 snaps to 45, so the message must name the axis looked up and not the angle passed in.
    index["models"]["AA"]["projections"].erase("45");
    root.write_index(index.dump());
    const Core core(root.base());
    const std::string work = root.work().string();
    // The lambdas hold core by reference and run in the loop below, so core must stay alive until
    // the loop ends.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { core.preview("AA", 44); }, "Missing key '45' in 'projections' of model 'AA' in " +
                                              work + "/projection_index_full.json"},
        {[&] { core.preview("CC", 0); },
         "Missing key 'CC' in 'models' of " + work + "/projection_index_full.json"},
        {[&] { core.calculate("CC", 10, 0.0, 1.2, 0.8, 1); },
         "Missing key 'CC' in the models of " + work + "/model_register.json"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const KeyError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    }
}

// Stored lengths have no bound: scaled, a huge one overflows, and the calculation says which.
TEST(Calculate, ResultsThatOverflowFailNamingWhat) {
    struct Case {
        void (*reg)(ordered_json& e);
        void (*index)(ordered_json& i);
        double scale;
        const char* what;
    };
    // The largest double is about 1.8e308. 1e308 × 2 and that maximum × 1.5 both go to infinity,
    // which must surface as an error and not as a result.
    const Case cases[] = {
        {[](ordered_json& e) { e["withers_target_m"] = 1e308; }, [](ordered_json&) {}, 2.0,
         "'withers_target_m' × scale"},
        {[](ordered_json&) {},
         [](ordered_json& i) {
             i["models"]["AA"]["bounding_dimensions_m"]["y_width"] =
                 std::numeric_limits<double>::max();
         },
         1.5, "'y_width' × scale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto root = spoiled_root(c.reg, c.index);
        const Core core(root->base());
        // Shows that the stored value is accepted by itself, so the error that follows comes from
        // the scaling.
        EXPECT_NO_THROW(core.calculate("AA", 10, 0.0, 1.2, 0.8, 1.0)) << "finite at scale 1";
        try {
            core.calculate("AA", 10, 0.0, 1.2, 0.8, c.scale);
            ADD_FAILURE() << "no error";
        } catch (const ValueError& err) {
            EXPECT_EQ(std::string(err.what()),
                      std::string("Model 'AA': ") + c.what + " is too large to compute.");
        }
    }
}

// The largest area the index may hold gives finite forces at every checked input.
TEST(Calculate, LargestStoredAreaKeepsEveryForceFinite) {
    // At the upper limits the area is 1e6 × 2² = 4e6, the speed about 178.8 m/s and q about 31975
    // Pa. The force is then about 31975 × 3 × 4e6 ≈ 3.8e11, which is why 1e12 serves as the
    // ceiling. Raising an input limit or the area limit changes this sum.
    const DataRoot root(fixture::Entries{entry("AA")});
    ordered_json index = fixture::index_json({entry("AA")});
    for (auto& [angle, record] : index["models"]["AA"]["projections"].items()) {
        (void)angle;
        record["area_m2"] = 1e6;
    }
    root.write_index(index.dump());
    const Core core(root.base());
    const Result r = core.calculate("AA", 400, 45.0, 2, 3, 2, 3, 3);
    for (double v : {*r.area_m2, r.front_m2, r.broadside_m2, r.force_n, r.force_low_n,
                     r.force_high_n, r.force_lbf})
        EXPECT_TRUE(std::isfinite(v)) << v;
    EXPECT_LT(r.force_n, 1e12);
}

// A plain nlohmann::json object sorts its keys and would give x, y, z. The index stores z, x, y
// here, so a step that lost the file's order would show in both the vector and the JSON text.
TEST(Calculate, DimensionsKeepTheirStoredOrder) {
    const DataRoot root(fixture::Entries{entry("AA")});
    ordered_json index = fixture::index_json({entry("AA")});
    index["models"]["AA"]["bounding_dimensions_m"] = {
        {"z_height", 1.0}, {"x_length", 2.0}, {"y_width", 3.0}};
    root.write_index(index.dump());
    const Core core(root.base());
    const Result r = core.calculate("AA", 10, 0.0, 1.2, 0.8, 0.5);
    const std::vector<std::pair<std::string, double>> dims{
        {"z_height", 0.5}, {"x_length", 1.0}, {"y_width", 1.5}};
    EXPECT_EQ(r.dimensions_m, dims);
    EXPECT_EQ(to_json(r)["dimensions_m"].dump(),
              R"({"z_height":0.5,"x_length":1.0,"y_width":1.5})");
}

// The record for export is built in two steps, the result first and the motion keys appended after
// it, and the joined key order must match the shared list. Calm air is used so that empty values
// occur: they must appear as null and not drop out, or the columns would shift.
TEST_F(CoreTest, RecordKeysInOrderWithMotion) {
    ordered_json record = to_json(core.calculate("AA", 0, std::nullopt, 1.2, 0.8, 1.0));
    append_motion(record, Motion{0.0, false, 0.0, std::nullopt, std::nullopt});
    const std::vector<std::string>& keys = qv_testing::export_keys();
    // An ASSERT, because the loop indexes keys by the record's position and must not run past its
    // end.
    ASSERT_EQ(record.size(), keys.size());
    std::size_t i = 0;
    for (auto it = record.begin(); it != record.end(); ++it, ++i) EXPECT_EQ(it.key(), keys[i]);
    EXPECT_TRUE(record["angle_deg"].is_null());
    EXPECT_TRUE(record["area_m2"].is_null());
    EXPECT_TRUE(record["animal_heading_deg"].is_null());
    EXPECT_EQ(record["motion_enabled"], false);
    EXPECT_EQ(record["raster_pixels"], 512);
}

}  // namespace
