// The preferences reader: any file text gives the four keys, and what is saved
// from them reads back the same. The JSON reader under it reads every text as the
// library's own ordered parse does, key order and repeated keys included.

#include <cstdlib>
#include <string>

#include "analysis_core/errors.hpp"
#include "analysis_core/json_read.hpp"
#include "app/prefs.hpp"
#include "fuzz_support.hpp"

namespace {

std::string text_of(const nlohmann::ordered_json& pref, const char* key, const char* fallback) {
    const auto it = pref.find(key);
    return it != pref.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// The reader against the library's parse: the same document, or both refuse the text
// (the reader also refuses nesting the library would take).
void same_as_library(std::string_view text) {
    const auto library = nlohmann::ordered_json::parse(text, nullptr, false);
    try {
        const auto ours = analysis_core::parse_json(text, "file", "f");
        if (library.is_discarded() || ours.dump() != library.dump()) std::abort();
    } catch (const analysis_core::ValueError& e) {
        if (!library.is_discarded() &&
            std::string_view(e.what()).find("nest deeper") == std::string_view::npos)
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    same_as_library(fuzz::as_text(data, size));
    const nlohmann::ordered_json pref = app::parse_prefs(std::string(fuzz::as_text(data, size)));
    for (const char* key : {"theme", "font", "units", "geometry"})
        if (!pref.contains(key)) std::abort();
    const int font = app::whole_number(pref["font"]).value_or(11);
    const std::string theme = text_of(pref, "theme", "System");
    const std::string units = text_of(pref, "units", "Both");
    const std::string geometry = text_of(pref, "geometry", "1280x850");
    (void)pref.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);

    const nlohmann::ordered_json back =
        app::parse_prefs(app::prefs_text(theme, font, units, geometry));
    if (app::whole_number(back["font"]) != font) std::abort();
    // Texts that are not UTF-8 are saved with replacement characters, so only
    // valid ones must come back unchanged.
    try {
        (void)nlohmann::ordered_json(theme + units + geometry).dump();
    } catch (const nlohmann::json::exception&) {
        return 0;
    }
    if (text_of(back, "theme", "") != theme || text_of(back, "units", "") != units ||
        text_of(back, "geometry", "") != geometry)
        std::abort();
    return 0;
}
