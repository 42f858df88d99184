// The rasteriser on screen-space fixtures: corners are given in pixels, so which pixel
// centres are drawn follows directly from the inside test, tolerance and tie rules.

#include "view/cpu_viewer/raster.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "view/cpu_viewer/camera.hpp"
#include "view/cpu_viewer/fixtures.hpp"
#include "view/cpu_viewer/scan.hpp"

namespace cpu_viewer {
namespace {

constexpr Rgb INK{10, 20, 30};
constexpr Rgb BG{200, 201, 202};
// Shades whose products with the base colour (189, 176, 153) are far from whole numbers,
// so rounding in the interpolated shade cannot change the truncated bytes.
constexpr float BRIGHT = 0.9f;
constexpr Rgb BRIGHT_BASE{170, 158, 137};
constexpr float DIM = 0.4f;
constexpr Rgb DIM_BASE{75, 70, 61};

/// A part whose every three points form one face (no shared vertices).
MeshPart triangles(const std::vector<Vec3f>& points) {
    MeshPart part;
    part.vertices = points;
    part.normals.assign(points.size(), Vec3f{0, 0, 1});
    for (int i = 0; i + 2 < int(points.size()); i += 3) part.faces.push_back({i, i + 1, i + 2});
    return part;
}

std::vector<float> ones(std::size_t n) {
    return std::vector<float>(n, 1.0f);
}

Buffers draw(const MeshPart& part, Mode mode, int w = 16, int h = 16,
             std::vector<float> shade = {}) {
    if (shade.empty()) shade = ones(part.vertices.size());
    Buffers buf(w, h, BG);
    rasterise(buf, part, part.vertices, shade, mode, INK, BG);
    return buf;
}

Rgb at(const Buffers& b, int x, int y) {
    const std::size_t i = (std::size_t(y) * b.w + x) * 3;
    return {b.rgb[i], b.rgb[i + 1], b.rgb[i + 2]};
}

bool covered(const Buffers& b, int x, int y) {
    return b.depth[std::size_t(y) * b.w + x] != -std::numeric_limits<float>::infinity();
}

int covered_count(const Buffers& b) {
    int n = 0;
    for (float d : b.depth) n += d != -std::numeric_limits<float>::infinity();
    return n;
}

// Right triangle with its legs on x = 1 and y = 1 and its hypotenuse on x + y = 10.
struct InsideCase {
    const char* name;
    int x, y;
    bool inside;
};

TEST(RasteriseTriangle, PixelCentresInsideOnOrNearTheEdges) {
    const MeshPart part = triangles({{1, 1, 0}, {9, 1, 0}, {1, 9, 0}});
    const Buffers buf = draw(part, Mode::Silhouette);
    const InsideCase cases[] = {
        {"corner pixel", 1, 1, true},
        {"left of the leg", 0, 4, false},
        {"above the leg", 4, 0, false},
        {"centre on the hypotenuse", 4, 5, true},
        {"centre past the hypotenuse", 5, 5, false},
        {"far corner of the box", 8, 8, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(covered(buf, c.x, c.y), c.inside) << c.name;
        EXPECT_EQ(at(buf, c.x, c.y), c.inside ? INK : BG) << c.name;
    }
    // Every centre with x + y <= 8 in the quadrant from (1, 1): 1 + 2 + ... + 8.
    EXPECT_EQ(covered_count(buf), 36);
}

TEST(RasteriseTriangle, ToleranceOutsideAnEdge) {
    // A vertical edge just right of the centres at x = 3.5; the opposite corner is 8 px
    // away, so the centre's weight is -(distance / 8).
    struct Case {
        const char* name;
        float edge_x;
        bool inside;
    };
    const Case cases[] = {
        {"exactly on the edge", 3.5f, true},
        {"weight -5e-6", 3.5f + 4e-5f, true},
        {"weight -2e-5", 3.5f + 1.6e-4f, false},
    };
    for (const auto& c : cases) {
        const MeshPart part =
            triangles({{c.edge_x, 0, 0}, {c.edge_x + 8, 8, 0}, {c.edge_x, 16, 0}});
        const Buffers buf = draw(part, Mode::Silhouette);
        EXPECT_EQ(covered(buf, 3, 8), c.inside) << c.name;
    }
}

TEST(RasteriseTriangle, BothWindingsDraw) {
    const Buffers ccw = draw(triangles({{1, 1, 0}, {9, 1, 0}, {1, 9, 0}}), Mode::Silhouette);
    const Buffers cw = draw(triangles({{1, 1, 0}, {1, 9, 0}, {9, 1, 0}}), Mode::Silhouette);
    EXPECT_EQ(ccw.rgb, cw.rgb);
    EXPECT_EQ(covered_count(cw), 36);
}

TEST(RasteriseTriangle, SharedEdgeLeavesNoGapAndTheLaterFaceWinsOnIt) {
    // A square split along its diagonal, whose centres (k + 0.5, k + 0.5) lie on both faces.
    // The faces do not share vertices, so their shades tell them apart.
    MeshPart part =
        triangles({{2, 2, 0}, {12, 2, 0}, {12, 12, 0}, {2, 2, 0}, {12, 12, 0}, {2, 12, 0}});
    const Buffers buf = draw(part, Mode::Shaded, 16, 16, {BRIGHT, BRIGHT, BRIGHT, DIM, DIM, DIM});
    EXPECT_EQ(covered_count(buf), 100);
    for (int k = 2; k < 12; ++k) EXPECT_EQ(at(buf, k, k), DIM_BASE) << "diagonal " << k;
    EXPECT_EQ(at(buf, 8, 3), BRIGHT_BASE);
    EXPECT_EQ(at(buf, 3, 8), DIM_BASE);
}

TEST(RasteriseTriangle, DegenerateFacesDrawNothing) {
    struct Case {
        const char* name;
        std::vector<Vec3f> corners;
    };
    const Case cases[] = {
        {"collinear through centres", {{0.5f, 0.5f, 0}, {5.5f, 5.5f, 0}, {10.5f, 10.5f, 0}}},
        {"one point", {{4.5f, 4.5f, 0}, {4.5f, 4.5f, 0}, {4.5f, 4.5f, 0}}},
        {"area below the limit", {{0, 0, 0}, {3, 0, 0}, {1.5f, 1e-9f, 0}}},
        {"not finite", {{0, 0, 0}, {std::nanf(""), 8, 0}, {8, 8, 0}}},
    };
    for (const auto& c : cases) {
        for (Mode mode : {Mode::Silhouette, Mode::Wireframe, Mode::Shaded}) {
            const Buffers buf = draw(triangles(c.corners), mode);
            EXPECT_EQ(covered_count(buf), 0) << c.name;
        }
    }
}

TEST(RasteriseDepth, NearerWinsAndTheLaterFaceOrPartWinsAtEqualDepth) {
    const std::vector<Vec3f> tri = {{0, 0, 0}, {16, 0, 0}, {0, 16, 0}};
    const auto lifted = [&](float z) {
        std::vector<Vec3f> out = tri;
        for (auto& p : out) p[2] = z;
        return out;
    };
    struct Case {
        const char* name;
        float first_z, second_z;
        bool second_wins;
    };
    const Case cases[] = {
        {"equal depth", 0.5f, 0.5f, true},
        {"first nearer", 1.0f, 0.5f, false},
        {"second nearer", 0.5f, 1.0f, true},
    };
    const Rgb bright = BRIGHT_BASE;
    const Rgb dim = DIM_BASE;
    for (const auto& c : cases) {
        // Two faces of one part.
        std::vector<Vec3f> both = lifted(c.first_z);
        for (const auto& p : lifted(c.second_z)) both.push_back(p);
        const Buffers one =
            draw(triangles(both), Mode::Shaded, 16, 16, {BRIGHT, BRIGHT, BRIGHT, DIM, DIM, DIM});
        EXPECT_EQ(at(one, 2, 2), c.second_wins ? dim : bright) << c.name << " (faces)";

        // The same faces as two parts drawn into the same buffers.
        Buffers two(16, 16, BG);
        const MeshPart a = triangles(lifted(c.first_z));
        const MeshPart b = triangles(lifted(c.second_z));
        rasterise(two, a, a.vertices, std::vector<float>(3, BRIGHT), Mode::Shaded, INK, BG);
        rasterise(two, b, b.vertices, std::vector<float>(3, DIM), Mode::Shaded, INK, BG);
        EXPECT_EQ(at(two, 2, 2), c.second_wins ? dim : bright) << c.name << " (parts)";
        EXPECT_EQ(two.depth[2 * 16 + 2], std::max(c.first_z, c.second_z)) << c.name;
    }
}

TEST(RasteriseDepth, FaceLargerThanAnyBatchIsDrawnWhole) {
    const MeshPart part = triangles({{-10, -10, 0}, {2000, -10, 0}, {-10, 2000, 0}});
    const Buffers buf = draw(part, Mode::Silhouette, 700, 600);
    EXPECT_EQ(covered_count(buf), 700 * 600);
}

TEST(RasteriseWireframe, BandInsideEachEdgeAndHiddenEdges) {
    // Legs on x = 0 and y = 0, hypotenuse on x + y = 100.
    const MeshPart part = triangles({{0, 0, 0}, {100, 0, 0}, {0, 100, 0}});
    const Buffers buf = draw(part, Mode::Wireframe, 110, 110);
    struct Case {
        const char* name;
        int x, y;
        Rgb colour;
    };
    const Case cases[] = {
        {"0.5 px from a leg", 0, 50, INK},
        {"1.5 px from a leg", 1, 50, BG},
        {"0.71 px from the hypotenuse", 50, 48, INK},
        {"on the hypotenuse", 50, 49, INK},
        {"1.41 px from the hypotenuse", 50, 47, BG},
        {"middle of the face", 30, 30, BG},
    };
    for (const auto& c : cases) EXPECT_EQ(at(buf, c.x, c.y), c.colour) << c.name;
    EXPECT_TRUE(covered(buf, 30, 30));

    // A nearer face over the left leg hides it.
    Buffers hidden(110, 110, BG);
    const MeshPart front = triangles({{-5, 20, 1}, {20, 20, 1}, {-5, 80, 1}});
    rasterise(hidden, part, part.vertices, ones(3), Mode::Wireframe, INK, BG);
    rasterise(hidden, front, front.vertices, ones(3), Mode::Wireframe, INK, BG);
    EXPECT_EQ(at(hidden, 0, 40), BG);
    EXPECT_EQ(at(hidden, 0, 90), INK);
}

// A 4 × 2 texture with a distinct colour per texel, drawn on one face whose corner A
// sits on the centre of pixel (2, 2), where the weights are exactly (1, 0, 0).
imaging::Image texels(std::uint8_t alpha = 255) {
    imaging::Image tex(4, 2, 4, alpha);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            tex.row(y)[x * 4 + 0] = std::uint8_t(10 * (x + 1));
            tex.row(y)[x * 4 + 1] = std::uint8_t(100 + 10 * y);
            tex.row(y)[x * 4 + 2] = 7;
        }
    }
    return tex;
}

MeshPart textured_face(Vec2f uv_a, imaging::Image tex, float z = 0) {
    MeshPart part = triangles({{2.5f, 2.5f, z}, {10.5f, 2.5f, z}, {2.5f, 10.5f, z}});
    part.uvs = std::vector<Vec2f>{uv_a, {0.1f, 0.6f}, {0.1f, 0.6f}};
    part.texture = std::move(tex);
    return part;
}

TEST(RasteriseTexture, CoordinatesRepeatAndVZeroIsTheBottomRow) {
    struct Case {
        const char* name;
        Vec2f uv;
        int column, row;
    };
    const Case cases[] = {
        {"u 1.25", {1.25f, 0.75f}, 1, 0},
        {"u -0.25", {-0.25f, 0.75f}, 3, 0},
        {"u 1.0", {1.0f, 0.75f}, 0, 0},
        {"u just below 0", {-1e-9f, 0.75f}, 3, 0},
        {"u whose fraction rounds to 1", {-1e-20f, 0.75f}, 3, 0},
        {"v 0", {0.1f, 0.0f}, 0, 1},
        {"v just below 0", {0.1f, -1e-20f}, 0, 0},
        {"v 0.25", {0.1f, 0.25f}, 0, 1},
    };
    for (const auto& c : cases) {
        const Buffers buf = draw(textured_face(c.uv, texels()), Mode::Textured);
        const Rgb expected{std::uint8_t(10 * (c.column + 1)), std::uint8_t(100 + 10 * c.row), 7};
        EXPECT_EQ(at(buf, 2, 2), expected) << c.name;
    }
}

TEST(RasteriseTexture, AlphaBelow128IsSeeThrough) {
    const Rgb behind = BRIGHT_BASE;
    struct Case {
        std::uint8_t alpha;
        bool opaque;
    };
    for (const Case c : {Case{127, false}, Case{128, true}, Case{0, false}, Case{255, true}}) {
        Buffers buf(16, 16, BG);
        const MeshPart back = triangles({{0, 0, -1}, {16, 0, -1}, {0, 16, -1}});
        const MeshPart front = textured_face({0.1f, 0.75f}, texels(c.alpha), 1);
        rasterise(buf, back, back.vertices, std::vector<float>(3, BRIGHT), Mode::Textured, INK, BG);
        rasterise(buf, front, front.vertices, ones(3), Mode::Textured, INK, BG);
        EXPECT_EQ(at(buf, 2, 2), (c.opaque ? Rgb{10, 100, 7} : behind)) << int(c.alpha);
        EXPECT_EQ(buf.depth[2 * 16 + 2], c.opaque ? 1.0f : -1.0f) << int(c.alpha);
    }
}

TEST(RasteriseTexture, OtherModesAndUntexturedPartsUseTheShadedBaseColour) {
    const MeshPart plain = triangles({{2.5f, 2.5f, 0}, {10.5f, 2.5f, 0}, {2.5f, 10.5f, 0}});
    EXPECT_EQ(at(draw(plain, Mode::Textured), 2, 2), (Rgb{189, 176, 153}));
    EXPECT_EQ(at(draw(textured_face({0.1f, 0.75f}, texels()), Mode::Shaded), 2, 2),
              (Rgb{189, 176, 153}));
}

TEST(RasteriseShade, InterpolatedAndClippedToTheByteRange) {
    // White texels on a face whose edge AB passes just below the centre of pixel (2, 3),
    // inside the tolerance: there C's weight is -5e-6, so shades of 1 at A and B give a
    // little more than 1, and a shade of 1 at C alone a little less than 0.
    imaging::Image white(1, 1, 4, 255);
    MeshPart part = triangles({{0, 3.5f + 4e-5f, 0}, {16, 3.5f + 4e-5f, 0}, {0, 11.5f, 0}});
    part.uvs = std::vector<Vec2f>{{0, 0}, {0, 0}, {0, 0}};
    part.texture = white;
    const Buffers over = draw(part, Mode::Textured, 16, 16, {1, 1, 0});
    EXPECT_EQ(at(over, 2, 3), (Rgb{255, 255, 255}));  // 255 × (1 + 5e-6), not wrapped to 0

    const Buffers under = draw(part, Mode::Textured, 16, 16, {0, 0, 1});
    EXPECT_EQ(at(under, 2, 3), (Rgb{0, 0, 0}));  // 255 × (-5e-6)

    const Buffers half = draw(part, Mode::Textured, 16, 16, {0.5f, 0.5f, 0.5f});
    EXPECT_EQ(at(half, 4, 6), (Rgb{127, 127, 127}));
}

TEST(RasteriseShade, NotANumberDrawsBlackInEveryShadedMode) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    MeshPart part = triangles({{2.5f, 2.5f, 0}, {10.5f, 2.5f, 0}, {2.5f, 10.5f, 0}});
    part.uvs = std::vector<Vec2f>{{0, 0}, {0, 0}, {0, 0}};
    part.texture = imaging::Image(1, 1, 4, 255);
    for (const Mode mode : {Mode::Shaded, Mode::Textured})
        EXPECT_EQ(at(draw(part, mode, 16, 16, {nan, nan, nan}), 4, 4), (Rgb{0, 0, 0}));
}

