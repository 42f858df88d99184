/*
 * Reads members out of parsed JSON with errors that name the key, and makes quoted texts and angle
 * keys. The number and text readers go through `member`, so a value that is not an object fails
 * first, then an absent key, then a wrong kind.
 */
#include <fmt/format.h>

#include "analysis_core/detail.hpp"
#include "analysis_core/errors.hpp"

namespace analysis_core::detail {

const nlohmann::json& member(const nlohmann::json& object, const std::string& key,
                             const char* what) {
    if (!object.is_object()) throw ValueError(fmt::format("{} is not a JSON object.", what));
    const auto it = object.find(key);
    if (it == object.end()) throw KeyError(key);
    // The reference points into `object`, which must outlive it.
    return *it;
}

double number_member(const nlohmann::json& object, const std::string& key, const char* what) {
    const nlohmann::json& value = member(object, key, what);
    if (!value.is_number()) throw ValueError(fmt::format("{}: '{}' is not a number.", what, key));
    return value.get<double>();
}

std::string text_member(const nlohmann::json& object, const std::string& key, const char* what) {
    const nlohmann::json& value = member(object, key, what);
    if (!value.is_string()) throw ValueError(fmt::format("{}: '{}' is not a text.", what, key));
    return value.get<std::string>();
}

std::string quoted(const std::string& text) {
    const bool has_single = text.find('\'') != std::string::npos;
    const bool has_double = text.find('"') != std::string::npos;
    // Double quotes are used only when the text holds a single quote and no double one: it's
    // becomes "it's". With both present, single quotes are used and the inner ones escaped.
    const char quote = has_single && !has_double ? '"' : '\'';
    std::string out(1, quote);
    for (char ch : text) {
        // As a signed char, a UTF-8 byte from 0x80 up would be negative and be taken for a control
        // character below.
        const auto c = static_cast<unsigned char>(ch);
        if (ch == quote || ch == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            out += fmt::format("\\x{:02x}", c);
        } else {
            out.push_back(ch);
        }
    }
    out.push_back(quote);
    return out;
}

std::string angle_key(int degrees) {
    return std::to_string(degrees);
}

}  // namespace analysis_core::detail
