// The light and dark palettes, the named fonts and the themed styles.
#include "app/app.hpp"
#include "app/platform.hpp"

namespace app {

struct Colours {
    Palette palette;
    std::string link;
};

namespace {

using Words = std::vector<std::string>;

Colours colours(bool dark) {
    if (dark) return {{"#151b23", "#222c38", "#edf1f5", "#aebbc8", "#416e8a", true}, "#8acaff"};
    return {{"#f2f4f6", "#ffffff", "#18232c", "#52616d", "#c6e0ed", false}, "#155d91"};
}

}  // namespace

// Reads: the variables `theme` and `font`. Changes: the palette, the named fonts,
// every themed style and the colours of the canvases and lists. Ends by scheduling
// a recalculation.
void App::theme() {
    const std::string choice = v("theme");
    const bool dark = choice == "Dark" || (choice == "System" && system_dark());
    const Colours c = colours(dark);
    palette_ = c.palette;
    const int size = font_size();
    for (const char* font : {"TkDefaultFont", "TkTextFont", "TkMenuFont", "TkHeadingFont"})
        tk_.call("font", "configure", font, "-size", size);
    theme_styles(size, c);
    theme_widgets(size, c);
    theme_pages();
    schedule();
}

void App::theme_styles(int size, const Colours& c) {
    const Palette& p = c.palette;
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
    const Words georgia_title{"Georgia", std::to_string(size + 9), "bold"};
    const Words georgia_heading{"Georgia", std::to_string(size + 3), "bold"};
    configure(".", {"-background", p.bg, "-foreground", p.fg, "-font", "TkDefaultFont"});
    configure("TFrame", {"-background", p.bg});
    configure("TLabel", {"-background", p.bg, "-foreground", p.fg});
    configure("Muted.TLabel", {"-foreground", p.muted});
    tk_.call("ttk::style", "configure", "Title.TLabel", "-font", georgia_title);
    tk_.call("ttk::style", "configure", "Heading.TLabel", "-font", georgia_heading);
    configure("TLabelframe", {"-background", p.bg, "-foreground", p.fg});
    configure("TLabelframe.Label", {"-background", p.bg, "-foreground", p.fg});
    configure("TButton", {"-background", p.panel, "-foreground", p.fg, "-padding", "4"});
    map("TButton", "-background", "active", p.accent);
    map("TButton", "-foreground", "active", p.fg);
    configure("TEntry", {"-fieldbackground", p.panel, "-foreground", p.fg, "-insertcolor", p.fg});
    configure("TCombobox", {"-fieldbackground", p.panel, "-background", p.panel, "-foreground",
                            p.fg, "-arrowcolor", p.fg});
    map("TCombobox", "-fieldbackground", "readonly", p.panel);
    map("TCombobox", "-foreground", "readonly", p.fg);
    map("TCombobox", "-selectbackground", "readonly", p.panel);
    map("TCombobox", "-selectforeground", "readonly", p.fg);
    configure("Treeview", {"-background", p.panel, "-fieldbackground", p.panel, "-foreground", p.fg,
                           "-rowheight", std::to_string(size + 13)});
    map("Treeview", "-background", "selected", p.accent);
    map("Treeview", "-foreground", "selected", p.fg);
    configure("Treeview.Heading", {"-background", p.bg, "-foreground", p.fg});
    configure("TCheckbutton", {"-background", p.bg, "-foreground", p.fg});
    map("TCheckbutton", "-background", "active", p.bg);
    configure("TScale", {"-background", p.bg, "-troughcolor", p.panel});
    configure("ActiveTab.TButton", {"-background", p.accent, "-foreground", p.fg, "-padding", "4"});
}

void App::theme_widgets(int size, const Colours& c) {
    const Palette& p = c.palette;
    tk_.call(book_link_, "configure", "-background", p.bg, "-foreground", c.link, "-font",
             Words{"TkDefaultFont", std::to_string(size), "underline"});
    tk_.call(".", "configure", "-background", p.bg);
    tk_.call("option", "add", "*TCombobox*Listbox.background", p.panel);
    tk_.call("option", "add", "*TCombobox*Listbox.foreground", p.fg);
    tk_.call(explore_widgets_.view, "configure", "-background", p.panel);
    tk_.call(explore_widgets_.compass, "configure", "-background", p.panel);
    tk_.call(control_canvas_, "configure", "-background", p.bg);
}

}  // namespace app
