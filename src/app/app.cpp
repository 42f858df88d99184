#include "app/app.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "analysis_core/numtext.hpp"
#include "app/constants.hpp"
#include "app/prefs.hpp"
#include "imaging/image.hpp"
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

// Writes of these recalculate; `theme` and `font` re-theme instead.
constexpr const char* SCHEDULED_STRINGS[] = {
    "animal",  "wind",    "angle", "rho",     "cd",    "scale", "low", "high",         "walking",
    "heading", "bearing", "mode",  "framing", "coeff", "units", "ref", "compare_mode", "graph"};
constexpr const char* SCHEDULED_BOOLS[] = {"motion", "link", "grid", "measure", "sensitivity"};

// The least the view and the lists count with in the window's need; the view
// keeps room for its measurement lines and the model below them, the table shows
// at least two rows however short its page.
constexpr int VIEW_LEAST_WIDTH = 200;
constexpr int VIEW_LEAST_LINES = 12;
constexpr int TABLE_LEAST_ROWS = 2;
constexpr int LIST_LEAST_ROWS = 4;

std::string text_of(const nlohmann::ordered_json& value, const std::string& fallback) {
    return value.is_string() ? value.get<std::string>() : fallback;
}

}  // namespace

App::App(tk::Interp& tk, const analysis_core::Core& core, AppPaths paths,
         std::unique_ptr<Dialogs> dialogs)
    : tk_(tk),
      core_(core),
      paths_(std::move(paths)),
      dialogs_(std::move(dialogs)),
      pending_(tk),
      timing_job_(tk),
      self_test_(tk),
      openers_(tk),
      fit_job_(tk) {
    if (!dialogs_) dialogs_ = std::make_unique<TkDialogs>(tk_);
    if (core_.models().empty()) throw std::runtime_error("The model register holds no model.");
    // 2. Preferences.
    pref_ = read_prefs(paths_.prefs);
    // 3. Initial state; the heartbeat measures from here.
    last_tick_ = std::chrono::steady_clock::now();
    bools_["animate"] = std::make_unique<tk::BoolVar>(tk_, "animate", false);
    // 4.-6. Title, icon, geometry, minimum size and the close request.
    tk_.call("wm", "title", ".", TITLE);
    load_icon();
    apply_geometry();
    tk_.call("wm", "protocol", ".", "WM_DELETE_WINDOW", command([this] { close(); }));
    // 7.-9. Variables and names.
    make_variables();
    for (const auto& entry : core_.models()) {
        const std::string id = entry.id();
        auto it = std::find_if(names_.begin(), names_.end(),
                               [&](const auto& item) { return item.first == id; });
        if (it == names_.end())
            names_.emplace_back(id, entry.code);
        else
            it->second = entry.code;
    }
    // 10. The themed style.
    tk_.call("ttk::style", "theme", "use", "clam");
    make_pages();
    // 11.-12. The window and its appearance.
    ui();
    theme();
    // 13.-16. Traces, keys, the first recalculation and the heartbeat.
    attach_traces();
    bind_keys();
    schedule();
    timing_job_.arm(200, [this] { heartbeat(); });
}

App::~App() = default;

void App::load_icon() {
    // Decoded here rather than by Tk, whose blocking open would wait for ever on
    // a FIFO in place of the file.
    try {
        const imaging::Image icon =
            imaging::to_rgba(imaging::read_image(paths_.base / "app_icon.png"));
        tk::Photo photo(tk_);
        photo.put_rgba(icon.pixels.data(), icon.width, icon.height);
        app_icon_ = std::move(photo);
        tk_.call("wm", "iconphoto", ".", "-default", app_icon_->name());
    } catch (const tk::Error&) {
        app_icon_.reset();  // no icon, no message
    } catch (const imaging::ImageError&) {
        app_icon_.reset();
    }
}

void App::apply_geometry() {
    // A size the screen cannot hold or a place off the screen counts as missing; what is
    // kept here is also what a save in full screen writes back.
    const int width = tk_.to_int(tk_.call("winfo", "screenwidth", "."));
    const int height = tk_.to_int(tk_.call("winfo", "screenheight", "."));
    pref_["geometry"] = fit_geometry(pref_["geometry"], width, height);
    tk_.call("wm", "geometry", ".", pref_["geometry"].get_ref<const std::string&>());
    const auto [min_width, min_height] = min_size(width, height);
    tk_.call("wm", "minsize", ".", min_width, min_height);
}

