/*
 * Checks the path from selected rows to a drawn comparison panel. panel_items picks the rows to
 * show and their snapped views, panel_layout turns those items into a flat list of lines, pictures
 * and texts, and silhouette_picture makes the tinted bitmap for one picture. The layout tests read
 * that list by position, so its order is part of what they pin down: ground line, then picture,
 * name and caption per item, then header, metre bar and bar label. Margins depend on the font's
 * line height, and a layout call without margins uses the defaults.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "compare/panel.hpp"
#include "compare/picture.hpp"
#include "fixture.hpp"

namespace {

using compare::PanelItem;
using compare::PanelLine;
using compare::PanelPicture;
using compare::PanelText;
using compare::Row;

// The subject "Animal " plus the code is the name drawn under the silhouette unless a test sets a
// label. Passing std::nullopt as the angle stands for calm air, which has no direction.
Row row(const std::string& code, double scale, std::optional<double> angle = 90.0) {
    Row r;
    r.result.code = code;
    r.result.subject = "Animal " + code;
    r.result.scale = scale;
    r.result.angle_deg = angle;
    return r;
}

// The item keeps a pointer to the row, so the row must be a named variable that outlives the item;
// a temporary would leave it dangling. Width and height are metres before the row's scale is
// applied: 0.9 m at scale 2.0 takes up 1.8 m in the layout.
PanelItem item(const Row& r, double w, double h, int angle = 90, bool mirror = false) {
    return PanelItem{
        &r,
        {{"png", r.result.code + ".png"}, {"projection_width_m", w}, {"projection_height_m", h}},
        mirror,
        angle};
}

// The returned reference points into the draw list, so the list must stay alive and unchanged
// while it is used. A wrong alternative is first recorded as a failure, then std::get throws and
// ends the test.
template <typename T>
const T& as(const compare::PanelDraw& d) {
    EXPECT_TRUE(std::holds_alternative<T>(d));
    return std::get<T>(d);
}

TEST(PanelLayout, WorkedExampleItemByItem) {
    Row first = row("AA", 1.0), second = row("BB", 2.0);
    second.label = "Animal BB / condition 2";
    const std::vector<PanelItem> items{item(first, 1.5, 1.2), item(second, 1.0, 0.9, 270, true)};
    const auto draws = compare::panel_layout(800, 240, "#18232c", "#52616d", items, 2);
    // The tallest scaled item sets the pixels per metre: 0.9 m × 2.0 = 1.8 m has to fit in 240 -
    // 70 = 170 px, where 70 is the default top margin of 27 plus the bottom margin of 43.
    const double ppm = 170 / 1.8;
    // Fatal on purpose, since the indexing below would run past a shorter list. Ten is one ground
    // line, three draws for each of two items, and three closing draws.
    ASSERT_EQ(draws.size(), 10u);

    const auto& ground = as<PanelLine>(draws[0]);
    EXPECT_EQ((std::array{ground.x0, ground.y0, ground.x1, ground.y1}),
              (std::array{0.0, 197.0, 800.0, 197.0}));
    EXPECT_EQ(ground.color, "#52616d");
    EXPECT_EQ(ground.width, 0);

    const auto& p1 = as<PanelPicture>(draws[1]);
    EXPECT_EQ((std::array{p1.x, p1.y}), (std::array{200.0, 197.0}));
    // 1.5 m × 94.44 = 141.7 gives 142 px and 1.2 m × 94.44 = 113.3 gives 113 px. The position is
    // the middle of the silhouette's base, at the centre of its 400 px slot.
    EXPECT_EQ((std::array{p1.sw, p1.sh}), (std::array{142, 113}));
    EXPECT_EQ(p1.png, "AA.png");
    EXPECT_FALSE(p1.mirror);
    const auto& n1 = as<PanelText>(draws[2]);
    EXPECT_EQ((std::array{n1.x, n1.y}), (std::array{200.0, 202.0}));
    EXPECT_EQ(n1.anchor, "n");
    // The 400 px slot less 8 px, so neighbouring names cannot touch.
    EXPECT_EQ(n1.wrap, 392);
    EXPECT_EQ(n1.text, "Animal AA");
    EXPECT_EQ(n1.color, "#18232c");
    const auto& c1 = as<PanelText>(draws[3]);
    // The caption sits 5 px above its own silhouette, 197 - 113 - 5 = 79, so captions of different
    // animals are at different heights; the second one is at 197 - 170 - 5 = 22.
    EXPECT_EQ((std::array{c1.x, c1.y}), (std::array{200.0, 79.0}));
    EXPECT_EQ(c1.anchor, "s");
    EXPECT_EQ(c1.color, "#52616d");
    EXPECT_EQ(c1.text, "90° view · 1.00×");

    const auto& p2 = as<PanelPicture>(draws[4]);
    EXPECT_EQ((std::array{p2.x, p2.y}), (std::array{600.0, 197.0}));
    EXPECT_EQ((std::array{p2.sw, p2.sh}), (std::array{189, 170}));
    EXPECT_TRUE(p2.mirror);
    // Index into the items passed in, which ties a picture back to its record.
    EXPECT_EQ(p2.item, 1u);
    const auto& n2 = as<PanelText>(draws[5]);
    EXPECT_EQ(n2.y, 202.0);
    EXPECT_EQ(n2.wrap, 392);
    EXPECT_EQ(n2.text, "Animal BB / condition 2");
    const auto& c2 = as<PanelText>(draws[6]);
    EXPECT_EQ(c2.y, 22.0);
    EXPECT_EQ(c2.text, "270° view · 2.00×");

    const auto& header = as<PanelText>(draws[7]);
    EXPECT_EQ((std::array{header.x, header.y}), (std::array{6.0, 6.0}));
    EXPECT_EQ(header.anchor, "nw");
    EXPECT_EQ(header.color, "#52616d");
    EXPECT_EQ(header.text, "Common scale · 2 of 2 selected · silhouettes nearest 5°");

    const auto& bar = as<PanelLine>(draws[8]);
    // The bar is exactly one metre long at the common scale, hence its right end at 12 + ppm.
    EXPECT_EQ((std::array{bar.x0, bar.y0, bar.x1, bar.y1}),
              (std::array{12.0, 231.0, 12 + ppm, 231.0}));
    EXPECT_EQ(bar.width, 2);
    EXPECT_EQ(bar.color, "#18232c");
    const auto& metre = as<PanelText>(draws[9]);
    EXPECT_EQ((std::array{metre.x, metre.y}), (std::array{14 + ppm, 231.0}));
    EXPECT_EQ(metre.anchor, "w");
    EXPECT_EQ(metre.text, "1 m");
}

// An empty selection draws nothing, not even the ground line or the header.
TEST(PanelLayout, NothingWithoutItems) {
    EXPECT_TRUE(compare::panel_layout(800, 240, "#000000", "#111111", {}, 0).empty());
}

// Margins made for 20 px lines leave a silhouette line from a canvas of
// top + bottom + 20 px; one pixel less shows the header and the note alone.
TEST(PanelLayout, NoRoomForSilhouettesSaysSoUnderTheHeader) {
    Row r = row("AA", 1.0);
    const auto m = compare::panel_margins(20, 1);
    const int least = compare::panel_min_height(m, 20);
    const std::vector<compare::PanelItem> items{item(r, 1.0, 1.0), item(r, 1.0, 1.0)};
    auto draws = compare::panel_layout(800, least - 1, "#000000", "#111111", items, 3, m);
    ASSERT_EQ(draws.size(), 2u);
    const auto& header = as<PanelText>(draws[0]);
    const auto& note = as<PanelText>(draws[1]);
    EXPECT_EQ(header.text, "Common scale · 2 of 3 selected · silhouettes nearest 5°");
    EXPECT_EQ(note.text, "Window too small for silhouettes");
    EXPECT_EQ(note.color, "#111111");
    EXPECT_GE(note.y, header.y + 20) << "a line below the header";
    // The references header and note point into the old list and must not be read after this
    // assignment.
    draws = compare::panel_layout(800, least, "#000000", "#111111", items, 3, m);
    EXPECT_EQ(draws.size(), 10u) << "silhouettes again";
}

TEST(PanelLayout, OneRowFillsTheCanvas) {
    Row r = row("AA", 1.0);
    auto draws = compare::panel_layout(500, 240, "#000000", "#111111", {item(r, 1.0, 1.0)}, 1);
    EXPECT_EQ(as<PanelPicture>(draws[1]).x, 250.0);
    EXPECT_EQ(as<PanelText>(draws[2]).wrap, 492);
}

// Both rows share one scale of 170 / 1.2 px per metre, so the heights come out as 170 and 85 px.
TEST(PanelLayout, HalfScaleIsHalfTheSizeOnTheSameGround) {
    Row big = row("AA", 1.0), small = row("AA", 0.5);
    auto draws = compare::panel_layout(800, 240, "#000000", "#111111",
                                       {item(big, 1.5, 1.2), item(small, 1.5, 1.2)}, 2);
    const auto& a = as<PanelPicture>(draws[1]);
    const auto& b = as<PanelPicture>(draws[4]);
    // Each size is rounded on its own, so halves agree to the pixel.
    EXPECT_NEAR(a.sw, 2 * b.sw, 1);
    EXPECT_NEAR(a.sh, 2 * b.sh, 1);
    EXPECT_EQ(a.y, b.y);
}

TEST(PanelLayout, ScaleNeverBelowOnePixelPerMetre) {
    Row r = row("AA", 1.0);
    // 60 px is less than the 70 px of margins, so the height left over is negative and the floor
    // of 1 applies.
    EXPECT_EQ(compare::panel_scale(800, 60, {item(r, 1.5, 1.2)}), 1.0);
    // Here the width is the limit: four slots of 20 px each, while the height alone would allow
    // 170 / 1.2.
    EXPECT_EQ(compare::panel_scale(
                  80, 240, {item(r, 1.5, 1.2), item(r, 1, 1), item(r, 1, 1), item(r, 1, 1)}),
              1.0);
    // At 1 px per metre a 0.4 m silhouette still gets one pixel.
    auto draws = compare::panel_layout(800, 60, "#000000", "#111111", {item(r, 0.4, 0.5)}, 1);
    EXPECT_EQ(as<PanelPicture>(draws[1]).sw, 1);
    EXPECT_EQ(as<PanelPicture>(draws[1]).sh, 1);
}

TEST(PanelLayout, HalfPixelsRoundToEven) {
    // ppm = (H - 70) / 1.0 = 128, so these binary fractions give exact halves.
    Row a = row("AA", 1.0), b = row("BB", 1.0);
    // The widths come to 2.5 and 3.5 px and the second height to 1.5 px. Rounding halves up would
    // give 3 instead of 2 for the first, so that is the value that tells the two rules apart.
    auto draws = compare::panel_layout(1000, 198, "#000000", "#111111",
                                       {item(a, 2.5 / 128, 1.0), item(b, 3.5 / 128, 1.5 / 128)}, 2);
    EXPECT_EQ(compare::panel_scale(1000, 198, {item(a, 2.5 / 128, 1.0)}), 128.0);
    EXPECT_EQ(as<PanelPicture>(draws[1]).sw, 2);
    EXPECT_EQ(as<PanelPicture>(draws[4]).sw, 4);
    EXPECT_EQ(as<PanelPicture>(draws[4]).sh, 2);
}

TEST(PanelLayout, AbsurdExtentAtTheFloorScaleStaysTooLargeToDraw) {
    // On a low canvas the scale is 1 px per metre, so a corrupt extent of 1e12 m
    // would be 1e12 px: kept as the largest size, which the resize then refuses.
    Row r = row("AA", 1.0);
    auto draws = compare::panel_layout(800, 60, "#000000", "#111111", {item(r, 1e12, 1.0)}, 1);
    const auto& picture = as<PanelPicture>(draws[1]);
    // The size has to be capped before it becomes an int, because converting an out-of-range
    // double is undefined behaviour.
    EXPECT_EQ(picture.sw, std::numeric_limits<int>::max());
    EXPECT_EQ(picture.sh, 1);
    EXPECT_THROW(compare::silhouette_picture(fixture::mask_image(), false, picture.sw, picture.sh,
                                             "#000000"),
                 imaging::ImageError);
}

// Zero is refused rather than raised to one pixel, unlike a small positive extent such as 0.4 m.
TEST(PanelLayout, ZeroExtentIsAnError) {
    Row r = row("AA", 1.0);
    EXPECT_THROW(compare::panel_layout(800, 240, "#000000", "#111111", {item(r, 0.0, 1.0)}, 1),
                 std::runtime_error);
}

TEST(PanelItems, FirstFourSelectedWithTheirSnappedViews) {
    fixture::TempDir dir;
    fixture::write_data_root(dir.path(), fixture::three());
    analysis_core::Core core(dir.path());
    std::vector<Row> rows{row("AA", 1.0, 92.4),         row("BB", 1.0, 270.0),
                          row("CC", 1.0, std::nullopt), row("AA", 1.0, 357.5),
                          row("BB", 1.0, 10.0),         row("CC", 1.0, 20.0)};
    std::vector<const Row*> selected;
    // These pointers stay valid only because rows is complete by now; adding to it later could
    // move its elements.
    for (const auto& r : rows) selected.push_back(&r);
    auto items = compare::panel_items(core, selected);
    ASSERT_EQ(items.size(), 4u);
    // 92.4 is nearer to 90 than to 95.
    EXPECT_EQ(items[0].angle, 90);
    EXPECT_FALSE(items[0].mirror);
    EXPECT_EQ(items[1].angle, 270);
    EXPECT_TRUE(items[1].mirror);
    // The 270° view has no mask of its own here: it is the 90° mask (360 - 270) drawn mirrored.
    EXPECT_EQ(items[1].record["png"], fixture::mask_name("BB", 90));
    EXPECT_EQ(items[2].angle, 0);  // calm air: the frontal view
    EXPECT_EQ(items[3].angle, 0);  // halfway to 360 goes up, and wraps

    auto key = compare::panel_key(800, 240, "#000000", "#111111", selected.size(), items);
    EXPECT_EQ(key.selected, 6u);
    ASSERT_EQ(key.shown.size(), 4u);
    auto draws = compare::panel_layout(800, 240, "#000000", "#111111", items, selected.size());
    // With four items the header follows one ground line and 4 × 3 item draws, so it is at index
    // 13. The count in it is of all selected rows, not just the four shown.
    EXPECT_EQ(as<PanelText>(draws[13]).text,
              "Common scale · 4 of 6 selected · silhouettes nearest 5°");
    EXPECT_EQ(as<PanelText>(draws[9]).text, "0° view · 1.00×");
}

// Equal keys mean the same panel, so the key must cover what the drawing depends on, such as the
// scale and the selected count in the header, and leave out results that are not drawn.
TEST(PanelKey, ForcesAloneDoNotChangeIt) {
    Row a = row("AA", 1.0), b = row("AA", 1.0);
    b.result.force_n = 99;
    b.result.assumed_cd = 2;
    EXPECT_EQ(compare::panel_key(800, 240, "#0", "#1", 1, {item(a, 1, 1)}),
              compare::panel_key(800, 240, "#0", "#1", 1, {item(b, 1, 1)}));
    b.result.scale = 0.5;
    EXPECT_NE(compare::panel_key(800, 240, "#0", "#1", 1, {item(a, 1, 1)}),
              compare::panel_key(800, 240, "#0", "#1", 1, {item(b, 1, 1)}));
    EXPECT_NE(compare::panel_key(800, 240, "#0", "#1", 1, {item(a, 1, 1)}),
              compare::panel_key(800, 240, "#0", "#1", 2, {item(a, 1, 1)}));
}

}  // namespace

namespace {

TEST(SilhouettePicture, ForegroundWithTheResizedMaskAsOpacityMirroredOnRequest) {
    const imaging::Image mask = fixture::mask_image();
    const auto plain = compare::silhouette_picture(mask, false, 30, 20, "#18232c");
    const auto mirrored = compare::silhouette_picture(mask, true, 30, 20, "#18232c");
    ASSERT_EQ(plain.width, 30);
    ASSERT_EQ(plain.height, 20);
    ASSERT_EQ(plain.channels, 4);
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            // Four bytes per pixel, colour first and opacity last. The colour is expected in every
            // pixel, transparent ones included; only the fourth byte varies.
            const std::uint8_t* p = plain.row(y) + 4 * x;
            EXPECT_EQ(p[0], 0x18);
            EXPECT_EQ(p[1], 0x23);
            EXPECT_EQ(p[2], 0x2c);
        }
    }
    // The bright half of the mask ends up on the right when mirrored.
    EXPECT_EQ(plain.row(10)[4 * 5 + 3], 255);
    // Column 5 of 30 lands in column 29 - 5 = 24 when mirrored.
    EXPECT_EQ(mirrored.row(10)[4 * 24 + 3], 255);
    EXPECT_LT(mirrored.row(10)[4 * 5 + 3], 255);
    EXPECT_THROW(compare::silhouette_picture(mask, false, 30, 20, "navy"), std::invalid_argument);
}

// The opacity is the library's bilinear resize of the (mirrored) mask, within one
// level, whether reducing, enlarging, at odd ratios or down to a single pixel.
TEST(SilhouettePicture, OpacityMatchesTheLibraryResizeWithinOneLevel) {
    const imaging::Image mask = fixture::mask_image();
    const std::pair<int, int> sizes[] = {{30, 20}, {60, 40}, {7, 3},    {1, 1},
                                         {1, 40},  {17, 29}, {150, 90}, {61, 41}};
    for (const bool mirror : {false, true}) {
        // The reference is mirrored before it is resized, to match the order described above.
        const imaging::Image source = mirror ? imaging::mirror(mask) : mask;
        for (const auto& [w, h] : sizes) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (mirror ? " mirrored" : ""));
            const auto picture = compare::silhouette_picture(mask, mirror, w, h, "#ffffff");
            const auto alpha = imaging::resize(source, w, h, imaging::Filter::Bilinear);
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    worst = std::max(worst, std::abs(picture.row(y)[4 * x + 3] - alpha.row(y)[x]));
            EXPECT_LE(worst, 1);
        }
    }
}

}  // namespace

namespace {

int px8(const std::string& text) {
    return 8 * static_cast<int>(text.size());
}

TEST(PanelMargins, TheLeastForSmallFontsWiderForTallLines) {
    const compare::PanelMargins least;
    EXPECT_EQ(compare::panel_margins(0, 1), least);  // no font measured: the least
    // Lines of 5 px would need only 6 + 5 + 2 + 5 + 5 = 23 px, so the minimum of 27 holds.
    EXPECT_EQ(compare::panel_margins(5, 1).top, 27);
    const auto m = compare::panel_margins(20, 2);
    // Header (6 .. 26), gap, caption (28 .. 48), 5 px to the silhouette.
    EXPECT_EQ(m.top, 53);
    // The bar's label spans 10 px either side of the bar, 12 px from the bottom;
    // two lines of names from 5 px under the ground end 2 px above the label.
    EXPECT_EQ(m.bar, 12);
    EXPECT_EQ(m.bottom, 5 + 40 + 2 + 10 + 12);
}

TEST(PanelMargins, TallestSilhouetteStaysUnderTheHeaderAndItsCaption) {
    Row tall = row("AA", 1.0), low = row("BB", 1.0);
    const auto m = compare::panel_margins(20, 1);
    const auto draws = compare::panel_layout(800, 300, "#000000", "#111111",
                                             {item(tall, 1.0, 2.0), item(low, 1.0, 0.5)}, 2, m);
    const auto& ground = as<PanelLine>(draws[0]);
    EXPECT_EQ(ground.y0, 300 - m.bottom);
    const auto& picture = as<PanelPicture>(draws[1]);
    EXPECT_EQ(ground.y0 - picture.sh, m.top);  // the tallest reaches the top margin
    const auto& caption = as<PanelText>(draws[3]);
    EXPECT_GE(caption.y - 20, 6 + 20);  // the caption's top under the header's bottom
    const auto& bar = as<PanelLine>(draws[8]);
    EXPECT_EQ(bar.y0, 300 - m.bar);
}

struct WrapCase {
    const char* text;
    int width;
    int lines;
};

// A line exactly as wide as the limit still fits. At 96 px, "Calf (Holstein," would take 120 px,
// so the breaks give "Calf" / "(Holstein, 3" / "months)", the middle line being exactly 96 px.
TEST(WrappedLines, BreaksAtBlanksAndSplitsWordsWiderThanTheLine) {
    const WrapCase cases[] = {
        {"", 80, 1},
        {"Donkey", 80, 1},                // 48 px
        {"Beef bull (Hereford)", 80, 2},  // "Beef bull" / "(Hereford)", exactly 80 px
        {"Beef bull (Hereford)", 160, 1},
        {"Calf (Holstein, 3 months)", 96, 3},
        {"Abcdefghijklmnopqrst", 80, 2},  // 160 px in one word
    };
    for (const auto& c : cases)
        EXPECT_EQ(compare::wrapped_lines(c.text, c.width, px8), c.lines)
            << c.text << " at " << c.width;
}

}  // namespace
