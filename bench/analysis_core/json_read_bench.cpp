// The guarded reader beside the library's plain parse, and the sorted form made by
// moving beside the library's converting copy, on an index-shaped document and on a
// preferences file holding one 10 MB text. Then objects of many keys, read by the
// reader beside the one it replaced (the library's parse with a depth callback), to
// show how each grows with the number of keys.

#include <cstdio>
#include <stdexcept>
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

std::string member_text(const char* key, const char* value, bool comma) {
    return std::string(comma ? ", \"" : "\"") + key + "\": " + value;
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

// A preferences file of `keys` unknown keys (shape 0), or an index of `keys` models of
// one key each (shape 1): there every member is an object too.
std::string many_keys(int shape, int keys) {
    std::string text = shape == 0 ? R"({"theme": "Dark")" : R"({"angles": [0], "models": {)";
    char name[16];
    for (int k = 0; k < keys; ++k) {
        std::snprintf(name, sizeof name, "k%07d", k);
        if (shape == 0)
            text += member_text(name, "0", true);
        else
            text += member_text(name, R"({"sha256_obj": "0"})", k > 0);
    }
    return text + (shape == 0 ? "}" : "}}");
}

const std::string& many_keys_text(int shape, int keys) {
    static std::string cached[2];
    static int cached_keys[2] = {-1, -1};
    if (cached_keys[shape] != keys) {
        cached[shape] = many_keys(shape, keys);
        cached_keys[shape] = keys;
    }
    return cached[shape];
}

// The reader before: the library's ordered parse, the depth checked in its callback.
ordered_json callback_parse(const std::string& text) {
    const ordered_json::parser_callback_t guard = [](int depth, json::parse_event_t event,
                                                     ordered_json&) {
        if (depth >= analysis_core::JSON_MAX_DEPTH && (event == json::parse_event_t::object_start ||
                                                       event == json::parse_event_t::array_start))
            throw std::runtime_error("too deep");
        return true;
    };
    return ordered_json::parse(text, guard);
}

void ManyKeysBefore(benchmark::State& state, int shape, int keys) {
    const std::string& text = many_keys_text(shape, keys);
    for (auto _ : state) benchmark::DoNotOptimize(callback_parse(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
void ManyKeysNow(benchmark::State& state, int shape, int keys) {
    const std::string& text = many_keys_text(shape, keys);
    for (auto _ : state) benchmark::DoNotOptimize(analysis_core::parse_json(text, "file", "f"));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// 0: the index-shaped document; 1: the 10 MB text.
BENCHMARK(PlainParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// The three registrations below take the same arguments as PlainParse, so rows with equal numbers
// can be compared directly.
BENCHMARK(GuardedParse)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ConvertingCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MovedSorted)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Shape 0 (preferences) and 1 (index), each reader in turn on the same text. The reader
// before is left out at a million keys: growing with the square of the keys, it would
// take most of an hour there.
const bool many_keys_registered = [] {
    for (int shape : {0, 1})
        for (int keys : {10'000, 100'000, 1'000'000}) {
            const std::string name =
                "ManyKeys/" + std::to_string(shape) + "/" + std::to_string(keys);
            if (keys < 1'000'000)
                benchmark::RegisterBenchmark((name + "/before").c_str(), ManyKeysBefore, shape,
                                             keys)
                    ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((name + "/now").c_str(), ManyKeysNow, shape, keys)
                ->Unit(benchmark::kMillisecond);
        }
    return true;
}();

}  // namespace
