/*
 * Builds the text that identifies a chart request. The request first becomes a JSON object with
 * sorted keys, then one line of text, so requests can be compared and looked up as plain strings.
 */
#include "charts/chart_image/chart_request.hpp"

namespace chart_image {

bool is_bar_kind(std::string_view kind) {
    return kind == COMPARE_FORCES || kind == CAPTURED_CONDITIONS;
}

namespace {

nlohmann::json args_json(const analysis_core::ConditionArgs& a) {
    // An unset angle is written as null, which keeps it distinct from an angle of 0.
    nlohmann::json angle = a.angle ? nlohmann::json(*a.angle) : nlohmann::json(nullptr);
    return nlohmann::json::array({a.speed, angle, a.rho, a.cd, a.scale, a.low, a.high});
}

}  // namespace

nlohmann::json to_json(const ChartRequest& request) {
    nlohmann::json entries = nlohmann::json::array();
    for (const auto& [code, args] : request.entries) {
        entries.push_back(nlohmann::json::array({code, args_json(args)}));
    }
    const Palette& p = request.palette;
    nlohmann::json snapshots = nlohmann::json::array();
    for (const auto& snapshot : request.snapshots) {
        // Converting from the ordered record re-sorts its keys, nested ones included.
        snapshots.push_back(nlohmann::json(snapshot));
    }
    nlohmann::json out = nlohmann::json::object();
    out["kind"] = request.kind;
    out["entries"] = std::move(entries);
    out["palette"] = nlohmann::json::array({p.bg, p.panel, p.fg, p.muted});
    out["font"] = request.font;
    out["sensitivity"] = request.sensitivity;
    out["snapshots"] = std::move(snapshots);
    return out;
}

std::string chart_key(const ChartRequest& request) {
    // Indent -1 keeps the text on one line; the replace handler substitutes U+FFFD for invalid
    // UTF-8, where the default handler would throw.
    return to_json(request).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace chart_image
