// Camera vectors, view framing and the projection of points to pixels and depth.

#include "view/cpu_viewer/camera.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace cpu_viewer {
namespace {

// Camera vectors are single precision and the expected ones double. Float rounding near 1 is about
// 6e-8, so 1e-6 absorbs it and still tells the 89° and 89.9° rows from a vertical view.
constexpr double EPS = 1e-6;

// Uses EXPECT, so a wrong vector reports each bad component with its index instead of stopping at
// the first.
void expect_near(const Vec3f& actual, const Vec3& expected, const std::string& what) {
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(actual[i], expected[i], EPS) << what << " [" << i << "]";
}

TEST(Camera, VectorsForTheNamedViews) {
    const double s89 = std::sin(89.0 * std::numbers::pi / 180.0);
    const double c89 = std::cos(89.0 * std::numbers::pi / 180.0);
    struct Case {
        const char* name;
        double az, el;
        // d points from the model towards the viewer. In each row up equals d × right, so a sign
        // changed in one column has to be carried into the others.
        Vec3 d, right, up;
    };
    // The rows follow d = (cos el·cos az, -cos el·sin az, sin el), hence az 90 gives -y. right is
    // the reference axis × d, normalised. Straight up or down that product vanishes for +z, so +x
    // takes over and the azimuth stops mattering: az 0, 90 and 237 share one result.
    const Case cases[] = {
        {"front, az 0", 0, 0, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"side, az 90", 90, 0, {0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {"rear, az 180", 180, 0, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
        {"other side, az 270", 270, 0, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
        {"top at az 0", 0, 90, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {"top at az 90", 90, 90, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {"top at az 237", 237, 90, {0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
        {"89.9 uses +x as reference",
         0,
         89.9,
         {std::cos(89.9 * std::numbers::pi / 180), 0, std::sin(89.9 * std::numbers::pi / 180)},
         {0, -1, 0},
         {std::sin(89.9 * std::numbers::pi / 180), 0, -std::cos(89.9 * std::numbers::pi / 180)}},
        {"89 still uses +z", 0, 89, {c89, 0, s89}, {0, 1, 0}, {-s89, 0, c89}},
        {"below, el -90", 0, -90, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    for (const auto& c : cases) {
        const Camera cam = camera(c.az, c.el);
        expect_near(cam.d, c.d, std::string(c.name) + " d");
        expect_near(cam.right, c.right, std::string(c.name) + " right");
        expect_near(cam.up, c.up, std::string(c.name) + " up");
    }
}

TEST(Camera, ElevationJustBelowTheLimitKeepsTheWorldUp) {
    // At 89.8° the reference is still +z, so right stays on the y axis.
    const Camera cam = camera(0, 89.8);
    expect_near(cam.right, {0, 1, 0}, "right");
    // Here up[0] is -sin 89.8°, about -0.999994. With +x as reference it would be positive and
    // right would flip to -y, so this pins the switch between 89.8° and 89.9°.
    EXPECT_LT(cam.up[0], -0.99);
}

TEST(Framing, ImageSizeAndMetresPerPixel) {
    const Vec3 lo{-1, -0.5, 0};
    const Vec3 hi{1, 0.5, 1.5};
    // Diagonal of the box with sides 2, 1 and 1.5, about 2.69. Fit framing shows 0.62 of it on
    // either side of the centre.
    const double span = std::sqrt(4.0 + 1.0 + 2.25);
    struct Case {
        const char* name;
        int width, height;
        double zoom;
        bool fixed;
        int w, h;
        double mpp;
    };
    // Fixed framing ignores the box and shows 2.5 m each way at zoom 1, so 5.0 / 466 per pixel.
    // Fit framing makes the shorter image side hold 1.24 × span, and zoom divides either result.
    // Sides below 100 pixels are raised before the scale is worked out.
    const Case cases[] = {
        {"raised to 100 × 100", 40, 30, 1, false, 100, 100, 2 * 0.62 * span / 100},
        {"fixed at zoom 1", 700, 466, 1, true, 700, 466, 5.0 / 466},
        {"fixed at zoom 2", 700, 466, 2, true, 700, 466, 2.5 / 466},
        {"fit on a wide image", 600, 400, 1, false, 600, 400, 1.24 * span / 400},
        {"fit on a tall image: the width decides", 400, 600, 1, false, 400, 600, 1.24 * span / 400},
        {"fit at zoom 2", 600, 400, 2, false, 600, 400, 0.62 * span / 400},
    };
    for (const auto& c : cases) {
        const View v = make_view(lo, hi, 1.0, c.width, c.height, 90, 0, c.zoom, c.fixed);
        EXPECT_EQ(v.w, c.w) << c.name;
        EXPECT_EQ(v.h, c.h) << c.name;
        EXPECT_NEAR(v.mpp, c.mpp, 1e-12) << c.name;
    }
}

TEST(Framing, PointBoundsNeverGiveZeroScale) {
    EXPECT_DOUBLE_EQ(framing_half(0.0, 600, 400, 1.0, false), 0.1);
    // Arguments are span, width, height, zoom and fixed. The half height grows by 600 / 400 so
    // that the width still holds the minimum, then zoom halves it: 0.1 × 1.5 / 2 = 0.075.
    EXPECT_DOUBLE_EQ(framing_half(0.0, 400, 600, 2.0, false), 0.1 * 1.5 / 2.0);
    const View v = make_view({1, 2, 3}, {1, 2, 3}, 1.0, 200, 100, 0, 0, 1, false);
    // Pixel offsets are metres divided by mpp, so a single-point box must not produce zero.
    EXPECT_DOUBLE_EQ(v.mpp, 0.2 / 100);
}

TEST(Framing, CentreIsTheScaledBoxCentre) {
    const View v = make_view({0, -2, 1}, {4, 2, 3}, 2.0, 100, 100, 0, 0, 1, false);
    // The box centre (2, 0, 2) is multiplied by the scale 2, so center is in displayed metres, not
    // model units. The diagonal 6 becomes 12 in the same way.
    EXPECT_EQ(v.center, (Vec3{4, 0, 4}));
    EXPECT_DOUBLE_EQ(v.mpp, 2 * 0.62 * std::sqrt(16.0 + 16.0 + 4.0) * 2.0 / 100);
}

TEST(Project, CentreAxesAndDepth) {
    View v = make_view({-1, -1, 0}, {3, 1, 2}, 1.5, 300, 200, 30, 20, 1, false);
    const double m = 1.0 / 1.5;  // one displayed metre in model units
    const Vec3f& r = v.cam.right;
    const Vec3f& u = v.cam.up;
    const Vec3f& d = v.cam.d;
    // Steps one displayed metre from the centre along dir. project takes model units, so both the
    // centre and the step are divided by the scale 1.5 first.
    const auto from_centre = [&](const Vec3f& dir) {
        return Vec3f{float(v.center[0] / 1.5 + m * dir[0]), float(v.center[1] / 1.5 + m * dir[1]),
                     float(v.center[2] / 1.5 + m * dir[2])};
    };
    const Vec3f centre{float(v.center[0] / 1.5), float(v.center[1] / 1.5),
                       float(v.center[2] / 1.5)};
    const std::vector<Vec3f> in = {centre, from_centre(r), from_centre(u), from_centre(d)};
    const std::vector<Vec3f> out = project(v, in);
    ASSERT_EQ(out.size(), 4u);
    // Pixel values between 128 and 256 have a float spacing of about 1.5e-5, so they need a wider
    // tolerance than the depths near 0 and 1.
    const double tol = 1e-4;
    EXPECT_NEAR(out[0][0], 150, tol);
    EXPECT_NEAR(out[0][1], 100, tol);
    EXPECT_NEAR(out[0][2], 0, 1e-6);
    EXPECT_NEAR(out[1][0], 150 + 1 / v.mpp, tol);
    EXPECT_NEAR(out[1][1], 100, tol);
    EXPECT_NEAR(out[2][0], 150, tol);
    // Rows count downwards, so a step along up lowers y: mpp is about 0.0456 here, which moves the
    // point some 22 pixels from 100 to 78.
    EXPECT_NEAR(out[2][1], 100 - 1 / v.mpp, tol);
    EXPECT_NEAR(out[3][2], 1, 1e-6);

    EXPECT_TRUE(project(v, {}).empty());
}

TEST(Project, LevelViewsPutTheModelAxesOnScreen) {
    // az 0 looks from +x: +y to the right, +z up. az 90 looks from -y: +x to the right.
    const Vec3f px{1, 0, 0}, py{0, 1, 0}, pz{0, 0, 1};
    // Fixed framing on 200 pixels gives 5.0 / 200 = 0.025 m per pixel, so a unit axis lands 40
    // pixels from the centre at 100.
    View front = make_view({-1, -1, -1}, {1, 1, 1}, 1.0, 200, 200, 0, 0, 1, true);
    const auto f = project(front, std::vector<Vec3f>{px, py, pz});
    EXPECT_NEAR(f[0][2], 1, 1e-6);
    EXPECT_GT(f[1][0], 100);
    EXPECT_LT(f[2][1], 100);
    View side = make_view({-1, -1, -1}, {1, 1, 1}, 1.0, 200, 200, 90, 0, 1, true);
    const auto s = project(side, std::vector<Vec3f>{px, py});
    EXPECT_GT(s[0][0], 100);
    EXPECT_NEAR(s[1][2], -1, 1e-6);
    // Top at 90° has +x at the image top; at 89° it is at the bottom.
    EXPECT_LT(project(make_view({-1, -1, -1}, {1, 1, 1}, 1, 200, 200, 0, 90, 1, true),
                      std::vector<Vec3f>{px})[0][1],
              100);
    EXPECT_GT(project(make_view({-1, -1, -1}, {1, 1, 1}, 1, 200, 200, 0, 89, 1, true),
                      std::vector<Vec3f>{px})[0][1],
              100);
}

TEST(Project, DoublingTheScaleDoublesOffsetsAndDepth) {
    const Vec3 lo{-1, -1, 0}, hi{1, 1, 1};
    View one = make_view(lo, hi, 1.0, 400, 300, 40, 10, 1, true);
    View two = make_view(lo, hi, 2.0, 400, 300, 40, 10, 1, true);
    // Fixed framing keeps mpp independent of the scale. Under fit framing mpp would double as well
    // and cancel the doubling checked below.
    ASSERT_DOUBLE_EQ(one.mpp, two.mpp);
    const std::vector<Vec3f> pts = {{0.3f, -0.7f, 0.2f}, {1, 1, 1}};
    const auto a = project(one, pts);
    const auto b = project(two, pts);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        // Offsets are taken from the image centre (200, 150), because only distances from it
        // scale, not raw pixel coordinates.
        EXPECT_NEAR(b[i][0] - 200, 2 * (a[i][0] - 200), 1e-3);
        EXPECT_NEAR(b[i][1] - 150, 2 * (a[i][1] - 150), 1e-3);
        EXPECT_NEAR(b[i][2], 2 * a[i][2], 1e-5);
    }
}

}  // namespace
}  // namespace cpu_viewer
