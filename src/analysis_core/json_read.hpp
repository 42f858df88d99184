#pragma once
// The one JSON reader for every file the program reads: the register, the index and
// the preferences. Reading the bytes stays with each caller; this is only the parse.

#include <filesystem>
#include <string_view>

#include <nlohmann/json.hpp>

namespace analysis_core {

/// The deepest nesting of arrays and objects a data file may hold. Real files nest a
/// few levels; the limit keeps copying and freeing a parsed value well within the stack.
inline constexpr int JSON_MAX_DEPTH = 64;

/// `text` as one JSON document, keys in file order; a key given twice in one object
/// keeps its first place and takes its last value. The time grows with the text, also
/// for objects of very many keys. A document nested deeper than JSON_MAX_DEPTH is
/// refused while it is parsed, before any value below the limit is built. Any failure,
/// a number beyond a double's range among them, throws ValueError
/// "The <what> <path> is not valid JSON: <reason>".
nlohmann::ordered_json parse_json(std::string_view text, std::string_view what,
                                  const std::filesystem::path& path);

/// The same value with sorted keys, its texts and children moved rather than copied.
nlohmann::json sorted_json(nlohmann::ordered_json&& value);

}  // namespace analysis_core
