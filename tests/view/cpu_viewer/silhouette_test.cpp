// Silhouette masks of a box of known size: areas and extents at level camera angles.

#include "view/cpu_viewer/silhouette.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "view/cpu_viewer/fixtures.hpp"

namespace cpu_viewer {
namespace {

constexpr double L = 2.0, W = 1.0, H = 1.5;

// A closed box [0, L] × [0, W] × [0, H] of twelve triangles.
MeshPart box_part() {
    // The bits of i pick the corner: bit 0 sets x, bit 1 sets y, bit 2 sets z. Corner 5 (binary
    // 101) is therefore (L, 0, H).
    Geometry g;
    for (int i = 0; i < 8; ++i) {
        g.vertices.push_back(
            {float(i & 1 ? L : 0.0), float(i & 2 ? W : 0.0), float(i & 4 ? H : 0.0)});
    }
    // Each row walks round one side, so neighbouring corners differ in one bit; 0, 1, 3, 2 is a
    // rectangle, while 0, 1, 2, 3 would cross itself. The split below along q[0]–q[2] relies on
    // this order.
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    for (const auto& q : quads) {
        g.faces.push_back({q[0], q[1], q[2]});
        g.faces.push_back({q[0], q[2], q[3]});
    }
    return make_part(g);
}

struct Measured {
    double area;
    double width;
    double height;
};

// Area is the number of 255 pixels times the area of one pixel; the extents come from the bounding
// box. A mask without a box gives zeros, which the empty-model test relies on.
Measured measure(const imaging::Image& mask, double mpp) {
    long count = 0;
    for (std::uint8_t p : mask.pixels) count += p == 255;
    const auto box = imaging::bbox(mask);
    if (!box) return {0, 0, 0};
    return {count * mpp * mpp, (box->x1 - box->x0) * mpp, (box->y1 - box->y0) * mpp};
}

TEST(SilhouetteMask, BoxAreasAndExtentsAtLevelAngles) {
    const std::vector<MeshPart> parts = {box_part()};
    const Vec3 center{L / 2, W / 2, H / 2};
    const double mpp = 0.004;
    const int side = 1024;
    struct Case {
        double az;
        double width;  // expected, metres
    };
    // A level camera sees a width of L·|sin az| + W·|cos az|. At 300° that is 2 × 0.866 + 1 × 0.5
    // = 2.232 m, the widest case, and it still fits the 4.096 m image.
    const Case cases[] = {
        {0, W},
        {90, L},
        {45, (L + W) / std::sqrt(2.0)},
        {180, W},
        {300, L * std::sin(M_PI / 3) + W * std::cos(M_PI / 3)},
    };
    for (const auto& c : cases) {
        const imaging::Image mask = silhouette_mask(parts, c.az, mpp, side, side, center);
        ASSERT_EQ(mask.channels, 1);
        ASSERT_EQ(mask.width, side);
        const Measured m = measure(mask, mpp);
        // Sampling at pixel centres misses or adds at most a pixel along the outline.
        const double outline = 2 * (c.width + H) * mpp;
        EXPECT_NEAR(m.area, c.width * H, outline) << "az " << c.az;
        EXPECT_NEAR(m.width, c.width, 2 * mpp) << "az " << c.az;
        EXPECT_NEAR(m.height, H, 2 * mpp) << "az " << c.az;
    }
}

TEST(SilhouetteMask, ThreadsAndSeeThroughTexturesDoNotChangeIt) {
    MeshPart hair = testing::bumpy_sphere(120, 0.4);
    // Alpha is the fourth byte of each texel, hence the start at 3 and the step of 4.
    for (std::size_t i = 3; i < hair.texture->pixels.size(); i += 4) hair.texture->pixels[i] = 0;
    const std::vector<MeshPart> parts = {box_part(), hair};
    const Vec3 center{0.5, 0.5, 0.5};
    const imaging::Image one = silhouette_mask(parts, 30, 0.003, 900, 700, center, 1);
    const imaging::Image many = silhouette_mask(parts, 30, 0.003, 900, 700, center, 0);
    EXPECT_EQ(one, many);
    // A fully transparent part still counts whole: about a disc of radius 0.4 m.
    const std::vector<MeshPart> hair_only = {hair};
    const double area =
        measure(silhouette_mask(hair_only, 30, 0.003, 900, 700, center), 0.003).area;
    // The disc is about 0.503 m²; if the transparent texels were left out, the area would be 0 and
    // fail.
    EXPECT_NEAR(area, M_PI * 0.4 * 0.4, 0.1);
}

TEST(SilhouetteMask, EmptyModelOrImage) {
    EXPECT_EQ(measure(silhouette_mask({}, 0, 0.01, 100, 100, {0, 0, 0}), 0.01).area, 0.0);
    EXPECT_TRUE(silhouette_mask({box_part()}, 0, 0.01, 0, 0, {0, 0, 0}).empty());
}

}  // namespace
}  // namespace cpu_viewer
