#include "app/prefs.hpp"

#include "fileio/fileio.hpp"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <unistd.h>

namespace app {

nlohmann::ordered_json default_prefs() {
    nlohmann::ordered_json pref;
    pref["theme"] = "System";
    pref["font"] = 11;
    pref["units"] = "Both";
    pref["geometry"] = "1280x850";
    return pref;
}

nlohmann::ordered_json parse_prefs(const std::string& text) {
    nlohmann::ordered_json pref = default_prefs();
    try {
        const auto parsed = nlohmann::ordered_json::parse(text);
        if (!parsed.is_object()) return pref;
        for (const auto& [key, value] : parsed.items()) pref[key] = value;
    } catch (const nlohmann::json::exception&) {
        return default_prefs();
    }
    return pref;
}

nlohmann::ordered_json read_prefs(const std::filesystem::path& file) {
    std::string text;
    try {
        text = fileio::read_file(file, fileio::json_cap);
    } catch (const fileio::FileError&) {
        return default_prefs();
    }
    return parse_prefs(text);
}

std::filesystem::path pref_path(const std::filesystem::path& home) {
    return home / ".quorvane" / "preferences.json";
}

std::filesystem::path pref_path() {
    const char* home = std::getenv("HOME");
    return pref_path(home ? std::filesystem::path(home) : std::filesystem::current_path());
}

std::optional<int> whole_number(const nlohmann::ordered_json& value) {
    if (value.is_number_integer()) {
        const auto n = value.get<long long>();
        if (n >= -1000000 && n <= 1000000) return static_cast<int>(n);
        return std::nullopt;
    }
    if (!value.is_string()) return std::nullopt;
    const auto& text = value.get_ref<const std::string&>();
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i == text.size() || text.size() - i > 7) return std::nullopt;
    for (std::size_t k = i; k < text.size(); ++k)
        if (text[k] < '0' || text[k] > '9') return std::nullopt;
    return std::stoi(text);
}

std::string prefs_text(const std::string& theme, int font, const std::string& units,
                       const std::string& geometry) {
    nlohmann::ordered_json pref;
    pref["theme"] = theme;
    pref["font"] = font;
    pref["units"] = units;
    pref["geometry"] = geometry;
    return pref.dump(2, ' ', true, nlohmann::json::error_handler_t::replace);
}

bool save_prefs(const std::filesystem::path& file, const std::string& text) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return false;
    try {
        fileio::replace_file(file, text);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace app
