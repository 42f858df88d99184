// The controls column, the compass and the styles at every text size and density,
// read back from the real window.
#include <algorithm>
#include <cmath>

#include "fixture.hpp"

namespace app_test {
namespace {

// Tests work on a live window through the inherited tk and window: open it, change something, let
// the layout finish, then read sizes and styles back from Tk. Tests that loop over settings call
// TearDown() at the end of each pass, so that the next pass opens a new window; GoogleTest then
// calls it once more after the test body.
class ControlsTest : public WidgetTest {
  protected:
    /// Opens the window at its least size with both panels shown and the text size
    /// and Tk scaling given, and lets it lay itself out.
    void open_at(int size, std::optional<double> scaling,
                 const std::string& geometry = "1000x690") {
        // Written before open(), so that the window starts with this text size and geometry
        // instead of changing to them later.
        write_file(prefs_file(), "{\"font\": " + std::to_string(size) +
                                     ", \"theme\": \"Light\", \"geometry\": \"" + geometry + "\"}");
        open();
        if (scaling) {
            // The scaling belongs to the display, which outlives the interpreter.
            scaling_before_ = tk->to_double(tk->call("tk", "scaling"));
            // The old value is stored first, as TearDown() has nothing else to restore it from.
            tk->call("tk", "scaling", *scaling);
            window->theme();  // the named fonts take their pixel sizes from the scaling
        }
        window->explore().advanced_toggle();
        // The flag is set before the toggle runs, the order in which a Tk check button changes its
        // variable and then calls its command.
        window->inputs().set_flag("motion", true);
        window->explore().motion_toggle();
        settle();
        // Tk puts geometry work off until it is idle; without this update winfo could still report
        // sizes from before the panels were shown.
        tk->call("update");
    }
    void TearDown() override {
        // Comes before the base class's TearDown() because it needs the interpreter. The test of
        // tk covers a call made when there is no interpreter.
        if (tk && scaling_before_) tk->call("tk", "scaling", *scaling_before_);
        // Cleared so that a second TearDown(), or a later pass that keeps the display's own
        // scaling, does not set an old value again.
        scaling_before_.reset();
        WindowTest::TearDown();
    }