void App::fit_window() {
    const auto number = [&](const char* what, const std::string& path) {
        return tk_.to_int(tk_.call("winfo", what, path));
    };
    // Measured at its full number of lines; fewer only where the screen is short.
    status_line_lines(false);
    tk_.call("update", "idletasks");
    tk::FlowRow::layout_all(tk_);
    const int line = tk_.to_int(tk_.call("font", "metrics", "TkDefaultFont", "-linespace"));
    // At the least width the camera text wraps in what the widest row of the view
    // area leaves beside the compass, and is as tall as that makes it.
    const std::string right = tk_.text("winfo", "parent", explore_widgets_.view);
    int rows = 0;
    for (const auto& child : tk_.call("winfo", "children", right).list())
        if (child.str() != explore_widgets_.view && child.str() != tk::child(right, "bottom"))
            rows = std::max(rows, number("reqwidth", child.str()));
    const int wrap = tk_.to_int(tk_.call(explore_widgets_.camera_text, "cget", "-wraplength"));
    const int room = std::clamp(rows - number("reqwidth", explore_widgets_.compass), 1, wrap);
    // Parts that take whatever room is left, or scroll, count at their least: the
    // view, the comparison table (at its fewest rows), the silhouette panel, the
    // Compare page's hint, which may be cut, and the Graphs page's animal list. The
    // footer's fixed lines count unwrapped: they wrap only where the screen is narrow.
    struct Least {
        std::string path;
        const char* option;
        int value;
    };
    const Least least[] = {{explore_widgets_.view, "-width", VIEW_LEAST_WIDTH},
                           {explore_widgets_.view, "-height", VIEW_LEAST_LINES * line},
                           {explore_widgets_.camera_text, "-wraplength", room},
                           {tk::child(compare_, "tree"), "-height", TABLE_LEAST_ROWS},
                           {tk::child(compare_, "panel"), "-height", 1},
                           {tk::child(tk::child(compare_, "ref"), "hint"), "-width", 1},
                           {graphs_ + ".body.animals.list", "-height", LIST_LEAST_ROWS},
                           {".outer.footer.fixed", "-wraplength", 0},
                           {".outer.footer.note", "-wraplength", 0}};
    natural_pages(true);
    std::vector<std::pair<const Least*, tk::Obj>> kept;
    for (const auto& item : least) {
        if (tk_.text("winfo", "exists", item.path) != "1") continue;
        kept.emplace_back(&item, tk_.call(item.path, "cget", item.option));
        tk_.call(item.path, "configure", item.option, item.value);
    }
    tk_.call("update", "idletasks");
    // The deck places its pages, so no page's request reaches the window: the body is
    // asked for the largest page's, and the window's request is then the whole need.
    int page_width = 0;
    int page_height = 0;
    for (const auto& page : {explore_, compare_, graphs_}) {
        page_width = std::max(page_width, number("reqwidth", page));
        page_height = std::max(page_height, number("reqheight", page));
    }
    tk_.call(tabs_->body(), "configure", "-width", page_width, "-height", page_height);
    tk_.call("update", "idletasks");
    status_line_lines(number("reqheight", ".") > number("screenheight", "."));
    const auto [width, height] = min_size(number("screenwidth", "."), number("screenheight", "."),
                                          number("reqwidth", "."), number("reqheight", "."));
    for (const auto& [item, value] : kept) tk_.call(item->path, "configure", item->option, value);
    natural_pages(false);
    tk_.call("wm", "minsize", ".", width, height);
    if (full_) return;
    const int now_width = number("width", ".");
    const int now_height = number("height", ".");
    if (now_width < width || now_height < height)
        tk_.call("wm", "geometry", ".",
                 fmt::format("{}x{}", std::max(now_width, width), std::max(now_height, height)));
}

void App::make_variables() {
    const std::string first = core_.models().front().id();
    const auto defaults = default_prefs();
    const auto font = whole_number(pref_["font"]);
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
            value = text_of(pref_[name], defaults[name].get<std::string>());
        vars_[name] = std::make_unique<tk::StringVar>(tk_, name, value);
    }
    for (const auto& [name, value] : {std::pair{"motion", false},
                                      {"link", true},
                                      {"grid", false},
                                      {"measure", true},
                                      {"sensitivity", false},
                                      {"advanced", false}})
        bools_[name] = std::make_unique<tk::BoolVar>(tk_, name, value);
}

