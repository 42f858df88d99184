// The Compare page in the real window, driven through its widgets and variables.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <tuple>

#include "app/fixture.hpp"
#include "compare/compare_page.hpp"
#include "compare/panel.hpp"
#include "compare/table.hpp"
#include "fixture.hpp"
#include "tk/callback.hpp"

namespace {

using app_test::read_file;

// Works on the page through Tk widget paths. A test calls show() or show_sample() first, since
// these open the window and fill page, tree and canvas, which the other helpers use. The helpers
// select, click_heading, invoke and canvas_size flush on their own; after setting an input
// variable a test has to call flush() itself before it reads the result.
class ComparePageTest : public app_test::WindowTest {
  protected:
    /// Opens the window on `models` and shows the Compare page.
    void show(const std::vector<fixture::Model>& models = fixture::three()) {
        fixture::write_data_root(root.path(), models);
        show_page();
    }
    /// Opens the window on the data root as it stands and shows the Compare page.
    void show_page() {
        open();
        page = window->chrome().compare_page();
        tree = page + ".tree";
        canvas = page + ".panel";
        window->chrome().select(page);
        flush();
    }

    /// Tk's scaling (pixels per point) as on a denser screen. Tk keeps it with its
    /// display connection, which outlives the window: put back after the test.
    void set_scaling(double scaling) {
        // Only the first call records the old value. A second call in the same test would
        // otherwise save the already changed scaling and put that back at the end.
        if (!scaling_before) scaling_before = tk->text("tk", "scaling");
        tk->call("tk", "scaling", scaling);
    }
    void TearDown() override {
        // Runs before the base class tears down, because the interpreter is needed to restore the
        // scaling. Nothing happens when the scaling was not changed or no window was opened.
        if (scaling_before && tk) tk->call("tk", "scaling", *scaling_before);
        WindowTest::TearDown();
    }
    std::optional<std::string> scaling_before;

    /// Opens the window on the generated sample data set, when it was built.
    bool show_sample() {
        const auto sample = std::filesystem::path(QV_TEST_OUTPUT_DIR) / "ch12_model_work";
        if (!std::filesystem::exists(sample / "model_register.json")) return false;
        // Whatever stands under this name goes first, since a link cannot be created over an
        // existing entry. The sample set is linked, not copied.
        std::filesystem::remove_all(root.path() / "ch12_model_work");
        std::filesystem::create_directory_symlink(sample, root.path() / "ch12_model_work");
        show_page();
        return true;
    }

    /// Lets the recalculation, the selection events and the panel's timer run.
    void flush() {
        // Each round arms a 40 ms marker and waits for it, so timers armed earlier with the same
        // or a shorter delay are due by then. The second round gives work that the first one
        // scheduled its turn. Shortening the marker below the panel's own delay would let tests
        // read an old drawing.
        settle();
        for (int i = 0; i < 2; ++i) {
            bool fired = false;
            tk::After marker(*tk);
            marker.arm(40, [&] { fired = true; });
            wait_for([&] { return fired; }, "the panel timer");
            tk->drain();
        }
    }

    // Splits by Tcl list rules, so an element with spaces such as "Alpha cow" stays one string.
    std::vector<std::string> list(const tk::Obj& obj) {
        std::vector<std::string> out;
        for (const auto& o : obj.list(tk->raw())) out.push_back(o.str());
        return out;
    }
    // The empty string names the root of the tree, whose children come in display order. Sorting
    // therefore shows in ids() and in column().
    std::vector<std::string> ids() { return list(tk->call(tree, "children", "")); }
    std::vector<std::string> selection() { return list(tk->call(tree, "selection")); }
    // An empty vector clears the selection.
    void select(const std::vector<std::string>& rows) {
        tk->call(tree, "selection", "set", rows);
        flush();
    }
    // Reads the cells as displayed, top row first; c counts from 0 in the order of the -columns
    // option.
    std::vector<std::string> column(int c) {
        std::vector<std::string> out;
        for (const auto& id : ids())
            out.push_back(list(tk->call(tree, "item", id, "-values")).at(c));
        return out;
    }
    // Runs the script stored with the heading, as a click would, without needing pointer
    // positions.
    void click_heading(const std::string& col) {
        tk->call(tk->text(tree, "heading", col, "-command"));
        flush();
    }
    // The argument is the path below the page, such as ".edit.apply". An error in the button's
    // command comes out as tk::Error, and the flush is then skipped.
    void invoke(const std::string& button) {
        tk->call(page + button, "invoke");
        flush();
    }
    std::string v(const std::string& name) { return window->inputs().v(name); }
    // The order is scale, Cd, low Cd, high Cd, and the expected lists in the tests follow it.
    std::vector<std::string> edits() {
        return {v("edit_scale"), v("edit_cd"), v("edit_low"), v("edit_high")};
    }
    /// Gives the canvas an exact size.
    void canvas_size(int w, int h) {
        // Taken out of the packed layout and placed with fixed numbers, the canvas no longer
        // depends on window size or fonts. The idle tasks apply the new geometry before flush
        // waits for the redraw.
        tk->call("pack", "forget", canvas);
        tk->call("place", canvas, "-x", 0, "-y", 0, "-width", w, "-height", h);
        tk->call("update", "idletasks");
        flush();
    }
    // Items come lowest first, which is the order of creation here. Tests index into it: 0 is the
    // ground line, then image, name and caption for each animal, then the header, the scale bar
    // and its label. Two animals make 1 + 2 × 3 + 3 = 10 items, four make 16.
    std::vector<std::string> items() { return list(tk->call(canvas, "find", "all")); }
    std::vector<double> coords(const std::string& item) {
        std::vector<double> out;
        for (const auto& c : list(tk->call(canvas, "coords", item))) out.push_back(std::stod(c));
        return out;
    }
    std::string cget(const std::string& item, const std::string& option) {
        return tk->text(canvas, "itemcget", item, option);
    }

