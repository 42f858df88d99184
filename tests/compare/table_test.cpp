/*
 * Drives CompareTable against a fake table widget that counts its writes, using a real Core over a
 * small data folder. A test changes the shared key, calls refresh() and reads back the texts,
 * order and selection. The state remembers the last key that succeeded, so an equal key does no
 * work, and a changed one rewrites just the rows whose texts differ. Sorting and column widths are
 * also tested without a Core, on handmade texts.
 */
#include <gtest/gtest.h>

#include "analysis_core/errors.hpp"
#include "compare/capture.hpp"
#include "compare/table.hpp"
#include "fake_table.hpp"
#include "fixture.hpp"

namespace {

using analysis_core::ConditionArgs;
using compare::CompareKey;

// Three animals whose forces at equal conditions stand as 1 : 2 : 0.5 for AA, BB and CC, which is
// where the +100.0 and -50.0 in the tests come from. The folder is declared before the core, so it
// is removed after the core is destroyed.
class TableTest : public ::testing::Test {
  protected:
    fixture::TempDir dir;
    std::unique_ptr<analysis_core::Core> core;
    FakeTable table;
    compare::CompareTable state;
    CompareKey key;

    void SetUp() override {
        fixture::write_data_root(dir.path(), fixture::three());
        core = std::make_unique<analysis_core::Core>(dir.path());
        key.mode = "All animals";
        key.args = ConditionArgs{30.0, 90.0, 1.2, 0.8, 1.0, 0.8, 0.8};
        key.coeff = "Common";
        key.ref = "Alpha cow";
    }

    // The reference is given twice: key.ref holds the animal's name and ref its code. A test that
    // changes the reference has to change both, since a new code under an equal key would go
    // unnoticed. The result is false when the key equals the last one kept.
    bool refresh(const std::optional<std::string>& ref = std::string("AA")) {
        return state.refresh(
            *core, key, ref,
            [&](const std::string& code) {
                return compare::animal_args(key.args, key.overrides, key.coeff, key.sensitivity,
                                            code);
            },
            table);
    }
    // Appends a snapshot of the animal at the key's conditions but its own speed. The current
    // count is passed as the index, so the first capture is labelled "condition 1". Calm air has
    // no angle, hence the reset at speed 0.
    void capture(const std::string& code, double speed) {
        ConditionArgs args = key.args;
        args.speed = speed;
        if (speed == 0) args.angle.reset();
        key.snapshots.push_back(compare::capture(
            *core, code, args, fixture::still(std::to_string(speed)), key.snapshots.size()));
    }
};

TEST_F(TableTest, FirstRefreshListsTheRegisterAndSelectsTwo) {
    EXPECT_TRUE(refresh());
    EXPECT_EQ(table.children(), (std::vector<std::string>{"AA", "BB", "CC"}));
    EXPECT_EQ(table.selection(), (std::vector<std::string>{"AA", "BB"}));
    EXPECT_EQ(table.column(0), (std::vector<std::string>{"Alpha cow", "Beta ewe", "Gamma goat"}));
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"+0.0", "+100.0", "-50.0"}));
    ASSERT_EQ(state.comparison().size(), 3u);
    // The row is looked up by its item identifier, which in this mode is the animal's code.
    EXPECT_EQ(state.row("BB")->result.subject, "Beta ewe");
}

TEST_F(TableTest, EqualKeyDoesNothing) {
    refresh();
    table.writes = 0;
    EXPECT_FALSE(refresh());
    EXPECT_EQ(table.writes, 0);
}

TEST_F(TableTest, InPlaceUpdateKeepsSortOrderAndSelection) {
    refresh();
    state.sort("force", table);  // ascending: CC, AA, BB
    EXPECT_EQ(table.children(), (std::vector<std::string>{"CC", "AA", "BB"}));
    // Differs from the default selection of the first two, so a refresh that selected anew would
    // show.
    table.set_selection({"BB"});
    table.writes = 0;
    key.args.speed = 40.0;  // every force changes, no row comes or goes
    EXPECT_TRUE(refresh());
    EXPECT_EQ(table.children(), (std::vector<std::string>{"CC", "AA", "BB"}));
    EXPECT_EQ(table.selection(), (std::vector<std::string>{"BB"}));
    EXPECT_EQ(table.writes, 3);  // three rewrites, the selection left alone

    // Only the reference changes: the difference cells are rewritten, nothing else.
    key.ref = "Beta ewe";
    // In the sorted order CC, AA, BB the forces stand as 0.5, 1 and 2. Against BB that is 0.5 / 2
    // - 1 = -75 % and 1 / 2 - 1 = -50 %.
    refresh(std::string("BB"));
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"-75.0", "-50.0", "+0.0"}));
}

