#pragma once
// Helpers shared by the core's own sources; not part of its interface.

#include <string>

#include <nlohmann/json.hpp>

namespace analysis_core::detail {

/// The member `key` of a JSON object; KeyError naming the key when absent,
/// ValueError naming `what` when `object` is not an object.
const nlohmann::json& member(const nlohmann::json& object, const std::string& key,
                             const char* what);

/// The member `key` as a number or a text; ValueError naming the key when it holds another kind.
double number_member(const nlohmann::json& object, const std::string& key, const char* what);
std::string text_member(const nlohmann::json& object, const std::string& key, const char* what);

/// A text between quotes with escapes, as Python shows a text: in the number reader's
/// message and in record cells of the CSV export.
std::string quoted(const std::string& text);

/// The decimal text of an integer angle, the key of a projection record.
std::string angle_key(int degrees);

}  // namespace analysis_core::detail