    /// The widest cell of column `c` and its heading must fit the column, with
    /// room for the cell's and the heading's padding.
    void expect_columns_fit(const std::string& what) {
        SCOPED_TRACE(what);
        const auto columns = list(tk->call(tree, "cget", "-columns"));
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const int width = tk->to_int(tk->call(tree, "column", columns[c], "-width"));
            const std::string heading = tk->text(tree, "heading", columns[c], "-text");
            // Headings and cells use different fonts and paddings, so each is measured in its own.
            EXPECT_LE(measure("TkHeadingFont", heading) + compare::HEADING_PAD, width) << heading;
            for (const auto& cell : column(static_cast<int>(c)))
                EXPECT_LE(measure("TkDefaultFont", cell) + compare::CELL_PAD, width) << cell;
        }
        // The row height does not follow the font by itself in a Treeview, so it has to be at
        // least three pixels more than a line of text.
        const int row = tk->to_int(tk->call("ttk::style", "lookup", "Treeview", "-rowheight"));
        EXPECT_GE(row, line() + 3);
    }
    int measure(const std::string& font, const std::string& text) {
        return tk->to_int(tk->call("font", "measure", font, text));
    }
    int line() { return tk->to_int(tk->call("font", "metrics", "TkDefaultFont", "-linespace")); }

    struct Box {
        double x0, y0, x1, y1;
        // The comparisons are strict, so boxes that share just an edge, one ending at x = 100 and
        // the next starting there, do not count as overlapping.
        bool overlaps(const Box& o) const {
            return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
        }
    };
    Box bbox(const std::string& item) {
        const auto b = list(tk->call(canvas, "bbox", item));
        return {std::stod(b.at(0)), std::stod(b.at(1)), std::stod(b.at(2)), std::stod(b.at(3))};
    }
    /// No two texts on the panel overlap, and every text lies clear of every image.
    void expect_panel_texts_apart(const std::string& what) {
        SCOPED_TRACE(what);
        std::vector<std::pair<std::string, Box>> texts, images;
        for (const auto& item : items()) {
            const auto type = tk->text(canvas, "type", item);
            if (type == "text") texts.emplace_back(cget(item, "-text"), bbox(item));
            if (type == "image") images.emplace_back(item, bbox(item));
        }
        // Without any text the loops below would pass without checking a thing.
        ASSERT_FALSE(texts.empty());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            for (std::size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(texts[i].second.overlaps(texts[j].second))
                    << texts[i].first << " / " << texts[j].first;
            for (const auto& [image, box] : images)
                EXPECT_FALSE(texts[i].second.overlaps(box)) << texts[i].first;
        }
    }

    std::string page, tree, canvas;
};

// The first two rows are selected without a click. The edit fields show the topmost one, AA, which
// has no override yet: scale 1.0 and, with sensitivity off, the same Cd of 0.8 for the value and
// both ends of its band.
TEST_F(ComparePageTest, FirstShowingListsTheRegisterSelectsTwoAndFillsTheEdits) {
    show();
    EXPECT_EQ(ids(), (std::vector<std::string>{"AA", "BB", "CC"}));
    EXPECT_EQ(column(0), (std::vector<std::string>{"Alpha cow", "Beta ewe", "Gamma goat"}));
    EXPECT_EQ(selection(), (std::vector<std::string>{"AA", "BB"}));
    EXPECT_EQ(edits(), (std::vector<std::string>{"1.0", "0.8", "0.8", "0.8"}));
    EXPECT_EQ(window->compare().comparison_rows(), 3u);
}

TEST_F(ComparePageTest, ColumnsHeadingsAndOnlyTheNameColumnStretches) {
    show();
    const std::vector<std::string> headings{
        "Animal / condition", "Scale",     "Angle °", "Wind mph", "Cd", "Area m²", "Force N",
        "Low–high N",         "Δ vs ref %"};
    const auto columns = list(tk->call(tree, "cget", "-columns"));
    ASSERT_EQ(columns.size(), 9u);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        EXPECT_EQ(tk->text(tree, "heading", columns[i], "-text"), headings[i]);
        EXPECT_EQ(tk->text(tree, "column", columns[i], "-anchor"), i == 0 ? "w" : "e");
        EXPECT_EQ(tk->to_bool(tk->call(tree, "column", columns[i], "-stretch")), i == 0);
    }
    // With "headings" alone the built-in tree column is hidden, so the animal name is an ordinary
    // data column.
    EXPECT_EQ(tk->text(tree, "cget", "-show"), "headings");
    EXPECT_EQ(tk->text(tree, "cget", "-selectmode"), "extended");
    std::vector<int> numbers;
    for (std::size_t i = 1; i < columns.size(); ++i)
        numbers.push_back(tk->to_int(tk->call(tree, "column", columns[i], "-width")));
    // The widths of the number columns were taken just before. After the window is widened the
    // name column must have grown and the others must be unchanged, which shows where the extra
    // space goes.
    const int before = tk->to_int(tk->call(tree, "column", "subject", "-width"));
    tk->call("wm", "geometry", ".", "1500x850");
    tk->call("update");
    EXPECT_GT(tk->to_int(tk->call(tree, "column", "subject", "-width")), before);
    const int widths[] = {60, 65, 80, 60, 80, 85, 105, 90};  // the least
    for (std::size_t i = 1; i < columns.size(); ++i) {
        const int width = tk->to_int(tk->call(tree, "column", columns[i], "-width"));
        EXPECT_EQ(width, numbers[i - 1]) << columns[i];
        EXPECT_GE(width, widths[i - 1]) << columns[i];
    }
}

