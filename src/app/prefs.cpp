#include "app/prefs.hpp"

#include "analysis_core/errors.hpp"
#include "analysis_core/json_read.hpp"
#include "app/constants.hpp"
#include "fileio/fileio.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>
#include <pwd.h>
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

namespace {

constexpr std::size_t LONGEST_CHOICE_TEXT = 100;

}  // namespace

nlohmann::ordered_json parse_prefs(const std::string& text) {
    nlohmann::ordered_json pref = default_prefs();
    try {
        auto parsed = analysis_core::parse_json(text, "preferences file", {});
        if (!parsed.is_object()) return pref;
        // The file's keys after the defaults, in file order. Looking each up in the whole
        // record would make a file of many keys slow to start; the parse has already
        // made them unique, so only the defaults need a look.
        auto& members = pref.get_ref<nlohmann::ordered_json::object_t&>();
        const std::size_t defaults = members.size();
        for (auto& member : parsed.get_ref<nlohmann::ordered_json::object_t&>()) {
            const auto known = std::find_if(members.begin(), members.begin() + defaults,
                                            [&](const auto& m) { return m.first == member.first; });
            if (known != members.begin() + defaults)
                known->second = std::move(member.second);
            else
                members.emplace_back(member.first, std::move(member.second));
        }
    } catch (const analysis_core::ValueError&) {
        return default_prefs();
    }
    // A text size out of range counts as missing: far larger, the window could not be
    // laid out on any screen; far smaller, nothing could be read.
    const auto font = whole_number(pref["font"]);
    if (!font || *font < SMALLEST_TEXT_SIZE || *font > LARGEST_TEXT_SIZE)
        pref["font"] = default_prefs()["font"];
    // The two choices are shown in the toolbar, and Tk measures a shown text whole at every
    // layout: a text far longer than any choice counts as missing instead of slowing the start.
    for (const char* key : {"theme", "units"})
        if (pref[key].is_string() &&
            pref[key].get_ref<const std::string&>().size() > LONGEST_CHOICE_TEXT)
            pref[key] = default_prefs()[key];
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

std::filesystem::path home_folder() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir)
        return entry->pw_dir;
    return "/";
}

std::filesystem::path pref_path() {
    return pref_path(home_folder());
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

namespace {

struct Geometry {
    long width = 0;
    long height = 0;
    std::optional<std::pair<long, long>> left_top;  ///< on a screen of its size
};

// Far beyond any screen, and small enough that the sums below cannot overflow.
constexpr long LARGEST_GEOMETRY_NUMBER = 10'000'000;

// A whole number at `at` (with a sign only where `sign` allows); advances `at`.
bool read_number(std::string_view text, std::size_t& at, long& out, bool sign) {
    if (at == text.size() || (!sign && (text[at] < '0' || text[at] > '9'))) return false;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), out);
    if (error != std::errc() || out > LARGEST_GEOMETRY_NUMBER || out < -LARGEST_GEOMETRY_NUMBER)
        return false;
    at = static_cast<std::size_t>(end - text.data());
    return true;
}

// "WxH", optionally followed by "+X+Y" as Tk reports it ("+-5" left of the screen;
// "-X" measured from the right or bottom edge).
std::optional<Geometry> read_geometry(std::string_view text, int screen_width, int screen_height) {
    Geometry g;
    std::size_t at = 0;
    if (!read_number(text, at, g.width, false) || at == text.size() || text[at++] != 'x' ||
        !read_number(text, at, g.height, false))
        return std::nullopt;
    if (at == text.size()) return g;
    long offset[2] = {0, 0};
    const long room[2] = {screen_width - g.width, screen_height - g.height};
    for (int i = 0; i < 2; ++i) {
        if (at == text.size() || (text[at] != '+' && text[at] != '-')) return std::nullopt;
        const bool from_end = text[at++] == '-';
        if (!read_number(text, at, offset[i], true)) return std::nullopt;
        if (from_end) offset[i] = room[i] - offset[i];
    }
    if (at != text.size()) return std::nullopt;
    g.left_top = std::pair(offset[0], offset[1]);
    return g;
}

// Room left on the screen for panels, docks and the title bar around a first window.
constexpr int SCREEN_ROOM_WIDTH = 80;
constexpr int SCREEN_ROOM_HEIGHT = 110;

}  // namespace

std::pair<int, int> min_size(int screen_width, int screen_height, int need_width, int need_height) {
    return {std::min(std::max(MIN_WIDTH, need_width), screen_width),
            std::min(std::max(MIN_HEIGHT, need_height), screen_height)};
}

std::string fit_geometry(const nlohmann::ordered_json& stored, int screen_width,
                         int screen_height) {
    const auto [min_width, min_height] = min_size(screen_width, screen_height);
    if (stored.is_string()) {
        const auto g =
            read_geometry(stored.get_ref<const std::string&>(), screen_width, screen_height);
        if (g && g->width >= min_width && g->height >= min_height && g->width <= screen_width &&
            g->height <= screen_height) {
            const std::string size = fmt::format("{}x{}", g->width, g->height);
            if (!g->left_top) return size;
            const auto [left, top] = *g->left_top;
            if (left < 0 || top < 0 || left > screen_width - g->width ||
                top > screen_height - g->height)
                return size;
            return fmt::format("{}+{}+{}", size, left, top);
        }
    }
    const auto fallback = read_geometry(default_prefs()["geometry"].get_ref<const std::string&>(),
                                        screen_width, screen_height);
    const long width = std::max(std::min(fallback->width, long{screen_width - SCREEN_ROOM_WIDTH}),
                                long{min_width});
    const long height = std::max(
        std::min(fallback->height, long{screen_height - SCREEN_ROOM_HEIGHT}), long{min_height});
    return fmt::format("{}x{}", width, height);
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
