/*
 * Draws charts from a test data root and checks them by single pixels, by counts of changed pixels
 * in a box and by their PNG bytes. The helpers request() and entry() build the input,
 * renderer.draw() gives the image and renderer.chart() the encoded file. Expected places repeat
 * the chart's own geometry, a 1280 × 880 image whose plot starts at x = 112 and runs from y = 144
 * down to 735, so a change of layout must be followed here. The Canvas tests near the end draw on
 * a small canvas without the renderer.
 */
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "charts/chart_image/canvas.hpp"
#include "charts/chart_image/chart.hpp"
#include "charts/chart_image/fixture.hpp"
#include "charts/chart_image/primitives.hpp"
#include "charts/chart_image/series.hpp"

namespace chart_image {
namespace {

// The four colours of a palette all differ, so one pixel is enough to tell background, panel, text
// and muted lines apart.
const Palette LIGHT{"#f2f4f6", "#ffffff", "#18232c", "#52616d"};
const Palette DARK{"#151b23", "#222c38", "#edf1f5", "#aebbc8"};

Rgb at(const imaging::Image& im, int x, int y) {
    // Three bytes per pixel: x = 2 starts at byte 6 of its row. The image must have three
    // channels, and x and y must lie inside it, as nothing is checked here.
    const std::uint8_t* p = im.row(y) + 3 * x;
    return {p[0], p[1], p[2]};
}

/// Pixels in the box [x0, x1) × [y0, y1) that differ from `c`.
int count_not(const imaging::Image& im, int x0, int y0, int x1, int y1, Rgb c) {
    // The comparison is exact, so a faintly smoothed edge pixel counts too. Callers therefore ask
    // for none, for some, or for more than a round number such as 100.
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) n += at(im, x, y) == c ? 0 : 1;
    }
    return n;
}

class ChartTest : public ::testing::Test {
  protected:
    // The order of these three members matters: the core is built from the root's folder and the
    // renderer from the core, and they are destroyed in reverse.
    chart_fixture::DataRoot root;
    analysis_core::Core core{root.base()};
    ChartRenderer renderer{core};

    // Sensitivity is off unless asked for, even when an entry carries different low and high Cd
    // values.
    static ChartRequest request(const std::string& kind, std::vector<Entry> entries,
                                const Palette& palette = LIGHT, bool sensitivity = false) {
        ChartRequest s;
        s.kind = kind;
        s.entries = std::move(entries);
        s.palette = palette;
        s.font = 11;
        s.sensitivity = sensitivity;
        return s;
    }
    // By default low and high equal the Cd of 0.8, so the range has no width; tests of bands and
    // error bars pass their own bounds.
    static Entry entry(const std::string& code, double speed = 30, double low = 0.8,
                       double high = 0.8) {
        return {code, {speed, 45.0, 1.2, 0.8, 1.0, low, high}};
    }
};

TEST_F(ChartTest, FrameAndBackgroundFollowTheGeometry) {
    for (const Palette& pal : {LIGHT, DARK}) {
        for (const char* kind : {"Force vs wind speed", "Compare forces"}) {
            const auto im = renderer.draw(request(kind, {entry("AA"), entry("BB")}, pal));
            ASSERT_EQ(im.width, 1280);
            ASSERT_EQ(im.height, 880);
            ASSERT_EQ(im.channels, 3);
            const Rgb bg = parse_color(pal.bg);
            for (auto [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 879}, {1279, 879}}) {
                EXPECT_EQ(at(im, x, y), bg) << kind << " corner " << x << "," << y;
            }
            // The top grid line (at ymax) lies on the frame's top edge; in the line layout
            // the first vertical one on its left edge, in the bar layout the outline shows.
            const Rgb grid = blend(pal.muted, pal.panel, 0.35);
            EXPECT_EQ(at(im, 112, 144), grid) << kind;
            EXPECT_EQ(at(im, 112, 150), is_bar_kind(kind) ? parse_color(pal.muted) : grid) << kind;
            // This pixel and the one at 113 enclose the edge at 112, so the line must be exactly
            // one pixel wide here.
            EXPECT_EQ(at(im, 111, 150), bg) << kind;  // just left of the frame
            EXPECT_EQ(at(im, 113, 150), parse_color(pal.panel)) << kind;
        }
    }
}