// Every heading and every cell fits its column at every text size, at 96 dpi and
// on a screen twice as dense, also after a refresh brings wider numbers.
TEST_F(ComparePageTest, ColumnsFitTheirTextsAtEveryTextSizeAndDensity) {
    show();
    window->inputs().set("wind", "300");  // forces in the thousands: the widest range cells
    flush();
    // A scaling of 0.0 stands for leaving the display's own value. It has to come first, because
    // set_scaling stays in force until the test ends.
    for (const double scaling : {0.0, 2.0}) {
        if (scaling > 0) set_scaling(scaling);
        for (const char* size : {"10", "11", "12", "14", "16"}) {
            window->inputs().set("font", size);
            flush();
            expect_columns_fit(std::string("Text ") + size + (scaling > 0 ? " at scaling 2" : ""));
        }
    }
    // Widths follow the rows too: a slower wind makes no cell wider, a capture's
    // long label widens the name column.
    const int range = tk->to_int(tk->call(tree, "column", "range", "-width"));
    // The width remembered above belongs to 300 mph at the largest text. Force goes with the
    // square of the wind, so at 5 mph it is 1/3600 of that and the range cells get shorter.
    window->inputs().set("wind", "5");
    flush();
    expect_columns_fit("slower wind");
    EXPECT_LE(tk->to_int(tk->call(tree, "column", "range", "-width")), range);
}

// A long capture label widens the window while the screen has room, so no column
// is cut; on a narrower window the name gives way first, ended by "…", and the
// number columns keep their widths.
TEST_F(ComparePageTest, TheNameColumnGivesWayFirst) {
    auto models = fixture::three();
    models[0].id = "Alpha cow of a long-horned breed from the upland pastures of the north";
    show(models);
    // wm minsize answers with width and height; the first element is the width.
    const int least = tk->to_int(tk->call("wm", "minsize", ".").list().at(0));
    window->compare().capture();
    flush();
    // The label raises the window's minimum width. The update lets the window take its new size,
    // and the flush after it lets the page follow.
    tk->call("update");
    flush();
    const auto label = column(0).at(0);
    EXPECT_EQ(label, models[0].id + " / condition 1");
    const int wider = tk->to_int(tk->call("wm", "minsize", ".").list().at(0));
    EXPECT_GT(wider, least) << "the window widened for the label";
    expect_columns_fit("on a wide screen");
    EXPECT_EQ(tk->text("winfo", "ismapped", page + ".xscroll"), "0");

    // Starts at column 1, as only the number columns must keep their widths; column 0 is the name
    // that gives way.
    std::vector<int> numbers;
    for (std::size_t c = 1; c < compare::COLUMNS.size(); ++c)
        numbers.push_back(tk->to_int(tk->call(tree, "column", compare::COLUMNS[c].id, "-width")));
    // As on a screen narrower than the need: the window held below it.
    tk->call("wm", "minsize", ".", 1000, 690);
    // The minimum size was lowered first, since the window would not shrink below it.
    tk->call("wm", "geometry", ".", "1000x690");
    tk->call("update");
    flush();
    tk->call("update");
    const auto shortened = column(0).at(0);
    EXPECT_TRUE(shortened.ends_with("…")) << shortened;
    // The character "…" takes three bytes in UTF-8. Cutting them off leaves the kept part of the
    // name, which must be the beginning of the full label.
    EXPECT_TRUE(label.starts_with(shortened.substr(0, shortened.size() - 3))) << shortened;
    EXPECT_LE(measure("TkDefaultFont", shortened) + compare::CELL_PAD,
              tk->to_int(tk->call(tree, "column", "subject", "-width")));
    for (std::size_t c = 1; c < compare::COLUMNS.size(); ++c)
        EXPECT_EQ(tk->to_int(tk->call(tree, "column", compare::COLUMNS[c].id, "-width")),
                  numbers[c - 1])
            << compare::COLUMNS[c].id;
    EXPECT_EQ(tk->text("winfo", "ismapped", page + ".xscroll"), "0") << "the least widths fit";
    // The full label stays with the row: the panel names it whole.
    select({tk->text(tree, "children", "")});
    // Searches all texts on the panel for the full label, so a name shortened in the stored row
    // and not just in its cell would fail here.
    bool named = false;
    for (const auto& item : items())
        named |= tk->text(canvas, "type", item) == "text" && cget(item, "-text") == label;
    EXPECT_TRUE(named);
}

// The forces stand 1 : 2 : 0.5. Against Alpha cow this gives (2 − 1) / 1 = +100 % and (0.5 − 1) /
// 1 = −50 %; against Beta ewe (1 − 2) / 2 = −50 % and (0.5 − 2) / 2 = −75 %.
TEST_F(ComparePageTest, DifferencesToTheReferenceAnimal) {
    show();
    EXPECT_EQ(column(8), (std::vector<std::string>{"+0.0", "+100.0", "-50.0"}));
    window->inputs().set("ref", "Beta ewe");
    flush();
    EXPECT_EQ(column(8), (std::vector<std::string>{"-50.0", "+0.0", "-75.0"}));
}

// Without wind there is no angle and so no projected area, and a reference force of zero allows no
// percentage. These cells show a dash, while the forces are real zeros and print as numbers.
TEST_F(ComparePageTest, CalmAirCells) {
    show();
    window->inputs().set("wind", "0");
    flush();
    EXPECT_EQ(column(2), (std::vector<std::string>{"—", "—", "—"}));
    EXPECT_EQ(column(5), (std::vector<std::string>{"—", "—", "—"}));
    EXPECT_EQ(column(6), (std::vector<std::string>{"0.00", "0.00", "0.00"}));
    EXPECT_EQ(column(7), (std::vector<std::string>{"0.00–0.00", "0.00–0.00", "0.00–0.00"}));
    EXPECT_EQ(column(8), (std::vector<std::string>{"—", "—", "—"}));
}

