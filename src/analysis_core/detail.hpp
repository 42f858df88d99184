#pragma once
// Helpers shared by the core's own sources; not part of its interface.

#include <filesystem>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace analysis_core::detail {

/// Where a record lies, for a missing-key message: what the record is, the model it
/// belongs to (may be empty) and the file it was read from.
struct Where {
    std::string_view record;  ///< "the register entry", "'projections'", "projection '45'"
    std::string_view model;
    const std::filesystem::path& file;
    /// "projection '45' of model 'DC' in /…/projection_index_full.json"
    std::string text() const;
};

/// The member `key` of a JSON object; KeyError naming the key (and `where` the record
/// is, when given) when absent, ValueError naming `what` when `object` is not an object.
const nlohmann::json& member(const nlohmann::json& object, const std::string& key, const char* what,
                             const Where* where = nullptr);

/// The member `key` as a number or a text; ValueError naming the key when it holds another kind.
double number_member(const nlohmann::json& object, const std::string& key, const char* what,
                     const Where* where = nullptr);
std::string text_member(const nlohmann::json& object, const std::string& key, const char* what,
                        const Where* where = nullptr);

/// A text between quotes with escapes, as Python shows a text: in the number reader's
/// message and in record cells of the CSV export.
std::string quoted(const std::string& text);

/// The decimal text of an integer angle, the key of a projection record.
std::string angle_key(int degrees);

}  // namespace analysis_core::detail