TEST(RasteriseThreads, RowBandsGiveTheReferenceImageInEveryMode) {
    MeshPart part = testing::bumpy_sphere(220);
    const View view = make_view({-1, -1, -1}, {1, 1, 1}, 1.0, 700, 466, 30.0, 20.0, 1.3, false);
    const std::vector<Vec3f> projected = project(view, part.vertices);
    std::vector<float> shade(part.vertices.size());
    for (std::size_t i = 0; i < shade.size(); ++i)
        shade[i] = 0.3f + 0.7f * std::abs(part.normals[i][2]);
    for (Mode mode : {Mode::Silhouette, Mode::Shaded, Mode::Textured, Mode::Wireframe}) {
        Buffers reference(view.w, view.h, BG);
        rasterise(reference, part, projected, shade, mode, INK, BG, 1);
        for (int threads : {2, 7, 0}) {
            Buffers banded(view.w, view.h, BG);
            rasterise(banded, part, projected, shade, mode, INK, BG, threads);
            EXPECT_EQ(banded.rgb, reference.rgb) << int(mode) << " threads " << threads;
            EXPECT_EQ(banded.depth, reference.depth) << int(mode) << " threads " << threads;
        }
    }
}

TEST(ModeText, NamedModesAndEverythingElseShaded) {
    EXPECT_EQ(mode_from_text("Silhouette"), Mode::Silhouette);
    EXPECT_EQ(mode_from_text("Wireframe"), Mode::Wireframe);
    EXPECT_EQ(mode_from_text("Textured model"), Mode::Textured);
    EXPECT_EQ(mode_from_text("Shaded model"), Mode::Shaded);
    EXPECT_EQ(mode_from_text("textured model"), Mode::Shaded);
    EXPECT_EQ(mode_from_text(""), Mode::Shaded);
}

