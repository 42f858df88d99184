/*
 * Computes what the comparison table shows and exchanges: JSON records, cell texts, differences to
 * a reference force, row ids and sort keys. On a refresh `reference_force` looks up the reference
 * among the computed rows and `set_differences` fills in the percentages, which must happen before
 * `cells` or `to_json` reads them. Sorting works on the finished cell texts, which `sort_key`
 * parses back into numbers where it can.
 */
#include "compare/rows.hpp"

#include <cctype>
#include <cmath>
#include <string_view>

#include "analysis_core/errors.hpp"
#include "analysis_core/numtext.hpp"

namespace compare {

using analysis_core::fixed;
using nlohmann::ordered_json;

ordered_json to_json(const Snapshot& snapshot) {
    ordered_json record = analysis_core::to_json(snapshot.result);
    analysis_core::append_motion(record, snapshot.motion);
    record["label"] = snapshot.label;
    return record;
}

ordered_json to_json(const Row& row) {
    ordered_json record = analysis_core::to_json(row.result);
    if (row.motion) analysis_core::append_motion(record, *row.motion);
    if (row.label) record["label"] = *row.label;
    // The key is written in either case, as null without a difference, so that records keep the
    // same shape.
    if (row.reference_difference_pct)
        record["reference_difference_pct"] = *row.reference_difference_pct;
    else
        record["reference_difference_pct"] = nullptr;
    return record;
}

// The reference points into `row`, so it lasts no longer than the row does.
const std::string& row_name(const Row& row) {
    return row.label ? *row.label : row.result.subject;
}

namespace {

const std::string EM_DASH = "—";
const std::string EN_DASH = "–";

std::string or_dash(const std::optional<double>& value, int decimals) {
    return value ? fixed(*value, decimals) : EM_DASH;
}

// The sign is the value's, not its rounded text's: a small loss reads "-0.0". Zero
// itself, of either sign bit, reads "+0.0".
std::string signed_fixed(double value, int decimals) {
    const std::string magnitude = fixed(std::fabs(value), decimals);
    return (value < 0 ? "-" : "+") + magnitude;
}

}  // namespace

// The order must match `COLUMNS`, because widths and sorting pair texts with columns by position.
std::vector<std::string> cells(const Row& row) {
    const auto& r = row.result;
    return {
        row_name(row),
        fixed(r.scale, 2),
        or_dash(r.angle_deg, 1),
        fixed(r.relative_wind_mph, 2),
        fixed(r.assumed_cd, 2),
        or_dash(r.area_m2, 3),
        fixed(r.force_n, 2),
        fixed(r.force_low_n, 2) + EN_DASH + fixed(r.force_high_n, 2),
        row.reference_difference_pct ? signed_fixed(*row.reference_difference_pct, 1) : EM_DASH,
    };
}

std::optional<double> reference_force(const std::vector<Row>& rows,
                                      const std::optional<std::string>& code) {
    if (!code) return std::nullopt;
    for (const auto& row : rows)
        if (row.result.code == *code) return row.result.force_n;
    return std::nullopt;
}

void set_differences(std::vector<Row>& rows, const std::optional<double>& force) {
    for (auto& row : rows) {
        // A reference of exactly zero would divide by zero, so it counts as no reference and
        // clears old differences.
        if (force && *force != 0.0) {
            // A force of 15 N against a reference of 10 N gives (1.5 - 1) * 100 = 50 percent; the
            // reference row itself gives 0.
            const double pct = (row.result.force_n / *force - 1) * 100;
            // A reference force near the smallest double makes the quotient overflow.
            if (!std::isfinite(pct))
                throw analysis_core::ValueError("The difference of " + row_name(row) +
                                                " to the reference animal is too large to "
                                                "compute.");
            row.reference_difference_pct = pct;
        } else {
            row.reference_difference_pct.reset();
        }
    }
}

// Several captures may hold the same animal, so a code would not tell them apart; the position
// does.
std::string row_id(const std::string& mode, std::size_t i, const Row& row) {
    return mode == CAPTURED ? "r" + std::to_string(i) : row.result.code;
}

std::optional<double> parse_decimal(const std::string& text) {
    // `isspace` is undefined for negative values, which the bytes of a UTF-8 dash can be as plain
    // `char`, hence the cast.
    auto is_blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && is_blank(text[begin])) ++begin;
    while (end > begin && is_blank(text[end - 1])) --end;
    return analysis_core::decimal(std::string_view(text.data() + begin, end - begin));
}

// "+12.5" sorts as a number, while a dash or a range such as "10.00–12.00" sorts as text. Ranges
// therefore compare character by character, and "10.00–12.00" comes before "9.00–11.00".
SortKey sort_key(const std::string& cell) {
    if (auto value = parse_decimal(cell)) return SortKey{false, *value, {}};
    return SortKey{true, 0.0, cell};
}

// Numbers come before texts; two keys of the same kind compare by the one field that `sort_key`
// filled.
bool operator<(const SortKey& a, const SortKey& b) {
    if (a.is_text != b.is_text) return !a.is_text;
    return a.is_text ? a.text < b.text : a.number < b.number;
}

}  // namespace compare
