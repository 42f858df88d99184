// The window frame: header, toolbar, footer and the page deck.
#include "app/app.hpp"
#include "app/constants.hpp"
#include "tk/path.hpp"

namespace app {

// Builds the window's widget tree under one padded frame, from the outside in. The header, toolbar
// and footer are packed first and the page deck last, so the deck gets the room they leave.
// ui_deck stores the paths of three empty page frames in explore_, compare_ and graphs_; the calls
// after it fill the window's contents, and build_compare and build_graphs read compare_ and
// graphs_, so they cannot come earlier. These two also go through pages_, which make_pages has to
// have set before this runs.
void App::ui() {
    const std::string outer = ".outer";
    tk_.call("ttk::frame", outer, "-padding", 12);
    tk_.call("pack", outer, "-fill", "both", "-expand", 1);
    ui_header(outer);
    ui_toolbar(outer);
    ui_footer(outer);
    ui_deck(outer);
    // Tab follows the stacking order of siblings: the footer, packed before the
    // deck so that it keeps its room, comes after the pages as it does on screen.
    tk_.call("raise", tk::child(outer, "footer"));
    ui_controls();
    ui_view_area();
    build_compare();
    build_graphs();
}

void App::ui_header(const std::string& outer) {
    const std::string hdr = tk::child(outer, "hdr");
    tk_.call("ttk::frame", hdr);
    // Two values for -pady pad the top and the bottom separately: nothing above the header, 8
    // pixels between it and the toolbar.
    tk_.call("pack", hdr, "-side", "top", "-fill", "x", "-pady",
             std::vector<std::string>{"0", "8"});
    tk_.call("ttk::label", tk::child(hdr, "title"), "-text", "Quorvane", "-style", "Title.TLabel");
    tk_.call("pack", tk::child(hdr, "title"), "-side", "left");
    // The frame sits at the right edge while its own children pack from the left, so the version
    // reads before the manual button.
    const std::string side = tk::child(hdr, "side");
    tk_.call("ttk::frame", side);
    tk_.call("pack", side, "-side", "right");
    tk_.call("ttk::label", tk::child(side, "version"), "-text", std::string("Vettrel  ") + VERSION);
    tk_.call("pack", tk::child(side, "version"), "-side", "left");
    manual_button_ = tk::child(side, "manual");
    tk_.call("ttk::button", manual_button_, "-text", "User Manual", "-command",
             command([this] { open_manual(); }));
    tk_.call("pack", manual_button_, "-side", "left");
}

void App::ui_toolbar(const std::string& outer) {
    const std::string bar = tk::child(outer, "bar");
    tk_.call("ttk::frame", bar);
    tk_.call("pack", bar, "-side", "top", "-fill", "x", "-pady",
             std::vector<std::string>{"0", "8"});
    // Labels and choices all pack from the left, so the order of the calls below is their order on
    // screen.
    const auto label = [&](const std::string& name, const std::string& text) {
        tk_.call("ttk::label", tk::child(bar, name), "-text", text);
        tk_.call("pack", tk::child(bar, name), "-side", "left");
    };
    label("appearance", "Appearance");
    tk_.call("pack", combo(bar, "theme", {"System", "Light", "Dark"}, 9), "-side", "left");
    label("text", "Text");
    // The sizes are texts; prefs_to_save turns the font variable back into a number with
    // whole_number, so "14" is saved as 14 and a text that is no number as 11.
    tk_.call("pack", combo(bar, "font", {"10", "11", "12", "14", "16"}, 4), "-side", "left");
    label("units", "Units");
    tk_.call("pack", combo(bar, "units", {"Both", "Metric", "US customary"}, 13), "-side", "left");
    const auto button = [&](const std::string& name, const std::string& text,
                            std::function<void()> run) {
        tk_.call("ttk::button", tk::child(bar, name), "-text", text, "-command",
                 command(std::move(run)));
        tk_.call("pack", tk::child(bar, name), "-side", "right");
    };
    // Created as reset, help, export; raising help and then reset leaves the stacking order
    // export, help, reset. A new button here needs its place in that loop too.
    button("reset", "Reset", [this] { reset(); });
    button("help", "Help", [this] { help(); });
    button("export", "Export result", [this] { export_json(); });
    // Packed from the right edge, they read Export result, Help, Reset: Tab takes
    // them in that order.
    for (const char* name : {"help", "reset"}) tk_.call("raise", tk::child(bar, name));
}

void App::ui_footer(const std::string& outer) {
    const std::string footer = tk::child(outer, "footer");
    tk_.call("ttk::frame", footer);
    tk_.call("pack", footer, "-side", "bottom", "-fill", "x", "-pady",
             std::vector<std::string>{"6", "0"});
    // Only column 0 has a weight, so it takes the spare width and the book link in column 1 stays
    // at the right edge.
    tk_.call("grid", "columnconfigure", footer, 0, "-weight", 1);
    status_ = std::make_unique<tk::StringVar>(tk_, "status", "Ready");
    const std::vector<std::pair<std::string, std::string>> lines{
        {"status", ""},
        {"fixed",
         "Geometric projections • hypothetical drag coefficients • not CFD or measured animal "
         "drag"},
        {"note",
         "Forces scale with the square of the relative wind speed and with the assumed Cd."},
    };
    // Row 0 is built by ui_status_line, so its text in the list is not used; it stretches across
    // the column ("ew"), while the other rows keep their own width at the left.
    for (std::size_t row = 0; row < lines.size(); ++row) {
        const std::string path = tk::child(footer, lines[row].first);
        if (row == 0)
            ui_status_line(path);
        else
            tk_.call("ttk::label", path, "-text", lines[row].second, "-style", "Muted.TLabel");
        tk_.call("grid", path, "-row", row, "-column", 0, "-sticky", row == 0 ? "ew" : "w");
    }
    book_link_ = tk::child(footer, "book");
    // A label is skipped by Tab unless -takefocus is set, and the key bindings below work only
    // while it has the focus.
    tk_.call("label", book_link_, "-text", "Book website", "-cursor", "hand2", "-borderwidth", 0,
             "-highlightthickness", 0, "-padx", 3, "-pady", 1, "-takefocus", 1);
    // The row span equals the number of entries in lines, which centres the link beside them; a
    // further line needs a larger span.
    tk_.call("grid", book_link_, "-row", 0, "-column", 1, "-rowspan", 3, "-sticky", "e");
    for (const char* sequence : {"<Button-1>", "<Return>", "<space>"})
        bind(book_link_, sequence, [this] { open_book(); });
    fit_status_line_to(footer);
}

void App::ui_deck(const std::string& outer) {
    tabs_ = std::make_unique<TabDeck>(tk_, tk::child(outer, "tabs"));
    tk_.call("pack", tabs_->path(), "-fill", "both", "-expand", 1);
    // The pages are children of the deck's body, and their paths are kept in members because their
    // contents are built after this method returns.
    explore_ = tk::child(tabs_->body(), "explore");
    compare_ = tk::child(tabs_->body(), "compare");
    graphs_ = tk::child(tabs_->body(), "graphs");
    for (const auto& page : {explore_, compare_, graphs_})
        tk_.call("ttk::frame", page, "-padding", 8);
    tabs_->add(explore_, "Explore animal");
    tabs_->add(compare_, "Compare");
    tabs_->add(graphs_, "Graphs");
    // Set after the pages are added, so no add can reach tab_changed through it while the pages
    // are still empty frames.
    tabs_->on_change = [this] { tab_changed(); };
}

}  // namespace app
