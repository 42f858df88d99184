/*
 * Checks the drawing helpers of the charts one by one: axis ticks, colour mixing and parsing, the
 * font memo and text anchors. Most of the tests compare a table of inputs with results worked out
 * by hand. The font tests pass in their own list of candidate files and read files_tried() to tell
 * a remembered font from a new search.
 */
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "analysis_core/errors.hpp"
#include "charts/chart_image/fonts.hpp"
#include "charts/chart_image/primitives.hpp"
#include "shared/temp_dir.hpp"

namespace chart_image {
namespace {

struct TickCase {
    double upper;
    std::vector<double> want;
};

// The expected axes fit a step of upper / 5 raised to 1, 2, 2.5 or 5 times a power of ten, then
// enough steps to cover upper. For 7 that is 1.4, raised to 2, and four steps reach 8. Zero and
// negative values get the axis from 0 to 1.
TEST(Ticks, NiceStepsFromZero) {
    const std::vector<TickCase> cases = {
        {0, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {-3, {0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {100, {0, 20, 40, 60, 80, 100}},
        {101, {0, 25, 50, 75, 100, 125}},
        {7, {0, 2, 4, 6, 8}},
        {250, {0, 50, 100, 150, 200, 250}},
        // Within the 1e-12 tolerance the step stays 2 and the ceiling adds a tick.
        {10 * (1 + 1e-13), {0, 2, 4, 6, 8, 10, 12}},
        {10 * (1 + 1e-8), {0, 2.5, 5, 7.5, 10, 12.5}},
        {0.0042, {0, 0.001, 0.002, 0.003, 0.004, 0.005}},
    };
    for (const auto& c : cases) {
        const auto got = ticks(c.upper);
        // The sizes must match before the loop below indexes both lists.
        ASSERT_EQ(got.size(), c.want.size()) << "upper " << c.upper;
        for (std::size_t i = 0; i < got.size(); ++i) {
            // The tolerance is absolute up to 1 and relative above it: 1e-12 for a tick at 0.2,
            // 1.25e-10 for one at 125.
            EXPECT_NEAR(got[i], c.want[i], 1e-12 * std::max(1.0, c.want[i])) << "upper " << c.upper;
        }
    }
}

// In doubles 3 * 0.2 is slightly more than 0.6, so these exact comparisons fail if ticks are
// rounded or read from decimal text.
TEST(Ticks, EachTickIsTheUnroundedProduct) {
    const auto t = ticks(1);
    ASSERT_EQ(t.size(), 6u);
    EXPECT_EQ(t[3], 3 * 0.2);
    EXPECT_GT(t[3], 0.6);
    EXPECT_EQ(t.back(), 1.0);
}

TEST(Ticks, NonFiniteUpperFails) {
    EXPECT_THROW(ticks(std::nan("")), analysis_core::ValueError);
    EXPECT_THROW(ticks(INFINITY), analysis_core::ValueError);
}

// Each channel is alpha * color + (1 - alpha) * base. The red of the first case is 0.35 * 174 +
// 0.65 * 34 = 83. The cases on black with alpha 0.25 land exactly on halves, where rounding half
// up would give 1 and 3 instead of 0 and 2.
TEST(Blend, MixesAndRoundsHalfToEven) {
    struct Case {
        const char* color;
        const char* base;
        double alpha;
        Rgb want;
    };
    const std::vector<Case> cases = {
        {"#aebbc8", "#222c38", 0.35, {83, 94, 106}},
        {"#52616d", "#ffffff", 0.35, {194, 200, 204}},
        {"#020000", "#000000", 0.25, {0, 0, 0}},  // 0.5 goes to 0
        {"#060000", "#000000", 0.25, {2, 0, 0}},  // 1.5 goes to 2
        {"#0a0000", "#000000", 0.25, {2, 0, 0}},  // 2.5 goes to 2
        {"#4c96c9", "#000000", 1.0, {0x4c, 0x96, 0xc9}},
        {"#4c96c9", "#123456", 0.0, {0x12, 0x34, 0x56}},
    };
    for (const auto& c : cases) EXPECT_EQ(blend(c.color, c.base, c.alpha), c.want) << c.color;
    // Without an alpha the default applies; red 6 on black becomes 2 for a share of 0.35, since
    // 2.1 rounds to 2.
    EXPECT_EQ(blend("#060000", "#000000"), (Rgb{2, 0, 0}));
}

TEST(Colors, ParseAndCycle) {
    EXPECT_EQ(parse_color("#4C96c9"), (Rgb{0x4c, 0x96, 0xc9}));
    // These cover a missing hash sign, too few and too many digits, and a letter that is not
    // hexadecimal.
    for (const char* bad : {"4c96c9", "#4c96c", "#4c96c9f", "#4c96cg", ""}) {
        EXPECT_THROW(parse_color(bad), analysis_core::ValueError) << bad;
    }
    EXPECT_EQ(series_color(11), parse_color("#4c96c9"));
    EXPECT_EQ(series_color(12), parse_color("#db823c"));
}

// Needs the DejaVu font installed at the path below. The missing and the broken file are both
// passed over, and both count in files_tried(), hence 3.
TEST(Fonts, LoadsTheFirstFileThatIsAFont) {
    const qv_testing::TempDir temp;
    const auto& dir = temp.path();
    std::ofstream(dir / "broken.ttf") << "not a font";
    const std::filesystem::path dejavu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    Fonts fonts([&](bool) {
        return std::vector<std::filesystem::path>{dir / "missing.ttf", dir / "broken.ttf", dejavu};
    });
    const FontRef f = fonts.font(20);
    EXPECT_FALSE(f->builtin());
    EXPECT_EQ(f->size(), 20);
    EXPECT_EQ(fonts.files_tried(), 3u);
    EXPECT_GT(f->ascent(), 0);
}

TEST(Fonts, FallsBackToTheBuiltInFontAndKeepsIt) {
    Fonts fonts([](bool) { return std::vector<std::filesystem::path>{"/nonexistent/a.ttf"}; });
    const FontRef f = fonts.font(20);
    EXPECT_TRUE(f->builtin());
    EXPECT_EQ(f->size(), 20);
    EXPECT_EQ(fonts.files_tried(), 1u);
    EXPECT_EQ(fonts.font(20), f);  // the same font, no file tried again
    EXPECT_EQ(fonts.files_tried(), 1u);
}

// The memo is keyed by size and weight and drops the least recently used pair. The counter rises
// by one for each search because the list holds a single path.
TEST(Fonts, KeepsThe32MostRecentlyUsed) {
    Fonts fonts([](bool) { return std::vector<std::filesystem::path>{"/nonexistent/a.ttf"}; });
    const FontRef regular = fonts.font(20);
    const FontRef bold = fonts.font(20, true);
    EXPECT_NE(regular, bold);  // two entries
    EXPECT_EQ(fonts.files_tried(), 2u);
    // Using (20, regular) again keeps it; 31 more pairs fill the memo and drop the bold one.
    for (int size = 30; size < 61; ++size) {
        fonts.font(size);
        // Without this call the regular font would be the oldest entry and would be dropped before
        // the bold one.
        fonts.font(20);
    }
    EXPECT_EQ(fonts.files_tried(), 2u + 31u);
    EXPECT_EQ(fonts.font(20), regular);
    // The bold pair was dropped when size 60 came in as the 33rd entry, so this call searches
    // again.
    fonts.font(20, true);
    EXPECT_EQ(fonts.files_tried(), 2u + 31u + 1u);
    // 32 other pairs since (20, regular) was last used: it is searched again.
    for (int size = 100; size < 132; ++size) fonts.font(size);
    const std::size_t before = fonts.files_tried();
    EXPECT_NE(fonts.font(20), regular);
    EXPECT_EQ(fonts.files_tried(), before + 1);
}

// The first letter is the horizontal place and the second the vertical one. The bad codes have a
// wrong length or an unknown letter in one of the two positions.
TEST(Anchor, ReadsTwoLetterCodes) {
    EXPECT_EQ(Anchor::parse("rm").h, 'r');
    EXPECT_EQ(Anchor::parse("ls").v, 's');
    for (const char* bad : {"", "l", "xt", "lx", "ltt"}) {
        EXPECT_THROW(Anchor::parse(bad), std::invalid_argument) << bad;
    }
}

}  // namespace
}  // namespace chart_image
