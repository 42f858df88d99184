// CSV export: the text is made whole, then replaces the file.

#include <fmt/format.h>

#include "analysis_core/core.hpp"
#include "analysis_core/detail.hpp"
#include "analysis_core/numtext.hpp"
#include "fileio/fileio.hpp"

namespace analysis_core {

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Works through lists and objects by calling itself with `nested` set, which changes how null and
// text look. A null cell is empty and a text cell is bare, but the object {"a": [null, "x"]}
// becomes {'a': [None, 'x']}.
std::string cell_text(const ordered_json& value, bool nested) {
    switch (value.type()) {
        case ordered_json::value_t::null:
            return nested ? "None" : "";
        case ordered_json::value_t::boolean:
            return value.get<bool>() ? "True" : "False";
        case ordered_json::value_t::number_integer:
            return std::to_string(value.get<std::int64_t>());
        case ordered_json::value_t::number_unsigned:
            return std::to_string(value.get<std::uint64_t>());
        case ordered_json::value_t::number_float:
            return csv_number(value.get<double>());
        case ordered_json::value_t::string:
            return nested ? detail::quoted(value.get<std::string>()) : value.get<std::string>();
        case ordered_json::value_t::object: {
            std::string out = "{";
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it != value.begin()) out += ", ";
                out += detail::quoted(it.key()) + ": " + cell_text(*it, true);
            }
            return out + "}";
        }
        case ordered_json::value_t::array: {
            std::string out = "[";
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (it != value.begin()) out += ", ";
                out += cell_text(*it, true);
            }
            return out + "]";
        }
        default:
            return value.dump();
    }
}

// Only a text with a comma, quote or line break is wrapped in quotes, and quotes inside are
// doubled: a"b becomes "a""b".
void put_field(std::string& line, const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        line += text;
        return;
    }
    line.push_back('"');
    for (char c : text) {
        if (c == '"') line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

// Needs at least one row, which export_csv ensures. The first row alone fixes the columns and
// their order.
std::string csv_text(const std::vector<ordered_json>& rows) {
    std::string out = "\xEF\xBB\xBF";
    const ordered_json& first = rows.front();
    std::vector<std::string> columns;
    for (auto it = first.begin(); it != first.end(); ++it) columns.push_back(it.key());
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i) out.push_back(',');
        put_field(out, columns[i]);
    }
    out += "\r\n";
    for (const ordered_json& row : rows) {
        // A key unknown to the first row is an error, since its value would otherwise be lost
        // without notice.
        for (auto it = row.begin(); it != row.end(); ++it)
            if (!first.contains(it.key()))
                throw ValueError(
                    fmt::format("Row has a column that the first row lacks: '{}'", it.key()));
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i) out.push_back(',');
            const auto cell = row.find(columns[i]);
            // A key missing from a row leaves the field empty, but its comma is already written,
            // so later values keep their column. With columns a, b, c, a row holding a = 1 and c =
            // 3 gives 1,,3.
            if (cell != row.end()) put_field(out, cell_text(*cell, false));
        }
        out += "\r\n";
    }
    return out;
}

}  // namespace

void export_csv(const fs::path& path, const std::vector<ordered_json>& rows) {
    if (rows.empty()) return;
    // The whole text is built before replace_file is entered, so a bad row throws with the
    // existing file untouched.
    fileio::replace_file(path, csv_text(rows));
}

}  // namespace analysis_core