TEST_F(ChartTest, ASingleBarIs74WideAtTheMiddle) {
    const auto im = renderer.draw(request("Compare forces", {entry("AA")}));
    const Rgb bar = parse_color(COLORS[0]);
    const int row = 700;  // inside the bar, between grid lines and away from any label
    // The plot is 1098 wide from x = 112, so its middle is 112 + 549 = 661. A bar of 74 reaches 37
    // to each side, from 624 to 698. The probes at 625 and 697 lie inside and those at 622 and 700
    // outside, with the smoothed edges left out.
    EXPECT_EQ(at(im, 661, row), bar);
    EXPECT_EQ(at(im, 625, row), bar);
    EXPECT_EQ(at(im, 697, row), bar);
    EXPECT_EQ(at(im, 622, row), parse_color(LIGHT.panel));
    EXPECT_EQ(at(im, 700, row), parse_color(LIGHT.panel));
}

TEST_F(ChartTest, NoCapturesGiveTheEmptyState) {
    // An entry is given but no snapshot: this kind takes its bars from the snapshots, so it counts
    // as empty. Sensitivity is on to show that the footnote is left out even then.
    ChartRequest s = request("Captured conditions", {entry("AA")}, LIGHT, true);
    const auto im = renderer.draw(s);
    const Rgb bg = parse_color(LIGHT.bg);
    EXPECT_EQ(at(im, 112, 144), bg);                        // no frame
    EXPECT_EQ(count_not(im, 0, 120, 1280, 400, bg), 0);     // nothing above the message
    EXPECT_GT(count_not(im, 300, 420, 980, 460, bg), 100);  // the message
    EXPECT_EQ(count_not(im, 0, 470, 1280, 880, bg), 0);     // no footnote, no legend
    EXPECT_EQ(count_not(im, 0, 420, 250, 460, bg), 0);      // centred: clear of the left
    EXPECT_GT(count_not(im, 40, 30, 500, 100, bg), 100);    // title and subtitle
}

TEST_F(ChartTest, SameRequestSameBytes) {
    const ChartRequest s = request("Force vs wind speed", {entry("AA", 30, 0.6, 1.0)}, DARK, true);
    const auto a = renderer.chart(s);
    // A second renderer on the same core must give the same bytes, and so must a second call on
    // the first one. Nothing that varies between runs, such as a time, may enter the file, and an
    // earlier drawing must leave no trace.
    ChartRenderer other(core);
    EXPECT_EQ(a, other.chart(s));
    EXPECT_EQ(a, renderer.chart(s));
}

TEST_F(ChartTest, EncodesAPngOfTheImage) {
    const ChartRequest s = request("Polar projected area", {entry("AA"), entry("BB")});
    const auto bytes = renderer.chart(s);
    const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Checked first, because the comparison below reads eight bytes from the result without
    // looking at its size.
    ASSERT_GT(bytes.size(), 8u);
    EXPECT_TRUE(std::equal(std::begin(signature), std::end(signature), bytes.begin()));
    const auto path = root.base() / "chart.png";
    // The stream is a temporary, so it is closed at the end of this statement and the file is
    // complete when it is read back.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // PNG loses nothing, so the decoded file must equal the drawn image in each pixel.
    EXPECT_EQ(imaging::read_image(path), renderer.draw(s));
}

TEST_F(ChartTest, LargeFontPreferencesAreCapped) {
    ChartRequest s = request("Force vs Cd", {entry("AA")});
    // 14 and 16 give the same chart, so the cap lies at 14 or below. The size 10 gives another
    // one, which shows that the preference is not ignored altogether.
    s.font = 14;
    const auto a = renderer.chart(s);
    s.font = 16;
    EXPECT_EQ(a, renderer.chart(s));
    s.font = 10;
    EXPECT_NE(a, renderer.chart(s));
}

