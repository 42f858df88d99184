/*
 * Creates the Tk string and boolean variables that the widgets and the C++ code share, and reads
 * and writes them by name. The constructor fills them from a fixed table, the preferences and the
 * first model, and also builds the list that turns a model id into its code. Later access goes
 * through two lookups that throw KeyError for an unknown name, so a mistyped name fails at its
 * first use.
 */
#include "app/variables.hpp"

#include <algorithm>

#include "analysis_core/numtext.hpp"
#include "app/prefs.hpp"
#include "tk/path.hpp"

namespace app {

namespace {

struct StringStart {
    const char* name;
    const char* value;  // nullptr: taken from the preferences or the register
};

// The string variables in their order of creation.
constexpr StringStart STRING_VARS[] = {
    {"animal", nullptr},    {"wind", "15"},
    {"angle", "90"},        {"rho", "1.225"},
    {"cd", ".80"},          {"scale", "1"},
    {"low", ".60"},         {"high", "1.00"},
    {"walking", "0"},       {"heading", "0"},
    {"bearing", "90"},      {"theme", nullptr},
    {"font", nullptr},      {"units", nullptr},
    {"mode", "Silhouette"}, {"framing", "Fit to window"},
    {"coeff", "Common"},    {"graph", "Force vs wind speed"},
    {"ref", nullptr},       {"compare_mode", "All animals"},
    {"edit_scale", "1"},    {"edit_cd", ".80"},
    {"edit_low", ".60"},    {"edit_high", "1.00"},
};

// A preference of another JSON type, null included, gives the fallback; nothing is converted, so a
// number 5 does not become "5".
std::string text_of(const nlohmann::ordered_json& value, const std::string& fallback) {
    return value.is_string() ? value.get<std::string>() : fallback;
}

}  // namespace

// Needs at least one model, since the first one's id starts both "animal" and "ref".
Variables::Variables(tk::Interp& tk, const analysis_core::Core& core, nlohmann::ordered_json& pref)
    : tk_(tk) {
    bools_["animate"] = std::make_unique<tk::BoolVar>(tk_, "animate", false);
    const std::string first = core.models().front().id();
    // Being const, this object gets no new entries from operator[], so it must already hold the
    // font and every preference-backed text: a missing key is undefined behaviour here. On the
    // non-const `pref`, a missing key is inserted as null and the fallback applies.
    const auto defaults = default_prefs();
    const auto font = whole_number(pref["font"]);
    for (const auto& start : STRING_VARS) {
        const std::string name = start.name;
        std::string value;
        if (start.value)
            value = start.value;
        else if (name == "animal" || name == "ref")
            value = first;
        else if (name == "font")
            value = std::to_string(font.value_or(defaults["font"].get<int>()));
        else
            value = text_of(pref[name], defaults[name].get<std::string>());
        vars_[name] = std::make_unique<tk::StringVar>(tk_, name, value);
    }
    // These start the same on every run; no preference is read for them. The first element spells
    // out std::pair to give the braced list its type.
    for (const auto& [name, value] : {std::pair{"motion", false},
                                      {"link", true},
                                      {"grid", false},
                                      {"measure", true},
                                      {"sensitivity", false},
                                      {"advanced", false}})
        bools_[name] = std::make_unique<tk::BoolVar>(tk_, name, value);
    for (const auto& entry : core.models()) {
        const std::string id = entry.id();
        // A repeated id keeps its first place but takes the last code: (a, 1), (b, 2), (a, 3) ends
        // as (a, 3), (b, 2).
        auto it = std::find_if(names_.begin(), names_.end(),
                               [&](const auto& item) { return item.first == id; });
        if (it == names_.end())
            names_.emplace_back(id, entry.code);
        else
            it->second = entry.code;
    }
}

tk::StringVar& Variables::string_var(const std::string& name) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) throw analysis_core::KeyError(name);
    return *it->second;
}

tk::BoolVar& Variables::bool_var(const std::string& name) const {
    auto it = bools_.find(name);
    if (it == bools_.end()) throw analysis_core::KeyError(name);
    return *it->second;
}

std::string Variables::v(const std::string& name) const {
    return string_var(name).str();
}

void Variables::set(const std::string& name, const std::string& text) {
    string_var(name).set(text);
}

void Variables::set(const std::string& name, double value) {
    string_var(name).set(analysis_core::shortest(value));
}

// Keeps whole numbers out of the double overload: 15 is written as "15".
void Variables::set(const std::string& name, int value) {
    string_var(name).set(std::to_string(value));
}

bool Variables::flag(const std::string& name) const {
    return bool_var(name).value();
}

void Variables::set_flag(const std::string& name, bool value) {
    bool_var(name).set(value);
}

// String variables are searched first; a name found in neither map throws from the boolean lookup.
std::string Variables::var_name(const std::string& name) const {
    if (auto it = vars_.find(name); it != vars_.end()) return it->second->name();
    return bool_var(name).name();
}

std::optional<std::string> Variables::code_of(const std::string& name) const {
    for (const auto& [id, code] : names_)
        if (id == name) return code;
    return std::nullopt;
}

// The counter runs across all parents, so two combo boxes in one parent get different paths.
// Read-only limits the user to `values`, while code can still set the variable to other text.
std::string Variables::combo(const std::string& parent, const std::string& name,
                             const std::vector<std::string>& values, int width) {
    return tk_.text("ttk::combobox", tk::child(parent, "combo" + std::to_string(++combos_)),
                    "-textvariable", string_var(name).name(), "-values", values, "-width", width,
                    "-state", "readonly");
}

}  // namespace app