TEST_F(ComparePageTest, InvalidExploreInputLeavesTheTable) {
    show();
    // Kept from the last valid state: the refused wind of 400 must leave these cells as they are
    // and be reported in the status line only.
    const auto forces = column(6);
    window->inputs().set("wind", "400");
    flush();
    EXPECT_EQ(column(6), forces);
    EXPECT_EQ(status(), "Check settings or rendering: Wind speed: enter 0–300.");
}

// Only the word "equal" in band is tested: low and high must then both print the shown force. The
// other two words tell the reader where the band comes from, Explore or the row's own entry, and
// just ask for a range that differs. The edits follow the order of edits().
struct OverrideCase {
    const char* coeff;
    bool sensitivity;
    const char* cd;    // the Cd cell of the overridden row
    const char* band;  // its range cell, as a multiple of the shown force
    std::vector<std::string> edits;
};

TEST_F(ComparePageTest, OverridesUnderEachCoefficientChoice) {
    show();
    // AA stays outside the selection and serves as the control row: its scale and Cd must not
    // change in any case.
    select({"BB", "CC"});
    for (const auto& [name, text] : {std::pair{"edit_scale", "1.5"},
                                     {"edit_cd", "1.2"},
                                     {"edit_low", "1.0"},
                                     {"edit_high", "1.4"}})
        window->inputs().set(name, text);
    invoke(".edit.apply");
    ASSERT_TRUE(dialogs->shown.empty());
    const OverrideCase cases[] = {
        {"Common", false, "0.80", "equal", {"1.5", "0.8", "0.8", "0.8"}},
        {"Common", true, "0.80", "explore", {"1.5", "0.8", "0.6", "1.0"}},
        {"Individual", false, "1.20", "equal", {"1.5", "1.2", "1.2", "1.2"}},
        {"Individual", true, "1.20", "entry", {"1.5", "1.2", "1.0", "1.4"}},
    };
    // The scale of 1.5 holds in all four cases. "Common" ignores the row's own Cd and takes 0.8
    // from Explore, with the band 0.6 to 1.0 when sensitivity is on; "Individual" takes 1.2 and
    // the band 1.0 to 1.4 from the entry.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.coeff) + (c.sensitivity ? " with sensitivity" : ""));
        window->inputs().set("coeff", c.coeff);
        window->inputs().set_flag("sensitivity", c.sensitivity);
        flush();
        EXPECT_EQ(column(1), (std::vector<std::string>{"1.00", "1.50", "1.50"}));
        EXPECT_EQ(column(4), (std::vector<std::string>{"0.80", c.cd, c.cd}));
        EXPECT_EQ(selection(), (std::vector<std::string>{"BB", "CC"}));
        EXPECT_EQ(edits(), c.edits);  // refilled from the topmost selected row
        // Row 1 is BB, one of the two overridden rows.
        const auto range = column(7)[1];
        const auto force = column(6)[1];
        if (std::string(c.band) == "equal")
            EXPECT_EQ(range, force + "–" + force);
        else
            EXPECT_NE(range, force + "–" + force);
    }
    // The last case left "Individual" set, so a Cd of 0.80 in each row shows that the entries are
    // gone and not merely hidden by the common choice.
    invoke(".edit.clear");
    EXPECT_EQ(column(1), (std::vector<std::string>{"1.00", "1.00", "1.00"}));
    EXPECT_EQ(column(4), (std::vector<std::string>{"0.80", "0.80", "0.80"}));
}

TEST_F(ComparePageTest, ApplyReportsItsFailuresInOrder) {
    show();
    // Fills the four fields, forgets earlier dialogs and returns a copy of what this one Apply
    // showed. An empty result means that the values were accepted.
    auto apply = [&](const std::vector<std::string>& texts) {
        const char* names[] = {"edit_scale", "edit_cd", "edit_low", "edit_high"};
        for (int i = 0; i < 4; ++i) window->inputs().set(names[i], texts[i]);
        dialogs->shown.clear();
        invoke(".edit.apply");
        return dialogs->shown;
    };
    using Shown = std::vector<std::string>;
    EXPECT_EQ(apply({"2.5", ".8", ".6", "1"}),
              Shown{"error: Invalid settings: Scale: enter 0.25–2."});
    EXPECT_EQ(apply({"1", ".8", ".9", "1"}),
              Shown{"error: Invalid settings: Require low Cd ≤ Cd ≤ high Cd."});
    EXPECT_EQ(apply({"1", "abc", ".6", "1"}),
              Shown{"error: Invalid settings: Cd: 'abc' is not a number."});
    // A rejected text is quoted only up to 40 characters and then ended by "…", so that a huge
    // paste does not blow up the message box.
    EXPECT_EQ(apply({"1", ".8", ".6", std::string(1500, '1') + "x"}),
              Shown{"error: Invalid settings: High Cd: '" + std::string(40, '1') +
                    "…' is not a number."});
    EXPECT_EQ(column(1), (std::vector<std::string>{"1.00", "1.00", "1.00"}));  // nothing stored
    // Pasted spaces around a number are no failure.
    EXPECT_EQ(apply({"1\u00A0", ".8\u202F", ".6", "1"}), Shown{});
    select({});
    // The scale "x" is wrong too, yet the missing selection is what gets reported: it is checked
    // before the numbers are read.
    EXPECT_EQ(apply({"x", ".8", ".6", "1"}),
              Shown{"error: Invalid settings: Select an animal first."});
    // In this mode even four valid numbers are refused, because a captured row keeps the settings
    // it was captured with.
    select({"AA"});
    window->inputs().set("compare_mode", "Captured conditions");
    flush();
    EXPECT_EQ(
        apply({"1", ".8", ".6", "1"}),
        Shown{"error: Invalid settings: Edit captured conditions in Explore and capture again."});
}

