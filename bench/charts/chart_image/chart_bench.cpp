// One chart of each kind for two animals with the sensitivity on: spec to PNG bytes.

#include <benchmark/benchmark.h>

#include "charts/chart_image/chart.hpp"
#include "charts/chart_image/fixture.hpp"

namespace {

using namespace chart_image;

void BM_Chart(benchmark::State& state, std::string_view kind) {
    static chart_fixture::DataRoot root;
    static analysis_core::Core core(root.base());
    static ChartRenderer renderer(core);
    ChartSpec spec;
    spec.kind = std::string(kind);
    spec.entries = {{"AA", {30, 45.0, 1.2, 0.8, 1.0, 0.6, 1.0}},
                    {"BB", {70, 90.0, 1.2, 0.8, 1.4, 0.6, 1.0}}};
    spec.palette = {"#f2f4f6", "#ffffff", "#18232c", "#52616d"};
    spec.font = 11;
    spec.sensitivity = true;
    if (kind == CAPTURED_CONDITIONS) {
        for (const auto& [code, args] : spec.entries) {
            auto record = analysis_core::to_json(core.calculate(code, args));
            record["label"] = code + " / condition";
            spec.snapshots.push_back(record);
        }
    }
    for (auto _ : state) benchmark::DoNotOptimize(renderer.chart(spec));
}

BENCHMARK_CAPTURE(BM_Chart, force_vs_wind_speed, "Force vs wind speed")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, area_vs_wind_direction, "Area vs wind direction")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, polar_projected_area, "Polar projected area")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, force_vs_scale, "Force vs scale")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, force_vs_cd, "Force vs Cd")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, compare_forces, "Compare forces")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Chart, captured_conditions, "Captured conditions")
    ->Unit(benchmark::kMillisecond);

}  // namespace
