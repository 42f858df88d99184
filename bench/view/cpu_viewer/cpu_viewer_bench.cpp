// Render and load times of the CPU renderer on the largest sample model.
// Target: "Textured model" at 700 × 466 on one thread under 15 ms median.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "analysis_core/core.hpp"
#include "view/cpu_viewer/mesh.hpp"
#include "view/cpu_viewer/silhouette.hpp"
#include "view/cpu_viewer/viewer.hpp"

namespace {

// The benchmarks choose a mode by its position here, so reordering the list changes what the
// registered numbers measure.
const char* const MODES[] = {"Silhouette", "Shaded model", "Textured model", "Wireframe"};

// Without sample data the core is null and the code is empty, so have_sample must be asked before
// either is used.
struct Sample {
    std::unique_ptr<analysis_core::Core> core;
    std::string code;  // the model with the largest mesh file
};

// The search for the model runs once, and every benchmark then shares the same core and model.
const Sample& sample() {
    static const Sample s = [] {
        Sample out;
        const std::filesystem::path base = QV_TEST_OUTPUT_DIR;
        if (!std::filesystem::exists(base / "ch12_model_work/model_register.json")) return out;
        out.core = std::make_unique<analysis_core::Core>(base);
        // File size stands in for the amount of geometry. The comparison is strict, so of two
        // equally large files the first one listed is kept. A missing mesh file makes file_size
        // throw.
        std::uintmax_t largest = 0;
        for (const auto& entry : out.core->models()) {
            const auto bytes = std::filesystem::file_size(out.core->base() / entry.obj());
            if (bytes > largest) {
                largest = bytes;
                out.code = entry.code;
            }
        }
        return out;
    }();
    return s;
}

// SkipWithError only marks the run as skipped; the caller still has to return by itself before it
// dereferences the core.
bool have_sample(benchmark::State& state) {
    if (sample().core) return true;
    state.SkipWithError("no sample data beside the executable: build the sample_data_set target");
    return false;
}

// Renders at w × h; args: display mode (index into MODES), threads (1 = reference path,
// 0 = all).
void render_loop(benchmark::State& state, int w, int h) {
    if (!have_sample(state)) return;
    const std::string mode = MODES[state.range(0)];
    cpu_viewer::Viewer viewer(*sample().core, int(state.range(1)));
    viewer.az = 60.0;
    viewer.el = 20.0;
    // Loading happens before the loop, so only rendering is timed; BM_Load measures the loading.
    viewer.load(sample().code);
    std::size_t faces = 0;
    // The triangle count is summed over all parts and serves only the label, to put the time in
    // relation to the size of the model.
    for (const auto& part : viewer.parts) faces += part.faces.size();
    for (auto _ : state) {
        auto out = viewer.render(sample().code, mode, 1.0, false, {w, h});
        benchmark::DoNotOptimize(out.image.pixels.data());
    }
    state.SetLabel(sample().code + " " + mode + ", " + std::to_string(faces) + " triangles");
}

void BM_Render(benchmark::State& state) {
    render_loop(state, 700, 466);
}
// Four modes times two thread settings give eight runs. Real time is used because work done on
// other threads would be missing from the main thread's processor time.
BENCHMARK(BM_Render)
    ->ArgsProduct({{0, 1, 2, 3}, {1, 0}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A large canvas, where the threads must pay.
void BM_Render_1400x932(benchmark::State& state) {
    render_loop(state, 1400, 932);
}
// Modes 1 and 2 are the shaded and the textured model. Each is run on one thread and on all, so
// the gain can be read from neighbouring rows.
BENCHMARK(BM_Render_1400x932)
    ->ArgsProduct({{1, 2}, {1, 0}})
    ->ArgNames({"mode", "threads"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_Load(benchmark::State& state) {
    if (!have_sample(state)) return;
    for (auto _ : state) {
        // A new viewer in each pass keeps an earlier load from being reused; creating and
        // destroying it is included in the time.
        cpu_viewer::Viewer viewer(*sample().core);
        viewer.load(sample().code);
        benchmark::DoNotOptimize(viewer.parts.data());
    }
    state.SetLabel(sample().code);
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->UseRealTime();

// One projection-index mask: 1024 pixels along the model's longest axis, broadside.
void BM_SilhouetteMask(benchmark::State& state) {
    if (!have_sample(state)) return;
    cpu_viewer::Viewer viewer(*sample().core);
    viewer.load(sample().code);
    const cpu_viewer::Bounds b = cpu_viewer::mesh_bounds(viewer.parts);
    double longest = 0.0;
    for (int i = 0; i < 3; ++i) longest = std::max(longest, b.hi[i] - b.lo[i]);
    // The scale makes the longest side of the box 1024 pixels long. With a box of 2.3 by 0.7 by
    // 1.6, one pixel is 2.3 / 1024, about 0.00225, and the height of 1.6 takes about 712 pixels.
    const double mpp = longest / 1024.0;
    // The middle of the box, so that the model sits centred in the mask. The 1100 pixel canvas
    // then leaves 76 pixels beside the longest side, 38 at each end.
    const cpu_viewer::Vec3 centre{(b.lo[0] + b.hi[0]) / 2, (b.lo[1] + b.hi[1]) / 2,
                                  (b.lo[2] + b.hi[2]) / 2};
    for (auto _ : state) {
        auto mask = cpu_viewer::silhouette_mask(viewer.parts, 90.0, mpp, 1100, 1100, centre,
                                                int(state.range(0)));
        benchmark::DoNotOptimize(mask.pixels.data());
    }
}
BENCHMARK(BM_SilhouetteMask)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("threads")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
