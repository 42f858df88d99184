/*
 * Checks the ways a double is turned into text: a fixed count of decimals, a count of significant
 * digits, and the shortest digits that read back as the same double. Expected texts are written
 * out in full because the rounding and the switch to exponents are what the tests protect.
 * csv_number is held to the same texts as shortest. The last test runs the same small negative
 * values through all of them, since a text that reads as zero must not carry a minus sign.
 */
#include <cmath>
#include <cstdlib>
#include <limits>

#include <gtest/gtest.h>

#include "analysis_core/numtext.hpp"

namespace {

using namespace analysis_core;

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

TEST(Numtext, FixedRoundsTheExactBinaryValueTiesToEven) {
    // A double that lies exactly between two texts goes to the even digit, so 1234.5 becomes 1234.
    // 2.675 is no tie, because the nearest double is slightly smaller.
    const FixedCase cases[] = {
        {0.125, 2, "0.12"},  // exact tie: even digit
        {0.375, 2, "0.38"},  // exact tie: even digit
        {2.675, 2, "2.67"},  // binary value lies below the tie
        {7.5, 2, "7.50"},     {1234.5, 0, "1234"}, {-0.004, 2, "0.00"},
        {18.2258, 1, "18.2"}, {0.0, 3, "0.000"},
    };
    for (const auto& c : cases) EXPECT_EQ(fixed(c.value, c.decimals), c.text) << c.value;
}

TEST(Numtext, GeneralDropsTrailingZerosAndSwitchesToExponents) {
    // Without a second argument there are six significant digits, so 1234567 is rounded to
    // 1.23457e+06. Exponents begin at 1e6 and below 0.0001, with at least two exponent digits.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {0.01, "0.01"},
        {0.25, "0.25"},
        {0.5, "0.5"},
        {2, "2"},
        {3, "3"},
        {100, "100"},
        {300, "300"},
        {400, "400"},
        {123456, "123456"},
        {1e6, "1e+06"},
        {0.0001, "0.0001"},
        {1e-5, "1e-05"},
        {1234567, "1.23457e+06"},
        {2.5e-7, "2.5e-07"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(general(value), text) << value;
    EXPECT_EQ(general(3.14159, 3), "3.14");
}

TEST(Numtext, ShortestReadsBackAndKeepsPointZero) {
    const double inf = std::numeric_limits<double>::infinity();
    // A whole number keeps ".0" up to the last double below 1e16; from there on, and below 1e-4,
    // the text has an exponent. 0.1 + 0.2 needs all 17 digits, since 0.3 would read back as
    // another double.
    const std::pair<double, const char*> cases[] = {
        {1.0, "1.0"},          {0.8, "0.8"},
        {25.0, "25.0"},        {-0.0, "0.0"},
        {0.0, "0.0"},          {0.1 + 0.2, "0.30000000000000004"},
        {1e-4, "0.0001"},      {1e-5, "1e-05"},
        {1.5e-7, "1.5e-07"},   {9999999999999998.0, "9999999999999998.0"},
        {1e16, "1e+16"},       {1.25e20, "1.25e+20"},
        {1e100, "1e+100"},     {123456.789, "123456.789"},
        {-7.5, "-7.5"},        {5e-324, "5e-324"},
        {inf, "inf"},          {-inf, "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(shortest(value), text) << text;
        EXPECT_EQ(csv_number(value), text) << text;
        // nan never equals itself, so reading back is checked for finite values alone. -0.0 passes
        // although its text has no sign, because the two zeros compare equal.
        if (std::isfinite(value)) {
            EXPECT_EQ(std::strtod(shortest(value).c_str(), nullptr), value) << text;
        }
    }
}

TEST(Numtext, NoTextIsANegativeZero) {
    // A value that prints as zero loses its sign; one that prints as a digit keeps it.
    struct Case {
        double value;
        const char* fixed1;
        const char* fixed2;
        const char* general;
        const char* shortest;
    };
    // The sign depends on the printed digits, not on the value: with one decimal -0.04 prints as
    // 0.0, while -0.06 rounds to -0.1 and keeps its minus. general and shortest print the digits
    // of -0.004 and so keep its sign.
    const Case cases[] = {
        {-0.0, "0.0", "0.00", "0", "0.0"},
        {-0.004, "0.0", "0.00", "-0.004", "-0.004"},
        {-0.04, "0.0", "-0.04", "-0.04", "-0.04"},
        {-0.06, "-0.1", "-0.06", "-0.06", "-0.06"},
        {-1e-300, "0.0", "0.00", "-1e-300", "-1e-300"},
        {-0.4, "-0.4", "-0.40", "-0.4", "-0.4"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fixed(c.value, 1), c.fixed1) << c.value;
        EXPECT_EQ(fixed(c.value, 2), c.fixed2) << c.value;
        EXPECT_EQ(fixed(c.value, 0), c.value <= -0.5 ? "-1" : "0") << c.value;
        EXPECT_EQ(general(c.value), c.general) << c.value;
        EXPECT_EQ(shortest(c.value), c.shortest) << c.value;
        EXPECT_EQ(csv_number(c.value), c.shortest) << c.value;
    }
}

}  // namespace
