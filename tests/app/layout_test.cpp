// The window's widgets, theme and preferences, read back from the real window.
#include "app/prefs.hpp"
#include "fixture.hpp"

namespace app_test {
namespace {

TEST_F(WindowTest, MinimumSizeHolds) {
    open();
    // Asks for less than the minimum in both directions; the update lets the request take effect
    // before the size is read.
    tk->call("wm", "geometry", ".", "600x400");
    tk->call("update");
    EXPECT_GE(tk->to_int(tk->call("winfo", "width", ".")), 1000);
    EXPECT_GE(tk->to_int(tk->call("winfo", "height", ".")), 690);
}

TEST_F(WindowTest, SliderSnapsToFiveDegrees) {
    open();
    // Halves go to the even multiple of five: 12.5 / 5 = 2.5 gives 2, so 10, while 17.5 / 5 = 3.5
    // gives 4, so 20. The upper end stays 360 and does not wrap to 0.
    const std::pair<double, const char*> cases[] = {
        {12.5, "10"}, {17.5, "20"}, {2.5, "0"}, {358, "360"}, {360, "360"}};
    for (const auto& [position, text] : cases) {
        tk->call(window->explore().angle_slider(), "set", position);
        EXPECT_EQ(window->inputs().v("angle"), text) << position;
    }
    // Writing the slider's variable is not a slider change.
    window->inputs().set("angle", "33");
    // The widget's own set command counts as a move of the slider, a write to its variable does
    // not. Otherwise showing an angle such as 33 on the slider would snap the typed value.
    tk->call("set", tk->text(window->explore().angle_slider(), "cget", "-variable"), 100);
    EXPECT_EQ(window->inputs().v("angle"), "33");
}

TEST_F(WindowTest, PanelsToggleInTheirPlaces) {
    open();
    // Lists only the children that are packed now, in packing order, so a hidden panel is absent.
    const auto slaves = [&] {
        std::vector<std::string> out;
        for (const auto& item :
             tk->call("pack", "slaves", tk->text("winfo", "parent", window->explore().adv_btn()))
                 .list())
            out.push_back(item.str());
        return out;
    };
    const auto position = [&](const std::string& path) {
        auto list = slaves();
        // A path that is not found yields the length of the list, which is how the checks below
        // recognise a hidden panel.
        return std::find(list.begin(), list.end(), path) - list.begin();
    };
    EXPECT_EQ(position(window->explore().motion_frame()), static_cast<long>(slaves().size()))
        << "hidden at start";
    window->explore().advanced_toggle();
    EXPECT_TRUE(window->inputs().flag("advanced"));
    EXPECT_EQ(tk->text(window->explore().adv_btn(), "cget", "-text"), "Hide advanced settings");
    EXPECT_EQ(position(window->explore().adv_frame()), position(window->explore().adv_btn()) + 1);
    window->inputs().set_flag("motion", true);
    window->explore().motion_toggle();
    // The motion panel belongs directly above the button and the advanced panel directly below it,
    // whichever was opened first.
    EXPECT_EQ(position(window->explore().motion_frame()) + 1,
              position(window->explore().adv_btn()));
    EXPECT_EQ(position(window->explore().adv_frame()), position(window->explore().adv_btn()) + 1);
    // With motion on the slider is locked, while the wind speed can still be typed. instate
    // answers "1" or "0" as text.
    EXPECT_EQ(tk->text(window->explore().angle_slider(), "instate", "disabled"), "1");
    EXPECT_EQ(tk->text(window->explore().wind_entry(), "instate", "disabled"), "0");
    window->explore().advanced_toggle();
    EXPECT_EQ(tk->text(window->explore().adv_btn(), "cget", "-text"), "Show advanced settings");
    EXPECT_EQ(position(window->explore().adv_frame()), static_cast<long>(slaves().size()));
    window->inputs().set_flag("motion", false);
    window->explore().motion_toggle();
    EXPECT_EQ(tk->text(window->explore().angle_slider(), "instate", "disabled"), "0");
}

TEST_F(WindowTest, PresetWritesTheWindSpeed) {
    open();
    const std::string presets = tk->text("winfo", "parent", window->explore().wind_entry());
    // The path is built from the parent of the wind entry, so moving or renaming the preset row
    // breaks this test.
    const std::string button = tk->text("winfo", "parent", presets) + ".presets.p60";
    // invoke runs the button's command as a click would, without needing a pointer position.
    tk->call(button, "invoke");
    EXPECT_EQ(window->inputs().v("wind"), "60");
}

TEST_F(WindowTest, WheelOnTheControlsScrollsOneUnit) {
    open();
    // The smallest window with both panels open makes the controls taller than their canvas;
    // without that there would be nothing to scroll.
    tk->call("wm", "geometry", ".", "1000x690");
    window->explore().advanced_toggle();
    window->inputs().set_flag("motion", true);
    window->explore().motion_toggle();
    tk->call("focus", "-force", ".");
    tk->call("update");
    const std::string canvas = window->explore().control_canvas();
    // yview returns the visible range as two fractions; the first is 0.0 when the view is at the
    // top.
    const auto top = [&] { return tk->to_double(tk->call(canvas, "yview").list().front()); };
    ASSERT_EQ(top(), 0.0);
    tk->call("event", "generate", canvas, "<MouseWheel>", "-delta", 0);
    const double down = top();
    EXPECT_GT(down, 0.0) << "delta 0 scrolls down";
    tk->call("event", "generate", canvas, "<Button-4>");
    EXPECT_EQ(top(), 0.0);
    tk->call("event", "generate", canvas, "<Button-5>");
    // Button 5 must move by the same step as the wheel event above, so the fractions are compared
    // exactly.
    EXPECT_EQ(top(), down);
    tk->call("event", "generate", canvas, "<MouseWheel>", "-delta", 120);
    EXPECT_EQ(top(), 0.0);
}

TEST_F(WindowTest, ThemeSizesAtTextSizeSixteen) {
    // Written before open(), as the window reads its preferences while it is built.
    write_file(prefs_file(), R"({"font": 16, "theme": "Light"})");
    open();
    EXPECT_EQ(window->inputs().v("font"), "16");
    EXPECT_EQ(tk->text("font", "configure", "QvTitleFont", "-size"), "25");
    EXPECT_EQ(tk->text("font", "configure", "QvHeadingFont", "-size"), "19");
    EXPECT_EQ(tk->text("ttk::style", "lookup", "Treeview", "-rowheight"), "29");
    EXPECT_EQ(tk->text("font", "configure", "TkDefaultFont", "-size"), "16");
    // The fixed font must not end up at the chosen text size, unlike the default font above.
    EXPECT_EQ(tk->text("font", "configure", "TkFixedFont", "-size") == "16", false);
}

TEST_F(WindowTest, PalettesOfTheAppearanceChoices) {
    write_file(prefs_file(), R"({"theme": "Dark"})");
    open();
    EXPECT_TRUE(window->chrome().palette().dark);
    EXPECT_EQ(window->chrome().palette().bg, "#151b23");
    EXPECT_EQ(tk->text(window->explore().widgets().view, "cget", "-background"), "#222c38");
    EXPECT_EQ(tk->text(window->chrome().book_link(), "cget", "-foreground"), "#8acaff");
    // Writing the input is enough to repaint the open window: the checks below follow without a
    // new start. The comparison is case sensitive, so "dark" does not count as "Dark".
    window->inputs().set("theme", "dark");  // not a choice of the list: light
    EXPECT_FALSE(window->chrome().palette().dark);
    EXPECT_EQ(window->chrome().palette().panel, "#ffffff");
    EXPECT_EQ(tk->text(window->explore().control_canvas(), "cget", "-background"), "#f2f4f6");
    EXPECT_EQ(tk->text("ttk::style", "lookup", "ActiveTab.TButton", "-background"), "#c6e0ed");
}

TEST_F(WindowTest, PreferencesFromTheFileAndBack) {
    // The size is given as a string here and is expected back as the number 14, so both forms are
    // accepted but one is saved.
    write_file(prefs_file(),
               R"({"font": "14", "units": "Metric", "geometry": "1200x800+5+6", "extra": 1})");
    open();
    EXPECT_EQ(window->inputs().v("font"), "14");
    EXPECT_EQ(window->inputs().v("units"), "Metric");
    EXPECT_EQ(window->pref()["extra"], 1) << "an unknown key is kept while running";
    tk->call("update");
    EXPECT_EQ(tk->text("winfo", "width", "."), "1200");
    window->close();
    const std::string saved = read_file(prefs_file());
    // Compares the start of the file only, up to the size, because the window's position can
    // differ from the one asked for. The theme is not in the input and is saved as System.
    EXPECT_EQ(saved.rfind("{\n  \"theme\": \"System\",\n  \"font\": 14,\n  \"units\": "
                          "\"Metric\",\n  \"geometry\": \"1200x800",
                          0),
              0u)
        << saved;
    EXPECT_EQ(saved.back(), '}');
    // The unknown key lives in memory only: the saved file holds the known settings.
    EXPECT_EQ(saved.find("extra"), std::string::npos);
    // The cast matters where char is signed, since a byte above 127 would otherwise be negative
    // and pass.
    for (char c : saved) EXPECT_LT(static_cast<unsigned char>(c), 128);
}

TEST_F(WindowTest, FullScreenSavesTheGeometryReadAtStart) {
    write_file(prefs_file(), R"({"geometry": "1100x700+5+6"})");
    open();
    window->chrome().set_full(true);
    // Changes the live geometry, so that saving it by mistake would give 1300x900 and not the
    // value from the file.
    tk->call("wm", "geometry", ".", "1300x900+0+0");
    tk->call("update");
    window->close();
    const std::string saved = read_file(prefs_file());
    // The brace right after the value also shows that geometry is the last key.
    EXPECT_NE(saved.find("\"geometry\": \"1100x700+5+6\"\n}"), std::string::npos) << saved;
}

TEST_F(WindowTest, BadFontAndGeometryFallBackToTheirDefaults) {
    // One value is a number but not a whole one, the other is text that is no geometry. Neither
    // may keep the window from opening.
    write_file(prefs_file(), R"({"font": 11.5, "geometry": "huge"})");
    open();
    EXPECT_EQ(window->inputs().v("font"), "11");
    tk->call("update");
    EXPECT_EQ(tk->text("winfo", "width", "."), "1280");
    EXPECT_EQ(tk->text("winfo", "height", "."), "850");
}

TEST_F(WindowTest, OneModelAndDuplicateNames) {
    open({{"AA", "Cow", 1.0}, {"BB", "Sheep", 0.5}, {"CC", "Cow", 0.7}});
    // An assertion that stops the test, since the lines below index into the list.
    ASSERT_EQ(window->inputs().names().size(), 2u);
    // Both AA and CC are called Cow: the name keeps the place of the first but leads to the code
    // of the last.
    EXPECT_EQ(window->inputs().names()[0], (std::pair<std::string, std::string>{"Cow", "CC"}));
    EXPECT_EQ(window->inputs().names()[1].first, "Sheep");
    // The first window must be gone before open() replaces the interpreter it refers to.
    TearDown();
    open({{"ZZ", "Only goat", 1.0}});
    // With a single model, the animal and the reference both fall on it.
    EXPECT_EQ(window->inputs().v("animal"), "Only goat");
    EXPECT_EQ(window->inputs().v("ref"), "Only goat");
}

TEST_F(WindowTest, NamesAndTextsThatLookLikeTclStayPlain) {
    // Holds a command, a variable and an open brace. If the name were ever run as a script, exit
    // would end the test process.
    const std::string name = "Cow [exit] $x {";
    open({{"AA", name, 1.0}, {"BB", "Sheep }", 0.5}});
    EXPECT_EQ(window->inputs().v("animal"), name);
    settle();
    ASSERT_TRUE(window->result());
    EXPECT_EQ(window->result()->record.subject, name);
    // The animal selector lists the names as they are.
    const std::string controls = tk->text("winfo", "parent", window->explore().adv_btn());
    std::vector<std::string> listed;
    // The selector is found by its class among the direct children of the controls, so a second
    // combobox there would add its values to the list.
    for (const auto& child : tk->call("winfo", "children", controls).list())
        if (tk->text("winfo", "class", child.str()) == "TCombobox")
            for (const auto& value : tk->call(child.str(), "cget", "-values").list())
                listed.push_back(value.str());
    EXPECT_EQ(listed, (std::vector<std::string>{name, "Sheep }"}));
    tk->call("update");
    EXPECT_EQ(tk->text("set", window->inputs().var_name("animal")), name);
    // Not a number, so the calculation has to report it in the status line while the entry keeps
    // the typed text.
    window->inputs().set("wind", "[exit] $x {");
    settle();
    EXPECT_EQ(status().rfind("Check settings or rendering: ", 0), 0u);
    EXPECT_EQ(tk->text(window->explore().wind_entry(), "get"), "[exit] $x {");
    // The status message is the only report: no script error may have reached the sink.
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowTest, TabFollowsTheReadingOrder) {
    open();
    tk->call("update");
    std::vector<std::string> order;
    // Follows Tab from the root window until a widget comes up a second time, which closes the
    // circle. The limit of 500 ends the loop if that never happens.
    for (std::string at = "."; order.size() < 500;) {
        at = tk->text("tk_focusNext", at);
        if (std::find(order.begin(), order.end(), at) != order.end()) break;
        order.push_back(at);
    }
    // A widget that Tab misses is reported here and gets the position after the last one; EXPECT
    // lets the remaining pairs still be checked.
    const auto place = [&](const std::string& path) {
        const auto at = std::find(order.begin(), order.end(), path);
        EXPECT_NE(at, order.end()) << path << " is not reached by Tab";
        return at - order.begin();
    };
    // Left to right, top to bottom: the header, the toolbar's buttons as they read,
    // the page buttons, the page, and the footer's link last.
    const std::vector<std::string> reading{
        ".outer.hdr.side.manual",    ".outer.bar.export",
        ".outer.bar.help",           ".outer.bar.reset",
        ".outer.tabs.bar.tab0",      ".outer.tabs.bar.tab1",
        ".outer.tabs.bar.tab2",      window->explore().wind_entry(),
        window->chrome().book_link()};
    // Compares neighbours only, so other widgets may stand between them in the Tab order.
    for (std::size_t i = 1; i < reading.size(); ++i)
        EXPECT_LT(place(reading[i - 1]), place(reading[i]))
            << reading[i - 1] << " then " << reading[i];
    EXPECT_EQ(order.back(), window->chrome().book_link());
}

TEST_F(WindowTest, KeyBindingsAreOnTheRootWindow) {
    open();
    // Checks that each key has a script, not what the script does.
    for (const char* sequence : {"<Key-F11>", "<Key-Escape>", "<Control-Key-s>", "<Control-Key-r>"})
        EXPECT_NE(tk->text("bind", ".", sequence), "") << sequence;
}

TEST_F(WindowTest, CloseRequestSavesAndDestroysTheWindow) {
    open();
    const std::string handler = tk->text("wm", "protocol", ".", "WM_DELETE_WINDOW");
    ASSERT_NE(handler, "");
    // Runs the stored handler directly, as a close request from the window manager would. It is
    // passed as one word, so it has to be a plain command name.
    tk->call(handler);
    // Once the root window is destroyed, Tk's commands refuse to work, so the question itself
    // throws and does not answer 0.
    EXPECT_THROW(tk->call("winfo", "exists", "."), tk::Error) << "the application is destroyed";
    EXPECT_TRUE(std::filesystem::exists(prefs_file()));
    // The C++ window object outlives its widgets, and no recalculation may be left waiting to
    // touch them.
    EXPECT_FALSE(window->pending());
}

}  // namespace
}  // namespace app_test
