// Costs of the Compare page's work without a window: a table refresh of every
// sample animal (rows, cells and the in-place update of a plain table) and the
// pictures of one panel drawing of four silhouettes.
// Needs the sample data set beside the executable (build the sample data first).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../../tests/compare/fake_table.hpp"
#include "analysis_core/core.hpp"
#include "compare/panel.hpp"
#include "compare/picture.hpp"
#include "compare/table.hpp"
#include "view/mask.hpp"

namespace {

const std::filesystem::path base = QV_TEST_OUTPUT_DIR;

bool have_sample_data(benchmark::State& state) {
    if (std::filesystem::exists(base / "ch12_model_work" / "model_register.json")) return true;
    state.SkipWithError("no sample data beside the executable");
    return false;
}

analysis_core::ConditionArgs explore(double wind) {
    return {wind, 90.0, 1.225, 0.8, 1.0, 0.8, 0.8};
}

// Every iteration sees other inputs, so no refresh is skipped, and every cell is
// rewritten in place.
void refresh_all_animals(benchmark::State& state) {
    if (!have_sample_data(state)) return;
    const analysis_core::Core core(base);
    const std::string ref = core.models().front().code;
    compare::CompareTable table;
    FakeTable fake;
    double wind = 20.0;
    for (auto _ : state) {
        wind = wind == 20.0 ? 25.0 : 20.0;
        compare::CompareKey key{compare::ALL_ANIMALS,
                                explore(wind),
                                compare::COMMON,
                                core.models().front().id(),
                                false,
                                {},
                                {}};
        const auto args = key.args;
        benchmark::DoNotOptimize(table.refresh(
            core, key, ref, [&](const std::string&) { return args; }, fake));
    }
    state.counters["rows"] = static_cast<double>(table.comparison().size());
}
BENCHMARK(refresh_all_animals)->Unit(benchmark::kMicrosecond);

// The panel items of four animals, two of them seen from the mirrored side.
std::vector<compare::Row> four_rows(const analysis_core::Core& core) {
    std::vector<compare::Row> rows;
    const double angles[] = {90.0, 270.0, 45.0, 200.0};
    for (std::size_t i = 0; i < 4 && i < core.models().size(); ++i) {
        auto args = explore(20.0);
        args.angle = angles[i];
        rows.push_back({core.calculate(core.models()[i].code, args), {}, {}, {}});
    }
    return rows;
}

void draw_pictures(const std::vector<compare::PanelDraw>& draws, view::MaskCache& masks) {
    for (const auto& draw : draws) {
        if (const auto* picture = std::get_if<compare::PanelPicture>(&draw)) {
            const auto mask = masks.compare_mask(picture->png);
            benchmark::DoNotOptimize(compare::silhouette_picture(
                *mask, picture->mirror, picture->sw, picture->sh, "#18232c"));
        }
    }
}

// One drawing of a 900 × 300 panel: items, layout, and each silhouette mirrored,
// resized and tinted; `cold` loads the masks from their files every time.
void panel_four_silhouettes(benchmark::State& state) {
    if (!have_sample_data(state)) return;
    const bool cold = state.range(0) != 0;
    const analysis_core::Core core(base);
    const auto rows = four_rows(core);
    std::vector<const compare::Row*> selected;
    for (const auto& row : rows) selected.push_back(&row);
    std::optional<view::MaskCache> masks(std::in_place, core.work());
    for (auto _ : state) {
        if (cold) masks.emplace(core.work());
        const auto items = compare::panel_items(core, selected);
        const auto draws =
            compare::panel_layout(900, 300, "#18232c", "#52616d", items, selected.size());
        draw_pictures(draws, *masks);
    }
}
BENCHMARK(panel_four_silhouettes)->Arg(0)->Arg(1)->ArgName("cold")->Unit(benchmark::kMillisecond);

}  // namespace
