#pragma once
// The preferences record and its file: read once at start-up, written at close.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace app {

/// The four defaults in their order: theme, font, units, geometry.
nlohmann::ordered_json default_prefs();

/// The defaults with every entry of the object in `text` laid over them (unknown
/// keys kept after the four); the defaults alone when `text` is not a JSON object.
/// A text size the Text menu does not offer, and a theme or units text of more than
/// 100 characters, count as missing.
nlohmann::ordered_json parse_prefs(const std::string& text);

/// `parse_prefs` of the file; the defaults when it cannot be read.
nlohmann::ordered_json read_prefs(const std::filesystem::path& file);

/// The file of the preferences under `home`: home/.quorvane/preferences.json.
std::filesystem::path pref_path(const std::filesystem::path& home);
/// The user's home folder: HOME when it is set and not empty, else the user's entry in
/// the password file, else "/". The preferences and the save dialogs both start there.
std::filesystem::path home_folder();
/// The same under `home_folder()`.
std::filesystem::path pref_path();

/// A whole number given as a JSON integer or as the text of one ("14"), else none.
std::optional<int> whole_number(const nlohmann::ordered_json& value);

/// The geometry the window opens with on a screen of `screen_width` x `screen_height`:
/// the stored "WxH" or "WxH+X+Y" when that size fits the screen and is at least the
/// minimum size, keeping the position only when the whole window lies on the screen.
/// Any other value counts as missing: the default size, made to fit the screen.
std::string fit_geometry(const nlohmann::ordered_json& stored, int screen_width, int screen_height);

/// The least window size: the minimum size or what the content needs
/// (`need_width` x `need_height`), whichever is larger, and the screen's size where
/// the screen is smaller.
std::pair<int, int> min_size(int screen_width, int screen_height, int need_width = 0,
                             int need_height = 0);

/// The file text: exactly the four keys in order, ASCII, 2-space indent, no final
/// line end.
std::string prefs_text(const std::string& theme, int font, const std::string& units,
                       const std::string& geometry);

/// Writes `text` to a temporary file beside `file` and renames it over `file`,
/// creating the folder first. False on any operating-system error.
bool save_prefs(const std::filesystem::path& file, const std::string& text);

}  // namespace app