void App::attach_traces() {
    for (const char* name : SCHEDULED_STRINGS) var(name).on_write([this] { schedule(); });
    for (const char* name : SCHEDULED_BOOLS) bool_var(name).on_write([this] { schedule(); });
    var("theme").on_write([this] { theme(); });
    var("font").on_write([this] { theme(); });
}

void App::bind_keys() {
    bind(".", "<F11>", [this] { fullscreen(); });
    bind(".", "<Escape>", [this] { exit_full(); });
    bind(".", "<Control-s>", [this] { export_json(); });
    bind(".", "<Command-s>", [this] { export_json(); });
    bind(".", "<Control-r>", [this] { reset(); });
    bind(".", "<Command-r>", [this] { reset(); });
}

tk::StringVar& App::var(const std::string& name) const {
    auto it = vars_.find(name);
    if (it == vars_.end()) throw analysis_core::KeyError(name);
    return *it->second;
}

tk::BoolVar& App::bool_var(const std::string& name) const {
    auto it = bools_.find(name);
    if (it == bools_.end()) throw analysis_core::KeyError(name);
    return *it->second;
}

std::string App::v(const std::string& name) const {
    return var(name).str();
}

void App::set(const std::string& name, const std::string& text) {
    var(name).set(text);
}

void App::set(const std::string& name, double value) {
    var(name).set(analysis_core::shortest(value));
}

void App::set(const std::string& name, int value) {
    var(name).set(std::to_string(value));
}

bool App::flag(const std::string& name) const {
    return bool_var(name).value();
}

void App::set_flag(const std::string& name, bool value) {
    bool_var(name).set(value);
}

std::string App::var_name(const std::string& name) const {
    if (auto it = vars_.find(name); it != vars_.end()) return it->second->name();
    return bool_var(name).name();
}

std::optional<std::string> App::code_of(const std::string& name) const {
    for (const auto& [id, code] : names_)
        if (id == name) return code;
    return std::nullopt;
}

int App::font_size() const {
    const auto size = whole_number(nlohmann::ordered_json(v("font")));
    if (!size)
        throw analysis_core::ValueError("Text size: " + v("font") + " is not a whole number.");
    return *size;
}

void App::set_status(const std::string& text) {
    status_->set(text);
}

double App::angle_position() const {
    return tk_.to_double(angle_position_->get());
}

std::string App::combo(const std::string& parent, const std::string& name,
                       const std::vector<std::string>& values, int width) {
    const std::string path =
        tk_.text("ttk::combobox", tk::child(parent, fresh("combo")), "-textvariable",
                 var(name).name(), "-values", values, "-width", width, "-state", "readonly");
    return path;
}

std::string App::field(const std::string& parent, const std::string& label, const std::string& name,
                       int row, int width) {
    const std::string stem = fresh("field");
    const std::string text = tk_.text("ttk::label", tk::child(parent, stem + "l"), "-text", label);
    const std::string entry = tk_.text("ttk::entry", tk::child(parent, stem + "e"), "-textvariable",
                                       var(name).name(), "-width", width);
    tk_.call("grid", text, "-row", row, "-column", 0, "-sticky", "w", "-pady", 3);
    tk_.call("grid", entry, "-row", row, "-column", 1, "-sticky", "ew", "-pady", 3);
    return entry;
}

std::string App::command(std::function<void()> handler) {
    commands_.emplace_back(tk_, std::move(handler), "cmd");
    return commands_.back().name();
}

std::string App::command_with_args(tk::Handler handler) {
    commands_.emplace_back(tk_, std::move(handler), "cmd");
    return commands_.back().name();
}

void App::bind(const std::string& path, const std::string& sequence, tk::Handler handler,
               const std::vector<std::string>& fields) {
    bindings_.emplace_back(tk_, path, sequence, std::move(handler), fields);
}

void App::bind(const std::string& path, const std::string& sequence,
               std::function<void()> handler) {
    bindings_.emplace_back(tk_, path, sequence, std::move(handler));
}

}  // namespace app
