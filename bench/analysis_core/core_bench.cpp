// calculate and projection per call, with the projection index kept.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"

namespace {

namespace fs = std::filesystem;
using analysis_core::Core;
using nlohmann::ordered_json;

// A data root of eleven models in a temporary folder, shaped like the real files.
class BenchRoot {
  public:
    // The constructor leaves a complete data root on disk: the register and the projection index,
    // which agree on model codes, hashes and angles. No mesh files are written, although the
    // register names their paths.
    BenchRoot() {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a mutable
        // string, and base_ can only be taken from it after the call.
        std::string pattern = (fs::temp_directory_path() / "qv_core_bench_XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        base_ = pattern;
        ordered_json entries = ordered_json::array();
        ordered_json models = ordered_json::object();
        for (int m = 0; m < 11; ++m) {
            const std::string code = "M" + std::to_string(m);
            // A model gets one letter repeated 64 times, 'a' for M0 up to 'k' for M10. The same
            // string goes into the register and the index, so the two records of a model match.
            const std::string sha(64, static_cast<char>('a' + m));
            entries.push_back(
                {{"code", code},
                 {"id", "Model animal number " + std::to_string(m)},
                 {"obj", "meshes/" + code + "/" + code + ".obj"},
                 {"sha256_obj", sha},
                 {"withers_target_m", 1.1 + 0.05 * m},
                 {"caution", "Geometry simplified for illustration; not a measured animal."}});
            ordered_json projections = ordered_json::object();
            // Keys are whole degrees as text, "0" to "175", which makes 36 entries per model. The
            // area differs by angle and model: M7 at 90 degrees gets 1.0 + 0.9 + 0.7 = 2.6.
            for (int d = 0; d < 180; d += 5)
                projections[std::to_string(d)] = {{"area_m2", 1.0 + 0.01 * d + 0.1 * m},
                                                  {"png", code + "_" + std::to_string(d) + ".png"},
                                                  {"projection_width_m", 2.0},
                                                  {"projection_height_m", 1.4}};
            models[code] = {
                {"sha256_obj", sha},
                {"projections", projections},
                {"bounding_dimensions_m", {{"x_length", 2.3}, {"y_width", 0.7}, {"z_height", 1.6}}},
                {"bounds_min_m", {-1.15, -0.35, 0.0}},
                {"bounds_max_m", {1.15, 0.35, 1.6}}};
        }
        // This list must keep the same range and step as the projection keys above, or the index
        // would announce angles that have no entry.
        ordered_json angles = ordered_json::array();
        for (int d = 0; d < 180; d += 5) angles.push_back(d);
        const fs::path work = base_ / "ch12_model_work";
        fs::create_directories(work);
        // Both streams are temporaries, so each file is flushed and closed at the end of its
        // statement, before a Core can open it.
        std::ofstream(work / "model_register.json") << ordered_json{{"models", entries}}.dump(2);
        std::ofstream(work / "projection_index_full.json") << ordered_json{
            {"angles", angles},
            {"models", models},
            {"longest_axis_raster_pixels", 512}}.dump(2);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor, which
    // would end the program.
    ~BenchRoot() {
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    const fs::path& base() const { return base_; }

  private:
    fs::path base_;
};

const Core& kept_core() {
    // The root is declared before the core because statics are destroyed in reverse order: the
    // folder is still there for as long as the core lives.
    static const BenchRoot root;
    static const Core core = [] {
        Core c(root.base());
        c.index();  // the first load, outside the timed loop
        return c;
    }();
    return core;
}

void BM_calculate(benchmark::State& state) {
    const Core& core = kept_core();
    double angle = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core.calculate("M7", 15.0, angle, 1.2, 0.8, 1.0, 0.6, 1.0));
        // Steps of 1.3 rarely fall on the stored 5 degree angles. The last value under 359 is
        // 358.8, so 360.1 is also passed once before the angle returns to 0, and a lap has 278
        // angles.
        angle = angle < 359.0 ? angle + 1.3 : 0.0;
    }
}
BENCHMARK(BM_calculate);

void BM_projection(benchmark::State& state) {
    const Core& core = kept_core();
    double angle = 0.0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core.projection("M7", angle));
        angle = angle < 359.0 ? angle + 1.3 : 0.0;
    }
}
BENCHMARK(BM_projection);

void BM_first_index_load(benchmark::State& state) {
    // Static, because the library may call this function several times while it settles the
    // iteration count; the folder is then written only once, outside the loop.
    static const BenchRoot root;
    for (auto _ : state) {
        // A new Core in each pass is what makes the load a first one. Its construction and
        // destruction are therefore part of the measured time.
        const Core core(root.base());
        benchmark::DoNotOptimize(&core.index());
    }
}
BENCHMARK(BM_first_index_load)->Unit(benchmark::kMillisecond);

}  // namespace
