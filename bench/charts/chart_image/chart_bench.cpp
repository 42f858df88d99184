// One chart of each kind for two animals with the sensitivity on: request to PNG bytes.

#include <benchmark/benchmark.h>

#include "charts/chart_image/canvas.hpp"
#include "charts/chart_image/chart.hpp"
#include "charts/chart_image/fixture.hpp"

namespace {

using namespace chart_image;

// Members are initialised in the order they are declared, and each one is built from the one
// before it: keep root, core, renderer in this order. Destruction runs the other way, so the
// folder goes last.
struct Setup {
    chart_fixture::DataRoot root;
    analysis_core::Core core{root.base()};
    ChartRenderer renderer{core};
};

// Built on the first call and shared by all the benchmarks here. They reach it before their timed
// loops, so the set-up cost stays out of the results.
Setup& setup() {
    static Setup s;
    return s;
}

// Builds a request that differs between kinds only in its name and, for captured conditions, in
// its snapshots, so the timings of the kinds can be compared.
ChartRequest request_of(std::string_view kind) {
    const analysis_core::Core& core = setup().core;
    ChartRequest request;
    request.kind = std::string(kind);
    // The first two numbers are wind speed and angle. The two animals differ in both and in the
    // fifth number, 1.0 against 1.4, so their results do not come from equal inputs.
    request.entries = {{"AA", {30, 45.0, 1.2, 0.8, 1.0, 0.6, 1.0}},
                       {"BB", {70, 90.0, 1.2, 0.8, 1.4, 0.6, 1.0}}};
    request.palette = {"#f2f4f6", "#ffffff", "#18232c", "#52616d"};
    request.font = 11;
    request.sensitivity = true;
    // Snapshots are calculated from the same entries and labelled by animal, such as "AA /
    // condition". For other kinds the list stays empty.
    if (kind == CAPTURED_CONDITIONS) {
        for (const auto& [code, args] : request.entries) {
            auto record = analysis_core::to_json(core.calculate(code, args));
            record["label"] = code + " / condition";
            request.snapshots.push_back(record);
        }
    }
    return request;
}

// The request is made once before the loop, so the calculations behind the snapshots are not
// timed.
void BM_Chart(benchmark::State& state, std::string_view kind) {
    const ChartRequest request = request_of(kind);
    for (auto _ : state) benchmark::DoNotOptimize(setup().renderer.chart(request));
}

// The two halves of one chart: drawing the image, and encoding it.
void BM_DrawOnly(benchmark::State& state) {
    // The same kind as in the encoding benchmarks and in force_vs_wind_speed, so the drawing and
    // encoding times can be set against the time of that whole chart.
    const ChartRequest request = request_of("Force vs wind speed");
    for (auto _ : state) benchmark::DoNotOptimize(setup().renderer.draw(request));
}
void BM_EncodeOnly(benchmark::State& state) {
    const imaging::Image image = setup().renderer.draw(request_of("Force vs wind speed"));
    for (auto _ : state) benchmark::DoNotOptimize(encode(image));
}
// The same image through libpng in one thread, and the piecewise encoder on a given
// number of threads: what the pieces and the threads each bring.
void BM_EncodeLibpng(benchmark::State& state) {
    const imaging::Image image = setup().renderer.draw(request_of("Force vs wind speed"));
    for (auto _ : state) {
        // The 2 is the same value that BM_EncodeThreads passes; change both together or the two
        // encoders are no longer compared on equal terms.
        benchmark::DoNotOptimize(imaging::encode_png(image, 2, imaging::PngFilter::None));
    }
}
void BM_EncodeThreads(benchmark::State& state) {
    const imaging::Image image = setup().renderer.draw(request_of("Force vs wind speed"));
    const int threads = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(imaging::encode_png_parallel(image, 2, threads));
}
BENCHMARK(BM_DrawOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeLibpng)->Unit(benchmark::kMillisecond);
// One thread against BM_EncodeLibpng shows the effect of the pieces alone; 2, 4 and 8 add the
// effect of the threads. Read the Time column here, since the CPU column counts only the
// benchmark's main thread.
BENCHMARK(BM_EncodeThreads)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

// The second argument only names the row, while the string is the kind handed to the renderer.
BENCHMARK_CAPTURE(BM_Chart, force_vs_wind_speed, "Force vs wind speed")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, area_vs_wind_direction, "Area vs wind direction")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, polar_projected_area, "Polar projected area")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, force_vs_scale, "Force vs scale")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, force_vs_cd, "Force vs Cd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, compare_forces, "Compare forces")->Unit(benchmark::kMillisecond);
// The string must equal CAPTURED_CONDITIONS, or request_of adds no snapshots.
BENCHMARK_CAPTURE(BM_Chart, captured_conditions, "Captured conditions")
    ->Unit(benchmark::kMillisecond);

}  // namespace