TEST_F(ChartTest, FootnoteAndErrorBarsFollowTheSensitivityRule) {
    const Rgb bg = parse_color(LIGHT.bg);
    // Looks for changed pixels in the lower left corner, where the footnote begins, whatever its
    // words are.
    auto footnote = [&](const ChartRequest& s) {
        return count_not(renderer.draw(s), 40, 825, 200, 860, bg) > 0;
    };
    std::vector<nlohmann::ordered_json> snaps = {
        {{"code", "AA"}, {"force_n", 10.0}, {"force_low_n", 8.0}, {"force_high_n", 12.0}}};
    // The switch is off here, yet the footnote is expected: captured conditions show their range
    // without it, while the comparison of forces needs it on. The kinds in the loop below show no
    // footnote even with it on.
    ChartRequest captured = request("Captured conditions", {}, LIGHT, false);
    captured.snapshots = snaps;
    EXPECT_TRUE(footnote(captured));
    EXPECT_FALSE(footnote(request("Compare forces", {entry("AA", 30, 0.6, 1.0)})));
    EXPECT_TRUE(footnote(request("Compare forces", {entry("AA", 30, 0.6, 1.0)}, LIGHT, true)));
    for (const char* kind : {"Force vs Cd", "Area vs wind direction", "Polar projected area"}) {
        EXPECT_FALSE(footnote(request(kind, {entry("AA", 30, 0.6, 1.0)}, LIGHT, true))) << kind;
    }
    // The error bar's stem runs through the bar's centre above the bar's top.
    const auto im = renderer.draw(captured);
    // ymax = 12 (ticks 0..12 by 2): the top of the bar at 10 N, the high cap at 12 N = T.
    const double top = 735 - 10.0 / 12 * (735 - 144);
    // The top comes to 735 - 492.5 = 242.5, so row 222 is probed. It lies above the bar and below
    // the cap at 144, where only the stem can be, and 661 is the middle of a single bar.
    EXPECT_EQ(at(im, 661, int(top) - 20), parse_color(LIGHT.fg));
}

TEST_F(ChartTest, BandsTintWhatLiesUnder) {
    // Low 0.4 and high 1.6 around 0.8: at 60 mph the band spans well above and below the line.
    const auto im =
        renderer.draw(request("Force vs wind speed", {entry("AA", 30, 0.4, 1.6)}, LIGHT, true));
    const Rgb col = parse_color(COLORS[0]);
    const Rgb panel = parse_color(LIGHT.panel);
    // The colour covers the panel with a weight of 45 out of 255: a channel of 0 over 255 gives
    // 210.
    auto tinted = [&](int c, int p) { return (c * 45 + p * 210) / 255.0; };
    // Right end of the sweep, x just inside the frame, between the curve and the high bound.
    const auto s = series(core, request("Force vs wind speed", {entry("AA", 30, 0.4, 1.6)}));
    // The axis ends at the last tick for the greatest high bound, which the renderer must use as
    // well for the row to match.
    const double ymax = ticks(s[0].hi->back()).back();
    // Halfway between the curve and the high bound is far from both, so neither line's own colour
    // is met.
    const double y_mid = (s[0].y.back() + s[0].hi->back()) / 2;
    const int row = int(735 - y_mid / ymax * (735 - 144));
    const Rgb got = at(im, 870, row);
    // The margin of 2 allows for rounding when the colours are mixed.
    EXPECT_NEAR(got.r, tinted(col.r, panel.r), 2);
    EXPECT_NEAR(got.g, tinted(col.g, panel.g), 2);
    EXPECT_NEAR(got.b, tinted(col.b, panel.b), 2);
}

