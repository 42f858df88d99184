// The recalculation's rules that need no window: condition args, motion keys,
// result text, slider snapping and the slow-run message.
#include <gtest/gtest.h>

#include "analysis_core/errors.hpp"
#include "app/recalc.hpp"
#include "explore/rules.hpp"

namespace {

using explore::ExploreInputs;

// Valid texts, as they would be typed, that the tests change one field at a time, so a failure can
// come only from that field. The Cd bounds .60 and 1.00 differ from the Cd of .80 on purpose: a
// test can then see whether they were used or passed over.
ExploreInputs start_inputs() {
    ExploreInputs in;
    in.wind = "15";
    in.angle = "90";
    in.rho = "1.225";
    in.cd = ".80";
    in.scale = "1";
    in.low = ".60";
    in.high = "1.00";
    in.walking = "0";
    in.heading = "0";
    in.bearing = "90";
    return in;
}

// Turns the outcome of condition_args() into text: the message of a ValueError, or "" when the
// inputs are accepted. Another exception type is not caught here and fails the test that called
// it.
std::string failure(const ExploreInputs& in) {
    try {
        explore::condition_args(in);
    } catch (const analysis_core::ValueError& error) {
        return error.what();
    }
    return "";
}

TEST(ConditionArgs, StartInputs) {
    const auto args = explore::condition_args(start_inputs());
    EXPECT_EQ(args.speed, 15.0);
    EXPECT_EQ(args.angle, 90.0);
    EXPECT_EQ(args.rho, 1.225);
    EXPECT_EQ(args.cd, 0.8);
    EXPECT_EQ(args.scale, 1.0);
    // The texts hold .60 and 1.00, but sensitivity is off, so both bounds fall back to the Cd of
    // 0.8.
    EXPECT_EQ(args.low, 0.8) << "without sensitivity low and high equal Cd";
    EXPECT_EQ(args.high, 0.8);
}

TEST(ConditionArgs, ChecksInOrderWithTheirLabels) {
    struct Case {
        // A pointer to member lets one loop write into whichever text field the case names.
        std::string ExploreInputs::*field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {&ExploreInputs::wind, "301", "Wind speed: enter 0–300."},
        {&ExploreInputs::rho, "0.4", "Density: enter 0.5–2."},
        {&ExploreInputs::cd, "0", "Cd: enter 0.01–3."},
        {&ExploreInputs::scale, "2.5", "Scale: enter 0.25–2."},
        {&ExploreInputs::angle, "361", "Angle: enter 0–360."},
        {&ExploreInputs::angle, "-1", "Angle: enter 0–360."},
    };
    for (const auto& c : cases) {
        // Fresh inputs for each case: a bad value left from the case before would be reported in
        // place of the new one.
        auto in = start_inputs();
        in.*c.field = c.text;
        EXPECT_EQ(failure(in), c.message) << c.text;
    }
    auto in = start_inputs();
    in.wind = "400";
    in.rho = "9";
    // Wind 400 and density 9 are both out of range. Only the wind message comes back, so wind is
    // checked before density and the first error ends the checking.
    EXPECT_EQ(failure(in), "Wind speed: enter 0–300.") << "the first failing check wins";
}

TEST(ConditionArgs, AngleIsTakenModulo360AndCalmAirHasNone) {
    auto in = start_inputs();
    in.angle = "360";
    // 360 passes the range check of 0–360 and is then reduced: 360 modulo 360 is 0, the same
    // direction as an angle of 0.
    EXPECT_EQ(explore::condition_args(in).angle, 0.0);
    in.wind = "0";
    const auto calm = explore::condition_args(in);
    EXPECT_EQ(calm.speed, 0.0);
    // The angle is an optional value. With no wind it stays empty although the text "360" is
    // valid, so callers must test it before use.
    EXPECT_FALSE(calm.angle);
}

TEST(ConditionArgs, SwitchedOffFeaturesAreNotRead) {
    auto in = start_inputs();
    // "abc" is not a number, so reading one of these fields would throw.
    in.walking = in.heading = in.bearing = "abc";
    in.low = in.high = "abc";
    EXPECT_NO_THROW(explore::condition_args(in));

    in.motion = true;
    // Sensitivity is still off here, so the error has to come from the motion fields and not from
    // the two bad Cd bounds.
    EXPECT_NE(failure(in), "");
    in = start_inputs();
    in.sensitivity = true;
    in.low = in.high = "abc";
    EXPECT_NE(failure(in), "");

    // Once switched on, each feature's inputs are checked with their labels.
    struct Case {
        bool sensitivity;
        std::string ExploreInputs::*field;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {false, &ExploreInputs::bearing, "400", "Wind bearing: enter 0–360."},
        {false, &ExploreInputs::walking, "101", "Animal speed: enter 0–100."},
        {false, &ExploreInputs::heading, "361", "Animal heading: enter 0–360."},
        {true, &ExploreInputs::low, "0", "Low Cd: enter 0.01–3."},
        {true, &ExploreInputs::high, "4", "High Cd: enter 0.01–3."},
    };
    for (const auto& c : cases) {
        in = start_inputs();
        // Motion is on in the sensitivity cases too. They still reach the Cd checks, because
        // walking, heading and bearing hold valid start values there.
        in.motion = true;
        in.sensitivity = c.sensitivity;
        // With sensitivity off the bounds are made unreadable, so getting the motion message also
        // shows that they were not read. This cannot overwrite the field under test, as low and
        // high are tested only with sensitivity on.
        if (!c.sensitivity) in.low = in.high = "abc";
        in.*c.field = c.text;
        EXPECT_EQ(failure(in), c.message) << c.text;
    }
}

TEST(ConditionArgs, MotionGivesTheRelativeWindAndInvalidAngleStillFails) {
    auto in = start_inputs();
    in.motion = true;
    in.wind = "10";
    in.bearing = "0";  // from the north
    in.walking = "10";
    in.heading = "180";  // walking south, away from the wind
    const auto args = explore::condition_args(in);
    // The expected value comes from analysis_core::wind() itself. The test therefore fixes which
    // inputs reach it (10, bearing 0, 10, heading 180), not the arithmetic inside.
    const auto expected = analysis_core::wind(10.0, 0.0, 10.0, 180.0);
    EXPECT_EQ(args.speed, expected.speed);
    EXPECT_EQ(args.angle, expected.angle);
    in.angle = "abc";
    EXPECT_NE(failure(in), "") << "the angle is checked although motion replaces it";
}

TEST(MotionValues, OffAndOn) {
    auto in = start_inputs();
    auto off = explore::motion_values(in);
    // With motion off the key part keeps the wind speed, but walking becomes 0 and both directions
    // are empty, although the texts say heading 0 and bearing 90. Edits to switched-off fields
    // thus leave the value unchanged.
    EXPECT_EQ(off, (analysis_core::Motion{15.0, false, 0.0, std::nullopt, std::nullopt}));
    in.motion = true;
    in.walking = "3";
    in.heading = "45";
    in.bearing = "270";
    EXPECT_EQ(explore::motion_values(in), (analysis_core::Motion{15.0, true, 3.0, 45.0, 270.0}));
}

TEST(ResultKey, NumbersCompareByValue) {
    auto a = start_inputs();
    auto b = start_inputs();
    // "15" and "15.0" are different texts but parse to the same number. The key holds the parsed
    // values, so retyping a number in another form gives an equal key.
    b.wind = "15.0";
    const app::ResultKey ka{
        "AA", explore::condition_args(a), explore::motion_values(a), "Both", false, false, "11"};
    const app::ResultKey kb{
        "AA", explore::condition_args(b), explore::motion_values(b), "Both", false, false, "11"};
    EXPECT_EQ(ka, kb);
    auto kc = ka;
    // The font is kept as text in the key, and a change in this one member is enough to make two
    // keys differ.
    kc.font = "12";
    EXPECT_FALSE(ka == kc);
}

// Set by hand, not computed, yet the forces agree with each other: 27.5625 Pa × 1.5 m² × 0.8 =
// 33.075 N, and Cd 0.6 and 1.0 give the low 24.80625 N and the high 41.34375 N.
analysis_core::Result sample_result() {
    analysis_core::Result r;
    r.relative_wind_mph = 15.0;
    r.angle_deg = 90.0;
    r.area_m2 = 1.5;
    r.dynamic_pressure_pa = 27.5625;
    r.force_n = 33.075;
    r.force_low_n = 24.80625;
    r.force_high_n = 41.34375;
    r.force_lbf = 7.4355;
    return r;
}

TEST(FormatResult, UnitsChoices) {
    // The record holds mph and m²; the other units are converted on output: 15 mph × 0.44704 =
    // 6.7056, shown as 6.71 m/s, and 1.5 m² × 10.7639 = 16.146, shown as 16.15 ft². The pressure
    // stays in Pa for each choice, and the last line has no line feed.
    const auto r = sample_result();
    EXPECT_EQ(explore::format_result(r, "Both", false),
              "Relative wind: 15.00 mph / 6.71 m/s\n"
              "Incoming angle: 90.0°\n"
              "Projected area: 1.500 m² / 16.15 ft²\n"
              "Dynamic pressure: 27.56 Pa\n"
              "Conditional force: 33.08 N / 7.44 lbf");
    EXPECT_EQ(explore::format_result(r, "Metric", false),
              "Relative wind: 6.71 m/s\n"
              "Incoming angle: 90.0°\n"
              "Projected area: 1.500 m²\n"
              "Dynamic pressure: 27.56 Pa\n"
              "Conditional force: 33.08 N");
    // A units text that is not known is no error: it gives the same output as US customary.
    for (const char* units : {"US customary", "anything else"})
        EXPECT_EQ(explore::format_result(r, units, false),
                  "Relative wind: 15.00 mph\n"
                  "Incoming angle: 90.0°\n"
                  "Projected area: 16.15 ft²\n"
                  "Dynamic pressure: 27.56 Pa\n"
                  "Conditional force: 7.44 lbf")
            << units;
}

TEST(FormatResult, SensitivityLineIsInNewtonsForEveryUnitsChoice) {
    const auto r = sample_result();
    for (const char* units : {"Both", "Metric", "US customary"}) {
        const std::string text = explore::format_result(r, units, true);
        // Takes the text after the last line feed, so the range must also be the final line.
        // 24.80625 is shown as 24.81 and 41.34375 as 41.34.
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), "Cd range: 24.81–41.34 N (hypothetical)")
            << units;
    }
}

