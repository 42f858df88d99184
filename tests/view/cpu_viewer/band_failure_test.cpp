// A failed allocation while the rasteriser sorts faces into bands or draws them on
// several threads ends the call with std::bad_alloc wherever it happens (the other
// threads stop waiting for the sorting), and the next call draws the whole image.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "failing_new.hpp"
#include "view/cpu_viewer/camera.hpp"
#include "view/cpu_viewer/fixtures.hpp"
#include "view/cpu_viewer/raster.hpp"

namespace cpu_viewer {
namespace {

TEST(BandFailure, EndsTheRenderAndLeavesTheNextWhole) {
    const MeshPart part = testing::bumpy_sphere(60);
    const View view = make_view({-1, -1, -1}, {1, 1, 1}, 1.0, 300, 200, 30.0, 20.0, 1.3, false);
    const std::vector<Vec3f> projected = project(view, part.vertices);
    const std::vector<float> shade(part.vertices.size(), 0.8f);
    const PartInput parts[] = {{part, projected, shade}, {part, projected, shade}};
    const Rgb ink{20, 20, 20}, bg{240, 240, 240};
    const auto draw = [&] {
        Buffers buffers(view.w, view.h, bg);
        rasterise(buffers, parts, Mode::Shaded, ink, bg, 4);
        return buffers.rgb;
    };
    const std::vector<std::uint8_t> whole = draw();
    failing_new::fail_each(
        60, [&] { draw(); }, [&] { EXPECT_EQ(draw(), whole); });
}

}  // namespace
}  // namespace cpu_viewer