TEST_F(ChartTest, BarCaptionsThinOutPast16Bars) {
    const Rgb panel = parse_color(LIGHT.panel);
    const Rgb bg = parse_color(LIGHT.bg);
    for (int n : {16, 17}) {  // wider-spaced bars keep the captions apart
        ChartRequest s = request("Captured conditions", {}, LIGHT);
        for (int i = 0; i < n; ++i) {
            s.snapshots.push_back(
                {{"code", "AA"}, {"force_n", 10.0}, {"force_low_n", 9.0}, {"force_high_n", 11.0}});
        }
        const auto im = renderer.draw(s);
        // Rounds n / 16 up: 16 bars give 31 / 16 = 1, so each has a caption, and 17 give 32 / 16 =
        // 2, so bars 0, 2, 4 and on to 16 have one.
        const int k = (n + 15) / 16;
        const double step = 1098.0 / n;
        for (int i = 0; i < n; ++i) {
            const int x = int(112 + (i + 0.5) * step);
            // A strip seven pixels wide around the bar's centre, just below the plot. It is narrow
            // so that a neighbour's caption does not reach into it.
            const bool captioned = count_not(im, x - 3, 752, x + 4, 768, bg) > 0;
            EXPECT_EQ(captioned, i % k == 0) << n << " bars, bar " << i;
            // Row 730 is just above the base line at 735: a bar that loses its caption must still
            // be drawn.
            EXPECT_NE(at(im, x, 730), panel) << n << " bars, bar " << i;  // the bar itself
        }
    }
}

TEST_F(ChartTest, ColoursFollowThePositionAndTheLegendHasNoLimit) {
    std::vector<Entry> entries;
    // Only two codes take turns, so rows 0 and 10 are the same animal. Their colours must still
    // come from their places in the list.
    for (int i = 0; i < 12; ++i) entries.push_back(entry(i % 2 ? "BB" : "AA"));
    const auto im = renderer.draw(request("Force vs Cd", entries));
    for (int i : {0, 1, 10, 11}) {
        // Legend rows are 40 pixels apart from y = 190, and the probe is 9 lower, inside the
        // colour mark: row 11 is read at 190 + 440 + 9 = 639.
        EXPECT_EQ(at(im, 905, 190 + 40 * i + 9), series_color(i)) << "legend row " << i;
    }
    // Pins one colour by its value, since the loop compares the image with series_color() itself
    // and would not notice a change there.
    EXPECT_EQ(series_color(11), parse_color("#4c96c9"));
}

TEST_F(ChartTest, ErrorsReachTheCaller) {
    EXPECT_THROW(renderer.chart(request("Pie chart", {entry("AA")})), analysis_core::ValueError);
    Palette bad = LIGHT;
    // Colours must be written in the # form; a colour name is refused, and the error passes
    // through chart() unchanged.
    bad.muted = "grey";
    EXPECT_THROW(renderer.chart(request("Force vs Cd", {entry("AA")}, bad)),
                 analysis_core::ValueError);
}

TEST(ChartLargestArea, PolarAndLineChartsDrawTheLargestAreaTheIndexAllows) {
    chart_fixture::DataRoot root;
    const auto file = root.base() / "ch12_model_work" / "projection_index_full.json";
    nlohmann::json index = nlohmann::json::parse(std::ifstream(file));
    // Each direction of AA gets the same huge area, so the curves and the polar outline are at
    // their largest at each angle.
    for (auto& [angle, record] : index["models"]["AA"]["projections"].items()) {
        (void)angle;
        record["area_m2"] = 1e6;
    }
    // Written and closed before the core is made from this folder, so the core cannot meet the old
    // areas or half a file.
    std::ofstream(file) << index.dump();
    analysis_core::Core core(root.base());
    ChartRenderer renderer(core);
    for (const std::string& kind : {std::string(POLAR_AREA), std::string("Area vs wind direction"),
                                    std::string("Force vs wind speed")}) {
        SCOPED_TRACE(kind);
        ChartRequest s;
        s.kind = kind;
        // Speed 300, density 2, Cd 3 and scale 2 are the upper ends of the ranges that the input
        // checks accept, so the force is as large as a user can make it.
        s.entries = {{"AA", {300, 45.0, 2.0, 3.0, 2.0, 3.0, 3.0}}};
        s.palette = LIGHT;
        s.font = 11;
        // Only the absence of an error is checked: the large numbers must be scaled into the plot
        // before they reach the canvas.
        EXPECT_NO_THROW(renderer.draw(s));
    }
}

