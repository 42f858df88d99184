#pragma once
// The comparison's CSV export.

#include <filesystem>
#include <vector>

#include "compare/rows.hpp"

namespace compare {

/// Writes the rows, in their order, with every key of every row as a column and
/// raw values (UTF-8 with byte-order mark, CRLF), through a temporary file and a
/// rename, so the file is either complete or left as it was. Rows of one refresh
/// all carry the same keys. Throws on failure; writes nothing for no rows.
void export_compare(const std::filesystem::path& path, const std::vector<Row>& rows);

}  // namespace compare
