// The Explore page's scrolling controls column: the inputs, the motion and
// advanced panels, the angle slider and the results box.
#include <algorithm>

#include "explore/explore_page.hpp"
#include "tk/path.hpp"

namespace explore {

namespace {

using Words = std::vector<std::string>;

// The column's width at the base text size, and its canvas's share of it; the
// column grows past it when a row needs more at the fonts in use.
constexpr int COLUMN_WIDTH = 340;
constexpr int CANVAS_WIDTH = 320;
// Lies on both sides of the inputs, so `fit_controls` counts it twice.
constexpr int CONTROLS_PADDING = 5;
// The animal box's requested width in characters, which `fit_controls` takes off again when it
// measures the real names.
constexpr int ANIMAL_CHARS = 32;
// Wrap lengths of the hints and the result text at the least column width.
constexpr int HINT_WRAP = 300;
constexpr int RESULT_WRAP = 295;
// Wheel events over the column go to these tags: the first scrolls, the second
// keeps the widget's own class (a combo box would change its value) from acting.
constexpr const char* WHEEL_TAG = "QvControlsWheel";
constexpr const char* WHEEL_STOP = "QvControlsWheelStop";
// Under X11, Tk has traditionally reported wheel steps as presses of buttons 4 and 5 instead of
// `<MouseWheel>`.
constexpr const char* WHEEL_EVENTS[] = {"<MouseWheel>", "<Button-4>", "<Button-5>"};

// A labelled frame of field rows whose entry column takes the extra width.
std::string field_panel(tk::Interp& tk, const std::string& path, const std::string& text) {
    tk.call("ttk::labelframe", path, "-text", text, "-padding", 6);
    tk.call("grid", "columnconfigure", path, 1, "-weight", 1);
    return path;
}

// A widget across both columns of a field panel, aligned to the west.
void span_row(tk::Interp& tk, const std::string& widget, int row) {
    tk.call("grid", widget, "-row", row, "-column", 0, "-columnspan", 2, "-sticky", "w");
}

}  // namespace

// Builds the column from the outside in: a frame of fixed width, in it a canvas and a scrollbar,
// and in the canvas one window item holding the frame of all inputs. This must run before
// `fit_controls`, which reads the widgets stored here.
void ExplorePage::ui_controls(const std::string& frame) {
    const std::string left = tk::child(frame, "left");
    tk_.call("ttk::frame", left, "-width", COLUMN_WIDTH);
    // Without this the frame would shrink or grow to its children and ignore the width that is set
    // on it.
    tk_.call("pack", "propagate", left, 0);
    tk_.call("pack", left, "-side", "left", "-fill", "y", "-padx", Words{"0", "10"});
    widgets_.left = left;

    control_canvas_ = tk::child(left, "canvas");
    const std::string scroll = tk::child(left, "scroll");
    // Canvas and scrollbar drive each other: the canvas reports its view to `set`, and the
    // scrollbar moves the canvas through `yview`.
    tk_.call("canvas", control_canvas_, "-highlightthickness", 0, "-width", CANVAS_WIDTH,
             "-yscrollcommand", Words{scroll, "set"});
    tk_.call("ttk::scrollbar", scroll, "-orient", "vertical", "-command",
             Words{control_canvas_, "yview"});
    tk_.call("pack", control_canvas_, "-side", "left", "-fill", "both", "-expand", 1);
    tk_.call("pack", scroll, "-side", "right", "-fill", "y");

    controls_ = tk::child(control_canvas_, "controls");
    tk_.call("ttk::frame", controls_, "-padding", CONTROLS_PADDING);
    // The item's id is kept because the canvas's `<Configure>` handler resizes the item by it.
    win_item_ =
        tk_.text(control_canvas_, "create", "window", 0, 0, "-anchor", "nw", "-window", controls_);
    // The scroll region follows the inputs; the inputs follow the column's width.
    handlers_.bind(controls_, "<Configure>", [this] {
        tk_.call(control_canvas_, "configure", "-scrollregion",
                 tk_.call(control_canvas_, "bbox", "all"));
    });
    handlers_.bind(control_canvas_, "<Configure>",
                   [this](const tk::Args& args) {
                       // Only the width is forced. The height stays what the inputs ask for, so a
                       // taller content enlarges the scroll region and not the canvas.
                       tk_.call(control_canvas_, "itemconfigure", win_item_, "-width",
                                args.integer(0));
                   },
                   {"%w"});
    // The canvas is bound by its own path; the other widgets of the column share one set of
    // bindings through the tag.
    for (const std::string& target : {control_canvas_, std::string(WHEEL_TAG)}) {
        // Only the sign of the wheel's delta counts: 120 scrolls one unit up, -120 one unit down,
        // and a larger delta still moves one unit.
        handlers_.bind(
            target, "<MouseWheel>",
            [this](const tk::Args& args) { scroll_controls(args.integer(0) > 0 ? -1 : 1); },
            {"%D"});
        handlers_.bind(target, "<Button-4>", [this] { scroll_controls(-1); });
        handlers_.bind(target, "<Button-5>", [this] { scroll_controls(1); });
    }
    // `break` ends the handling of the event at this tag, so tags after it, the widget's class
    // among them, don't see the wheel.
    for (const char* sequence : WHEEL_EVENTS) tk_.call("bind", WHEEL_STOP, sequence, "break");

    ui_controls_inputs(controls_);
    // Comes last because it walks the widgets that exist at this moment; one created later would
    // lack the tags.
    wheel_over_controls(left);
}

// Every widget of the column but the canvas, which has its own bindings, takes
// the wheel tags. A combo box's list is a toplevel made when it first opens, so it
// keeps its own wheel.
void ExplorePage::wheel_over_controls(const std::string& widget) {
    if (widget != control_canvas_) {
        Words tags;
        for (const auto& tag : tk_.call("bindtags", widget).list()) tags.push_back(tag.str());
        // Tk handles tags from first to last. With the default tags a combo box ends up with its
        // path, the two wheel tags, `TCombobox`, its toplevel and `all`: the column scrolls, then
        // the stop tag keeps the class binding from running.
        tags.insert(tags.begin() + 1, {WHEEL_TAG, WHEEL_STOP});
        tk_.call("bindtags", widget, tags);
    }
    // Runs for the canvas too, although its own tags are left alone, because the frame of inputs
    // is its child.
    for (const auto& child : tk_.call("winfo", "children", widget).list())
        wheel_over_controls(child.str());
}

// Widens the column until its widest input fits at the fonts in use, and passes the gain on to the
// canvas and the wrapped texts. Everything is computed from the base constants and not from the
// current widths, so calling it again after a font change can also narrow the column, and never
// adds up earlier gains.
void ExplorePage::fit_controls() {
    // Tk works out requested sizes when idle; without this the widths read below could still be
    // those of the old fonts.
    tk_.call("update", "idletasks");
    const auto reqwidth = [&](const std::string& path) {
        return tk_.to_int(tk_.call("winfo", "reqwidth", path));
    };
    const std::string speed_hint = tk::child(controls_, "speed_hint");
    const std::string angle_hint = tk::child(controls_, "angle_hint");
    int need = 0;
    // The list holds direct children whether packed or not, so the motion and advanced panels
    // count even while they are hidden.
    for (const auto& child : tk_.call("winfo", "children", controls_).list()) {
        const std::string path = child.str();
        // The wrapping texts take the width they are given.
        if (path == speed_hint || path == angle_hint || path == results_) continue;
        if (tk_.text("winfo", "class", path) == "TCombobox") {
            // Its width in characters is a request: the widest animal name is the need.
            const int zero = tk_.to_int(tk_.call("font", "measure", "TkTextFont", "0"));
            // Measured in the same font as the "0" above, since both stand for text in the box.
            int widest = 0;
            for (const auto& [name, code] : inputs_.names())
                widest =
                    std::max(widest, tk_.to_int(tk_.call("font", "measure", "TkTextFont", name)));
            // Taking off the 32 requested characters leaves the box's borders and arrow. With a
            // request of 280 px, a "0" of 7 px and a widest name of 200 px the need is 280 - 224 +
            // 200 = 256 px.
            need = std::max(need, reqwidth(path) - ANIMAL_CHARS * zero + widest);
            continue;
        }
        need = std::max(need, reqwidth(path));
    }
    const int scroll = reqwidth(tk::child(widgets_.left, "scroll"));
    // A need of 350 px and a scrollbar of 15 px give 350 + 10 + 15 = 375 px, so `extra` is 35, the
    // canvas gets 355 px and the hints wrap at 335. A smaller need leaves the column at 340.
    const int column = std::max(COLUMN_WIDTH, need + 2 * CONTROLS_PADDING + scroll);
    const int extra = column - COLUMN_WIDTH;
    tk_.call(widgets_.left, "configure", "-width", column);
    tk_.call(control_canvas_, "configure", "-width", CANVAS_WIDTH + extra);
    for (const auto& hint : {speed_hint, angle_hint})
        tk_.call(hint, "configure", "-wraplength", HINT_WRAP + extra);
    result_label_->set_room(RESULT_WRAP + extra);
}

void ExplorePage::scroll_controls(int units) {
    tk_.call(control_canvas_, "yview", "scroll", units, "units");
}

// Widgets are packed one below the other as they are made, so the order of these calls is the
// order on screen.
void ExplorePage::ui_controls_inputs(const std::string& c) {
    const auto pack_w = [&](const std::string& path) { tk_.call("pack", path, "-anchor", "w"); };
    const auto pack_x = [&](const std::string& path) { tk_.call("pack", path, "-fill", "x"); };
    const auto field_row = [&](const std::string& name, const std::string& label,
                               const std::string& var_name) {
        const std::string row = tk::child(c, name);
        tk_.call("ttk::frame", row);
        // The entry sits in column 1; the weight lets it take the width that the label leaves.
        tk_.call("grid", "columnconfigure", row, 1, "-weight", 1);
        const std::string entry = field(row, label, var_name, 0);
        pack_x(row);
        return entry;
    };
    const auto muted = [&](const std::string& name, const std::string& text, bool wrap) {
        const std::string path = tk::child(c, name);
        if (wrap)
            tk_.call("ttk::label", path, "-text", text, "-style", "Muted.TLabel", "-wraplength",
                     HINT_WRAP);
        else
            tk_.call("ttk::label", path, "-text", text, "-style", "Muted.TLabel");
        pack_w(path);
    };

    tk_.call("ttk::label", tk::child(c, "heading"), "-text", "Animal and wind", "-style",
             "Heading.TLabel");
    pack_w(tk::child(c, "heading"));
    Words ids;
    for (const auto& [id, code] : inputs_.names()) ids.push_back(id);
    pack_x(inputs_.combo(c, "animal", ids, ANIMAL_CHARS));
    wind_entry_ = field_row("speed_frame", "Wind speed (mph)", "wind");
    muted("speed_hint", "Enter any speed from 0 to 300 mph.", true);
    muted("presets_label", "Quick presets (mph):", false);
    const std::string presets = tk::child(c, "presets");
    tk_.call("ttk::frame", presets);
    for (int speed : {5, 10, 15, 25, 40, 60}) {
        const std::string button = tk::child(presets, "p" + std::to_string(speed));
        // `speed` is captured by value, since the button is pressed long after the loop variable
        // is gone.
        tk_.call("ttk::button", button, "-text", std::to_string(speed), "-width", 3, "-command",
                 handlers_.command([this, speed] { inputs_.set("wind", speed); }));
        tk_.call("pack", button, "-side", "left");
    }
    pack_x(presets);
    field_row("angle_frame", "Wind angle (° from nose)", "angle");
    // The variable is made first because the slider refers to it by name. It is a member so that
    // it outlives this method.
    angle_position_ =
        std::make_unique<tk::Variable>(tk_, "angle_position", tk::Obj(tk::to_obj(90.0)));
    angle_slider_ = tk::child(c, "angle_slider");
    // Tk appends the slider's new value to the command, and it arrives as argument 0.
    tk_.call("ttk::scale", angle_slider_, "-from", 0, "-to", 360, "-orient", "horizontal",
             "-variable", angle_position_->name(), "-command",
             Words{handlers_.command_with_args(
                 [this](const tk::Args& args) { snap_angle(args.str(0)); })});
    pack_x(angle_slider_);
    // `set` on a ttk scale also runs its command, so `snap_angle` is called here already, before
    // `ui_results` has made the results box and its label.
    tk_.call(angle_slider_, "set", 90);
    muted("angle_hint", "0° front · 90° right · 180° rear · 270° left", true);
    field_row("scale_frame", "Uniform scale (×)", "scale");
    const std::string motion = tk::child(c, "motion");
    // Tk changes the variable before it runs the command, so `motion_toggle` can already read the
    // new state.
    tk_.call("ttk::checkbutton", motion, "-text", "Animal motion (compass bearings)", "-variable",
             inputs_.var_name("motion"), "-command",
             handlers_.command([this] { motion_toggle(); }));
    pack_w(motion);
    ui_motion_panel(c);
    adv_btn_ = tk::child(c, "adv_btn");
    tk_.call("ttk::button", adv_btn_, "-text", "Show advanced settings", "-command",
             handlers_.command([this] { advanced_toggle(); }));
    pack_x(adv_btn_);
    ui_advanced_panel(c);
    ui_results(c);
}

// The results box, and the capture button below it.
void ExplorePage::ui_results(const std::string& c) {
    results_ = tk::child(c, "results");
    tk_.call("ttk::labelframe", results_, "-text", "Calculated results", "-padding", 8);
    result_text_ = tk::child(results_, "text");
    tk_.call("ttk::label", result_text_, "-text", "", "-justify", "left", "-wraplength",
             RESULT_WRAP);
    // A number and its unit stay on one line: a line breaks at " / " first.
    result_label_ = std::make_unique<tk::FittedLabel>(
        tk_, result_text_, tk::FittedLabel::Options{0, true, false}, RESULT_WRAP);
    tk_.call("pack", result_text_, "-anchor", "w");
    tk_.call("pack", results_, "-fill", "x");
    const std::string capture_button = tk::child(c, "capture");
    tk_.call("ttk::button", capture_button, "-text", "Capture comparison condition", "-command",
             handlers_.command([this] {
                 // Looked up at each click, so the callback may be set after the page is built;
                 // while it is unset the button does nothing.
                 if (on_capture) on_capture();
             }));
    tk_.call("pack", capture_button, "-fill", "x");
}

// Makes the panel and its fields but doesn't pack the frame, so it stays out of sight until
// something else places it.
void ExplorePage::ui_motion_panel(const std::string& c) {
    motion_frame_ = field_panel(tk_, tk::child(c, "motion_frame"), "Animal motion");
    field(motion_frame_, "Animal speed (mph)", "walking", 0);
    field(motion_frame_, "Animal heading (°)", "heading", 1);
    field(motion_frame_, "Wind FROM (°)", "bearing", 2);
    const std::string note = tk::child(motion_frame_, "note");
    tk_.call("ttk::label", note, "-text", "0° N · 90° E · 180° S · 270° W", "-style",
             "Muted.TLabel");
    span_row(tk_, note, 3);
}

void ExplorePage::ui_advanced_panel(const std::string& c) {
    // Also left unpacked here; the fields are tied to the inputs by variable name and hold their
    // values while the panel is hidden.
    adv_frame_ = field_panel(tk_, tk::child(c, "adv_frame"), "Assumptions");
    field(adv_frame_, "Air density (kg/m³)", "rho", 0);
    field(adv_frame_, "Hypothetical Cd", "cd", 1);
    const std::string check = tk::child(adv_frame_, "sensitivity");
    tk_.call("ttk::checkbutton", check, "-text", "Coefficient sensitivity", "-variable",
             inputs_.var_name("sensitivity"));
    span_row(tk_, check, 2);
    field(adv_frame_, "Low Cd", "low", 3);
    field(adv_frame_, "High Cd", "high", 4);
}

// Adds one label and entry to a grid and returns the entry's path. The parent must be managed by
// grid, as Tk refuses to mix grid and pack among the children of one frame.
std::string ExplorePage::field(const std::string& parent, const std::string& label,
                               const std::string& name, int row, int width) {
    // One fresh stem serves both widgets, and the endings "l" and "e" keep their paths apart, so
    // several fields can share a parent.
    const std::string stem = fresh("field");
    const std::string text = tk_.text("ttk::label", tk::child(parent, stem + "l"), "-text", label);
    const std::string entry = tk_.text("ttk::entry", tk::child(parent, stem + "e"), "-textvariable",
                                       inputs_.var_name(name), "-width", width);
    tk_.call("grid", text, "-row", row, "-column", 0, "-sticky", "w", "-pady", 3);
    // Sticking to both sides makes the entry stretch with column 1, whose weight the caller sets.
    tk_.call("grid", entry, "-row", row, "-column", 1, "-sticky", "ew", "-pady", 3);
    return entry;
}

}  // namespace explore
