#pragma once
// The numbers one chart plots: one line per animal, or one bar per animal or capture.

#include <optional>
#include <string>
#include <vector>

#include "analysis_core/core.hpp"
#include "charts/chart_image/chart_request.hpp"

namespace chart_image {

/// One line (or one bar) of a chart. `lo` and `hi` are both set or both none.
struct SeriesEntry {
    std::string label;
    std::vector<double> x;                  ///< ascending; a bar's own position alone
    std::vector<double> y;                  ///< force in N, or area in m² for the two area charts
    std::optional<std::vector<double>> lo;  ///< force at the low Cd bound
    std::optional<std::vector<double>> hi;  ///< force at the high Cd bound
    bool operator==(const SeriesEntry&) const = default;
};

/// The series of a chart request. Reads `kind`, `entries` and, for "Captured
/// conditions", `snapshots`. Errors: ValueError "Unknown chart type: <kind>", the
/// errors of `calculate` ("Compare forces"), KeyError for an unknown model code
/// or a snapshot lacking a key.
std::vector<SeriesEntry> series(const analysis_core::Core& core, const ChartRequest& request);

}  // namespace chart_image
