/*
 * Looks up members of parsed JSON records and words the failures. number_member and text_member go
 * through member, which settles that the record is an object and has the key, and then check the
 * kind of the value. Where supplies the place named in a missing-key message, and corner follows
 * the same path for lists of three numbers.
 */
#include <algorithm>

#include <fmt/format.h>

#include "analysis_core/core.hpp"
#include "analysis_core/detail.hpp"
#include "analysis_core/errors.hpp"

namespace analysis_core::detail {

std::string Where::text() const {
    if (model.empty()) return fmt::format("{} of {}", record, file.string());
    return fmt::format("{} of model '{}' in {}", record, model, file.string());
}

// The reference points into `object`, so passing a temporary would leave it dangling.
const nlohmann::json& member(const nlohmann::json& object, const std::string& key, const char* what,
                             const Where* where) {
    if (!object.is_object()) throw ValueError(fmt::format("{} is not a JSON object.", what));
    const auto it = object.find(key);
    // The place is put into words only on failure, so successful lookups do not pay for it.
    if (it == object.end()) throw where ? KeyError(key, where->text()) : KeyError(key);
    return *it;
}

double number_member(const nlohmann::json& object, const std::string& key, const char* what,
                     const Where* where) {
    const nlohmann::json& value = member(object, key, what, where);
    if (!value.is_number()) throw ValueError(fmt::format("{}: '{}' is not a number.", what, key));
    // Whole numbers pass the test as well and are converted, so 2 gives 2.0.
    return value.get<double>();
}

std::string text_member(const nlohmann::json& object, const std::string& key, const char* what,
                        const Where* where) {
    const nlohmann::json& value = member(object, key, what, where);
    if (!value.is_string()) throw ValueError(fmt::format("{}: '{}' is not a text.", what, key));
    return value.get<std::string>();
}

std::string quoted(const std::string& text) {
    const bool has_single = text.find('\'') != std::string::npos;
    const bool has_double = text.find('"') != std::string::npos;
    // Double quotes are used only when they avoid escaping: it's becomes "it's", while a text
    // holding both kinds stays in single quotes with its single quotes escaped.
    const char quote = has_single && !has_double ? '"' : '\'';
    std::string out(1, quote);
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (ch == quote || ch == '\\') {
            out.push_back('\\');
            out.push_back(ch);
        } else if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            // Remaining control bytes become two hex digits, so byte 1 gives \x01. Bytes from 0x80
            // up are copied as they are, which keeps UTF-8 letters whole.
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

namespace analysis_core {

std::array<double, 3> corner(const nlohmann::json& record, const std::string& key) {
    const nlohmann::json& value = detail::member(record, key, "Projection index model record");
    // The size test comes before the fixed indices below, so they are always within the list.
    if (!value.is_array() || value.size() != 3 ||
        !std::all_of(value.begin(), value.end(), [](const auto& v) { return v.is_number(); }))
        throw ValueError(fmt::format("'{}' is not a list of three numbers", key));
    return {value[0].get<double>(), value[1].get<double>(), value[2].get<double>()};
}

}  // namespace analysis_core
