#pragma once
// The records of the comparison: captured conditions, comparison rows, the key
// that tells whether the table is up to date, and the texts of the table's cells.

#include <array>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "compare/args.hpp"

namespace compare {

/// A captured condition: the Explore result with the motion inputs and its label.
struct Snapshot {
    analysis_core::Result result;
    analysis_core::Motion motion;
    std::string label;
    bool operator==(const Snapshot&) const = default;
};

/// The snapshot's record: the 24 result keys, the five motion keys, `label`.
nlohmann::ordered_json to_json(const Snapshot& snapshot);

/// One row of the table: a result per animal, or a copy of a snapshot, plus the
/// difference to the reference force in percent (none without a usable reference).
struct Row {
    analysis_core::Result result;
    std::optional<analysis_core::Motion> motion;  ///< captured rows only
    std::optional<std::string> label;             ///< captured rows only
    std::optional<double> reference_difference_pct;
    bool operator==(const Row&) const = default;
};

/// The row's record in its key order: result keys, then on captured rows the motion
/// keys and `label`, then `reference_difference_pct`.
nlohmann::ordered_json to_json(const Row& row);

/// The name a row is shown by: its label when it has one, else its subject.
const std::string& row_name(const Row& row);

/// The inputs of one table refresh; the table is rebuilt only when they change.
struct CompareKey {
    std::string mode;
    analysis_core::ConditionArgs args;
    std::string coeff;
    std::string ref;
    bool sensitivity = false;
    Overrides overrides;
    std::vector<Snapshot> snapshots;
    bool operator==(const CompareKey&) const = default;
};

/// One column of the table.
struct Column {
    const char* id;
    const char* heading;
    int width;
    bool west;     ///< anchored west (else east)
    bool stretch;  ///< takes up the extra width
};
inline constexpr std::array<Column, 9> COLUMNS{{
    {"subject", "Animal / condition", 250, true, true},
    {"scale", "Scale", 60, false, false},
    {"angle", "Angle °", 65, false, false},
    {"speed", "Wind mph", 80, false, false},
    {"cd", "Cd", 60, false, false},
    {"area", "Area m²", 80, false, false},
    {"force", "Force N", 85, false, false},
    {"range", "Low–high N", 105, false, false},
    {"difference", "Δ vs ref %", 90, false, false},
}};

/// The nine cell texts of a row, in column order.
std::vector<std::string> cells(const Row& row);

/// The rows of a refresh in computation order: copies of the snapshots in the mode
/// "Captured conditions", else one `calculate` per register entry with the args
/// that `args_of` gives for its code. Computed whole: an error leaves nothing.
template <typename ArgsOf>
std::vector<Row> compute_rows(const analysis_core::Core& core, const std::string& mode,
                              const std::vector<Snapshot>& snapshots, ArgsOf&& args_of) {
    std::vector<Row> rows;
    if (mode == CAPTURED) {
        for (const auto& s : snapshots) rows.push_back(Row{s.result, s.motion, s.label, {}});
        return rows;
    }
    for (const auto& entry : core.models())
        rows.push_back(Row{core.calculate(entry.code, args_of(entry.code)), {}, {}, {}});
    return rows;
}

/// The `force_n` of the first row whose code is `code`; none without such a row.
std::optional<double> reference_force(const std::vector<Row>& rows,
                                      const std::optional<std::string>& code);
/// Sets every row's difference to the reference force; none when the reference is
/// missing or zero; ValueError naming the row when a difference overflows.
void set_differences(std::vector<Row>& rows, const std::optional<double>& force);

/// The id of row `i` in `mode`: "r" and the position for captures, else the code.
std::string row_id(const std::string& mode, std::size_t i, const Row& row);

/// Sort key of a cell: a cell that reads whole as a decimal number sorts by value
/// before every other cell, which sorts by its text (code point order).
struct SortKey {
    bool is_text = false;
    double number = 0.0;
    std::string text;
};
SortKey sort_key(const std::string& cell);
bool operator<(const SortKey& a, const SortKey& b);

/// The whole text as a decimal number (sign, digits, fraction, exponent; blanks at
/// either end ignored), or none.
std::optional<double> parse_decimal(const std::string& text);

}  // namespace compare
