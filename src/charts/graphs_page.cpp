#include "charts/graphs_page.hpp"

#include <algorithm>
#include <exception>

#include "analysis_core/errors.hpp"
#include "charts/chart_image/chart.hpp"
#include "imaging/image.hpp"
#include "tk/flow.hpp"
#include "tk/interp.hpp"
#include "tk/path.hpp"
#include "tk/text_fit.hpp"

namespace charts {

namespace {

constexpr const char* START_MESSAGE = "Choose a graph to begin.";
constexpr const char* READY_MESSAGE = "Chart ready • hypothetical coefficients; not measured drag.";
constexpr const char* LIST_NOTE =
    "Uses current wind, density,\n"
    "scale and coefficient settings.\n"
    "Individual overrides apply\n"
    "when enabled in Compare.\n"
    "\n"
    "Bands are sensitivity ranges,\n"
    "not confidence intervals.";

}  // namespace

GraphsPage::GraphsPage(const window::Window& window, ChartSources sources)
    : inputs_(window.inputs),
      recalc_(window.recalc),
      chrome_(window.chrome),
      sources_(std::move(sources)),
      handlers_(chrome_.tk()),
      resize_(chrome_.tk()) {}

GraphsPage::~GraphsPage() = default;

void GraphsPage::build_graphs(const std::string& frame) {
    tk::Interp& tk = chrome_.tk();
    const std::string top = tk::child(frame, "top");
    tk.call("ttk::frame", top);
    tk.call("pack", top, "-fill", "x");
    // The row wraps its groups when the window is too narrow for them.
    tk::FlowRow& top_row = handlers_.flow(top);
    const std::string heading = tk::child(top, "heading");
    tk.call("ttk::label", heading, "-text", "Graph", "-style", "Heading.TLabel");
    top_row.add({{heading}});
    const std::vector<std::string> kinds(chart_image::CHART_NAMES.begin(),
                                         chart_image::CHART_NAMES.end());
    top_row.add({{inputs_.combo(top, "graph", kinds, 25), 6, 6}});
    save_ = tk::child(top, "save");
    tk.call("ttk::button", save_, "-text", "Save chart PNG", "-command",
            handlers_.command([this] { save_graph(); }), "-state", "disabled");
    const std::string retry = tk::child(top, "retry");
    tk.call("ttk::button", retry, "-text", "Retry chart", "-command",
            handlers_.command([this] { retry_graph(); }));
    top_row.add({{retry, 5, 5}}, true);
    top_row.add({{save_}}, true);

    const std::string body = tk::child(frame, "body");
    tk.call("ttk::frame", body);
    tk.call("pack", body, "-fill", "both", "-expand", 1, "-pady", 6);
    const std::string column = tk::child(body, "animals");
    tk.call("ttk::frame", column);
    tk.call("pack", column, "-side", "left", "-fill", "y", "-padx",
            std::vector<std::string>{"0", "8"});
    const std::string label = tk::child(column, "label");
    tk.call("ttk::label", label, "-text", "Animals (select multiple)");
    tk.call("pack", label, "-anchor", "w");
    list_ = tk::child(column, "list");
    tk.call("listbox", list_, "-selectmode", "extended", "-exportselection", 0, "-width", 30,
            "-height", 13);
    tk.call("pack", list_, "-fill", "y");
    // A scroll bar stands beside the list, in room its packing leaves for it, only
    // while the list has rows it cannot show; a selected row is kept in view.
    list_scroll_ = tk::child(column, "scroll");
    tk.call("ttk::scrollbar", list_scroll_, "-orient", "vertical", "-command",
            std::vector<std::string>{list_, "yview"});
    list_side_.emplace(tk, list_, list_scroll_, tk::SideScrollbar::Edge::right);
    tk.call(list_, "configure", "-yscrollcommand",
            handlers_.command_with_args([this](const tk::Args& args) { list_view(args); }));
    handlers_.bind(list_, "<Configure>", [this] { keep_selection_in_view(); });
    const auto& models = recalc_.core().models();
    for (const auto& entry : models) tk.call(list_, "insert", "end", entry.id());
    // The first and the tenth animal; a shorter register starts with the first alone.
    for (std::size_t row : {std::size_t{0}, std::size_t{9}}) {
        if (row < models.size()) tk.call(list_, "selection", "set", row);
    }
    handlers_.bind(list_, "<<ListboxSelect>>", [this] { recalc_.schedule(); });
    const std::string note = tk::child(column, "note");
    tk.call("ttk::label", note, "-style", "Muted.TLabel", "-justify", "left", "-text", LIST_NOTE);
    // Packed at the bottom before the list, so a short page shortens the list, not the note.
    tk.call("pack", note, "-side", "bottom", "-anchor", "w", "-pady", 8, "-before", list_);

    plot_ = tk::child(body, "plot");
    tk.call("ttk::frame", plot_);
    tk.call("pack", plot_, "-side", "left", "-fill", "both", "-expand", 1);
    // The plot area takes what the list leaves; the chart is fitted to it, not it to the chart.
    tk.call("pack", "propagate", plot_, 0);
    message_ = tk::child(plot_, "message");
    tk.call("ttk::label", message_, "-style", "Muted.TLabel", "-text", START_MESSAGE);
    tk.call("pack", message_, "-side", "top", "-fill", "x");
    // The message wraps in the plot area's width rather than running past it.
    handlers_.keep(tk::wrap_at_own_width(tk, message_));
    canvas_ = tk::child(plot_, "canvas");
    tk.call("canvas", canvas_, "-highlightthickness", 0);
    tk.call("pack", canvas_, "-fill", "both", "-expand", 1);
    handlers_.bind(canvas_, "<Configure>", [this] { graph_configured(); });
}

// Reads: the two fractions Tk's scroll command passes. Changes: the scroll bar's
// view, and whether it is shown.
void GraphsPage::list_view(const tk::Args& args) {
    chrome_.tk().call(list_scroll_, "set", args.obj(0), args.obj(1));
    list_side_->show(args.number(0) > 0.0 || args.number(1) < 1.0);
}

void GraphsPage::keep_selection_in_view() {
    tk::Interp& tk = chrome_.tk();
    const auto selected = tk.call(list_, "curselection").list(tk.raw());
    if (selected.empty()) return;
    // The first selected row, unless a selected row is in view already.
    for (const auto& row : selected)
        if (!tk.call(list_, "bbox", row).list(tk.raw()).empty()) return;
    tk.call(list_, "see", selected.front());
}

bool GraphsPage::on_show() {
    return chrome_.select() == chrome_.graphs_page();
}

std::vector<std::string> GraphsPage::chosen_codes() {
    tk::Interp& tk = chrome_.tk();
    const auto& models = recalc_.core().models();
    std::vector<std::size_t> rows;
    for (const tk::Obj& item : tk.call(list_, "curselection").list(tk.raw())) {
        const int row = tk.to_int(item);
        if (row >= 0 && static_cast<std::size_t>(row) < models.size()) rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    std::vector<std::string> codes;
    for (std::size_t row : rows) codes.push_back(models[row].code);
    if (codes.empty()) {
        // Nothing selected: the Explore page's animal.
        const std::string name = inputs_.v("animal");
        const auto code = inputs_.code_of(name);
        if (!code) throw analysis_core::KeyError(name);
        codes.push_back(*code);
    }
    return codes;
}

chart_image::ChartRequest GraphsPage::chart_request() {
    chart_image::ChartRequest request;
    request.kind = inputs_.v("graph");
    for (const std::string& code : chosen_codes()) {
        request.entries.emplace_back(code, sources_.animal_args(code));
    }
    const window::Palette& p = chrome_.palette();
    request.palette = {p.bg, p.panel, p.fg, p.muted};
    request.font = chrome_.font_size();
    request.sensitivity = inputs_.flag("sensitivity");
    if (request.kind == chart_image::CAPTURED_CONDITIONS) request.snapshots = sources_.snapshots();
    return request;
}

std::vector<std::uint8_t> GraphsPage::draw(const chart_image::ChartRequest& request) {
    if (!draw_) {
        // The renderer (and its fonts) is made on the first chart, not at start-up.
        auto renderer = std::make_shared<chart_image::ChartRenderer>(recalc_.core());
        draw_ = [renderer](const chart_image::ChartRequest& s) { return renderer->chart(s); };
    }
    return draw_(request);
}

void GraphsPage::draw_graph() {
    const chart_image::ChartRequest request = chart_request();
    const std::string key = chart_image::chart_key(request);
    if (requested_ == key) {
        // On show already (at most the canvas changed size), or failed: not drawn again.
        paint_graph();
        return;
    }
    requested_ = key;
    if (Png cached = cache_.find(key)) {
        show_graph(key, std::move(cached));
        return;
    }
    set_save_enabled(false);
    try {
        auto png = std::make_shared<const std::vector<std::uint8_t>>(draw(request));
        cache_.insert(key, png);
        show_graph(key, std::move(png));
    } catch (const std::exception& e) {
        png_.reset();
        key_.reset();
        paint_key_.reset();
        chrome_.tk().call(canvas_, "delete", "all");
        photo_.reset();
        const std::string text =
            "Chart failed: " + analysis_core::failure_text(e, "draw the chart");
        set_message(text);
        recalc_.log_timing(text);
    }
}

void GraphsPage::show_graph(const std::string& key, Png png) {
    // The key and the bytes must be in place before paint_graph, which reads both.
    key_ = key;
    png_ = std::move(png);
    set_message(READY_MESSAGE);
    set_save_enabled(true);
    paint_graph();
}

void GraphsPage::graph_configured() {
    if (!on_show()) return;
    // Painting is put off through the timer because dragging a window edge sends a stream of size
    // changes, and decoding and scaling for each would be wasteful.
    resize_.arm(100, [this] { paint_graph(); });
}

void GraphsPage::paint_graph() {
    resize_.cancel();
    if (!on_show() || !png_) return;
    tk::Interp& tk = chrome_.tk();
    const int w = tk.to_int(tk.call("winfo", "width", canvas_));
    const int h = tk.to_int(tk.call("winfo", "height", canvas_));
    if (w < 20 || h < 20) return;  // not laid out yet; its next size change repaints
    PaintKey paint{*key_, w, h};
    if (paint_key_ == paint) return;
    const imaging::Image full = imaging::decode_png(*png_, "chart");
    const imaging::Image fitted =
        imaging::thumbnail(full, std::min(w, chart_image::CHART_WIDTH),
                           std::min(h, chart_image::CHART_HEIGHT), imaging::Filter::Bilinear);
    tk::Photo photo(tk);
    photo.put_rgb(fitted.pixels.data(), fitted.width, fitted.height);
    tk.call(canvas_, "delete", "all");
    tk.call(canvas_, "create", "image", w / 2, h / 2, "-image", photo.name());
    photo_ = std::move(photo);
    paint_key_ = std::move(paint);
}

void GraphsPage::retry_graph() {
    requested_.reset();
    recalc_.schedule();
}

void GraphsPage::save_graph() {
    // Nothing on show, or not the chart last asked for (Retry pending).
    if (!png_ || key_ != requested_) return;
    const auto path = chrome_.dialogs().save_file("", ".png", {{"PNG", "*.png"}}, "");
    if (!path || path->empty()) return;
    try {
        imaging::write_file_atomic(*path, *png_);
    } catch (const std::exception& e) {
        // Shown in the window as well; the error still reaches Tk's report on
        // standard error.
        chrome_.dialogs().error("Chart save failed",
                                analysis_core::failure_text(e, "save the chart"));
        throw;
    }
}

std::string GraphsPage::graph_message() const {
    if (message_.empty()) return {};
    return chrome_.tk().text(message_, "cget", "-text");
}

void GraphsPage::set_message(const std::string& text) {
    chrome_.tk().call(message_, "configure", "-text", text);
}

void GraphsPage::set_save_enabled(bool enabled) {
    chrome_.tk().call(save_, "configure", "-state", enabled ? "normal" : "disabled");
}

void GraphsPage::theme() {
    if (list_.empty()) return;
    const window::Palette& p = chrome_.palette();
    tk::Interp& tk = chrome_.tk();
    tk.call(list_, "configure", "-background", p.panel, "-foreground", p.fg, "-selectbackground",
            p.accent, "-selectforeground", p.fg);
    tk.call(canvas_, "configure", "-background", p.bg);
}

void GraphsPage::close() {
    // Stops a delayed repaint from running after the page has closed.
    resize_.cancel();
}

}  // namespace charts