TEST_F(TableTest, UnchangedTextsAreNotRewritten) {
    refresh();
    table.writes = 0;
    key.ref = "Alpha cow";
    key.sensitivity = true;  // a new key with the same texts (low = high = cd)
    // True says that the key was new and the rows were calculated; the write count shows that
    // equal texts never reach the widget.
    EXPECT_TRUE(refresh());
    EXPECT_EQ(table.writes, 0);
}

TEST_F(TableTest, OverrideScaleAppliesUnderCommon) {
    refresh();
    key.overrides["BB"] = compare::Override{2.0, 1.5, 1.0, 2.0};
    refresh();
    EXPECT_EQ(table.column(1), (std::vector<std::string>{"1.00", "2.00", "1.00"}));
    EXPECT_EQ(table.column(4), (std::vector<std::string>{"0.80", "0.80", "0.80"}));
    // BB starts at twice AA's force and its area grows fourfold, so it has 8 times the force:
    // +700.0. Its own coefficient of 1.5 isn't used until the key says "Individual".
    EXPECT_EQ(table.column(8)[1], "+700.0");  // twice the area, scale² = 4
    key.coeff = "Individual";
    refresh();
    EXPECT_EQ(table.column(4), (std::vector<std::string>{"0.80", "1.50", "0.80"}));
    EXPECT_EQ(table.selection(), (std::vector<std::string>{"AA", "BB"}));
}

TEST_F(TableTest, ModeSwitchReplacesEveryItemAndSelectsTheFirstTwo) {
    refresh();
    table.set_selection({"CC"});
    capture("BB", 30.0);
    capture("AA", 30.0);
    // A second AA capture, in calm air, comes after the moving one. Were it taken as the
    // reference, its zero force would leave the column full of dashes.
    capture("AA", 0.0);
    key.mode = "Captured conditions";
    refresh();
    EXPECT_EQ(table.children(), (std::vector<std::string>{"r0", "r1", "r2"}));
    EXPECT_EQ(table.selection(), (std::vector<std::string>{"r0", "r1"}));
    EXPECT_EQ(table.column(0),
              (std::vector<std::string>{"Beta ewe / condition 1", "Alpha cow / condition 2",
                                        "Alpha cow / condition 3"}));
    // The reference is the first capture of the reference animal; calm air is -100.
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"+100.0", "+0.0", "-100.0"}));
    EXPECT_EQ(table.column(2)[2], "—");
    EXPECT_EQ(table.column(5)[2], "—");

    key.snapshots.clear();
    refresh();
    EXPECT_TRUE(table.children().empty());
    EXPECT_TRUE(table.selection().empty());

    key.mode = "All animals";
    refresh();
    // The earlier choice of CC isn't brought back; a table filled anew starts with its first two
    // rows.
    EXPECT_EQ(table.selection(), (std::vector<std::string>{"AA", "BB"}));
}

TEST_F(TableTest, CapturesWithoutTheReferenceShowDashes) {
    capture("BB", 30.0);
    key.mode = "Captured conditions";
    refresh();
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"—"}));
    // With a single row the default selection is that row alone.
    EXPECT_EQ(table.selection(), (std::vector<std::string>{"r0"}));
}

TEST_F(TableTest, NewCaptureAfterASortIsAppendedAtTheBottom) {
    capture("BB", 30.0);
    capture("AA", 20.0);
    key.mode = "Captured conditions";
    refresh();
    state.sort("speed", table);
    EXPECT_EQ(table.children(), (std::vector<std::string>{"r1", "r0"}));
    // At speed 10 this row would come first if the sort by speed were applied again, so its place
    // at the end shows that a refresh doesn't sort.
    capture("CC", 10.0);
    refresh();
    EXPECT_EQ(table.children(), (std::vector<std::string>{"r1", "r0", "r2"}));
    // The same two rows stay selected, now listed in their displayed order.
    EXPECT_EQ(table.selection(), (std::vector<std::string>{"r1", "r0"}));
}

// A zero force can't serve as the divisor, so the reference itself shows a dash instead of +0.0.
TEST_F(TableTest, CalmAirHasNoReferenceForce) {
    key.args = ConditionArgs{0.0, std::nullopt, 1.2, 0.8, 1.0, 0.8, 0.8};
    refresh();
    EXPECT_EQ(table.column(2), (std::vector<std::string>{"—", "—", "—"}));
    EXPECT_EQ(table.column(6), (std::vector<std::string>{"0.00", "0.00", "0.00"}));
    EXPECT_EQ(table.column(7), (std::vector<std::string>{"0.00–0.00", "0.00–0.00", "0.00–0.00"}));
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"—", "—", "—"}));
}

