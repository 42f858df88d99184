/*
 * Checks the calculations behind the view with plain values, without a window or a worker: picture
 * size, the silhouette shortcut, text lines, scale bar, compass arrow and camera movement. Most
 * tests compare fixed inputs with results worked out beforehand, chosen where a limit, a rounding
 * or a missing value changes the outcome. The functions are called on their own; where a sequence
 * matters, as for phase and zoom, the test feeds each result into the next call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "view/view_rules.hpp"

namespace {

using view::render_size;

TEST(RenderSize, LongestSideAtMost700AndNoSideBelow100) {
    struct Case {
        int w, h, rw, rh;
    };
    // Sides are scaled by 700 over the longer one and cut to whole pixels: 700 x 700 / 1050 is
    // 466.67 and gives 466. The minimum comes after that and may change the proportions: 120 x 0.7
    // is 84 and is raised to 100. Smaller pictures are not enlarged to 700, so 80 x 300 just gets
    // its width raised.
    const Case cases[] = {{1400, 600, 700, 300}, {1050, 700, 700, 466}, {701, 300, 700, 299},
                          {640, 480, 640, 480},  {1000, 120, 700, 100}, {80, 300, 100, 300},
                          {700, 700, 700, 700}};
    for (const auto& c : cases) {
        EXPECT_EQ(render_size(c.w, c.h), std::make_pair(c.rw, c.rh)) << c.w << " x " << c.h;
    }
}

TEST(Shortcut, OnlyLevelSilhouetteWithoutGrid) {
    render_async::RenderKey key;
    key.mode = "Silhouette";
    key.el = 0.005;
    EXPECT_TRUE(view::takes_shortcut(key));
    key.el = -0.005;
    EXPECT_TRUE(view::takes_shortcut(key));
    // The limit itself is already too steep, in contrast to preview_label, which still treats 0.01
    // as level.
    key.el = 0.01;
    EXPECT_FALSE(view::takes_shortcut(key));
    // Back to a level camera, so that the grid is the sole reason for the refusal; below, the mode
    // is the sole reason in the same way.
    key.el = 0.0;
    key.grid = true;
    EXPECT_FALSE(view::takes_shortcut(key));
    key.grid = false;
    key.mode = "Wireframe";
    EXPECT_FALSE(view::takes_shortcut(key));
}

TEST(PreviewLabel, TiltedCameraSaysPreviewOnly) {
    EXPECT_EQ(view::preview_label(0.01), "Silhouette preview");
    EXPECT_EQ(view::preview_label(-0.01), "Silhouette preview");
    EXPECT_EQ(view::preview_label(0.02), "Preview only · horizontal silhouette");
    EXPECT_EQ(view::preview_label(-0.02), "Preview only · horizontal silhouette");
}

// 2.345 and 1.2345 look like ties but have no exact double. The nearest one lies just above for
// the first and just below for the second, hence 2.35 and 1.234 in the texts.
analysis_core::Result sample_result() {
    analysis_core::Result r;
    r.dimensions_m = {{"x_length", 2.345}, {"y_width", 0.6}, {"z_height", 1.5}};
    r.withers_target_m = 1.25;
    r.area_m2 = 1.2345;
    return r;
}

TEST(Measurements, MetresFeetAndCalmAir) {
    auto r = sample_result();
    EXPECT_EQ(view::measurements_text(r, "Both"),
              "Length 2.35 m   Width 0.60 m\n"
              "Overall height 1.50 m   Withers target 1.25 m\n"
              "Wind projected area: 1.234 m²");
    // "Both" gives metres here, the same text as "Metric".
    EXPECT_EQ(view::measurements_text(r, "Metric"), view::measurements_text(r, "Both"));
    EXPECT_EQ(view::measurements_text(r, "US customary"),
              "Length 7.69 ft   Width 1.97 ft\n"
              "Overall height 4.92 ft   Withers target 4.10 ft\n"
              "Wind projected area: 13.288 ft²");
    // No area is a valid result, shown as a dash, while a missing dimension throws.
    r.area_m2.reset();
    const std::string calm = view::measurements_text(r, "Both");
    EXPECT_EQ(calm.substr(calm.rfind('\n') + 1), "Wind projected area: —");
}

TEST(Measurements, MissingDimensionNamesIt) {
    auto r = sample_result();
    // Drops the last entry, z_height; the text must not be built with a gap.
    r.dimensions_m.pop_back();
    EXPECT_THROW(view::measurements_text(r, "Both"), analysis_core::KeyError);
}

TEST(ScaleBar, HalvedOnceWhenLongerThanSevenTenthsOfTheWidth) {
    // The arguments are metres per pixel, canvas width and units. One metre would take 1000 px,
    // more than 0.7 x 600 = 420, so the bar is halved to 500 px and its label to 0.5 m. It stays
    // above 420, as there is no second halving.
    auto bar = view::scale_bar(0.001, 600, "Both");
    EXPECT_DOUBLE_EQ(bar.px, 500);
    EXPECT_EQ(bar.label, "0.5 m");
    bar = view::scale_bar(0.01, 600, "Metric");
    EXPECT_DOUBLE_EQ(bar.px, 100);
    EXPECT_EQ(bar.label, "1 m");
    // Still too long after one halving: it stays so.
    bar = view::scale_bar(0.0001, 600, "Both");
    EXPECT_DOUBLE_EQ(bar.px, 5000);
    EXPECT_EQ(bar.label, "0.5 m");
    bar = view::scale_bar(0.01, 600, "US customary");
    // One foot is 0.3048 m, divided by 0.01 m per pixel.
    EXPECT_NEAR(bar.px, 30.48, 1e-9);
    EXPECT_EQ(bar.label, "1 ft");
    bar = view::scale_bar(0.0005, 600, "US customary");
    // A foot takes 609.6 px here, above the 420 px limit, so feet are halved by the same rule.
    EXPECT_EQ(bar.label, "0.5 ft");
}

TEST(ScaleBar, KeptClearOfTheMeasurements) {
    // A label 17 px high under measurements whose backdrop ends at 70.
    const struct {
        int h;
        double label_height;
        std::optional<view::ScaleBarPlace> place;
    } cases[] = {
        {400, 17, view::ScaleBarPlace{376, false}},  // the usual place, label above the bar
        {123, 17, view::ScaleBarPlace{99, false}},   // the label's top 4 px below the backdrop
        {122, 17, view::ScaleBarPlace{98, true}},    // one less: the label goes beside the bar
        {93, 17, view::ScaleBarPlace{82.5, true}},   // moved down to clear the measurements
        {92, 17, std::nullopt},                      // no room below them at all
        {90, 6, view::ScaleBarPlace{79, true}},      // a small label: the ticks need 5 px
    };
    // The usual place is 24 px above the lower edge: 400 - 24 = 376. Beside the bar, the label is
    // centred on it and starts 4 px below the backdrop: 70 + 4 + 17 / 2 = 82.5. For the 6 px label
    // half the height is 3, less than the 5 px of the ticks, so the bar lies at 70 + 4 + 5 = 79.
    for (const auto& c : cases) {
        const auto place = view::scale_bar_place(c.h, 70, c.label_height);
        ASSERT_EQ(place.has_value(), c.place.has_value()) << c.h;
        // Both are empty at this point, so there is no place to compare.
        if (!place) continue;
        EXPECT_DOUBLE_EQ(place->y, c.place->y) << c.h;
        EXPECT_EQ(place->label_beside, c.place->label_beside) << c.h;
    }
}

TEST(CameraLine, RoundingAndItsTwoPieces) {
    // The azimuth is wrapped before it is rounded, so 359.7 shows as 360 and not as 0. The half in
    // -12.5 goes to -12, not away from zero.
    EXPECT_EQ(view::camera_line(359.7, -12.5, std::nullopt, false),
              "Camera: 360° azimuth / -12° elevation · drag to rotate, scroll to zoom");
    EXPECT_EQ(view::camera_line(-10, 0, std::nullopt, false),
              "Camera: 350° azimuth / 0° elevation · drag to rotate, scroll to zoom");
    EXPECT_EQ(view::camera_line(90, 0, 90, true),
              "Camera: 90° azimuth / 0° elevation · drag to rotate, scroll to zoom · silhouette at "
              "90° (nearest 5°) · inspection view; calculations still use wind direction");
    // A silhouette angle of 0 is a value, not a missing one, so its piece is still added.
    EXPECT_EQ(
        view::camera_line(357.6, 0, 0, false),
        "Camera: 358° azimuth / 0° elevation · drag to rotate, scroll to zoom · silhouette at "
        "0° (nearest 5°)");
}

TEST(Compass, ArrowEndsForAngleAndOffset) {
    struct Case {
        double angle;
        int offset;
        double x0, y0, x1, y1;
    };
    // The centre is (50, 50), y grows downwards and 0° is at the top, going clockwise. The arrow
    // runs inwards from radius 42 to radius 13, and the offset shortens both radii: at 90° with
    // offset 10, x goes from 50 + 32 = 82 to 50 + 3 = 53.
    const Case cases[] = {{0, 0, 50, 8, 50, 37},
                          {90, 10, 82, 50, 53, 50},
                          {270, 0, 8, 50, 37, 50},
                          {180, 2, 50, 90, 50, 61}};
    for (const auto& c : cases) {
        const auto arrow = view::wind_arrow(c.angle, c.offset);
        ASSERT_TRUE(arrow);
        EXPECT_NEAR(arrow->x0, c.x0, 1e-9) << c.angle;
        EXPECT_NEAR(arrow->y0, c.y0, 1e-9) << c.angle;
        EXPECT_NEAR(arrow->x1, c.x1, 1e-9) << c.angle;
        EXPECT_NEAR(arrow->y1, c.y1, 1e-9) << c.angle;
    }
    // Without a wind direction there is no arrow, whatever the offset.
    EXPECT_FALSE(view::wind_arrow(std::nullopt, 4));
}

TEST(Compass, PhaseCyclesInSixSteps) {
    int phase = 0;
    std::string seen;
    // The seventh step shows that the cycle starts again after 0.
    for (int i = 0; i < 7; ++i) seen += std::to_string(phase = view::next_phase(phase)) + " ";
    EXPECT_EQ(seen, "2 4 6 8 10 0 2 ");
}

TEST(CameraControls, DragWrapsAzimuthAndClampsElevation) {
    // One pixel turns the camera by 0.45°: 350 + 18 = 368, which wraps to 8.
    EXPECT_NEAR(view::dragged_azimuth(350, 40), 8, 1e-9);
    EXPECT_NEAR(view::dragged_azimuth(0, -20), 351, 1e-9);
    // The clamp applies even when the drag did not move.
    EXPECT_DOUBLE_EQ(view::dragged_elevation(90, 0), 89);
    EXPECT_DOUBLE_EQ(view::dragged_elevation(0, 1000), 89);
    EXPECT_DOUBLE_EQ(view::dragged_elevation(0, -1000), -89);
    // Elevation moves by 0.4° per pixel: 10 + 5 x 0.4 = 12.
    EXPECT_NEAR(view::dragged_elevation(10, 5), 12, 1e-9);
    // Adding 360 to so small a negative number rounds to exactly 360.0, which lies outside the
    // half-open range.
    const double tiny = view::floor_mod_360(-1e-20);
    EXPECT_GE(tiny, 0.0);
    EXPECT_LT(tiny, 360.0);
}

TEST(CameraControls, ZoomLimitsReachedOnTheFifteenthStepUpAndThirteenthDown) {
    double zoom = 1.0;
    // 1.12 to the 14th power is about 4.89, and one more step would reach 5.47. Downwards, 12
    // steps give about 0.257 and the 13th would give 0.229.
    for (int i = 0; i < 14; ++i) zoom = view::zoomed(zoom, 1.12);
    EXPECT_LT(zoom, 5.0);
    // Exact equality holds because the clamp returns the limit itself, not a product.
    EXPECT_EQ(view::zoomed(zoom, 1.12), 5.0);
    zoom = 1.0;
    for (int i = 0; i < 12; ++i) zoom = view::zoomed(zoom, 1 / 1.12);
    EXPECT_GT(zoom, 0.25);
    EXPECT_EQ(view::zoomed(zoom, 1 / 1.12), 0.25);
}

}  // namespace