// Cairo would spin for ever on an arc of infinite radius: such coordinates never reach it.
TEST(Canvas, RefusesCoordinatesThatAreNotFiniteOrFarOutside) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The callback offers no font files, yet font(12) must still give a usable font, as the text
    // case dereferences it.
    Fonts fonts([](bool) { return std::vector<std::filesystem::path>{}; });
    const std::pair<std::function<void(Canvas&)>, std::string> cases[] = {
        {[&](Canvas& c) {
             c.circle(10, 10, inf, nullptr, {0, 0, 0}, 1);
         },
         "A circle cannot be drawn: a coordinate is inf."},
        {[&](Canvas& c) {
             // 1e300 is finite, so a test for infinity alone would let it through; the size of a
             // coordinate is limited too.
             c.circle(10, 10, 1e300, nullptr, {0, 0, 0}, 1);
         },
         "A circle cannot be drawn: a coordinate is 1e+300."},
        {[&](Canvas& c) {
             c.circle(nan, 10, 5, nullptr, {0, 0, 0}, 1);
         },
         "A circle cannot be drawn: a coordinate is nan."},
        {[&](Canvas& c) {
             c.line({0, 0, 5, -inf}, {0, 0, 0}, 2);
         },
         "A line cannot be drawn: a coordinate is -inf."},
        {[&](Canvas& c) {
             c.segment(0, 0, nan, 3, {0, 0, 0}, 2);
         },
         "A line cannot be drawn: a coordinate is nan."},
        {[&](Canvas& c) {
             // tint() and segment() both call their shape a line, so the message names the kind of
             // shape and not the method.
             c.tint({0, 0, 5, 5, inf, 0}, {0, 0, 0}, 40);
         },
         "A line cannot be drawn: a coordinate is inf."},
        {[&](Canvas& c) {
             c.box(0, 0, 4, nan, {0, 0, 0});
         },
         "A box cannot be drawn: a coordinate is nan."},
        {[&](Canvas& c) {
             c.text(inf, 3, "x", *fonts.font(12), {0, 0, 0}, "lt");
         },
         "A text cannot be drawn: a coordinate is inf."},
    };
    for (const auto& [draw, message] : cases) {
        // A new canvas for each case, so that one refused call cannot affect the next.
        Canvas c(20, 20, {255, 255, 255});
        try {
            draw(c);
            // Reached only when the call did not throw; it names the message that was expected.
            ADD_FAILURE() << message;
        } catch (const analysis_core::ValueError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
        // to_rgb() throws once a drawing call has failed inside Cairo, so a normal return shows
        // that the bad value was refused before it got there.
        EXPECT_NO_THROW(c.to_rgb()) << "nothing reached Cairo";
    }
}

TEST(Canvas, CoordinatesNamePixelCentres) {
    Canvas c(20, 10, {0, 0, 0});
    // Both corners belong to the box: it covers x from 2 to 4 and y from 3 to 5, nine pixels. The
    // neighbours at x = 1 and x = 5 must stay fully black, so no edge may be smeared over two
    // pixels.
    c.box(2, 3, 4, 5, {255, 255, 255});
    const auto im = c.to_rgb();
    EXPECT_EQ(at(im, 2, 3), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(im, 4, 5), (Rgb{255, 255, 255}));
    EXPECT_EQ(at(im, 1, 3), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(im, 5, 5), (Rgb{0, 0, 0}));
}

TEST(Canvas, AFailedDrawingCallIsAnError) {
    // Text that is not UTF-8 stops every later drawing call; the image must not pass as whole.
    Fonts fonts([](bool) { return std::vector<std::filesystem::path>{}; });
    Canvas c(20, 10, {0, 0, 0});
    // The bytes ff and fe never occur in UTF-8. The call itself returns normally; Cairo keeps the
    // error in its drawing state, and it comes out only when to_rgb() asks for the image.
    c.text(1, 1, "\xff\xfe", *fonts.font(12), {255, 255, 255}, "lt");
    EXPECT_THROW(c.to_rgb(), std::runtime_error);
}

}  // namespace
}  // namespace chart_image