TEST_F(TableTest, FailedCalculationChangesNothing) {
    refresh();
    state.sort("subject", table);
    state.sort("subject", table);  // descending
    const auto before = table.items;
    const auto selected = table.selection();
    // CC has a scale of its own and can still be calculated, so the error comes from the other two
    // animals. One good row must not lead to a partial update.
    key.overrides["CC"] = compare::Override{1.0, 0.8, 0.8, 0.8};
    key.args.scale = 9.0;  // calculate refuses it for the rows without an override
    EXPECT_THROW(refresh(), analysis_core::ValueError);
    EXPECT_EQ(table.children(), (std::vector<std::string>{"CC", "BB", "AA"}));
    EXPECT_EQ(table.selection(), selected);
    EXPECT_EQ(state.comparison().size(), 3u);
    // The stored rows are the old ones too, not just the texts in the widget.
    EXPECT_EQ(state.comparison()[0].result.scale, 1.0);
    key.args.scale = 1.0;
    key.overrides.clear();
    // The failed key was not kept: the same inputs as before count as unchanged.
    EXPECT_FALSE(refresh());
}

TEST_F(TableTest, SortDirectionsPerColumn) {
    refresh();
    auto order = [&] { return table.children(); };
    state.sort("difference", table);
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"-50.0", "+0.0", "+100.0"}));
    state.sort("difference", table);
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"+100.0", "+0.0", "-50.0"}));
    // This third click leaves the column ascending. The direction is remembered per column, so
    // after the sort by subject the next click here gives descending.
    state.sort("difference", table);
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"-50.0", "+0.0", "+100.0"}));
    state.sort("subject", table);  // a new column starts ascending
    EXPECT_EQ(order(), (std::vector<std::string>{"AA", "BB", "CC"}));
    state.sort("difference", table);  // and this one goes on where it stood
    EXPECT_EQ(table.column(8), (std::vector<std::string>{"+100.0", "+0.0", "-50.0"}));
}

TEST(Sort, TextsAfterNumbersAndStableBothWays) {
    FakeTable table;
    auto item = [](const std::string& id, const std::string& angle, const std::string& range) {
        // Nine cells as in a real row; the sorts below read just the angle and the range.
        std::vector<std::string> v(9, "x");
        v[2] = angle;
        v[7] = range;
        return FakeTable::Item{id, v};
    };
    table.items = {item("r0", "90.0", "20.00–30.00"), item("r1", "—", "100.00–120.00"),
                   item("r2", "45.0", "20.00–30.00"), item("r3", "90.0", "3.00–4.00")};
    // This state was never refreshed: sort() works on the texts in the widget and needs no rows.
    compare::CompareTable state;
    state.sort("angle", table);
    EXPECT_EQ(table.children(), (std::vector<std::string>{"r2", "r0", "r3", "r1"}));
    state.sort("angle", table);
    // Descending isn't the ascending list reversed: r0 and r3 both show 90.0 and keep their order,
    // while the dash moves to the top.
    EXPECT_EQ(table.children(), (std::vector<std::string>{"r1", "r0", "r3", "r2"}));
    state.sort("range", table);
    // Ranges sort as text, so "100.00…" precedes "20.00…" and "3.00…". The equal ranges of r0 and
    // r2 keep the order left by the last sort.
    EXPECT_EQ(table.children(), (std::vector<std::string>{"r1", "r0", "r2", "r3"}));
}

}  // namespace

namespace {

// Widths in a font of 7 px a byte (headings) and 6 px a byte (cells).
int heading_px(const std::string& text) {
    return 7 * static_cast<int>(text.size());
}
// Narrower than the heading font, so measuring a cell with the wrong function would change the
// result.
int cell_px(const std::string& text) {
    return 6 * static_cast<int>(text.size());
}

TEST(ColumnWidths, TheWidestHeadingOrCellWithItsPaddingNeverBelowTheColumnsOwn) {
    using compare::CELL_PAD;
    using compare::COLUMNS;
    using compare::HEADING_PAD;
    // No rows: the headings alone; "Cd" is narrower than its column's 60 px.
    auto widths = compare::column_widths({}, heading_px, cell_px);
    EXPECT_EQ(widths[4], 60);
    EXPECT_EQ(widths[2], std::max(65, heading_px("Angle °") + HEADING_PAD));
    // A range cell wider than its heading widens its column, a short row beside
    // it changes nothing, and a row missing cells is read as far as it goes.
    std::vector<std::string> wide(COLUMNS.size(), "1");
    // 17 characters but 19 bytes, as the dash takes three in UTF-8: 6 * 19 = 114 px before the
    // padding.
    wide[7] = "26534.12–44224.55";
    widths = compare::column_widths({{"Calf"}, wide, {"x", "2"}}, heading_px, cell_px);
    EXPECT_EQ(widths[7], cell_px(wide[7]) + CELL_PAD);
    EXPECT_EQ(widths[0], COLUMNS[0].width);
    EXPECT_EQ(widths[1], std::max(60, heading_px("Scale") + HEADING_PAD));
}

}  // namespace
