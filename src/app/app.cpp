#include "app/app.hpp"

#include <algorithm>

#include "app/compare_sources.hpp"
#include "app/constants.hpp"
#include "app/dialogs.hpp"
#include "app/prefs.hpp"
#include "charts/graphs_page.hpp"
#include "compare/compare_page.hpp"
#include "explore/explore_page.hpp"
#include "imaging/image.hpp"
#include "tk/path.hpp"

namespace app {

namespace {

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

}  // namespace

App::App(tk::Interp& tk, const analysis_core::Core& core, AppPaths paths,
         std::unique_ptr<window::Dialogs> dialogs)
    : tk_(tk),
      core_(core),
      paths_(std::move(paths)),
      handlers_(tk),
      pending_(tk),
      timing_job_(tk),
      self_test_(tk),
      openers_(tk),
      fit_job_(tk) {
    if (!dialogs) dialogs = std::make_unique<TkDialogs>(tk_);
    if (core_.models().empty()) throw std::runtime_error("The model register holds no model.");
    // 2. Preferences.
    pref_ = read_prefs(paths_.prefs);
    // 3. Initial state; the heartbeat measures from here.
    last_tick_ = std::chrono::steady_clock::now();
    // 4.-6. Title, icon, geometry, minimum size and the close request.
    tk_.call("wm", "title", ".", TITLE);
    load_icon();
    apply_geometry();
    tk_.call("wm", "protocol", ".", "WM_DELETE_WINDOW", handlers_.command([this] { close(); }));
    // 7.-9. Variables and names.
    variables_ = std::make_unique<Variables>(tk_, core_, pref_);
    frame_ = std::make_unique<Frame>(
        tk_, *variables_, std::move(dialogs),
        FrameActions{[this] { open_manual(); }, [this] { reset(); }, [this] { help(); },
                     [this] { export_json(); }, [this] { open_book(); }, [this] { tab_changed(); },
                     [this] { refit(); }});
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

void App::make_pages() {
    const window::Window parts{*variables_, *this, *frame_};
    explore_ = std::make_unique<explore::ExplorePage>(parts);
    compare_ = std::make_unique<compare::ComparePage>(parts);
    graphs_ = std::make_unique<charts::GraphsPage>(parts, compare_sources(*compare_));
    explore_->on_capture = [this] { compare_->capture(); };
}

void App::ui() {
    frame_->build();
    explore_->build(frame_->explore_page());
    compare_->build_compare(frame_->compare_page());
    graphs_->build_graphs(frame_->graphs_page());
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
    const view::ExploreWidgets& explore = explore_->widgets();
    const std::string& compare = frame_->compare_page();
    // Measured at its full number of lines; fewer only where the screen is short.
    frame_->status_line_lines(false);
    tk_.call("update", "idletasks");
    tk::FlowRow::layout_all(tk_);
    const int line = tk_.to_int(tk_.call("font", "metrics", "TkDefaultFont", "-linespace"));
    // At the least width the camera text wraps in what the widest row of the view
    // area leaves beside the compass, and is as tall as that makes it.
    const std::string right = tk_.text("winfo", "parent", explore.view);
    int rows = 0;
    for (const auto& child : tk_.call("winfo", "children", right).list())
        if (child.str() != explore.view && child.str() != tk::child(right, "bottom"))
            rows = std::max(rows, number("reqwidth", child.str()));
    const int wrap = tk_.to_int(tk_.call(explore.camera_text, "cget", "-wraplength"));
    const int room = std::clamp(rows - number("reqwidth", explore.compass), 1, wrap);
    // Parts that take whatever room is left, or scroll, count at their least: the
    // view, the comparison table (at its fewest rows), the silhouette panel, the
    // Compare page's hint, which may be cut, and the Graphs page's animal list. The
    // footer's fixed lines count unwrapped: they wrap only where the screen is narrow.
    struct Least {
        std::string path;
        const char* option;
        int value;
    };
    std::vector<Least> least = {
        {explore.view, "-width", VIEW_LEAST_WIDTH},
        {explore.view, "-height", VIEW_LEAST_LINES * line},
        {explore.camera_text, "-wraplength", room},
        {tk::child(compare, "tree"), "-height", TABLE_LEAST_ROWS},
        {tk::child(compare, "panel"), "-height", 1},
        {tk::child(tk::child(compare, "ref"), "hint"), "-width", 1},
        {frame_->graphs_page() + ".body.animals.list", "-height", LIST_LEAST_ROWS}};
    for (const auto& line : frame_->footer_lines()) least.push_back({line, "-wraplength", 0});
    compare_->natural_columns(true);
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
    for (const auto& page :
         {frame_->explore_page(), frame_->compare_page(), frame_->graphs_page()}) {
        page_width = std::max(page_width, number("reqwidth", page));
        page_height = std::max(page_height, number("reqheight", page));
    }
    tk_.call(frame_->tabs().body(), "configure", "-width", page_width, "-height", page_height);
    tk_.call("update", "idletasks");
    frame_->status_line_lines(number("reqheight", ".") > number("screenheight", "."));
    const auto [width, height] = min_size(number("screenwidth", "."), number("screenheight", "."),
                                          number("reqwidth", "."), number("reqheight", "."));
    for (const auto& [item, value] : kept) tk_.call(item->path, "configure", item->option, value);
    compare_->natural_columns(false);
    tk_.call("wm", "minsize", ".", width, height);
    if (frame_->full()) return;
    const int now_width = number("width", ".");
    const int now_height = number("height", ".");
    if (now_width < width || now_height < height)
        tk_.call("wm", "geometry", ".",
                 std::to_string(std::max(now_width, width)) + "x" +
                     std::to_string(std::max(now_height, height)));
}

void App::attach_traces() {
    Variables& vars = *variables_;
    for (const char* name : SCHEDULED_STRINGS)
        vars.string_var(name).on_write([this] { schedule(); });
    for (const char* name : SCHEDULED_BOOLS) vars.bool_var(name).on_write([this] { schedule(); });
    vars.string_var("theme").on_write([this] { theme(); });
    vars.string_var("font").on_write([this] { theme(); });
}

void App::bind_keys() {
    handlers_.bind(".", "<F11>", [this] { explore_->view().fullscreen(); });
    handlers_.bind(".", "<Escape>", [this] { explore_->view().exit_full(); });
    handlers_.bind(".", "<Control-s>", [this] { export_json(); });
    handlers_.bind(".", "<Command-s>", [this] { export_json(); });
    handlers_.bind(".", "<Control-r>", [this] { reset(); });
    handlers_.bind(".", "<Command-r>", [this] { reset(); });
}

}  // namespace app