TEST_F(ComparePageTest, CapturesAreNumberedAndCleared) {
    show();
    // Starts from Explore so that the check on the selected page shows that a capture switches to
    // Compare.
    window->chrome().select(window->chrome().explore_page());
    settle();
    window->compare().capture();
    flush();
    EXPECT_EQ(window->chrome().select(), page);
    EXPECT_EQ(v("compare_mode"), "Captured conditions");
    window->inputs().set("animal", "Beta ewe");
    window->inputs().set("wind", "30");
    window->compare().capture();
    flush();
    // Captured rows are named by position, not by animal code, since the same animal can be
    // captured more than once.
    EXPECT_EQ(ids(), (std::vector<std::string>{"r0", "r1"}));
    EXPECT_EQ(column(0),
              (std::vector<std::string>{"Alpha cow / condition 1", "Beta ewe / condition 2"}));
    // The first capture switched the mode and selected its row; the second is
    // appended and the selection kept.
    EXPECT_EQ(selection(), (std::vector<std::string>{"r0"}));
    EXPECT_EQ(column(3), (std::vector<std::string>{"15.00", "30.00"}));

    invoke(".top.clear");
    EXPECT_TRUE(ids().empty());
    EXPECT_TRUE(selection().empty());
    EXPECT_EQ(v("compare_mode"), "Captured conditions");
    // Numbering depends on how many captures are held. With none left after the clear, the next
    // one is condition 1 again.
    window->compare().capture();
    flush();
    EXPECT_EQ(column(0), (std::vector<std::string>{"Beta ewe / condition 1"}));

    // An invalid input: the box, nothing captured, the page stays.
    window->chrome().select(window->chrome().explore_page());
    window->inputs().set("wind", "400");
    settle();
    window->compare().capture();
    flush();
    EXPECT_EQ(dialogs->shown.back(), "error: Invalid settings: Wind speed: enter 0–300.");
    EXPECT_EQ(window->chrome().select(), window->chrome().explore_page());
    // The wind is made valid again before the page is shown. One row, the capture from before,
    // means that the refused one added nothing.
    window->inputs().set("wind", "30");
    window->chrome().select(page);
    flush();
    EXPECT_EQ(ids().size(), 1u);
}

TEST_F(ComparePageTest, SortingClicksAndARefreshKeepsTheOrder) {
    show();
    // The first click sorts upwards, the second downwards, the third upwards again. The order is
    // numeric: compared as text, "+0.0" and "+100.0" would both come before "-50.0", because "+"
    // precedes "-" in ASCII.
    click_heading("difference");
    EXPECT_EQ(column(8), (std::vector<std::string>{"-50.0", "+0.0", "+100.0"}));
    click_heading("difference");
    EXPECT_EQ(column(8), (std::vector<std::string>{"+100.0", "+0.0", "-50.0"}));
    click_heading("difference");
    EXPECT_EQ(column(8), (std::vector<std::string>{"-50.0", "+0.0", "+100.0"}));
    // Another column starts upwards again, whatever direction the last one had.
    click_heading("subject");
    EXPECT_EQ(ids(), (std::vector<std::string>{"AA", "BB", "CC"}));
    click_heading("force");
    click_heading("force");
    EXPECT_EQ(ids(), (std::vector<std::string>{"BB", "AA", "CC"}));
    window->inputs().set("wind", "20");  // every cell of force changes; the order stays
    flush();
    EXPECT_EQ(ids(), (std::vector<std::string>{"BB", "AA", "CC"}));
    // The same two animals are still selected; they are reported in display order, so BB now comes
    // first.
    EXPECT_EQ(selection(), (std::vector<std::string>{"BB", "AA"}));
}

