#pragma once
// The chart request: the one record a chart is drawn from, and its key text.

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"

namespace chart_image {

/// The seven chart names, in the order the Graphs page offers them.
inline constexpr std::array<std::string_view, 7> CHART_NAMES = {
    "Force vs wind speed", "Area vs wind direction", "Polar projected area", "Force vs scale",
    "Force vs Cd",         "Compare forces",         "Captured conditions"};

inline constexpr std::string_view COMPARE_FORCES = "Compare forces";
inline constexpr std::string_view CAPTURED_CONDITIONS = "Captured conditions";
inline constexpr std::string_view POLAR_AREA = "Polar projected area";

/// True for the two kinds drawn as one bar per animal or capture.
bool is_bar_kind(std::string_view kind);

/// The theme colours a chart is drawn in, each "#rrggbb".
struct Palette {
    std::string bg;
    std::string panel;
    std::string fg;
    std::string muted;
    bool operator==(const Palette&) const = default;
};

/// One chosen animal: model code and its condition args (overrides applied).
using Entry = std::pair<std::string, analysis_core::ConditionArgs>;

struct ChartRequest {
    std::string kind;
    std::vector<Entry> entries;
    Palette palette;
    int font = 11;  ///< the font-size preference
    bool sensitivity = false;
    /// The captures (result record, motion keys and label) for "Captured conditions";
    /// empty for every other kind.
    std::vector<nlohmann::ordered_json> snapshots;
    bool operator==(const ChartRequest&) const = default;
};

/// The request as JSON: objects with sorted keys (the snapshots' too), the palette,
/// entries and condition args as arrays, none as null.
nlohmann::json to_json(const ChartRequest& request);

/// The chart key: `to_json` on one line, non-ASCII escaped. Two requests make the
/// same chart exactly when their keys are equal.
std::string chart_key(const ChartRequest& request);

}  // namespace chart_image
