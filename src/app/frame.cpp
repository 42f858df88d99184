// The window frame: header, toolbar, footer and the page deck.
#include "app/frame.hpp"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "app/constants.hpp"
#include "app/prefs.hpp"
#include "tk/path.hpp"

namespace app {

// Builds the widgets under `.outer` and routes their clicks to the callbacks in `actions_`, so the
// chrome knows nothing of what a button does. The constructor makes no widget; `build` must run
// before the page, status and link members are used, because it fills `tabs_`, `status_` and
// `book_link_`. The toolbar's selectors come from `inputs_`, and `font_size` reads the text
// selector's value back from there.
Frame::Frame(tk::Interp& tk, window::Inputs& inputs, std::unique_ptr<window::Dialogs> dialogs,
             FrameActions actions)
    : tk_(tk),
      inputs_(inputs),
      dialogs_(std::move(dialogs)),
      actions_(std::move(actions)),
      handlers_(tk) {}

// The text is wrapped as a JSON value because `whole_number` takes one. No range is checked here,
// and a text that is no whole number throws with that text in the message.
int Frame::font_size() const {
    const auto size = whole_number(nlohmann::ordered_json(inputs_.v("font")));
    if (!size)
        throw analysis_core::ValueError("Text size: " + inputs_.v("font") +
                                        " is not a whole number.");
    return *size;
}

void Frame::build() {
    const std::string outer = ".outer";
    tk_.call("ttk::frame", outer, "-padding", 12);
    tk_.call("pack", outer, "-fill", "both", "-expand", 1);
    // The packer hands out room in call order: header, then toolbar below it, then the footer at
    // the bottom. The deck comes last and gets what is left, so it is the first to shrink in a
    // short window.
    ui_header(outer);
    ui_toolbar(outer);
    ui_footer(outer);
    ui_deck(outer);
    // Tab follows the stacking order of siblings: the footer, packed before the
    // deck so that it keeps its room, comes after the pages as it does on screen.
    tk_.call("raise", tk::child(outer, "footer"));
}

void Frame::ui_header(const std::string& outer) {
    const std::string hdr = tk::child(outer, "hdr");
    tk_.call("ttk::frame", hdr);
    tk_.call("pack", hdr, "-side", "top", "-fill", "x", "-pady",
             std::vector<std::string>{"0", "8"});
    tk_.call("ttk::label", tk::child(hdr, "title"), "-text", "Quorvane", "-style", "Title.TLabel");
    const std::string side = tk::child(hdr, "side");
    tk_.call("ttk::frame", side);
    auto& row = handlers_.flow(hdr);
    row.add({{tk::child(hdr, "title")}});
    row.add({{side}}, true);
    tk_.call("ttk::label", tk::child(side, "version"), "-text", std::string("Vettrel  ") + VERSION);
    tk_.call("pack", tk::child(side, "version"), "-side", "left");
    manual_button_ = tk::child(side, "manual");
    tk_.call("ttk::button", manual_button_, "-text", "User Manual", "-command",
             handlers_.command([this] { actions_.open_manual(); }));
    tk_.call("pack", manual_button_, "-side", "left");
}

void Frame::ui_toolbar(const std::string& outer) {
    const std::string bar = tk::child(outer, "bar");
    tk_.call("ttk::frame", bar);
    tk_.call("pack", bar, "-side", "top", "-fill", "x", "-pady",
             std::vector<std::string>{"0", "8"});
    // A label and its selector stay on one line; the buttons keep to the right end.
    auto& row = handlers_.flow(bar);
    const auto labelled = [&](const std::string& name, const std::string& text,
                              const std::string& selector) {
        tk_.call("ttk::label", tk::child(bar, name), "-text", text);
        row.add({{tk::child(bar, name)}, {selector}});
    };
    labelled("appearance", "Appearance",
             inputs_.combo(bar, "theme", {"System", "Light", "Dark"}, 9));
    labelled("text", "Text", inputs_.combo(bar, "font", {"10", "11", "12", "14", "16"}, 4));
    labelled("units", "Units", inputs_.combo(bar, "units", {"Both", "Metric", "US customary"}, 13));
    std::vector<std::string> buttons;
    const auto button = [&](const std::string& name, const std::string& text,
                            std::function<void()> run) {
        tk_.call("ttk::button", tk::child(bar, name), "-text", text, "-command",
                 handlers_.command(std::move(run)));
        // Inserting at the front turns the creation order reset, help, export into export, help,
        // reset, which is the order the row receives them in.
        buttons.insert(buttons.begin(), tk::child(bar, name));
    };
    button("reset", "Reset", [this] { actions_.reset(); });
    button("help", "Help", [this] { actions_.help(); });
    button("export", "Export result", [this] { actions_.export_result(); });
    for (const auto& path : buttons) row.add({{path}}, true);
    // Tab follows the stacking order: Export result, Help, Reset, as they read.
    for (const char* name : {"help", "reset"}) tk_.call("raise", tk::child(bar, name));
}

void Frame::ui_footer(const std::string& outer) {
    const std::string footer = tk::child(outer, "footer");
    tk_.call("ttk::frame", footer);
    tk_.call("pack", footer, "-side", "bottom", "-fill", "x", "-pady",
             std::vector<std::string>{"6", "0"});
    // The spare width goes to column 0, so the text lines stretch while the link's column keeps
    // its own width.
    tk_.call("grid", "columnconfigure", footer, 0, "-weight", 1);
    status_ = std::make_unique<tk::StringVar>(tk_, "status", "Ready");
    const std::string status = tk::child(footer, "status");
    ui_status_line(status);
    tk_.call("grid", status, "-row", 0, "-column", 0, "-sticky", "ew");
    const std::vector<std::pair<std::string, std::string>> lines{
        {"fixed",
         "Geometric projections • hypothetical drag coefficients • not CFD or measured animal "
         "drag"},
        {"note",
         "Forces scale with the square of the relative wind speed and with the assumed Cd."},
    };
    // The fixed lines take the column's width and wrap in it, so a narrow window
    // never cuts them behind the link.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Row 0 holds the status line, so line `i` goes into row `i + 1`: "fixed" into 1 and
        // "note" into 2.
        const std::string path = tk::child(footer, lines[i].first);
        tk_.call("ttk::label", path, "-text", lines[i].second, "-style", "Muted.TLabel");
        tk_.call("grid", path, "-row", i + 1, "-column", 0, "-sticky", "ew");
        handlers_.keep(tk::wrap_at_own_width(tk_, path));
        footer_lines_.push_back(path);
    }
    book_link_ = tk::child(footer, "book");
    // A Tk label is no Tab stop by default, hence `-takefocus`; Return and space then open the
    // book as a click does.
    tk_.call("label", book_link_, "-text", "Book website", "-cursor", "hand2", "-borderwidth", 0,
             "-highlightthickness", 0, "-padx", 3, "-pady", 1, "-takefocus", 1);
    tk_.call("grid", book_link_, "-row", 0, "-column", 1, "-rowspan", 3, "-sticky", "e");
    for (const char* sequence : {"<Button-1>", "<Return>", "<space>"})
        handlers_.bind(book_link_, sequence, [this] { actions_.open_book(); });
    // Where the footer is too narrow for the fixed lines beside the link, the link
    // keeps to the status line and the fixed lines take the whole width below it.
    const auto place_link = [this, footer] {
        // The texts are measured unwrapped, so the answer does not depend on how the lines are
        // wrapped at the moment.
        int widest = 0;
        for (const auto& path : footer_lines_)
            widest =
                std::max(widest, tk_.to_int(tk_.call("font", "measure", tk::label_font(tk_, path),
                                                     tk_.call(path, "cget", "-text"))));
        // With a widest line of 600 and a link of 100 pixels the need is 700: a footer of 699 is
        // narrow, one of 700 is not.
        const int need = widest + tk_.to_int(tk_.call("winfo", "reqwidth", book_link_));
        const bool narrow = tk_.to_int(tk_.call("winfo", "width", footer)) < need;
        // A row span of 1 marks the narrow layout as already in place. Leaving when nothing
        // changes matters because this runs on every footer change, and gridding again can itself
        // resize the footer.
        if ((tk_.text("grid", "info", book_link_).find("-rowspan 1") != std::string::npos) ==
            narrow)
            return;
        // Both spans change together: the lines may reach into column 1 only when the link has
        // left rows 1 and 2, or they would overlap.
        tk_.call("grid", "configure", book_link_, "-rowspan", narrow ? 1 : 3);
        for (const auto& path : footer_lines_)
            tk_.call("grid", "configure", path, "-columnspan", narrow ? 2 : 1);
    };
    // The callback outlives this function, so it holds its own copy of `footer`.
    fit_status_line_to(footer, place_link);
}

