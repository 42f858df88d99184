/*
 * Turns JSON text into a value that keeps the file's key order, and on request rebuilds that value
 * with sorted keys. Callers parse first, take whatever depends on the file order, then hand the
 * value over to be sorted, which leaves the source moved from.
 */
#include "analysis_core/json_read.hpp"

#include <fmt/format.h>

#include "analysis_core/errors.hpp"

namespace analysis_core {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Not derived from the library's exceptions, so the depth refusal gets its own catch and message.
struct TooDeep {};

}  // namespace

ordered_json parse_json(std::string_view text, std::string_view what,
                        const std::filesystem::path& path) {
    // The callback sees each array and object open with the depth of its parent,
    // before the parser makes room for it.
    const ordered_json::parser_callback_t guard = [](int depth, json::parse_event_t event,
                                                     ordered_json&) {
        // The outermost array or object opens at depth 0, so 64 nested levels open at depths 0 to
        // 63 and the 65th, at depth 64, is refused.
        if (depth >= JSON_MAX_DEPTH && (event == json::parse_event_t::object_start ||
                                        event == json::parse_event_t::array_start))
            throw TooDeep{};
        // Returning false would make the parser discard the value.
        return true;
    };
    std::string reason;
    try {
        return ordered_json::parse(text, guard);
    } catch (const TooDeep&) {
        reason = fmt::format("arrays and objects nest deeper than {} levels", JSON_MAX_DEPTH);
    } catch (const json::exception& e) {
        // The library's own tag ("[json.exception.parse_error.101] ") means nothing to a user.
        reason = e.what();
        // Text that does not start with the tag is left whole; otherwise the cut ends just after
        // the "] ".
        if (const auto end = reason.find("] ");
            reason.starts_with("[json.exception") && end != std::string::npos)
            reason.erase(0, end + 2);
    }
    throw ValueError(fmt::format("The {} {} is not valid JSON: {}", what, path.string(), reason));
}

// The recursion is as deep as the document, which parse_json has bounded.
json sorted_json(ordered_json&& value) {
    switch (value.type()) {
        case json::value_t::object: {
            json out = json::object();
            // The sorting comes from the target type, whose objects order their members by key, so
            // inserting in file order is enough.
            for (auto it = value.begin(); it != value.end(); ++it)
                out[it.key()] = sorted_json(std::move(*it));
            return out;
        }
        case json::value_t::array: {
            json out = json::array();
            out.get_ref<json::array_t&>().reserve(value.size());
            for (auto& item : value) out.push_back(sorted_json(std::move(item)));
            return out;
        }
        case json::value_t::string:
            return std::move(value.get_ref<std::string&>());
        case json::value_t::boolean:
            return value.get<bool>();
        // Signed, unsigned and floating numbers are copied as their own kind, so a large unsigned
        // value is not forced through int64 and 15.0 does not become an integer.
        case json::value_t::number_integer:
            return value.get<std::int64_t>();
        case json::value_t::number_unsigned:
            return value.get<std::uint64_t>();
        case json::value_t::number_float:
            return value.get<double>();
        case json::value_t::binary:
            return json::binary(std::move(value.get_binary()));
        case json::value_t::null:
        case json::value_t::discarded:
            break;
    }
    // Null and discarded values both end up as null.
    return nullptr;
}

}  // namespace analysis_core
