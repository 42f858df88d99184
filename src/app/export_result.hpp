#pragma once
// The result export: the result on show with its motion keys as a JSON file.

#include <filesystem>
#include <string>

#include "window/recalc.hpp"

namespace app {

/// The export text: the 24 keys of the result record and the five motion keys, in
/// order, 2-space indent, none as null, non-ASCII as \u escapes, no final line end.
std::string result_json(const window::ShownResult& result);

/// Writes `text` to `path` whole or not at all (temporary file and rename); a link
/// is written through. Throws the write's error.
void write_export(const std::filesystem::path& path, const std::string& text);

}  // namespace app