TEST(FormatResult, CalmAir) {
    // A default-made result stands for calm air: zero speed and force, with no angle and no area
    // to show.
    analysis_core::Result r;
    EXPECT_EQ(explore::format_result(r, "Both", false),
              "Relative wind: 0.00 mph / 0.00 m/s\n"
              "Incoming angle: undefined (calm)\n"
              "Projected area: —\n"
              "Dynamic pressure: 0.00 Pa\n"
              "Conditional force: 0.00 N / 0.00 lbf");
    // The dash replaces the whole value, so no unit follows it, whichever units are chosen.
    EXPECT_NE(explore::format_result(r, "Metric", false).find("Projected area: —\n"),
              std::string::npos);
}

TEST(SnapAngle, NearestMultipleOfFiveHalvesToEven) {
    // The position is divided by 5, rounded and multiplied back. 12.5 / 5 = 2.5 goes to the even 2
    // and gives 10, while 17.5 / 5 = 3.5 goes to 4 and gives 20. The top end stays "360" and does
    // not wrap to "0".
    const std::pair<double, const char*> cases[] = {{12.5, "10"}, {17.5, "20"}, {2.5, "0"},
                                                    {358, "360"}, {360, "360"}, {0, "0"},
                                                    {92.4, "90"}, {7.5, "10"}};
    for (const auto& [position, text] : cases)
        EXPECT_EQ(explore::snap_angle(position), text) << position;
}

TEST(SlowRunMessage, OnlyAboveThreeTenths) {
    // The limit itself gives no message; the time has to be above 0.3 s.
    EXPECT_FALSE(app::slow_run_message(0, 0.3));
    // 0.3125 is exact in binary, so three decimals meet a true tie, which goes to the even digit:
    // 0.312 and not 0.313.
    EXPECT_EQ(app::slow_run_message(2, 0.3125), "Update page 2: 0.312s");
    EXPECT_EQ(app::slow_run_message(1, 1.5), "Update page 1: 1.500s");
}

}  // namespace
