/*
 * Produces the text key of a chart spec by way of a JSON object. Object keys come out sorted,
 * while entries and snapshots keep their order, so the same items in another order give a
 * different key.
 */
#include "charts/chart_image/spec.hpp"

namespace chart_image {

bool is_bar_kind(std::string_view kind) {
    return kind == COMPARE_FORCES || kind == CAPTURED_CONDITIONS;
}

namespace {

nlohmann::json args_json(const analysis_core::ConditionArgs& a) {
    nlohmann::json angle = a.angle ? nlohmann::json(*a.angle) : nlohmann::json(nullptr);
    // The values are told apart by position alone, so moving or adding one changes the key of
    // every spec that has entries.
    return nlohmann::json::array({a.speed, angle, a.rho, a.cd, a.scale, a.low, a.high});
}

}  // namespace

nlohmann::json to_json(const ChartSpec& spec) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [code, args] : spec.entries) {
        entries.push_back(nlohmann::json::array({code, args_json(args)}));
    }
    const Palette& p = spec.palette;
    nlohmann::json snapshots = nlohmann::json::array();
    for (const auto& snapshot : spec.snapshots) {
        // Converting from the ordered record re-sorts its keys, nested ones included.
        snapshots.push_back(nlohmann::json(snapshot));
    }
    nlohmann::json out = nlohmann::json::object();
    out["kind"] = spec.kind;
    out["entries"] = std::move(entries);
    out["palette"] = nlohmann::json::array({p.bg, p.panel, p.fg, p.muted});
    out["font"] = spec.font;
    out["sensitivity"] = spec.sensitivity;
    out["snapshots"] = std::move(snapshots);
    return out;
}

std::string chart_key(const ChartSpec& spec) {
    // Escaping leaves pure ASCII, and invalid UTF-8 is replaced, so such text does not make the
    // dump throw.
    return to_json(spec).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace chart_image
