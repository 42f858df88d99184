/*
 * Checks how typed text or a double becomes a number within bounds, and how two such numbers and
 * two bearings become a relative wind. The number tests follow the order of the checks: outer
 * white space is dropped, the rest must read as a number, and the value must then lie in the
 * range; the first check to fail decides the message. The wind tests rely on the same messages for
 * their speeds and add the calm case, where the wind has no angle. Failures are compared as whole
 * texts through message_of, so a change of wording shows here.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "analysis_core/core.hpp"

namespace {

using namespace analysis_core;

// Runs the call for its error alone and drops its result. A call that throws nothing gives "(no
// error)", which matches none of the expected messages, so a missing check fails with a readable
// text.
std::string message_of(auto&& call) {
    try {
        call();
    } catch (const ValueError& e) {
        return e.what();
    }
    return "(no error)";
}

// The low bound is -1 here, so the zeros lie well inside the range, while 300 sits on the upper
// bound. EXPECT_EQ holds -0.0 and 0.0 equal; the sign is checked in NegativeZeroChecksAsZero.
// 1e-400 is too small for a double and counts as 0.
TEST(Number, AcceptsValuesInsideInclusiveBounds) {
    const std::pair<const char*, double> texts[] = {
        {"0", 0.0},   {"300", 300.0}, {" 15 ", 15.0}, {"\t1.5e2\n", 150.0}, {"+2.", 2.0},
        {"-0", -0.0}, {".5", 0.5},    {"1E1", 10.0},  {"1e-400", 0.0},      {"0000012", 12.0},
    };
    for (const auto& [text, value] : texts)
        EXPECT_EQ(number(std::string(text), -1, 300, "Wind speed"), value) << text;
    EXPECT_EQ(number(0.0, 0, 300, "Wind speed"), 0.0);
    EXPECT_EQ(number(300.0, 0, 300, "Wind speed"), 300.0);
}

// Infinity and nan in any of these spellings count as numbers, so they fail at the range and not
// as unreadable text. 1e999, too large for a double, ends the same way.
TEST(Number, OutOfRangeAndNonFiniteGiveTheRangeMessage) {
    const char* texts[] = {"300.0000001", "-1",  "inf",  "-Infinity", "INF",
                           "nan",         "NaN", "+nan", "1e999"};
    for (const char* text : texts)
        EXPECT_EQ(message_of([&] { number(std::string(text), 0, 300, "Wind speed"); }),
                  "Wind speed: enter 0–300.")
            << text;
    EXPECT_EQ(message_of([] { number(std::nan(""), 0, 300, "Wind speed"); }),
              "Wind speed: enter 0–300.");
    EXPECT_EQ(
        message_of([] { number(std::numeric_limits<double>::infinity(), 0, 300, "Wind speed"); }),
        "Wind speed: enter 0–300.");
}

TEST(Number, TextThatIsNotANumberNamesTheFieldAndTheText) {
    // The message echoes the trimmed text, so blanks alone give ''. A line break inside the text
    // is shown as a space, which keeps the message on one line.
    const std::pair<std::string, const char*> cases[] = {
        {"", "Wind speed: '' is not a number."},
        {"   ", "Wind speed: '' is not a number."},
        {"abc", "Wind speed: 'abc' is not a number."},
        {" abc\u00A0", "Wind speed: 'abc' is not a number."},
        {"1,5", "Wind speed: '1,5' is not a number."},
        {"0x10", "Wind speed: '0x10' is not a number."},
        {"1e", "Wind speed: '1e' is not a number."},
        {".", "Wind speed: '.' is not a number."},
        {"nan(1)", "Wind speed: 'nan(1)' is not a number."},
        {"12 mph", "Wind speed: '12 mph' is not a number."},
        {"it's", "Wind speed: 'it's' is not a number."},
        {"a\nb", "Wind speed: 'a b' is not a number."},
        // A zero-width space is no white space: it is part of the text.
        {"1\u200B", "Wind speed: '1\u200B' is not a number."},
    };
    for (const auto& [text, message] : cases)
        EXPECT_EQ(message_of([&] { number(text, 0, 300, "Wind speed"); }), message) << text;
}

TEST(Number, MessageEchoesAtMostFortyCharactersOfTheText) {
    const std::string forty(40, 'x');
    // Characters, not bytes: a cut never splits a multi-byte character.
    std::string accented;
    // Each é takes two bytes in UTF-8, so the 40 characters kept of these 45 are the first 80
    // bytes.
    for (int i = 0; i < 45; ++i) accented += "é";
    // Exactly 40 characters are echoed whole; the 41st brings the cut and the ellipsis, which
    // comes on top of the 40.
    const std::pair<std::string, std::string> cases[] = {
        {forty, "'" + forty + "'"},
        {forty + "y", "'" + forty + "…'"},
        {std::string(100000, '7') + "x", "'" + std::string(40, '7') + "…'"},
        {accented, "'" + accented.substr(0, 80) + "…'"},
    };
    for (const auto& [text, echoed] : cases)
        EXPECT_EQ(message_of([&] { number(text, 0, 300, "Angle"); }),
                  "Angle: " + echoed + " is not a number.")
            << text.size();
}

TEST(Number, UnicodeSpacesAroundANumberAreIgnored) {
    const char* spaces[] = {"\u00A0", "\u1680", "\u2000", "\u2005", "\u200A", "\u2028",
                            "\u2029", "\u202F", "\u205F", "\u3000", "\uFEFF", "\u0085"};
    // Each space is tried after the number, then on both sides mixed with plain blanks and
    // doubled, so trimming has to go on until no space is left at either end.
    for (const char* space : spaces) {
        const std::string s(space);
        EXPECT_EQ(number("20" + s, 0, 300, "Wind speed"), 20.0) << s;
        EXPECT_EQ(number(s + " 20 " + s + s, 0, 300, "Wind speed"), 20.0) << s;
        // Inside the number it is no separator.
        EXPECT_EQ(message_of([&] { number("2" + s + "0", 0, 300, "Wind speed"); }),
                  "Wind speed: '2" + s + "0' is not a number.")
            << s;
    }
}

TEST(Number, NegativeZeroChecksAsZero) {
    // signbit is needed because -0.0 == 0.0 would hide the sign. -1e-400 underflows to a negative
    // zero, which passes the lower bound of 0 and must still come back without its sign.
    for (const char* text : {"-0", "-0.0", " -0e5 ", "-1e-400"})
        EXPECT_FALSE(std::signbit(number(std::string(text), 0, 300, "Wind speed"))) << text;
    EXPECT_FALSE(std::signbit(number(-0.0, 0, 300, "Wind speed")));
    EXPECT_FALSE(std::signbit(floor_mod(-0.0, 360.0)));
    // The result takes the range of the divisor: -10 becomes 350, where std::fmod would give -10.
    EXPECT_EQ(floor_mod(-10.0, 360.0), 350.0);
}

TEST(Number, RangeMessagesOfEveryCheck) {
    struct Case {
        double low, high;
        const char* label;
        const char* message;
    };
    // The bounds in the message are written in short form: 0.5 stays 0.5, 2 has no decimals and
    // 1e6 becomes 1e+06. The value -5 lies below every low bound in the table, so each row reaches
    // its message.
    const Case cases[] = {
        {0, 300, "Wind speed", "Wind speed: enter 0–300."},
        {0, 100, "Animal speed", "Animal speed: enter 0–100."},
        {0, 400, "Relative speed", "Relative speed: enter 0–400."},
        {0.5, 2, "Air density", "Air density: enter 0.5–2."},
        {0.01, 3, "Assumed Cd", "Assumed Cd: enter 0.01–3."},
        {0.25, 2, "Scale", "Scale: enter 0.25–2."},
        {0.01, 3, "Low Cd", "Low Cd: enter 0.01–3."},
        {0.01, 3, "High Cd", "High Cd: enter 0.01–3."},
        {0, 1e6, "Big", "Big: enter 0–1e+06."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(message_of([&] { number(-5.0, c.low, c.high, c.label); }), c.message);
}

// Speeds and bearings go in as wind takes them; the angle is measured clockwise from the animal's
// nose to where the wind comes from. An empty angle stands for calm.
struct WindCase {
    double ambient, direction, walking, heading;
    double speed;
    std::optional<double> angle;
};

TEST(Wind, WorkedExamples) {
    // In the diagonal row the wind comes from 0 at 10 while the animal moves towards 90 at 10. The
    // air then meets it from bearing 45 at 10 * sqrt(2), and 45 - 90 = -45 wraps to 315.
    const WindCase cases[] = {
        {10, 90, 0, 0, 10, 90},     // from the right
        {0, 0, 3, 0, 3, 0},         // nose-on, from the animal's own motion
        {10, 0, 0, 90, 10, 270},    // from the left
        {15, 270, 5, 90, 10, 180},  // from behind
        {10, 0, 10, 90, 10 * std::sqrt(2.0), 315},
        {10, 0, 10, 180, 0.0, std::nullopt},  // moving with the wind at its speed
        {10, -90, 0, 0, 10, 270},             // bearings outside 0..360 work like their equivalents
        {10, 450, 0, 0, 10, 90},
        {10, 90, 0, -270, 10, 0},
    };
    for (const auto& c : cases) {
        const Wind w = wind(c.ambient, c.direction, c.walking, c.heading);
        EXPECT_NEAR(w.speed, c.speed, 1e-12) << c.ambient << " " << c.direction;
        // A mismatch has to stop the test here, because the angle is dereferenced below.
        ASSERT_EQ(w.angle.has_value(), c.angle.has_value());
        if (c.angle) {
            // 360 and 0 are the same bearing; the result never reaches 360.
            EXPECT_GE(*w.angle, 0.0);
            EXPECT_LT(*w.angle, 360.0);
            // Takes the difference the short way round the circle: 359.9 against 0 gives 899.9,
            // which is 179.9 after the fmod and -0.1 after the subtraction, not 359.9.
            EXPECT_NEAR(std::fmod(*w.angle - *c.angle + 540.0, 360.0) - 180.0, 0.0, 1e-9);
        }
    }
    const Wind calm = wind(10, 0, 10, 180);
    // The table above allows 1e-12; a calm wind must be exactly zero.
    EXPECT_EQ(calm.speed, 0.0);
}

TEST(Wind, TextInputsAndCheckOrder) {
    EXPECT_EQ(wind(std::string(" 10 "), 90.0), (Wind{10.0, 90.0}));
    // Both speeds are out of range here, and the message names the wind speed, so that check comes
    // first. With a good wind speed the same "101" is reported for the animal.
    EXPECT_EQ(message_of([] { wind(std::string("301"), 0.0, "101", 0.0); }),
              "Wind speed: enter 0–300.");
    EXPECT_EQ(message_of([] { wind(std::string("10"), 0.0, "101", 0.0); }),
              "Animal speed: enter 0–100.");
    EXPECT_EQ(message_of([] { wind(std::string("x"), 0.0); }), "Wind speed: 'x' is not a number.");
    EXPECT_EQ(message_of([] { wind(0.0, 0.0, -1.0, 0.0); }), "Animal speed: enter 0–100.");
}

TEST(Wind, CalmThresholdIsStrict) {
    EXPECT_EQ(wind(CALM_MPH / 2, 0), (Wind{0.0, std::nullopt}));
    // The threshold itself still counts as wind and keeps its speed and angle; a speed below it
    // becomes 0 without an angle.
    const Wind at = wind(CALM_MPH, 0);
    EXPECT_EQ(at.speed, CALM_MPH);
    EXPECT_EQ(at.angle, 0.0);
    EXPECT_EQ(wind(0.0, 0.0), (Wind{0.0, std::nullopt}));
}

TEST(Wind, AngleNeverNegative) {
    // With 12 against 3 the relative speed is never below 9, so an angle is due for every pair.
    // The bearings run well past a full turn both ways to exercise the wrap.
    for (double heading = -720; heading <= 720; heading += 37.5) {
        for (double direction = -360; direction <= 360; direction += 22.5) {
            const Wind w = wind(12.0, direction, 3.0, heading);
            ASSERT_TRUE(w.angle);
            EXPECT_GE(*w.angle, 0.0);
            EXPECT_LT(*w.angle, 360.0);
        }
    }
}

}  // namespace
