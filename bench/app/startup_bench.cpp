// Start-up to the first result: the analysis core, the interpreter with Tk, the
// whole window, and the event loop until the first recalculation has shown its
// result. Needs a display (run it under Xvfb) and the sample data of the build.
// Argument: the unknown keys in the preferences file beside the four it uses (0 is
// an empty file).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "analysis_core/core.hpp"
#include "app/app.hpp"
#include "tk/interp.hpp"

namespace {

void BM_StartupToFirstResult(benchmark::State& state) {
    const std::filesystem::path base = QV_TEST_OUTPUT_DIR;
    const std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / "qv_startup_bench" / "preferences.json";
    if (std::getenv("DISPLAY") == nullptr) {
        state.SkipWithError("no display: run under Xvfb");
        return;
    }
    std::filesystem::create_directories(prefs.parent_path());
    std::string text;
    if (state.range(0) > 0) {
        text = R"({"theme": "Light", "font": 11, "units": "Both", "geometry": "1280x850")";
        char member[48];
        for (std::int64_t k = 0; k < state.range(0); ++k) {
            std::snprintf(member, sizeof member, ", \"unknown%07lld\": 0",
                          static_cast<long long>(k));
            text += member;
        }
        text += "}";
    }
    std::ofstream(prefs, std::ios::binary | std::ios::trunc) << text;
    for (auto _ : state) {
        auto core = std::make_unique<analysis_core::Core>(base);
        auto tk = std::make_unique<tk::Interp>("quorvane", std::vector<std::string>{});
        auto window = std::make_unique<app::App>(*tk, *core, app::AppPaths{core->base(), prefs});
        const bool shown =
            tk->run_until([&] { return window->result().has_value(); }, std::chrono::seconds(10));
        // Tear-down is not part of start-up.
        state.PauseTiming();
        window.reset();
        tk.reset();
        core.reset();
        state.ResumeTiming();
        if (!shown) {
            state.SkipWithError("no result within 10 s");
            break;
        }
    }
}
BENCHMARK(BM_StartupToFirstResult)
    ->Arg(0)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
