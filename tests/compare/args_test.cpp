/*
 * Checks how the conditions from Explore are combined with the entries kept per animal, and how
 * such entries are read from text and stored. The tests call animal_args(), check_override() and
 * apply_override() directly, with no window. Tables of cases fix which value wins and, when
 * several things are wrong at once, which error is reported.
 */
#include <gtest/gtest.h>

#include "analysis_core/errors.hpp"
#include "compare/args.hpp"

namespace {

using analysis_core::ConditionArgs;
using compare::Override;
using compare::Overrides;

const ConditionArgs EXPLORE{30.0, 90.0, 1.2, 0.8, 1.0, 0.6, 1.0};
// Scale, cd, low and high, all different from the values in EXPLORE, so a result shows which
// source it came from.
const Override ENTRY{1.5, 1.1, 0.9, 1.3};

struct ArgsCase {
    const char* coeff;
    bool sensitivity;
    bool entry;
    double cd, low, high, scale;
};

// The scale of an entry applies under either choice, but its coefficients need "Individual".
// Without sensitivity low and high collapse to the entry's cd, here 1.1. An animal without an
// entry keeps the band from EXPLORE even when sensitivity is off.
TEST(AnimalArgs, CoefficientsFollowChoiceSensitivityAndEntry) {
    const ArgsCase cases[] = {
        {"Common", false, false, 0.8, 0.6, 1.0, 1.0},
        {"Common", true, false, 0.8, 0.6, 1.0, 1.0},
        {"Common", false, true, 0.8, 0.6, 1.0, 1.5},  // only the scale applies
        {"Common", true, true, 0.8, 0.6, 1.0, 1.5},
        {"Individual", false, false, 0.8, 0.6, 1.0, 1.0},
        {"Individual", false, true, 1.1, 1.1, 1.1, 1.5},  // band of zero width
        {"Individual", true, true, 1.1, 0.9, 1.3, 1.5},
        {"individual", true, true, 0.8, 0.6, 1.0, 1.5},  // only the exact text counts
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.coeff) + (c.sensitivity ? " sens" : "") +
                     (c.entry ? " entry" : ""));
        Overrides overrides;
        if (c.entry) overrides["AA"] = ENTRY;
        // An entry for another animal, present in every case; its 0.5 or 2.0 in a result would
        // mean the wrong key was used.
        overrides["BB"] = Override{0.5, 2.0, 2.0, 2.0};
        auto args = compare::animal_args(EXPLORE, overrides, c.coeff, c.sensitivity, "AA");
        EXPECT_EQ(args.cd, c.cd);
        EXPECT_EQ(args.low, c.low);
        EXPECT_EQ(args.high, c.high);
        EXPECT_EQ(args.scale, c.scale);
        // Wind and air are common to every animal.
        EXPECT_EQ(args.speed, EXPLORE.speed);
        EXPECT_EQ(args.angle, EXPLORE.angle);
        EXPECT_EQ(args.rho, EXPLORE.rho);
    }
}

// The angle is optional and absent in calm air. Applying an entry must leave it absent and not
// fill in a number.
TEST(AnimalArgs, CalmAirKeepsNoAngle) {
    ConditionArgs calm = EXPLORE;
    calm.speed = 0;
    calm.angle.reset();
    auto args = compare::animal_args(calm, {{"AA", ENTRY}}, "Individual", true, "AA");
    EXPECT_FALSE(args.angle);
}

// The texts stand in the order scale, cd, low, high, as the user would type them.
struct CheckCase {
    const char* mode;
    std::vector<std::string> selected;
    compare::OverrideTexts texts;
    const char* message;
};

// The order of the checks is mode, selection, each field in turn, then the order of the band. The
// row with scale 0.2 and cd 9 breaks two ranges and must report the scale. The last two rows pass
// every range and fail only because low 0.9 exceeds cd 0.8, or cd 1.2 exceeds high 1.0.
TEST(CheckOverride, FailuresInTheirOrder) {
    const compare::OverrideTexts good{"1", ".80", ".60", "1.00"};
    const CheckCase cases[] = {
        // The mode is looked at before anything else.
        {"Captured conditions",
         {"AA"},
         good,
         "Edit captured conditions in Explore and capture again."},
        {"Captured conditions",
         {},
         {"x", "", "", ""},
         "Edit captured conditions in Explore and capture again."},
        // No selection wins over invalid fields.
        {"All animals", {}, {"9", "x", "", ""}, "Select an animal first."},
        {"All animals", {"AA"}, {"2.5", ".8", ".6", "1"}, "Scale: enter 0.25–2."},
        {"All animals", {"AA"}, {"0.2", "9", ".6", "1"}, "Scale: enter 0.25–2."},
        {"All animals", {"AA"}, {"1", "3.5", ".6", "1"}, "Cd: enter 0.01–3."},
        {"All animals", {"AA"}, {"1", ".8", "0", "1"}, "Low Cd: enter 0.01–3."},
        {"All animals", {"AA"}, {"1", ".8", ".6", "4"}, "High Cd: enter 0.01–3."},
        {"All animals", {"AA"}, {"1", ".8", ".9", "1.0"}, "Require low Cd ≤ Cd ≤ high Cd."},
        {"All animals", {"AA"}, {"1", "1.2", ".6", "1.0"}, "Require low Cd ≤ Cd ≤ high Cd."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            compare::check_override(c.mode, c.selected, c.texts);
            // Reached only when nothing was thrown; without it a missing error would pass
            // unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const analysis_core::ValueError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A field with no number fails while it is being read, before its range is checked, so the message
// must not be the one about the range.
TEST(CheckOverride, EmptyFieldFailsWithTheReadersMessage) {
    try {
        compare::check_override("All animals", {"AA"}, {"", ".8", ".6", "1"});
        ADD_FAILURE() << "no error";
    } catch (const analysis_core::ValueError& e) {
        EXPECT_STRNE(e.what(), "");
        EXPECT_EQ(std::string(e.what()).find("Scale: enter"), std::string::npos);
    }
}

// Both ends of the scale range are allowed, and low, cd and high may all be equal.
TEST(CheckOverride, BoundsAndEqualBandAccepted) {
    for (const char* scale : {"0.25", "2"}) {
        auto entry = compare::check_override("All animals", {"AA"}, {scale, ".8", ".8", ".8"});
        EXPECT_EQ(entry, (Override{std::stod(scale), 0.8, 0.8, 0.8}));
    }
}

// AA has an entry that is replaced, BB has none and gains one, and CC is not selected and must
// keep its own.
TEST(ApplyOverride, EverySelectedAnimalGetsTheSameEntryOthersKeepTheirs) {
    Overrides overrides{{"AA", Override{}}, {"CC", Override{0.5, 0.5, 0.5, 0.5}}};
    compare::apply_override(overrides, {"AA", "BB"}, ENTRY);
    // Checked first, because operator[] below would itself insert a missing animal.
    EXPECT_EQ(overrides.size(), 3u);
    EXPECT_EQ(overrides["AA"], ENTRY);
    EXPECT_EQ(overrides["BB"], ENTRY);
    EXPECT_EQ(overrides["CC"], (Override{0.5, 0.5, 0.5, 0.5}));
}

}  // namespace
