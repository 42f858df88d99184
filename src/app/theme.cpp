// The light and dark palettes, the named fonts and the themed styles.
#include "app/app.hpp"
#include "app/platform.hpp"

#include <algorithm>
#include "charts/graphs_page.hpp"
#include "compare/compare_page.hpp"
#include "explore/explore_page.hpp"

namespace app {

struct Colours {
    window::Palette palette;
    std::string link;
    std::string disabled;  // text of controls that take no input
    std::string trough;    // scroll bar troughs, near the page colour
    std::string thumb;     // scroll bar thumbs, at least 1.8:1 on the trough
    std::string thumb_active;
    std::string edge;  // the border of an empty check box, plain on the page and in the field
};

namespace {

using Words = std::vector<std::string>;

Colours colours(bool dark) {
    // Thumb on trough: 2.75:1 dark, 2.07:1 light (WCAG relative luminance).
    if (dark)
        return {{"#151b23", "#222c38", "#edf1f5", "#aebbc8", "#416e8a", true},
                "#8acaff",
                "#66727f",
                "#1c242e",
                "#5a6878",
                "#6e7e8f",
                "#8a97a5"};
    return {{"#f2f4f6", "#ffffff", "#18232c", "#52616d", "#c6e0ed", false},
            "#155d91",
            "#9aa3ab",
            "#e6eaee",
            "#9aa5b0",
            "#86929e",
            "#6b7783"};
}

// Serif families in order of preference; the machine may have none of them.
constexpr const char* SERIFS[] = {"DejaVu Serif", "Liberation Serif", "Noto Serif", "FreeSerif"};

// True when `item` is among the words of `font families` or `font names`.
bool font_listed(tk::Interp& tk, const char* what, const std::string& item) {
    for (const auto& word : tk.call("font", what).list())
        if (word.str() == item) return true;
    return false;
}

std::string serif_family(tk::Interp& tk) {
    for (const char* serif : SERIFS)
        if (font_listed(tk, "families", serif)) return serif;
    return "serif";
}

// Creates the named font on first use, then sets its family, size and weight.
void named_font(tk::Interp& tk, const std::string& name, const std::string& family, int size,
                const std::string& weight) {
    tk.call("font", font_listed(tk, "names", name) ? "configure" : "create", name, "-family",
            family, "-size", size, "-weight", weight);
}

}  // namespace

// Reads: the variables `theme` and `font`. Changes: the palette, the named fonts,
// every themed style and the colours of the canvases and lists. Ends by scheduling
// a recalculation.
void App::theme() {
    const std::string choice = variables_->v("theme");
    const bool dark = choice == "Dark" || (choice == "System" && system_dark());
    const Colours c = colours(dark);
    frame_->set_palette(c.palette);
    const int size = frame_->font_size();
    // TkCaptionFont carries the message of the message boxes, the Help box among them.
    for (const char* font :
         {"TkDefaultFont", "TkTextFont", "TkMenuFont", "TkHeadingFont", "TkCaptionFont"})
        tk_.call("font", "configure", font, "-size", size);
    const std::string serif = serif_family(tk_);
    named_font(tk_, window::TITLE_FONT, serif, size + 9, "bold");
    named_font(tk_, window::HEADING_FONT, serif, size + 3, "bold");
    named_font(tk_, window::COMPASS_FONT, tk_.text("font", "actual", "TkDefaultFont", "-family"),
               size - 3, "normal");
    theme_styles(size, c);
    frame_->theme_link(size, c.link);
    tk_.call(".", "configure", "-background", c.palette.bg);
    tk_.call("option", "add", "*TCombobox*Listbox.background", c.palette.panel);
    tk_.call("option", "add", "*TCombobox*Listbox.foreground", c.palette.fg);
    explore_->theme();
    compare_->theme();
    graphs_->theme();
    refit();
    // The compass and the camera text take their sizes in the next recalculation.
    refit_after_update_ = true;
    schedule();
}

// The rows' requested widths follow the fonts once Tk has laid them out; the
// window's least size follows the column and the rows.
void App::refit() {
    fit_job_.arm(0, [this] {
        explore_->fit_controls();
        fit_window();
    });
}

void App::theme_styles(int size, const Colours& c) {
    const window::Palette& p = c.palette;
    const auto configure = [&](const std::string& style, const Words& options) {
        std::vector<tk::Obj> words{tk::Obj(tk::to_obj("ttk::style")),
                                   tk::Obj(tk::to_obj("configure")), tk::Obj(tk::to_obj(style))};
        for (const auto& word : options) words.emplace_back(tk::to_obj(word));
        tk_.eval(words);
    };
    const auto map = [&](const std::string& style, const std::string& option,
                         const std::string& state, const std::string& value) {
        tk_.call("ttk::style", "map", style, option, Words{state, value});
    };
    // The focus ring of buttons and check buttons is drawn in the text colour, two
    // pixels wide, so Tab shows where it went in both palettes.
    configure(".", {"-background", p.bg, "-foreground", p.fg, "-font", "TkDefaultFont",
                    "-focuscolor", p.fg, "-focusthickness", "2"});
    tk_.call("ttk::style", "map", ".", "-foreground", Words{"disabled", c.disabled});
    configure("TFrame", {"-background", p.bg});
    configure("TLabel", {"-background", p.bg, "-foreground", p.fg});
    configure("Muted.TLabel", {"-foreground", p.muted});
    configure("Title.TLabel", {"-font", window::TITLE_FONT});
    configure("Heading.TLabel", {"-font", window::HEADING_FONT});
    configure("TLabelframe", {"-background", p.bg, "-foreground", p.fg});
    configure("TLabelframe.Label", {"-background", p.bg, "-foreground", p.fg});
    configure("TButton", {"-background", p.panel, "-foreground", p.fg, "-padding", "4"});
    // A state map replaces the theme's whole map for its option, so "disabled" is
    // named first wherever a map sets the text or the field: the first match wins.
    tk_.call("ttk::style", "map", "TButton", "-background",
             Words{"disabled", p.bg, "active", p.accent});
    tk_.call("ttk::style", "map", "TButton", "-foreground",
             Words{"disabled", c.disabled, "active", p.fg});
    configure("TEntry", {"-fieldbackground", p.panel, "-foreground", p.fg, "-insertcolor", p.fg});
    // Entries, combo boxes and the comparison table show the focus as a border in the
    // link colour.
    for (const char* style : {"TEntry", "TCombobox", "Treeview"}) {
        tk_.call("ttk::style", "map", style, "-bordercolor", Words{"focus", c.link});
        tk_.call("ttk::style", "map", style, "-lightcolor", Words{"focus", c.link});
        tk_.call("ttk::style", "map", style, "-darkcolor", Words{"focus", c.link});
    }
    map("TEntry", "-foreground", "disabled", c.disabled);
    configure("TCombobox", {"-fieldbackground", p.panel, "-background", p.panel, "-foreground",
                            p.fg, "-arrowcolor", p.fg});
    tk_.call("ttk::style", "map", "TCombobox", "-fieldbackground",
             Words{"disabled", p.bg, "readonly", p.panel});
    tk_.call("ttk::style", "map", "TCombobox", "-foreground",
             Words{"disabled", c.disabled, "readonly", p.fg});
    map("TCombobox", "-selectbackground", "readonly", p.panel);
    map("TCombobox", "-selectforeground", "readonly", p.fg);
    configure("Treeview", {"-background", p.panel, "-fieldbackground", p.panel, "-foreground", p.fg,
                           "-rowheight", std::to_string(size + 13)});
    map("Treeview", "-background", "selected", p.accent);
    map("Treeview", "-foreground", "selected", p.fg);
    configure("Treeview.Heading", {"-background", p.bg, "-foreground", p.fg});
    theme_check_buttons(c);
    theme_sliders(c);
    configure("ActiveTab.TButton", {"-background", p.accent, "-foreground", p.fg, "-padding", "4"});
}

// Check boxes: off is the field colour inside a plain border, on is the accent with a
// cross in the text colour; the box grows with the text, as the label does.
void App::theme_check_buttons(const Colours& c) {
    const window::Palette& p = c.palette;
    const int ascent = tk_.to_int(tk_.call("font", "metrics", "TkDefaultFont", "-ascent"));
    const int box = std::max(10, ascent * 9 / 10);
    const int gap = std::max(4, box / 3);
    tk_.call("ttk::style", "configure", "TCheckbutton", "-background", p.bg, "-foreground", p.fg,
             "-indicatorsize", box, "-indicatormargin", Words{"1", "1", std::to_string(gap), "1"},
             "-indicatorbackground", p.panel, "-indicatorforeground", p.fg, "-upperbordercolor",
             c.edge, "-lowerbordercolor", c.edge);
    tk_.call("ttk::style", "map", "TCheckbutton", "-background", Words{"active", p.bg});
    tk_.call("ttk::style", "map", "TCheckbutton", "-foreground", Words{"disabled", c.disabled});
    tk_.call("ttk::style", "map", "TCheckbutton", "-indicatorbackground",
             Words{"disabled", p.bg, "pressed", p.panel, "selected", p.accent});
    tk_.call("ttk::style", "map", "TCheckbutton", "-indicatorforeground",
             Words{"disabled", c.disabled});
    for (const char* side : {"-upperbordercolor", "-lowerbordercolor"})
        tk_.call("ttk::style", "map", "TCheckbutton", side, Words{"disabled", c.disabled});
}

// Scroll bars: a thumb that stands out from a trough near the page colour.
// The angle slider keeps its colours; disabled, it is drawn flat in the page colour
// with the edge of disabled text, as disabled buttons are.
void App::theme_sliders(const Colours& c) {
    const window::Palette& p = c.palette;
    const Words lit{"disabled", p.bg, "pressed", c.thumb_active, "active", c.thumb_active};
    tk_.call("ttk::style", "configure", "TScrollbar", "-troughcolor", c.trough, "-background",
             c.thumb, "-lightcolor", c.thumb, "-darkcolor", c.thumb, "-bordercolor", c.trough,
             "-arrowcolor", p.fg);
    for (const char* option : {"-background", "-lightcolor", "-darkcolor"})
        tk_.call("ttk::style", "map", "TScrollbar", option, lit);
    tk_.call("ttk::style", "map", "TScrollbar", "-arrowcolor", Words{"disabled", c.disabled});

    tk_.call("ttk::style", "configure", "TScale", "-background", p.bg, "-troughcolor", p.panel);
    for (const char* option : {"-background", "-lightcolor", "-darkcolor", "-troughcolor"})
        tk_.call("ttk::style", "map", "TScale", option, Words{"disabled", p.bg});
    tk_.call("ttk::style", "map", "TScale", "-bordercolor", Words{"disabled", c.disabled});
}

}  // namespace app