// The worked example's geometry, with the margins that the canvas font's line
// height asks for (wider than the least at the window's text sizes).
TEST_F(ComparePageTest, PanelWorkedExample) {
    show();
    // The scale is stored for BB alone, so its 1.0 m by 0.9 m silhouette is drawn as 2.0 m by 1.8
    // m beside the unscaled AA.
    select({"BB"});
    window->inputs().set("edit_scale", "2");
    invoke(".edit.apply");
    select({"AA", "BB"});
    canvas_size(800, 240);
    const auto all = items();
    ASSERT_EQ(all.size(), 10u);
    const int line = tk->to_int(tk->call("font", "metrics", "TkDefaultFont", "-linespace"));
    const auto m = compare::panel_margins(line, 1);
    ASSERT_GT(m.top, 27);  // the fonts in use need more than the least
    // Two animals share 800 pixels, 400 each. The widest silhouette is 2.0 m and the tallest 1.8
    // m, and the tighter limit sets the pixels per metre for both. Width would allow 378 / 2 =
    // 189; with a top margin above 27, height allows less than 213 / 1.8, about 118, so height
    // decides.
    const double ppm = std::min((400.0 - 22) / 2.0, (240.0 - m.top - m.bottom) / 1.8);
    const double ground = 240.0 - m.bottom;
    // Picture sizes are whole pixels. In the default rounding mode a half goes to the even
    // neighbour, so 2.5 becomes 2.
    const auto px = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    auto near = [](const std::vector<double>& got, const std::vector<double>& want) {
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-6) << i;
    };
    const auto& palette = window->chrome().palette();
    EXPECT_EQ(tk->text(canvas, "type", all[0]), "line");
    near(coords(all[0]), {0, ground, 800, ground});
    EXPECT_EQ(cget(all[0], "-fill"), palette.muted);

    // The centres of the two slots, 200 and 600, each with the picture size expected there.
    const std::pair<double, std::vector<int>> pictures[] = {{200, {px(1.5 * ppm), px(1.2 * ppm)}},
                                                            {600, {px(2.0 * ppm), px(1.8 * ppm)}}};
    const char* names[] = {"Alpha cow", "Beta ewe"};
    const char* captions[] = {"90° view · 1.00×", "90° view · 2.00×"};
    for (int i = 0; i < 2; ++i) {
        const auto& image = all[1 + 3 * i];
        EXPECT_EQ(tk->text(canvas, "type", image), "image");
        near(coords(image), {pictures[i].first, ground});
        EXPECT_EQ(cget(image, "-anchor"), "s");
        const std::string photo = cget(image, "-image");
        EXPECT_EQ(tk->to_int(tk->call("image", "width", photo)), pictures[i].second[0]);
        EXPECT_EQ(tk->to_int(tk->call("image", "height", photo)), pictures[i].second[1]);
        const auto& name = all[2 + 3 * i];
        // The name hangs 5 pixels below the ground line and the caption sits 5 pixels above the
        // top of its own picture, so captions of animals of different height are not level.
        near(coords(name), {pictures[i].first, ground + 5});
        EXPECT_EQ(cget(name, "-text"), names[i]);
        EXPECT_EQ(cget(name, "-anchor"), "n");
        // The name wraps at the slot width of 400 less 8 pixels, which keeps it clear of its
        // neighbour.
        EXPECT_EQ(tk->to_int(tk->call(canvas, "itemcget", name, "-width")), 392);
        EXPECT_EQ(cget(name, "-fill"), palette.fg);
        const auto& caption = all[3 + 3 * i];
        near(coords(caption), {pictures[i].first, ground - pictures[i].second[1] - 5});
        EXPECT_EQ(cget(caption, "-text"), captions[i]);
        EXPECT_EQ(cget(caption, "-anchor"), "s");
        EXPECT_EQ(cget(caption, "-fill"), palette.muted);
    }
    EXPECT_EQ(cget(all[7], "-text"), "Common scale · 2 of 2 selected · silhouettes nearest 5°");
    near(coords(all[7]), {6, 6});
    EXPECT_EQ(cget(all[7], "-anchor"), "nw");
    const double bar = 240.0 - m.bar;
    // The bar starts at 12 and is one metre long at the common scale, with its label 2 pixels
    // after its end.
    near(coords(all[8]), {12, bar, 12 + ppm, bar});
    EXPECT_EQ(std::stod(cget(all[8], "-width")), 2.0);
    EXPECT_EQ(cget(all[8], "-fill"), palette.fg);
    near(coords(all[9]), {14 + ppm, bar});
    EXPECT_EQ(cget(all[9], "-text"), "1 m");
    EXPECT_EQ(cget(all[9], "-anchor"), "w");

    // The silhouette is the foreground colour, cropped to the mask's silhouette,
    // clear where the mask is blank (its hole in the middle).
    const std::string photo = cget(all[1], "-image");
    const int w = pictures[0].second[0], h = pictures[0].second[1];
    // Cropped to its silhouette the mask is 50 by 30, with the hole at columns 20 to 29 and rows
    // 10 to 19. The middle, (25, 15), falls into it at any picture size; a picture made from the
    // uncropped mask would have a blank margin at the last corner tested below.
    EXPECT_TRUE(tk->to_bool(tk->call(photo, "transparency", "get", w / 2, h / 2)));
    EXPECT_TRUE(tk->to_bool(tk->call(photo, "transparency", "get", 0, 0)));  // the notch
    EXPECT_FALSE(tk->to_bool(tk->call(photo, "transparency", "get", w - 1, h - 1)));
    // One fourteenth of the width is left of the hole and, at half height, below the notch. It
    // lies in the left half, where the mask has its full value of 255.
    const auto rgb = list(tk->call(photo, "get", w / 14, h / 2));
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", std::stoi(rgb[0]), std::stoi(rgb[1]),
                  std::stoi(rgb[2]));
    EXPECT_EQ(hex, palette.fg);
}

// The tallest silhouette in the first slot, names long enough to wrap: at every
// text size the captions stay under the header and no two texts meet.
TEST_F(ComparePageTest, PanelTextsNeverOverlapAtAnyTextSize) {
    auto models = fixture::six();
    models[0].height_m = 3.0;  // the tallest, in the first slot
    models[1].id = "Beta ewe of a long-woolled breed seen from the side";
    show(models);
    // Four is the most the panel draws at once, so this is its tightest layout.
    select({"AA", "BB", "CC", "DD"});
    // A screen of 144 dpi: the same panel has one and a half times the pixels.
    for (const auto& [scaling, w, h] : {std::tuple{0.0, 800, 260}, std::tuple{2.0, 1200, 390}}) {
        if (scaling > 0) set_scaling(scaling);
        canvas_size(w, h);
        for (const char* size : {"10", "11", "12", "14", "16"}) {
            window->inputs().set("font", size);
            flush();
            // The exact count matters: a text left out for lack of room would otherwise make the
            // overlap check easier to pass.
            ASSERT_EQ(items().size(), 16u);  // ground, 4 × 3, header, bar, label
            expect_panel_texts_apart(std::string("Text ") + size +
                                     (scaling > 0 ? " at scaling 2" : ""));
        }
    }
}