TEST(DrawLine, ClippedToTheImage) {
    Buffers buf(10, 10, BG);
    draw_line(buf, -100, 5.5f, 100, 5.5f, INK);
    for (int x = 0; x < 10; ++x) EXPECT_EQ(at(buf, x, 5), INK) << x;
    EXPECT_EQ(at(buf, 5, 4), BG);
    draw_line(buf, 20, 20, 30, 30, INK);  // wholly outside
    draw_line(buf, std::nanf(""), 0, 5, 5, INK);
    int inked = 0;
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) inked += at(buf, x, y) == INK;
    EXPECT_EQ(inked, 10);
}

}  // namespace
}  // namespace cpu_viewer

namespace cpu_viewer {
namespace {

// The four-wide box test against the one-face box: the same faces kept, with the same
// boxes, for faces inside, across and outside the image, sub-pixel and huge ones, and
// corners that are NaN, infinite or far away; with and without a band.
TEST(BoxesMeeting, SameFacesAndBoxesAsTheOneFaceTest) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float INF = std::numeric_limits<float>::infinity();
    const float specials[] = {NaN, INF, -INF, 1e30f, -1e30f, -1.0f, 64.0f, 63.5f, 0.5f};
    std::vector<Vec3f> v;
    std::uint32_t seed = 12345;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int i = 0; i < 3000; ++i) {
        const float scale = i % 7 == 0 ? 5000.0f : (i % 3 == 0 ? 0.3f : 20.0f);
        const float cx = next() * 90 - 13, cy = next() * 70 - 3;
        for (int k = 0; k < 3; ++k) {
            Vec3f p{cx + (next() - 0.5f) * scale, cy + (next() - 0.5f) * scale, 0.0f};
            if (i % 11 == 0 && k == i % 3) p[i % 2] = specials[(i / 11) % std::size(specials)];
            v.push_back(p);
        }
    }
    std::vector<Face> faces;
    for (int i = 0; i + 2 < int(v.size()); i += 3) faces.push_back({i, i + 1, i + 2});
    const int w = 64, h = 48;
    for (const auto& [y_lo, y_hi] : {std::pair{0, h}, std::pair{10, 23}, std::pair{47, 48}}) {
        std::vector<scan::BoxedFace> fast(faces.size() + 3);
        // Odd counts too, so the tail of fewer than four faces is covered.
        for (std::size_t n : {faces.size(), std::size_t(7), std::size_t(2)}) {
            const std::size_t kept =
                scan::boxes_meeting(v.data(), faces.data(), n, w, h, y_lo, y_hi, fast.data());
            // A face with a NaN corner draws nothing either way; whether it is kept may differ.
            const auto has_nan = [&](const Face& f) {
                float sum = 0;
                for (int k = 0; k < 3; ++k) sum += v[f[k]][0] + v[f[k]][1];
                return std::isnan(sum);
            };
            std::vector<std::tuple<Face, int, int, int, int>> got, expected;
            for (std::size_t i = 0; i < kept; ++i) {
                const scan::BoxedFace& b = fast[i];
                if (!has_nan(b.face))
                    got.emplace_back(b.face, b.box.x0, b.box.x1, b.box.y0, b.box.y1);
            }
            for (std::size_t i = 0; i < n; ++i) {
                const Face& f = faces[i];
                const scan::Box box = scan::box_of(v[f[0]], v[f[1]], v[f[2]], w, h);
                if (box.meets(y_lo, y_hi) && !has_nan(f))
                    expected.emplace_back(f, box.x0, box.x1, box.y0, box.y1);
            }
            EXPECT_EQ(got, expected) << "rows " << y_lo << ".." << y_hi << " faces " << n;
        }
    }
}

}  // namespace
}  // namespace cpu_viewer
