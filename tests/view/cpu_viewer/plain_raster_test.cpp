// The fast rasteriser, on one thread and on row bands, against the plain one written
// step by step: the same bytes and depths on a synthetic mesh and on the largest sample
// model, in every mode, from several cameras and zooms.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "view/cpu_viewer/camera.hpp"
#include "view/cpu_viewer/fixtures.hpp"
#include "view/cpu_viewer/plain_raster.hpp"
#include "view/cpu_viewer/viewer.hpp"

namespace cpu_viewer {
namespace {

constexpr Rgb INK{227, 235, 245};
constexpr Rgb BG{19, 26, 33};
constexpr Mode MODES[] = {Mode::Silhouette, Mode::Shaded, Mode::Textured, Mode::Wireframe};

struct Shot {
    double az, el, zoom;
};

// Draws every part in order with the plain path and with the fast one (1 and 0 threads),
// part by part and all parts in one call, as the viewer does.
void expect_same_as_plain(const std::vector<MeshPart>& parts, const Vec3& lo, const Vec3& hi,
                          const Shot& cam, const std::string& what) {
    const View view = make_view(lo, hi, 1.0, 700, 466, cam.az, cam.el, cam.zoom, false);
    std::vector<std::vector<Vec3f>> projected;
    std::vector<std::vector<float>> shades;
    for (const MeshPart& part : parts) {
        projected.push_back(project(view, part.vertices));
        std::vector<float> shade;
        for (const Vec3f& n : part.normals) {
            const float dot = n[0] * view.cam.d[0] + n[1] * view.cam.d[1] + n[2] * view.cam.d[2];
            shade.push_back(0.3f + 0.7f * std::abs(dot));
        }
        shades.push_back(std::move(shade));
    }
    for (Mode mode : MODES) {
        Buffers plain(view.w, view.h, BG);
        for (std::size_t p = 0; p < parts.size(); ++p)
            testing::rasterise_plain(plain, parts[p], projected[p], shades[p], mode, INK, BG);
        for (const auto& [threads, together] :
             {std::pair{1, false}, std::pair{0, false}, std::pair{1, true}, std::pair{0, true}}) {
            Buffers fast(view.w, view.h, BG);
            if (together) {
                std::vector<PartInput> inputs;
                for (std::size_t p = 0; p < parts.size(); ++p)
                    inputs.push_back({parts[p], projected[p], shades[p]});
                rasterise(fast, inputs, mode, INK, BG, threads);
            } else {
                for (std::size_t p = 0; p < parts.size(); ++p)
                    rasterise(fast, parts[p], projected[p], shades[p], mode, INK, BG, threads);
            }
            // Counted, not compared whole: a failure names how many and the first pixel.
            std::size_t differing = 0, first = 0;
            for (std::size_t i = 0; i < fast.depth.size(); ++i) {
                const bool same =
                    fast.depth[i] == plain.depth[i] &&
                    std::equal(&fast.rgb[i * 3], &fast.rgb[i * 3 + 3], &plain.rgb[i * 3]);
                if (!same && differing++ == 0) first = i;
            }
            EXPECT_EQ(differing, 0u)
                << what << " mode " << int(mode) << " threads " << threads
                << (together ? " one call" : " part by part") << " az " << cam.az << " el "
                << cam.el << " first pixel (" << first % view.w << ", " << first / view.w << ")";
        }
    }
}

TEST(PlainRaster, SyntheticSphereDrawsAlike) {
    const std::vector<MeshPart> parts = {testing::bumpy_sphere(160)};
    for (const Shot& cam : {Shot{30, 20, 1.3}, Shot{0, 90, 0.6}, Shot{200, -40, 6}})
        expect_same_as_plain(parts, {-1, -1, -1}, {1, 1, 1}, cam, "sphere");
}

TEST(PlainRaster, LargestSampleModelDrawsAlike) {
    const std::filesystem::path base = QV_TEST_OUTPUT_DIR;
    if (!std::filesystem::exists(base / "ch12_model_work/model_register.json")) {
        GTEST_SKIP() << "no sample data under " << base;
    }
    const analysis_core::Core core(base);
    const std::string largest = testing::largest_model(core);
    Viewer viewer(core, 1);
    viewer.load(largest);
    const Bounds b = mesh_bounds(viewer.parts);
    for (const Shot& cam : {Shot{60, 20, 1}, Shot{90, 0, 1}, Shot{315, 35, 4}})
        expect_same_as_plain(viewer.parts, b.lo, b.hi, cam, largest);
}

}  // namespace
}  // namespace cpu_viewer