void Frame::ui_deck(const std::string& outer) {
    tabs_ = std::make_unique<TabDeck>(tk_, tk::child(outer, "tabs"));
    tk_.call("pack", tabs_->path(), "-fill", "both", "-expand", 1);
    explore_ = tk::child(tabs_->body(), "explore");
    compare_ = tk::child(tabs_->body(), "compare");
    graphs_ = tk::child(tabs_->body(), "graphs");
    for (const auto& page : {explore_, compare_, graphs_})
        tk_.call("ttk::frame", page, "-padding", 8);
    tabs_->add(explore_, "Explore animal");
    tabs_->add(compare_, "Compare");
    tabs_->add(graphs_, "Graphs");
    // Set after the pages are added, so that showing the first one during `build` does not call
    // `tab_changed`.
    tabs_->on_change = [this] { actions_.tab_changed(); };
}

// Needs the new palette set beforehand, since the background comes from `palette_`. The ring of 2
// replaces the 0 given at creation and makes the link 4 pixels wider, which `place_link` picks up
// by asking for the requested width each time.
void Frame::theme_link(int size, const std::string& link) {
    // The link's focus ring is drawn in its own colour and hidden in the page colour.
    tk_.call(book_link_, "configure", "-background", palette_.bg, "-foreground", link, "-font",
             std::vector<std::string>{"TkDefaultFont", std::to_string(size), "underline"},
             "-highlightthickness", 2, "-highlightcolor", link, "-highlightbackground",
             palette_.bg);
}

}  // namespace app
