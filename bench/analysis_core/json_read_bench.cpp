// The guarded reader beside the library's plain parse, and the sorted form made by
// moving beside the library's converting copy, on an index-shaped document and on a
// preferences file holding one 10 MB text.

#include <string>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "analysis_core/json_read.hpp"

namespace {

using nlohmann::json;
using nlohmann::ordered_json;

// Eleven models with 36 angles each give 396 projection records. The indented dump adds the white
// space that a parser has to skip in a formatted file.
std::string index_text() {
    ordered_json models = ordered_json::object();
    for (int m = 0; m < 11; ++m) {
        ordered_json projections = ordered_json::object();
        for (int d = 0; d < 180; d += 5)
            projections[std::to_string(d)] = {{"area_m2", 1.0 + 0.01 * d + 0.1 * m},
                                              {"png", "M_" + std::to_string(d) + ".png"},
                                              {"projection_width_m", 2.0},
                                              {"projection_height_m", 1.4}};
        models["M" + std::to_string(m)] = {
            {"sha256_obj", std::string(64, 'a')},
            {"projections", projections},
            {"bounding_dimensions_m", {{"x_length", 2.3}, {"y_width", 0.7}, {"z_height", 1.6}}}};
    }
    return ordered_json{{"angles", {0, 5, 10}}, {"models", models}}.dump(2);
}

// Both texts are built on the first call, whichever is asked for, and live until the program ends,
// so the returned reference stays valid. Any value other than 0 selects the big text.
const std::string& text(int which) {
    static const std::string index = index_text();
    // Nearly all of this document is a single string value with no character that needs escaping,
    // so its cost is in scanning and storing text rather than in building many nodes.
    static const std::string big =
        ordered_json{{"theme", "Dark"}, {"extra", std::string(10'000'000, 'x')}}.dump();
    return which == 0 ? index : big;
}

// The parsed document is a temporary, so freeing it is timed along with the parse.
void PlainParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(ordered_json::parse(text(state.range(0))));
}
// Reads the same text as PlainParse for the same argument, so the difference between the two rows
// is the cost of the guards.
void GuardedParse(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(analysis_core::parse_json(text(state.range(0)), "file", "f"));
}
// The document is const and is needed again in the next pass, so the conversion has to copy every
// string, including the 10 MB one. The target type keeps its object keys sorted.
void ConvertingCopy(benchmark::State& state) {
    const ordered_json doc = ordered_json::parse(text(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(json(doc));
}
void MovedSorted(benchmark::State& state) {
    const ordered_json doc = ordered_json::parse(text(state.range(0)));
    for (auto _ : state) {
        // Moving uses up the source, so each pass needs a fresh copy. Making it is kept off the
        // clock, otherwise the copy that this method avoids would be counted against it.
        state.PauseTiming();
        ordered_json copy = doc;
        state.ResumeTiming();
        benchmark::DoNotOptimize(analysis_core::sorted_json(std::move(copy)));
    }
}

// 0: the index-shaped document; 1: the 10 MB text.
BENCHMARK(PlainParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The three registrations below take the same arguments as PlainParse, so rows with equal numbers
// can be compared directly.
BENCHMARK(GuardedParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertingCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MovedSorted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
