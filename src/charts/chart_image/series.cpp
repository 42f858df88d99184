/*
 * Computes the numbers behind a chart from its request. Bar kinds yield one single-point entry per
 * capture or animal, while the other kinds sweep one quantity per animal and hold the rest at the
 * animal's condition args. Where a sweep gives a force at a fixed Cd, the low and high bounds are
 * computed from the same base values, so the three curves match point for point.
 */
#include "charts/chart_image/series.hpp"

#include <algorithm>

#include <fmt/format.h>

namespace chart_image {

namespace {

using analysis_core::Core;
using analysis_core::KeyError;
using analysis_core::MPS;

// A missing key is reported as KeyError; a value that is not a number makes the JSON conversion
// throw instead.
double snapshot_number(const nlohmann::ordered_json& row, const char* key) {
    auto it = row.find(key);
    if (it == row.end()) throw KeyError(key);
    return it->get<double>();
}

std::string snapshot_code(const nlohmann::ordered_json& row) {
    auto it = row.find("code");
    if (it == row.end()) throw KeyError("code");
    return it->get<std::string>();
}

SeriesEntry bar(std::string label, std::size_t i, double force, double low, double high) {
    const double x = static_cast<double>(i);
    // The index becomes the bar's position, and the bounds are one-element vectors so a bar has
    // the same shape as a line.
    return {std::move(label), {x}, {force}, std::vector<double>{low}, std::vector<double>{high}};
}

std::vector<SeriesEntry> bars(const Core& core, const ChartRequest& request) {
    std::vector<SeriesEntry> out;
    if (request.kind == CAPTURED_CONDITIONS) {
        // The forces stored at capture: nothing is recomputed.
        for (std::size_t i = 0; i < request.snapshots.size(); ++i) {
            const auto& row = request.snapshots[i];
            // Labels count from 1 and positions from 0, so two captures of the same animal still
            // get different labels.
            out.push_back(bar(fmt::format("{} / {}", snapshot_code(row), i + 1), i,
                              snapshot_number(row, "force_n"), snapshot_number(row, "force_low_n"),
                              snapshot_number(row, "force_high_n")));
        }
        return out;
    }
    for (std::size_t i = 0; i < request.entries.size(); ++i) {
        const auto& [code, args] = request.entries[i];
        const analysis_core::Result r = core.calculate(code, args);
        out.push_back(bar(r.code, i, r.force_n, r.force_low_n, r.force_high_n));
    }
    return out;
}

/// The sweep's abscissae: n + 1 points from `from`, the index multiplied before dividing.
std::vector<double> sweep(double from, double span, int n) {
    std::vector<double> x(static_cast<std::size_t>(n) + 1);
    // sweep(0.25, 1.75, 100) starts at 0.25 and ends at 0.25 + 175 / 100 = 2.0.
    for (int i = 0; i <= n; ++i) x[static_cast<std::size_t>(i)] = from + span * i / n;
    return x;
}

/// y = b × cd, lo = b × low, hi = b × high for each base value b.
void scale_by_cd(SeriesEntry& e, const std::vector<double>& base,
                 const analysis_core::ConditionArgs& a) {
    e.y.reserve(base.size());
    // Both bounds are created together, which keeps them either both set or both none.
    e.lo.emplace();
    e.hi.emplace();
    for (double b : base) {
        e.y.push_back(b * a.cd);
        e.lo->push_back(b * a.low);
        e.hi->push_back(b * a.high);
    }
}

SeriesEntry line(const Core& core, const ChartRequest& request, const Entry& entry) {
    const auto& [code, a] = entry;
    // An unset angle is taken as 0 for the projection.
    const double a0 = a.angle.value_or(0.0);
    const double nose_area = core.projection(code, a0);
    // Area grows with the square of the scale: scale 2 gives four times the area.
    const double area = nose_area * (a.scale * a.scale);
    const double v = a.speed * MPS;
    const double q = 0.5 * a.rho * (v * v);

    SeriesEntry e;
    std::vector<double> base;
    if (request.kind == "Force vs wind speed") {
        e.x = std::vector<double>(121);
        // The axis reaches at least 60 and stretches to include a higher current speed: 45 gives 0
        // to 60 in steps of 0.5, while 90 gives 0 to 90. The x values keep the unit of `speed`;
        // the MPS factor is applied just for the force.
        const double top = std::max(60.0, a.speed);
        for (int i = 0; i <= 120; ++i) e.x[static_cast<std::size_t>(i)] = top * i / 120;
        for (double x : e.x) {
            const double w = x * MPS;
            base.push_back(0.5 * a.rho * (w * w) * area);
        }
        scale_by_cd(e, base, a);
    } else if (request.kind == "Area vs wind direction" || request.kind == POLAR_AREA) {
        // Both 0 and 360 are included, giving 73 points. The entry's own angle plays no part here,
        // and the bounds stay unset.
        for (int deg = 0; deg <= 360; deg += 5) {
            e.x.push_back(deg);
            e.y.push_back(core.projection(code, deg) * (a.scale * a.scale));
        }
    } else if (request.kind == "Force vs scale") {
        e.x = sweep(0.25, 1.75, 100);
        // Starts from the unscaled area, since the swept s replaces the entry's own scale; using
        // `area` would apply scale twice.
        for (double s : e.x) base.push_back(q * nose_area * s * s);
        scale_by_cd(e, base, a);
    } else if (request.kind == "Force vs Cd") {
        e.x = sweep(0.01, 2.99, 120);
        // Cd is the x axis here, so there is no low or high curve.
        for (double cd : e.x) e.y.push_back(q * area * cd);
    } else {
        throw analysis_core::ValueError("Unknown chart type: " + request.kind);
    }
    e.label = core.by_code(code).id();
    return e;
}

}  // namespace

std::vector<SeriesEntry> series(const Core& core, const ChartRequest& request) {
    // Bar kinds must branch off here, because `line` rejects them as unknown.
    if (is_bar_kind(request.kind)) return bars(core, request);
    std::vector<SeriesEntry> out;
    out.reserve(request.entries.size());
    for (const Entry& entry : request.entries) out.push_back(line(core, request, entry));
    return out;
}

}  // namespace chart_image