// The window's own layout leaves the panel room for silhouettes: at the minimum
// size, and in the first window at the largest text size.
TEST_F(ComparePageTest, PanelShowsSilhouettesAtTheMinimumSizeAndAtTextSixteen) {
    if (!show_sample()) GTEST_SKIP() << "no sample data";
    struct Case {
        const char* geometry;
        const char* size;
        bool silhouettes;  // room for them; at the minimum size Text 16 has none
    };
    const Case cases[] = {{"1000x690", "11", true},
                          {"1280x850", "16", true},
                          {"1280x850", "11", true},
                          {"1000x690", "10", true},
                          {"1000x690", "16", false}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.geometry) + " at Text " + c.size;
        SCOPED_TRACE(what);
        tk->call("wm", "geometry", ".", c.geometry);
        window->inputs().set("font", c.size);
        // Size and font change together and affect each other's layout. The second update and
        // flush pick up what the first pair set off, so that the measurements come from a layout
        // at rest.
        tk->call("update");
        flush();
        tk->call("update");
        flush();
        // Stays 0 when no image is drawn. The case without room for silhouettes therefore asks
        // nothing about their height, but the checks on texts and columns still apply to it.
        int tallest = 0;
        for (const auto& item : items())
            if (tk->text(canvas, "type", item) == "image")
                tallest = std::max(tallest,
                                   tk->to_int(tk->call("image", "height", cget(item, "-image"))));
        if (c.silhouettes) {
            EXPECT_GE(tallest, 3 * line());
            // The whole panel is inside the window.
            EXPECT_LE(tk->to_int(tk->call("winfo", "rooty", canvas)) +
                          tk->to_int(tk->call("winfo", "height", canvas)),
                      tk->to_int(tk->call("winfo", "rooty", ".")) +
                          tk->to_int(tk->call("winfo", "height", ".")));
        }
        // The table says when it has more rows or columns than it shows.
        const int shown = tk->to_int(tk->call(tree, "cget", "-height"));
        EXPECT_EQ(tk->to_bool(tk->call("winfo", "ismapped", page + ".scroll")), shown < 11);
        int total = 0;
        for (const auto& id : list(tk->call(tree, "cget", "-columns")))
            total += tk->to_int(tk->call(tree, "column", id, "-width"));
        // The horizontal bar appears exactly when the columns plus 4 pixels exceed the table. In a
        // table 800 wide, columns of 796 in total need no bar and 797 do.
        EXPECT_EQ(tk->to_bool(tk->call("winfo", "ismapped", page + ".xscroll")),
                  total + 4 > tk->to_int(tk->call("winfo", "width", tree)));
        expect_panel_texts_apart(what);
        expect_columns_fit(what);
        // The hint beside the reference animal wraps rather than running past the window.
        const std::string hint = page + ".ref.hint";
        // A label that did not wrap would ask for more width than it was given.
        EXPECT_LE(tk->to_int(tk->call("winfo", "reqwidth", hint)),
                  tk->to_int(tk->call("winfo", "width", hint)));
        EXPECT_LE(tk->to_int(tk->call("winfo", "rootx", hint)) +
                      tk->to_int(tk->call("winfo", "width", hint)),
                  tk->to_int(tk->call("winfo", "rootx", ".")) +
                      tk->to_int(tk->call("winfo", "width", ".")));
    }
    EXPECT_TRUE(errors.empty());
}

// A drawing that shows a silhouette again keeps its photo; a new colour makes
// new ones.
TEST_F(ComparePageTest, PanelKeepsThePhotosOfSilhouettesItShowsAgain) {
    show(fixture::six());
    canvas_size(900, 260);
    // Collects the Tk image names in slot order. The same name in a later drawing means that the
    // photo was reused, a different one that it was made anew.
    const auto photos = [&] {
        std::vector<std::string> names;
        for (const auto& item : items())
            if (tk->text(canvas, "type", item) == "image") names.push_back(cget(item, "-image"));
        return names;
    };
    select({"AA", "BB", "CC", "DD", "EE"});
    const auto first = photos();
    ASSERT_EQ(first.size(), 4u);
    select({"AA", "BB", "CC", "DD", "EE", "FF"});  // only the header changes
    // Item 13 is the header: the ground line and four groups of three come before it.
    EXPECT_EQ(cget(items()[13], "-text"),
              "Common scale · 4 of 6 selected · silhouettes nearest 5°");
    EXPECT_EQ(photos(), first);
    window->inputs().set("theme", "Dark");
    flush();
    const auto dark = photos();
    ASSERT_EQ(dark.size(), 4u);
    // Silhouettes are painted in the foreground colour, so a photo kept from the light theme would
    // have the wrong colour on the dark one.
    for (const auto& name : dark)
        EXPECT_EQ(std::find(first.begin(), first.end(), name), first.end()) << name;
}

TEST_F(ComparePageTest, PanelDrawsFourOfSixAndSkipsWhatItAlreadyShows) {
    show(fixture::six());
    canvas_size(900, 260);
    select({"AA", "BB", "CC", "DD", "EE", "FF"});
    auto all = items();
    ASSERT_EQ(all.size(), 16u);  // ground, 4 × 3, header, bar, label
    EXPECT_EQ(cget(all[13], "-text"), "Common scale · 4 of 6 selected · silhouettes nearest 5°");

    // A marker survives while nothing is redrawn: the same rows again, a change of
    // forces alone, another page's visit.
    tk->call(canvas, "create", "line", 0, 0, 1, 1, "-tags", "marker");
    select({"AA", "BB", "CC", "DD", "EE", "FF"});
    // A new air density changes the forces in the table but nothing that the panel shows, neither
    // silhouettes nor view angle nor scale.
    window->inputs().set("rho", "1.5");
    flush();
    window->chrome().select(window->chrome().explore_page());
    settle();
    window->chrome().select(page);
    flush();
    EXPECT_EQ(list(tk->call(canvas, "find", "withtag", "marker")).size(), 1u);

    select({});
    EXPECT_TRUE(items().empty());  // no ground line, header or bar
}