  private:
    // Holds a value only between an open_at() that changed the scaling and the next TearDown().
    std::optional<double> scaling_before_;
};

TEST_F(ControlsTest, EveryControlGetsItsWidthAtEveryTextSizeAndDensity) {
    // The empty optional leaves the display's scaling as it is, so the ten passes cover five text
    // sizes at the native density and five at 2.0.
    for (const std::optional<double> scaling : {std::optional<double>{}, std::optional{2.0}}) {
        for (const int size : {10, 11, 12, 14, 16}) {
            SCOPED_TRACE("text " + std::to_string(size) + (scaling ? " at scaling 2.0" : ""));
            open_at(size, scaling);
            const std::string left = window->explore().widgets().left;
            EXPECT_GE(width(left), 340);
            if (size == 11 && !scaling) {
                EXPECT_EQ(width(left), 340) << "the least width at 11";
            }
            for (const auto& path : mapped_below(controls())) {
                if (tk->text("winfo", "class", path) == "TCombobox") {
                    // Its character width is only a request; the names show whole.
                    const int zero = tk->to_int(tk->call("font", "measure", "TkTextFont", "0"));
                    const int name = tk->to_int(
                        tk->call("font", "measure", "TkTextFont", window->inputs().v("animal")));
                    // Taking 32 zeros off the request leaves the arrow and the padding; adding the
                    // name's measured width gives the least width that shows it whole. With a
                    // request of 250, a zero 7 pixels wide and a name of 120, that is 250 - 224 +
                    // 120 = 146.
                    EXPECT_GE(width(path), reqwidth(path) - 32 * zero + name) << path;
                } else {
                    EXPECT_GE(width(path), reqwidth(path)) << path;
                }
            }
            TearDown();
        }
    }
}

TEST_F(ControlsTest, GraphsNoteIsWholeAtEveryTextSizeAndDensity) {
    for (const std::optional<double> scaling : {std::optional<double>{}, std::optional{2.0}}) {
        for (const int size : {10, 11, 12, 14, 16}) {
            SCOPED_TRACE("text " + std::to_string(size) + (scaling ? " at scaling 2.0" : ""));
            open_at(size, scaling, "1280x850");
            // Widgets of a page that is not selected are not mapped, so the page is brought up and
            // the layout updated before the note is measured.
            window->chrome().select(window->chrome().graphs_page());
            tk->call("update");
            const std::string note = window->chrome().graphs_page() + ".body.animals.note";
            EXPECT_EQ(tk->text("winfo", "ismapped", note), "1");
            EXPECT_GE(height(note), reqheight(note));
            // The y of winfo is relative to the parent, so this checks that the note's lower edge
            // is not cut off: at y 400 and 60 high it needs a parent of at least 460.
            EXPECT_LE(number({"winfo", "y", note}) + height(note),
                      height(tk->text("winfo", "parent", note)));
            TearDown();
        }
    }
}

TEST_F(ControlsTest, PanelsShownAfterTheFitGetTheirWidthToo) {
    write_file(prefs_file(), R"({"font": 16, "geometry": "1000x690"})");
    open();
    // Settling here fits the column while both panels are still hidden. open_at() shows them
    // before it settles, so it cannot stand in for this order.
    settle();
    tk->call("update");
    window->explore().advanced_toggle();
    window->inputs().set_flag("motion", true);
    window->explore().motion_toggle();
    // Only an update and no further settle(): the panels must get their width from the ordinary
    // layout once they appear.
    tk->call("update");
    for (const auto& panel : {window->explore().motion_frame(), window->explore().adv_frame()})
        for (const auto& path : mapped_below(panel)) EXPECT_GE(width(path), reqwidth(path)) << path;
}

TEST_F(ControlsTest, TheColumnFollowsAChangeOfTheTextSize) {
    open_at(11, std::nullopt);
    const std::string left = window->explore().widgets().left;
    window->inputs().set("font", "16");
    settle();
    tk->call("update");
    const int wide = width(left);
    EXPECT_GT(wide, 340);
    EXPECT_GE(number({"winfo", "reqwidth", window->explore().result_text_label()}), 0);
    // The wrap length keeps a fixed 45 pixels below the column's width: 295 in a column of 340,
    // 395 in one of 440.
    EXPECT_EQ(tk->text(window->explore().result_text_label(), "cget", "-wraplength"),
              std::to_string(295 + wide - 340))
        << "the result text wraps inside the wider column";
    window->inputs().set("font", "11");
    settle();
    tk->call("update");
    EXPECT_EQ(width(left), 340);
}

TEST_F(ControlsTest, TheWindowHoldsItsContentAtEveryTextSizeAndDensity) {
    for (const std::optional<double> scaling : {std::optional<double>{}, std::optional{2.0}}) {
        for (const int size : {10, 11, 12, 14, 16}) {
            SCOPED_TRACE("text " + std::to_string(size) + (scaling ? " at scaling 2.0" : ""));
            open_at(size, scaling);
            // Tk returns the least size as a list of two, width then height; the assertion on its
            // length guards the two index reads below.
            const auto least = tk->call("wm", "minsize", ".").list();
            ASSERT_EQ(least.size(), 2u);
            const int least_width = tk->to_int(least[0]);
            const int least_height = tk->to_int(least[1]);
            const int screen_width = number({"winfo", "screenwidth", "."});
            const int screen_height = number({"winfo", "screenheight", "."});
            EXPECT_GE(least_width, 1000);
            EXPECT_GE(least_height, 690);
            // The least size may not exceed the screen, or the user could never see the whole
            // window. Large text at scaling 2.0 can reach that cap on a small display.
            EXPECT_LE(least_width, screen_width);
            EXPECT_LE(least_height, screen_height);
            EXPECT_GE(width("."), least_width) << "the window grew to its least size";
            EXPECT_GE(height("."), least_height);
            if (size == 11 && !scaling) {
                EXPECT_EQ(least_width, 1000) << "the fixed least size at 11";
                EXPECT_EQ(least_height, 690);
            }
            // Where the screen holds the whole need, every row of the frame, the view
            // area and the pages' button rows shows whole.
            if (least_width == screen_width || least_height == screen_height) {
                // A least size equal to the screen's may have been cut down to fit, so whole rows
                // cannot be demanded. The continue skips the TearDown() at the end of the loop,
                // hence the call here.
                TearDown();
                continue;
            }
            // The tool bar, camera row and overlays are siblings of the view, so their paths are
            // built from its parent.
            const std::string right = tk->text("winfo", "parent", window->explore().widgets().view);
            const std::string outer = ".outer";
            const std::pair<std::string, std::vector<std::string>> pages[] = {
                {window->chrome().explore_page(),
                 {outer + ".hdr", outer + ".bar", outer + ".footer", right + ".tb", right + ".cam",
                  right + ".overlays"}},
                {window->chrome().compare_page(),
                 {window->chrome().compare_page() + ".top",
                  window->chrome().compare_page() + ".edit"}},
                {window->chrome().graphs_page(), {window->chrome().graphs_page() + ".top"}}};
            for (const auto& [page, rows] : pages) {
                // Each page is selected before its rows are read, since a hidden page would report
                // its children as unmapped.
                window->chrome().select(page);
                tk->call("update");
                for (const auto& row : rows) {
                    EXPECT_GE(width(row), reqwidth(row)) << row;
                    EXPECT_GE(height(row), reqheight(row)) << row;
                    for (const auto& child : tk->call("winfo", "children", row).list()) {
                        const std::string path = child.str();
                        // An empty manager means that the child was never placed in the layout or
                        // has been taken out of it; such a child is hidden on purpose and has no
                        // size to check.
                        if (tk->text("winfo", "manager", path).empty()) continue;
                        EXPECT_EQ(tk->text("winfo", "ismapped", path), "1") << path;
                        EXPECT_GE(width(path), reqwidth(path)) << path;
                    }
                }
            }
            // The view keeps room for its measurement lines and the model.
            const int line = tk->to_int(tk->call("font", "metrics", "TkDefaultFont", "-linespace"));
            window->chrome().select(window->chrome().explore_page());
            tk->call("update");
            // Measured in lines of the default font, so the demand grows with text size and
            // density: a line of 18 pixels asks for a view at least 216 high.
            EXPECT_GE(height(window->explore().widgets().view), 12 * line);
            TearDown();
        }
    }
}

// Down again after a larger text on any page, the Compare page's stretched table
// among them.
TEST_F(ControlsTest, TheLeastSizeComesDownAgainOnEveryPage) {
    open_at(11, std::nullopt);
    // The text size is not reset between pages: the first pass starts from 11, the later ones from
    // the 10 that the pass before left behind.
    for (const auto& page : {window->chrome().explore_page(), window->chrome().compare_page(),
                             window->chrome().graphs_page()}) {
        SCOPED_TRACE(page);
        window->chrome().select(page);
        window->inputs().set("font", "16");
        settle();
        tk->call("update");
        // The update can itself queue more layout work, so the window settles again before the
        // least size is read.
        settle();
        // The larger size depends on the machine's fonts, so only the departure from the fixed one
        // is checked.
        EXPECT_NE(tk->text("wm", "minsize", "."), "1000 690");
        window->inputs().set("font", "10");
        settle();
        tk->call("update");
        settle();
        EXPECT_EQ(tk->text("wm", "minsize", "."), "1000 690");
    }
}

TEST_F(ControlsTest, TheLeastSizeFollowsAChangeOfTheTextSize) {
    open_at(11, std::nullopt);
    window->inputs().set("font", "16");
    settle();
    tk->call("update");
    const int wide = width(".");
    EXPECT_GT(wide, 1000) << "the window grew for the larger text";
    // Equality, not just a lower bound: the window may grow as far as the new least width needs
    // and no further.
    EXPECT_EQ(tk->to_int(tk->call("wm", "minsize", ".").list().at(0)), wide)
        << "grown to exactly its least width";
    window->inputs().set("font", "11");
    settle();
    tk->call("update");
    EXPECT_EQ(tk->text("wm", "minsize", "."), "1000 690");
    EXPECT_EQ(width("."), wide) << "a smaller least size leaves the window as it is";
}

TEST_F(ControlsTest, CompassIsWholeAtTheLeastWindow) {
    // At scaling 2.0 the least window is too short for the view area's rows at the
    // two largest text sizes, whatever the compass does.
    const std::pair<std::optional<double>, int> cases[] = {
        {std::nullopt, 10}, {std::nullopt, 11}, {std::nullopt, 12}, {std::nullopt, 14},
        {std::nullopt, 16}, {2.0, 10},          {2.0, 11},          {2.0, 12}};
    // Each case opens its own window and takes it down again, since text size and scaling are both
    // set in open_at().
    for (const auto& [scaling, size] : cases) {
        {
            SCOPED_TRACE("text " + std::to_string(size) + (scaling ? " at scaling 2.0" : ""));
            open_at(size, scaling);
            const std::string compass = window->explore().widgets().compass;
            ASSERT_EQ(tk->text("winfo", "ismapped", compass), "1");
            // Equal rather than at least: the compass is a drawing of fixed extent, so it should
            // be neither squeezed nor stretched by the row it sits in.
            EXPECT_EQ(width(compass), reqwidth(compass));
            EXPECT_EQ(height(compass), reqheight(compass));
            if (size == 11 && !scaling) {
                EXPECT_EQ(width(compass), 100) << "the drawing's own size";
            }
            // Both texts lie inside the canvas (a text's box holds its line space).
            for (const auto& item : tk->call(compass, "find", "withtag", "all").list()) {
                if (tk->text(compass, "type", item.str()) != "text") continue;
                // The box is left, top, right, bottom in canvas coordinates. The vertical checks
                // allow one pixel of overhang, the horizontal ones none: in a canvas 100 by 100,
                // the box 5, -1, 95, 101 passes.
                const auto box = tk->call(compass, "bbox", item.str()).list();
                const std::string what = tk->text(compass, "itemcget", item.str(), "-text");
                EXPECT_GE(tk->to_int(box[0]), 0) << what;
                EXPECT_GE(tk->to_int(box[1]), -1) << what;
                EXPECT_LE(tk->to_int(box[2]), width(compass)) << what;
                EXPECT_LE(tk->to_int(box[3]), height(compass) + 1) << what;
            }
            TearDown();
        }
    }
}

TEST_F(ControlsTest, NamedFontsFollowTheTextSize) {
    open_at(16, std::nullopt);
    // The styles must give the font's name and not a description of it, since reconfiguring a
    // named font restyles every widget that uses it.
    EXPECT_EQ(tk->text("ttk::style", "lookup", "Title.TLabel", "-font"), "QvTitleFont");
    EXPECT_EQ(tk->text("ttk::style", "lookup", "Heading.TLabel", "-font"), "QvHeadingFont");
    std::vector<std::string> families;
    for (const auto& family : tk->call("font", "families").list()) families.push_back(family.str());
    const struct {
        const char* font;
        int size;
        const char* weight;
    } cases[] = {{"QvTitleFont", 25, "bold"},
                 {"QvHeadingFont", 19, "bold"},
                 {"QvCompassFont", 13, "normal"},
                 {"TkCaptionFont", 16, "bold"}};
    // The heading font stays three above the text size and the compass font three below: 19 and 13
    // at 16 here, 13 and 7 at 10 at the end of the test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.font);
        EXPECT_EQ(tk->text("font", "configure", c.font, "-size"), std::to_string(c.size));
        EXPECT_EQ(tk->text("font", "configure", c.font, "-weight"), c.weight);
    }
    // The serif the headings ask for is one the machine has.
    const std::string serif = tk->text("font", "configure", "QvTitleFont", "-family");
    EXPECT_NE(std::find(families.begin(), families.end(), serif), families.end()) << serif;
    // Tk replaces a missing family silently, so the name that was asked for is also compared with
    // the one actually in use.
    EXPECT_EQ(tk->text("font", "actual", "QvTitleFont", "-family"), serif);
    const std::string compass = window->explore().widgets().compass;
    for (const auto& item : tk->call(compass, "find", "withtag", "all").list()) {
        if (tk->text(compass, "type", item.str()) == "text" &&
            tk->text(compass, "itemcget", item.str(), "-text") == "Incoming wind") {
            EXPECT_EQ(tk->text(compass, "itemcget", item.str(), "-font"), "QvCompassFont");
        }
    }
    // No settle() or update follows, so the named fonts must already be reconfigured when set()
    // returns.
    window->inputs().set("font", "10");
    EXPECT_EQ(tk->text("font", "configure", "QvHeadingFont", "-size"), "13");
    EXPECT_EQ(tk->text("font", "configure", "QvCompassFont", "-size"), "7");
}

TEST_F(ControlsTest, DisabledControlsAndTheFocusShowInBothThemes) {
    open();
    for (const char* theme : {"Light", "Dark"}) {
        SCOPED_TRACE(theme);
        window->inputs().set("theme", theme);
        // Splits the state at its spaces, since ttk takes a list of states. "readonly disabled"
        // becomes two words; an empty text or a trailing space adds none, so "readonly " gives
        // just one.
        const auto lookup = [&](const char* style, const char* option, const std::string& state) {
            std::vector<std::string> words;
            for (std::size_t at = 0, end; at < state.size(); at = end + 1) {
                end = std::min(state.find(' ', at), state.size());
                if (end > at) words.push_back(state.substr(at, end - at));
            }
            return tk->text("ttk::style", "lookup", style, option, words);
        };
        for (const char* style : {"TButton", "TCheckbutton", "TEntry", "TCombobox"}) {
            SCOPED_TRACE(style);
            // Combo boxes are looked up as readonly as well: a ttk state map returns its first
            // matching entry, so a readonly entry placed early could mask the disabled one.
            const std::string base = std::string(style) == "TCombobox" ? "readonly " : "";
            EXPECT_NE(lookup(style, "-foreground", base + "disabled"),
                      lookup(style, "-foreground", base))
                << "disabled text differs from enabled";
            // Active (pointer over it) must not hide the disabled look.
            EXPECT_EQ(lookup(style, "-foreground", base + "disabled active"),
                      lookup(style, "-foreground", base + "disabled"));
        }
        EXPECT_NE(lookup("TButton", "-background", "disabled"),
                  lookup("TButton", "-background", ""));
        // Buttons and check buttons draw a focus ring in a colour other than their face.
        for (const char* style : {"TButton", "TCheckbutton"}) {
            const std::string ring = lookup(style, "-focuscolor", "focus");
            EXPECT_NE(ring, "");
            EXPECT_NE(ring, lookup(style, "-background", "focus"));
            EXPECT_GE(tk->to_int(tk->call("ttk::style", "lookup", style, "-focusthickness")), 1);
        }
        // Entries, combo boxes and the comparison table mark the focus with their border.
        EXPECT_NE(lookup("TEntry", "-bordercolor", "focus"), lookup("TEntry", "-bordercolor", ""));
        EXPECT_NE(lookup("Treeview", "-bordercolor", "focus"),
                  lookup("Treeview", "-bordercolor", ""));
        // The footer link draws a ring in its own colour, hidden in the page colour.
        const std::string link = window->chrome().book_link();
        EXPECT_GE(tk->to_int(tk->call(link, "cget", "-highlightthickness")), 1);
        EXPECT_EQ(tk->text(link, "cget", "-highlightcolor"), tk->text(link, "cget", "-foreground"));
        // Without the focus Tk paints the ring in this colour, so it has to follow the page colour
        // of the theme set in this pass.
        EXPECT_EQ(tk->text(link, "cget", "-highlightbackground"), window->chrome().palette().bg);
        EXPECT_NE(lookup("TCombobox", "-bordercolor", "readonly focus"),
                  lookup("TCombobox", "-bordercolor", "readonly"));
    }
    // The real button: "Save chart PNG" starts disabled and shows it.
    const std::string save = window->chrome().graphs_page() + ".top.save";
    EXPECT_EQ(tk->text(save, "instate", "disabled"), "1");
}

// The WCAG contrast ratio of two colours as Tk resolves them.
double contrast(tk::Interp& tk, const std::string& a, const std::string& b) {
    // Relative luminance, from 0 for black to 1 for white. Tk gives each channel as 0 to 65535,
    // which is scaled to 0 to 1 and made linear before weighting.
    const auto luminance = [&](const std::string& colour) {
        const auto rgb = tk.call("winfo", "rgb", ".", colour).list();
        const double weights[] = {0.2126, 0.7152, 0.0722};
        double sum = 0;
        for (std::size_t i = 0; i < 3; ++i) {
            const double c = tk.to_int(rgb[i]) / 65535.0;
            sum += weights[i] * (c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
        }
        return sum;
    };
    const double la = luminance(a), lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. Equal colours
    // give 1 and black on white gives 1.05 / 0.05 = 21; the added 0.05 also keeps the divisor
    // above zero.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

TEST_F(ControlsTest, CheckBoxesScrollBarsAndTheDisabledSliderReadInBothThemesAndSizes) {
    const struct {
        int size;
        std::optional<double> scaling;
    } sizes[] = {{11, {}}, {16, {}}, {11, 1.5}, {16, 1.5}, {16, 2.0}};
    // Set by the first pass, text 11 at the display's own scaling, and kept as the base for the
    // comparison at 16 and 2.0. That entry of sizes therefore has to stay first.
    int smallest_box = 0;
    for (const auto& [size, scaling] : sizes) {
        for (const char* theme : {"Light", "Dark"}) {
            SCOPED_TRACE(std::string(theme) + " text " + std::to_string(size) +
                         (scaling ? " at scaling " + std::to_string(*scaling) : ""));
            open_at(size, scaling);
            // open_at() always starts in the light theme, so the dark passes also check that
            // styles follow a change made while the window is open.
            window->inputs().set("theme", theme);
            const window::Palette& p = window->chrome().palette();
            const auto lookup = [&](const char* style, const char* option,
                                    const std::vector<std::string>& state = {}) {
                return tk->text("ttk::style", "lookup", style, option, state);
            };
            // The box grows with the text.
            const int ascent = tk->to_int(tk->call("font", "metrics", "TkDefaultFont", "-ascent"));
            const int box =
                tk->to_int(tk->call("ttk::style", "lookup", "TCheckbutton", "-indicatorsize"));
            // The box must lie between four fifths of the ascent and the whole of it, and be at
            // least 10: an ascent of 15 allows 12 to 15, while one of 11 gives 8 and so falls back
            // to 10.
            EXPECT_GE(box, std::max(10, ascent * 4 / 5));
            EXPECT_LE(box, ascent);
            if (size == 16 && scaling == 2.0) {
                EXPECT_GE(box, 2 * smallest_box);
            }
            if (!smallest_box) smallest_box = box;
            // Off: the field colour inside a border that shows on the page and in the field.
            EXPECT_EQ(lookup("TCheckbutton", "-indicatorbackground"), p.panel);
            const std::string edge = lookup("TCheckbutton", "-upperbordercolor");
            // Both halves of the border share one colour, so the contrast checks on edge hold for
            // all four sides.
            EXPECT_EQ(lookup("TCheckbutton", "-lowerbordercolor"), edge);
            EXPECT_GE(contrast(*tk, edge, p.bg), 3.0);
            EXPECT_GE(contrast(*tk, edge, p.panel), 3.0);
            // On: the accent behind a cross in the text colour.
            EXPECT_EQ(lookup("TCheckbutton", "-indicatorbackground", {"selected"}), p.accent);
            EXPECT_GE(contrast(*tk, lookup("TCheckbutton", "-indicatorforeground", {"selected"}),
                               p.accent),
                      3.0);
            // Scroll bars: a thumb that stands out from a trough near the page.
            const std::string trough = lookup("TScrollbar", "-troughcolor");
            EXPECT_LT(contrast(*tk, trough, p.bg), 1.3);
            EXPECT_GE(contrast(*tk, lookup("TScrollbar", "-background"), trough), 1.8);
            // Checked again under the pointer, as the active state has its own colour and could
            // fade into the trough.
            EXPECT_GE(contrast(*tk, lookup("TScrollbar", "-background", {"active"}), trough), 1.8);
            // The disabled slider is flat in the page colour with the disabled text's edge.
            EXPECT_NE(lookup("TScale", "-troughcolor", {"disabled"}),
                      lookup("TScale", "-troughcolor"));
            for (const char* option :
                 {"-background", "-lightcolor", "-darkcolor", "-troughcolor"}) {
                EXPECT_EQ(lookup("TScale", option, {"disabled"}), p.bg) << option;
                EXPECT_EQ(lookup("TScale", option, {"disabled", "active"}), p.bg) << option;
            }
            EXPECT_EQ(lookup("TScale", "-bordercolor", {"disabled"}),
                      lookup("TButton", "-foreground", {"disabled"}));
            TearDown();
        }
    }
}

TEST_F(ControlsTest, WheelAnywhereOverTheColumnScrollsIt) {
    open_at(11, std::nullopt);
    const std::string canvas = window->explore().control_canvas();
    // yview returns the visible part as two fractions of the content; the first is 0 when the
    // column is scrolled right to the top.
    const auto top = [&] { return tk->to_double(tk->call(canvas, "yview").list().front()); };
    tk->call("focus", "-force", ".");
    tk->call("update");
    ASSERT_EQ(top(), 0.0);
    const std::string hint = controls() + ".speed_hint";
    // On X11 Tk reports the wheel as mouse buttons: 5 for a notch down, 4 for a notch up.
    tk->call("event", "generate", hint, "<Button-5>");
    // Kept for the check over the selector below, where one notch must move the column by the same
    // amount.
    const double down = top();
    EXPECT_GT(down, 0.0) << "over a label";
    tk->call("event", "generate", hint, "<Button-4>");
    EXPECT_EQ(top(), 0.0);
    // Over the closed animal selector the column scrolls and the animal stays.
    std::string animal_combo;
    for (const auto& child : tk->call("winfo", "children", controls()).list())
        if (tk->text("winfo", "class", child.str()) == "TCombobox") animal_combo = child.str();
    ASSERT_NE(animal_combo, "");
    const std::string animal = window->inputs().v("animal");
    // By default ttk steps a closed combo box through its values on the wheel, which would change
    // the animal while the user only meant to scroll.
    tk->call("event", "generate", animal_combo, "<Button-5>");
    EXPECT_EQ(top(), down);
    EXPECT_EQ(window->inputs().v("animal"), animal);
    // Back to the top, so that the last check can tell an unmoved column by its 0.
    tk->call("event", "generate", animal_combo, "<Button-4>");
    // The selector's open list keeps its own wheel.
    const std::string popdown = tk->text("ttk::combobox::PopdownWindow", animal_combo);
    const std::string list = popdown + ".f.l";
    ASSERT_EQ(tk->text("winfo", "exists", list), "1");
    tk->call("event", "generate", list, "<Button-5>");
    // The list's path lies below the selector's and so below the column's; a wheel handler that
    // goes by path alone would move the column here.
    EXPECT_EQ(top(), 0.0);
}

}  // namespace
}  // namespace app_test
