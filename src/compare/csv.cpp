/*
 * Turns each row into an ordered JSON record, keeping their order, for the core's CSV writer.
 */
#include "compare/csv.hpp"

namespace compare {

void export_compare(const std::filesystem::path& path, const std::vector<Row>& rows) {
    std::vector<nlohmann::ordered_json> records;
    records.reserve(rows.size());
    for (const auto& row : rows) records.push_back(to_json(row));
    analysis_core::export_csv(path, records);
}

}  // namespace compare