TEST_F(ComparePageTest, ExportWritesTheRowsOfBothModes) {
    show();
    // The path that the save dialog will return in place of a user's choice.
    dialogs->answer = root.path() / "all.csv";
    // On screen the rows now stand CC, AA, BB, by rising force.
    click_heading("force");  // the file keeps the register order
    invoke(".top.export");
    ASSERT_EQ(dialogs->shown, std::vector<std::string>{"save: "});
    const std::string all = read_file(root.path() / "all.csv");
    ASSERT_TRUE(
        all.starts_with("\xEF\xBB\xBF"
                        "code,"));
    auto lines = [](const std::string& text) {
        std::vector<std::string> out;
        for (std::size_t start = 3, end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2)
            out.push_back(text.substr(start, end - start));
        return out;
    };
    auto l = lines(all);
    ASSERT_EQ(l.size(), 4u);
    // No column name contains a comma, so the commas plus one give the number of columns without
    // parsing quotes.
    EXPECT_EQ(std::count(l[0].begin(), l[0].end(), ',') + 1, 25);
    EXPECT_TRUE(l[1].starts_with("AA,") && l[2].starts_with("BB,") && l[3].starts_with("CC,"));
    EXPECT_TRUE(l[1].ends_with(",0.0"));
    EXPECT_TRUE(all.ends_with("\r\n"));

    // The capture switches the page to captured conditions, so the same button now writes the
    // longer layout.
    window->compare().capture();
    flush();
    dialogs->answer = root.path() / "captured.csv";
    invoke(".top.export");
    l = lines(read_file(root.path() / "captured.csv"));
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(std::count(l[0].begin(), l[0].end(), ',') + 1, 31);
    EXPECT_TRUE(l[0].ends_with(",ambient_from_deg,label,reference_difference_pct"));
    EXPECT_TRUE(l[1].ends_with(",15.0,False,0.0,,,Alpha cow / condition 1,0.0"));

    // No captures: no dialog at all.
    invoke(".top.clear");
    dialogs->shown.clear();
    invoke(".top.export");
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_TRUE(errors.empty());
}

TEST_F(ComparePageTest, AFailedExportShowsItsReasonAndStillReachesTk) {
    show();
    dialogs->answer = root.path() / "missing" / "all.csv";
    dialogs->shown.clear();
    std::string reported;
    // The export shows its dialog and lets the error go on to Tk, where invoke raises it again.
    // Catching it here gives the reason, which must match the text in the dialog.
    try {
        invoke(".top.export");
    } catch (const tk::Error& e) {
        reported = e.what();
    }
    // The string stays empty if nothing was thrown, so this also checks that the error got
    // through.
    EXPECT_FALSE(reported.empty()) << "Tk reports it on standard error";
    EXPECT_EQ(dialogs->shown,
              (std::vector<std::string>{"save: ", "error: CSV export failed: " + reported}));
    EXPECT_FALSE(std::filesystem::exists(root.path() / "missing"));
}

TEST_F(ComparePageTest, MirroredAndCalmAirSilhouettes) {
    show();
    canvas_size(600, 240);
    select({"AA"});
    auto clear = [&](const std::string& photo, int x, int y) {
        return tk->to_bool(tk->call(photo, "transparency", "get", x, y));
    };
    std::string photo = cget(items()[1], "-image");
    int w = tk->to_int(tk->call("image", "width", photo));
    // The mask's notch is top left in the 90° view ...
    EXPECT_TRUE(clear(photo, 1, 1));
    EXPECT_FALSE(clear(photo, w - 2, 1));
    // The index holds views from 0 to 175° only. The animal seen at 270° is the 90° view from the
    // other side, so the same mask is drawn mirrored.
    window->inputs().set("angle", "270");
    flush();
    auto all = items();
    EXPECT_EQ(cget(all[3], "-text"), "270° view · 1.00×");
    photo = cget(all[1], "-image");
    w = tk->to_int(tk->call("image", "width", photo));
    // ... and top right in the 270° view.
    EXPECT_FALSE(clear(photo, 1, 1));
    EXPECT_TRUE(clear(photo, w - 2, 1));

    // Calm air has no angle to show, so the panel falls back to the 0° view.
    window->inputs().set("wind", "0");
    flush();
    EXPECT_EQ(cget(items()[3], "-text"), "0° view · 1.00×");
}

TEST_F(ComparePageTest, ThemeChangeRedrawsAndTinyCanvasDrawsNothing) {
    show();
    canvas_size(600, 240);
    const std::string light = cget(items()[0], "-fill");
    // Typed but not applied. A refresh of the table would refill the field with 1.0, so the text
    // also tells whether one took place.
    window->inputs().set("edit_scale", "1.7");
    window->inputs().set("theme", "Dark");
    flush();
    EXPECT_EQ(v("edit_scale"), "1.7");  // the table's inputs are unchanged: no refill
    EXPECT_NE(cget(items()[0], "-fill"), light);
    EXPECT_EQ(cget(items()[0], "-fill"), window->chrome().palette().muted);
    EXPECT_EQ(tk->text(canvas, "cget", "-background"), window->chrome().palette().panel);

    canvas_size(9, 240);
    EXPECT_FALSE(items().empty());  // the last drawing stays
    // A new selection would normally redraw the panel. On a canvas 9 pixels wide it does not, so
    // the name in the first slot is still that of the earlier selection.
    select({"CC"});
    EXPECT_EQ(cget(items()[2], "-text"), "Alpha cow");
}

TEST_F(ComparePageTest, EditFieldsScheduleNothingSelectorsDo) {
    show();
    window->inputs().set("edit_scale", "1.7");
    // Read without a flush in between, because the question is whether the change scheduled a
    // refresh, not what the refresh did.
    EXPECT_FALSE(window->pending());
    window->inputs().set("coeff", "Individual");
    EXPECT_TRUE(window->pending());
    flush();
    EXPECT_EQ(v("edit_scale"), "1.0");  // a refresh overwrites what was typed
}

TEST_F(ComparePageTest, SampleDataListsEveryAnimalInRegisterOrder) {
    if (!show_sample()) GTEST_SKIP() << "no sample data";
    std::vector<std::string> codes;
    for (const auto& m : core->models()) codes.push_back(m.code);
    ASSERT_EQ(codes.size(), 11u);
    // Compares with the codes in the order in which the core reads them, so no animal may be
    // missing, doubled or moved.
    EXPECT_EQ(ids(), codes);
    EXPECT_EQ(selection(), (std::vector<std::string>{codes[0], codes[1]}));
    EXPECT_EQ(window->compare().comparison_rows(), 11u);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
