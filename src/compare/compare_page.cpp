// The Compare page: its widgets, and the actions of its buttons and table.

#include "compare/compare_page.hpp"

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "analysis_core/errors.hpp"
#include "compare/capture.hpp"
#include "compare/csv.hpp"
#include "compare/tree_table.hpp"
#include "tk/flow.hpp"
#include "tk/path.hpp"
#include "tk/text_fit.hpp"

namespace compare {

namespace {

// The dialog title shared by a refused override and a failed capture.
const char* const INVALID = "Invalid settings";

// The table shows this many rows when the page has the room, and not fewer than
// the least unless the page is too short for anything else.
constexpr int MAX_ROWS = 11;
constexpr int MIN_ROWS = 2;
// The tree view's frame around its columns, in pixels.
constexpr int TREE_FRAME = 4;

}  // namespace

// Members initialise in their declaration order, which the list relies on: `chrome_` is bound
// before `tk_` is taken from it, and `recalc_` before `masks_` gets its core. `handlers_` is
// declared last and so is destroyed first, while the state its callbacks use still exists.
ComparePage::ComparePage(const window::Window& window)
    : inputs_(window.inputs),
      recalc_(window.recalc),
      chrome_(window.chrome),
      tk_(chrome_.tk()),
      masks_(recalc_.core()),
      job_(chrome_.tk()),
      handlers_(chrome_.tk()) {}

// Defaulted here and not in the header, where TreeTable is only forward declared: the unique_ptr
// needs the complete type to delete it.
ComparePage::~ComparePage() = default;

// The parts are packed in call order, which is their order on the page from top to bottom.
// `tree_`, `canvas_` and `frame_` are all set before the event loop can deliver the first
// <Configure>, so fit_rows finds every path it asks about.
void ComparePage::build_compare(const std::string& frame) {
    build_top_row(frame);
    build_reference_row(frame);
    build_table(frame);
    build_edit_row(frame);
    build_panel(frame);
    frame_ = frame;
    handlers_.bind(frame, "<Configure>", [this] { fit_rows(); });
}

void ComparePage::build_top_row(const std::string& frame) {
    using tk::child;
    auto& t = tk_;
    // The top and edit rows wrap their groups when the window is too narrow for them.
    const std::string top = t.text("ttk::frame", child(frame, "top"));
    t.call("pack", top, "-fill", "x");
    auto& top_row = handlers_.flow(top);
    top_row.add({{t.text("ttk::label", child(top, "title"), "-text", "Comparison", "-style",
                         "Heading.TLabel")}});
    top_row.add({{inputs_.combo(top, "compare_mode", {ALL_ANIMALS, CAPTURED}, 20), 8, 8}});
    // Label and box go in one call, as one group, so that wrapping does not part them.
    top_row.add({{t.text("ttk::label", child(top, "cd"), "-text", "Cd")},
                 {inputs_.combo(top, "coeff", {COMMON, INDIVIDUAL}, 12), 5, 5}});
    // Made before the "Clear captures" button though added after it; Tk's Tab key follows the
    // order of creation, so it reaches this one first.
    const std::string export_button =
        t.text("ttk::button", child(top, "export"), "-text", "Export CSV", "-command",
               handlers_.command([this] { export_compare(); }));
    top_row.add({{t.text("ttk::button", child(top, "clear"), "-text", "Clear captures", "-command",
                         handlers_.command([this] { clear_captures(); })),
                  5, 5}},
                true);
    top_row.add({{export_button}}, true);
}

void ComparePage::build_reference_row(const std::string& frame) {
    using tk::child;
    auto& t = tk_;
    const std::string ref = t.text("ttk::frame", child(frame, "ref"));
    t.call("pack", ref, "-fill", "x", "-pady", 4);
    t.call("pack", t.text("ttk::label", child(ref, "label"), "-text", "Reference animal"), "-side",
           "left");
    // The box offers names, not codes; refresh_compare turns the chosen name back into a code with
    // `code_of`.
    std::vector<std::string> names;
    for (const auto& [name, code] : inputs_.names()) names.push_back(name);
    t.call("pack", inputs_.combo(ref, "ref", names, 30), "-side", "left", "-padx", 5);
    const std::string hint =
        t.text("ttk::label", child(ref, "hint"), "-text",
               "Select table rows to show common-scale silhouettes. Click headings to sort.",
               "-style", "Muted.TLabel");
    t.call("pack", hint, "-side", "left", "-padx", 5, "-fill", "x", "-expand", 1);
    // The hint wraps in the room the row leaves it, so a narrow window or a large
    // text size never cuts it.
    handlers_.keep(tk::wrap_at_own_width(t, hint, {.within_width = true}));
}

void ComparePage::build_table(const std::string& frame) {
    using tk::child;
    auto& t = tk_;
    std::vector<std::string> ids;
    for (const auto& column : COLUMNS) ids.push_back(column.id);
    // "headings" alone hides the tree view's built-in first column, so the columns shown are
    // exactly COLUMNS, in the order `widths_` is indexed by.
    tree_ = t.text("ttk::treeview", child(frame, "tree"), "-columns", ids, "-show", "headings",
                   "-selectmode", "extended", "-height", MAX_ROWS);
    // Filled sideways but not expanded: spare height goes to the canvas, and the table's height
    // changes only through fit_rows.
    t.call("pack", tree_, "-fill", "x");
    // Shown beside and under the table only while it has rows or columns it
    // cannot show.
    const std::string scroll =
        t.text("ttk::scrollbar", child(frame, "scroll"), "-orient", "vertical", "-command",
               std::vector<std::string>{tree_, "yview"});
    const std::string xscroll =
        t.text("ttk::scrollbar", child(frame, "xscroll"), "-orient", "horizontal", "-command",
               std::vector<std::string>{tree_, "xview"});
    t.call(tree_, "configure", "-yscrollcommand", std::vector<std::string>{scroll, "set"},
           "-xscrollcommand", std::vector<std::string>{xscroll, "set"});
    scroll_.emplace(t, tree_, scroll, tk::SideScrollbar::Edge::right);
    xscroll_.emplace(t, tree_, xscroll, tk::SideScrollbar::Edge::bottom);
    tree_table_ = std::make_unique<TreeTable>(t, tree_);
    for (const auto& column : COLUMNS) {
        // A copy, since the heading's callback captures it and runs long after this loop has
        // ended.
        const std::string id = column.id;
        t.call(tree_, "heading", id, "-text", column.heading, "-command",
               handlers_.command([this, id] { sort(id); }));
        t.call(tree_, "column", id, "-width", column.width, "-anchor", column.west ? "w" : "e",
               "-stretch", column.stretch);
    }
    // The tree view raises this event for selections made by the program as well as by the user,
    // so selection() must not change the selection itself.
    handlers_.bind(tree_, "<<TreeviewSelect>>", [this] { selection(); });
}

void ComparePage::build_edit_row(const std::string& frame) {
    using tk::child;
    auto& t = tk_;
    const std::string edit = t.text("ttk::frame", child(frame, "edit"));
    t.call("pack", edit, "-fill", "x", "-pady", 6);
    auto& edit_row = handlers_.flow(edit);
    edit_row.add({{t.text("ttk::label", child(edit, "label"), "-text", "Edit selected animal:")}});
    const std::pair<const char*, const char*> fields[] = {
        {"Scale", "edit_scale"}, {"Cd", "edit_cd"}, {"Low", "edit_low"}, {"High", "edit_high"}};
    // The entries share their variables with `inputs_`: selection() fills them by setting the
    // variable, and apply_override() reads the typed text back under the same names.
    for (const auto& [label, name] : fields)
        edit_row.add(
            {{t.text("ttk::label", child(edit, std::string(name) + "_label"), "-text", label), 8,
              2},
             {t.text("ttk::entry", child(edit, name), "-textvariable", inputs_.var_name(name),
                     "-width", 6)}});
    edit_row.add({{t.text("ttk::button", child(edit, "apply"), "-text", "Apply", "-command",
                          handlers_.command([this] { apply_override(); })),
                   7, 7}});
    edit_row.add({{t.text("ttk::button", child(edit, "clear"), "-text", "Clear overrides",
                          "-command", handlers_.command([this] { clear_overrides(); }))}});
}

void ComparePage::build_panel(const std::string& frame) {
    using tk::child;
    auto& t = tk_;
    t.call("pack",
           t.text("ttk::label", child(frame, "note"), "-text",
                  "Full-fleece and shorn Suffolk are different source bodies; differences do not "
                  "isolate wool.",
                  "-style", "Muted.TLabel"),
           "-anchor", "w");
    canvas_ = t.text("canvas", child(frame, "panel"), "-highlightthickness", 0, "-height", 240);
    t.call("pack", canvas_, "-fill", "both", "-expand", 1);
    // The canvas takes the height left over, so a change of the table's height resizes it and
    // leads back here. That settles because fit_rows gets the same answer whatever number of rows
    // is set at the time.
    handlers_.bind(canvas_, "<Configure>", [this] {
        fit_rows();
        queue_compare_draw();
    });
}

int ComparePage::measure(const std::string& font, const std::string& text) {
    return tk_.to_int(tk_.call("font", "measure", font, text));
}

int ComparePage::line_height() {
    return tk_.to_int(tk_.call("font", "metrics", "TkDefaultFont", "-linespace"));
}

namespace {

// The font a style draws with, or `fallback` when the style names none.
std::string style_font(tk::Interp& tk, const char* style, const char* fallback) {
    std::string font = tk.text("ttk::style", "lookup", style, "-font");
    return font.empty() ? fallback : font;
}

}  // namespace

// Measures all headings and cells in the fonts the style really draws with and sets the columns
// from that. Must run before fit_rows, which adds up `widths_` and `least_name_`.
void ComparePage::fit_columns() {
    if (tree_.empty()) return;
    const std::string heading_font = style_font(tk_, "Treeview.Heading", "TkHeadingFont");
    const std::string row_font = style_font(tk_, "Treeview", "TkDefaultFont");
    std::vector<std::vector<std::string>> texts;
    for (const auto& row : table_.comparison()) texts.push_back(cells(row));
    const auto widths = column_widths(
        texts, [&](const std::string& text) { return measure(heading_font, text); },
        [&](const std::string& text) { return measure(row_font, text); });
    // Nothing to do for the same widths; this also spares the window a refit on each refresh that
    // only changes values.
    if (widths == widths_) return;
    widths_ = widths;
    // The name column gives way first, down to its heading's width; the tree view
    // shrinks it so, as it is the one that stretches.
    least_name_ = std::min(widths[0], measure(heading_font, COLUMNS[0].heading) + HEADING_PAD);
    // A number column's minimum equals its width, so it cannot be squeezed; only the first column
    // may go down to `least_name_`.
    for (std::size_t c = 0; c < COLUMNS.size(); ++c)
        tk_.call(tree_, "column", COLUMNS[c].id, "-width", widths[c], "-minwidth",
                 c == 0 ? least_name_ : widths[c]);
    name_room_ = -2;  // shown anew
    // The window's least size is measured from the columns' full widths, so it has to follow them.
    chrome_.refit_window();
}

// Does nothing until fit_columns has run once, as `widths_` is still zero then and would collapse
// the name column.
void ComparePage::natural_columns(bool on) {
    if (tree_.empty() || widths_[0] == 0) return;
    // While stretching, the tree view asks for the width it stretched to.
    if (on)
        tk_.call(tree_, "column", COLUMNS[0].id, "-width", widths_[0], "-stretch", 0);
    else
        tk_.call(tree_, "column", COLUMNS[0].id, "-stretch", 1);
}

// Works out the name column's width from the table's instead of asking Tk for it. With names
// needing 160, numbers taking 500 and a table of 620, the column gets 620 - 4 - 500 = 116, so
// names are cut to 116 less the cell padding. At 664 or more the column has its 160 and the names
// are shown whole, marked by -1.
void ComparePage::fit_names(int width) {
    int numbers = 0;
    for (std::size_t c = 1; c < COLUMNS.size(); ++c) numbers += widths_[c];
    const int column = std::max(least_name_, width - TREE_FRAME - numbers);
    const int room = column >= widths_[0] ? -1 : column - CELL_PAD;
    // Shortening measures names through Tk calls, so it is skipped while the room is the same.
    // Code that changes the font or the widths sets `name_room_` to -2 to get past this test.
    if (room == name_room_) return;
    name_room_ = room;
    if (room < 0) {
        tree_table_->shorten_first(nullptr);
        return;
    }
    const std::string font = style_font(tk_, "Treeview", "TkDefaultFont");
    // Room and font are captured by value, so the function does not depend on this call's locals.
    tree_table_->shorten_first([this, room, font](const std::string& text) {
        const auto in_font = [&](std::string_view t) { return measure(font, std::string(t)); };
        return in_font(text) <= room ? text : tk::with_ellipsis(text, room, in_font);
    });
}

// Shares the page's height between table and canvas, then shows or hides the scroll bars and
// refits the names. It runs on every resize and after the rows, widths or font change, and touches
// the table's height only when the number of rows differs.
void ComparePage::fit_rows() {
    if (tree_.empty()) return;
    const int page = tk_.to_int(tk_.call("winfo", "height", frame_));
    // Tk reports a height of 1 for a window not yet laid out; fitting to that would shrink the
    // table for nothing.
    if (page < 10) return;
    const int row = tk_.to_int(tk_.call("ttk::style", "lookup", "Treeview", "-rowheight"));
    // The row height is a divisor below, so it must be at least 1.
    if (row < 1) return;
    // Taking the current rows and the canvas's request off the page's request leaves a figure that
    // does not depend on either. With rows of 25 and a canvas asking for 240, a request of 700 at
    // 11 rows gives 700 - 240 - 275 = 185, and 525 at 4 rows gives 525 - 240 - 100 = 185 too.
    const int rows = tk_.to_int(tk_.call(tree_, "cget", "-height"));
    // Everything on the page but the table's rows and the panel.
    const int others = tk_.to_int(tk_.call("winfo", "reqheight", frame_)) -
                       tk_.to_int(tk_.call("winfo", "reqheight", canvas_)) - rows * row;
    const int line = line_height();
    // The least worthwhile panel: margins for names on a single line, and silhouettes three text
    // lines high.
    const int panel = panel_min_height(panel_margins(line, 1), 3 * line);
    int fit = std::clamp((page - others - panel) / row, MIN_ROWS, MAX_ROWS);
    // Without room for silhouettes, a short page keeps one row rather than cut
    // the controls under the table and the panel's note that says so.
    const int note = panel_note_height(line);
    // Tested before clamping, since `fit` has already been raised to the minimum. If the room left
    // beside the note is 30 with rows of 25, one row stays; from 50 on, both are kept.
    if ((page - others - panel) / row < MIN_ROWS)
        fit = std::clamp((page - others - note) / row, 1, MIN_ROWS);
    if (fit != rows) tk_.call(tree_, "configure", "-height", fit);
    const bool hidden = table_.comparison().size() > static_cast<std::size_t>(fit);
    // The number columns keep their widths; a window too narrow for them and the
    // least name column scrolls them.
    int total = least_name_;
    for (std::size_t c = 1; c < COLUMNS.size(); ++c) total += widths_[c];
    const int width = tk_.to_int(tk_.call("winfo", "width", tree_));
    // Each bar stands just outside the table, in room its packing leaves for it.
    scroll_->show(hidden);
    xscroll_->show(total + TREE_FRAME > width);
    // The width is 1 until the table is laid out, which is no width to shorten names to.
    if (width > 1) fit_names(width);
}

// Uses the state as it is now, unlike refresh_compare, which works from its key. The `compare::`
// is needed because this member hides the free function of the same name.
analysis_core::ConditionArgs ComparePage::animal_args(const std::string& code) {
    return compare::animal_args(recalc_.conditions(), overrides_, inputs_.v("coeff"),
                                inputs_.flag("sensitivity"), code);
}

std::vector<std::string> ComparePage::selected_ids() {
    return tree_table_->selection();
}

// The key gathers everything the rows depend on, and CompareTable rebuilds only when it differs
// from the last one. A new input that affects the rows must be added to the key, or the table will
// keep showing old values. Both ways out ask for a redraw, the second through selection().
void ComparePage::refresh_compare() {
    CompareKey key{
        inputs_.v("compare_mode"),   recalc_.conditions(), inputs_.v("coeff"), inputs_.v("ref"),
        inputs_.flag("sensitivity"), overrides_,           snapshots_};
    const bool changed = table_.refresh(
        recalc_.core(), key, inputs_.code_of(key.ref),
        [&](const std::string& code) {
            // Reads from the key and not from the live inputs, so that the rows match the key they
            // are stored under.
            return compare::animal_args(key.args, key.overrides, key.coeff, key.sensitivity, code);
        },
        *tree_table_);
    if (!changed) {
        queue_compare_draw();
        return;
    }
    // Widths first, since fit_rows needs them to decide on the horizontal bar and the names.
    fit_columns();
    fit_rows();
    selection();
}

void ComparePage::selection() {
    const auto ids = selected_ids();
    if (!ids.empty()) {
        // An id without a row leaves the edit fields as they were.
        if (const Row* row = table_.row(ids.front())) {
            inputs_.set("edit_scale", row->result.scale);
            inputs_.set("edit_cd", row->result.assumed_cd);
            inputs_.set("edit_low", row->result.cd_low);
            inputs_.set("edit_high", row->result.cd_high);
        }
    }
    queue_compare_draw();
}

void ComparePage::sort(const std::string& col) {
    table_.sort(col, *tree_table_);
    queue_compare_draw();
}

void ComparePage::apply_override() {
    try {
        const auto ids = selected_ids();
        // Throws on entries it refuses, before `overrides_` is touched, so a failed Apply leaves
        // the stored overrides as they were.
        const auto entry = check_override(inputs_.v("compare_mode"), ids,
                                          {inputs_.v("edit_scale"), inputs_.v("edit_cd"),
                                           inputs_.v("edit_low"), inputs_.v("edit_high")});
        compare::apply_override(overrides_, ids, entry);
        // The table is not updated here: the scheduled recalculation reaches refresh_compare,
        // which sees the changed overrides in its key.
        recalc_.schedule();
    } catch (const std::exception& e) {
        chrome_.dialogs().error(INVALID, e.what());
    }
}

void ComparePage::clear_overrides() {
    overrides_.clear();
    recalc_.schedule();
}

void ComparePage::capture() {
    try {
        const std::string name = inputs_.v("animal");
        const auto code = inputs_.code_of(name);
        // An unknown name becomes an exception so that it ends in the same dialog as a failed
        // calculation.
        if (!code) throw analysis_core::KeyError(name);
        const auto args = recalc_.conditions();
        const MotionTexts texts{inputs_.v("wind"), inputs_.flag("motion"), inputs_.v("walking"),
                                inputs_.v("heading"), inputs_.v("bearing")};
        // The size is read before the push, so the first capture is numbered 1. If the calculation
        // throws, neither the list nor the mode has changed.
        snapshots_.push_back(
            compare::capture(recalc_.core(), *code, args, texts, snapshots_.size()));
        inputs_.set("compare_mode", CAPTURED);
        chrome_.select(chrome_.compare_page());
    } catch (const std::exception& e) {
        chrome_.dialogs().error(INVALID, analysis_core::failure_text(e, "capture the condition"));
    }
}

// Numbering starts again at 1 afterwards, as labels count the snapshots held. The mode and the
// overrides stay as they are.
void ComparePage::clear_captures() {
    snapshots_.clear();
    recalc_.schedule();
}

void ComparePage::export_compare() {
    // With no rows, no file is asked for.
    if (table_.comparison().empty()) return;
    const auto path = chrome_.dialogs().save_file("", ".csv", {{"CSV", "*.csv"}}, "");
    // No path and an empty path both end the export quietly, without an error.
    if (!path || path->empty()) return;
    try {
        compare::export_compare(*path, table_.comparison());
    } catch (const std::exception& e) {
        // Shown in the window as well; the error still reaches Tk's report on
        // standard error.
        chrome_.dialogs().error("CSV export failed",
                                analysis_core::failure_text(e, "export the comparison"));
        throw;
    }
}

void ComparePage::theme() {
    if (canvas_.empty()) return;  // not built yet
    tk_.call(canvas_, "configure", "-background", chrome_.palette().panel);
    // Rows as tall as the font's lines need, never below the font size plus 13.
    const int size = tk_.to_int(tk_.call("font", "actual", "TkDefaultFont", "-size"));
    const int height = std::max(std::abs(size) + 13, line_height() + 3);
    if (tk_.to_int(tk_.call("ttk::style", "lookup", "Treeview", "-rowheight")) != height)
        tk_.call("ttk::style", "configure", "Treeview", "-rowheight", height);
    // Needed even if the column widths come out the same, when fit_columns returns early without
    // resetting it.
    name_room_ = -2;  // the names are measured in the new font
    fit_columns();
    fit_rows();
}

// Stops a pending redraw from firing once the window's widgets are gone.
void ComparePage::close() {
    job_.cancel();
}

}  // namespace compare
