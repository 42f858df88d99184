/*
 * Drives the Graphs page in a real Tk interpreter, from the choice of rows to the saved PNG.
 * Charts come from the real renderer through a wrapper that counts calls and can be told to fail
 * or to return bytes that are no image. Because the fake window only counts recalculation
 * requests, the tests call draw_graph() themselves. The draw count tells a cached chart from a new
 * one, while the paint key and the canvas items show whether the picture was painted.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "charts/chart_image/chart.hpp"
#include "charts/chart_image/fixture.hpp"
#include "charts/fake_window.hpp"
#include "charts/graphs_page.hpp"

namespace charts {
namespace {

using namespace std::chrono_literals;

// Members are built in the order written and destroyed in reverse, so the page goes before the
// window, and the window before the interpreter and the Core it refers to.
class GraphsPageTest : public ::testing::Test {
  protected:
    // Eleven models give rows 0 to 10, enough for row 9 to exist and for one more row after it.
    chart_fixture::DataRoot root{11};
    analysis_core::Core core{root.base()};
    tk::Interp tk{"qv_graphs_test", {}};
    charts_test::FakeWindow window{tk, core};
    // The conditions are the same for every animal. The captures are read from the vector at the
    // time of the call, so a test can add one after the page has been built.
    GraphsPage page{window.parts(), ChartSources{[](const std::string&) {
                                                     return analysis_core::ConditionArgs{
                                                         30, 45.0, 1.2, 0.8, 1.0, 0.8, 0.8};
                                                 },
                                                 [this] { return snapshots; }}};
    std::vector<nlohmann::ordered_json> snapshots;
    chart_image::ChartRenderer renderer{core};
    int draws = 0;
    bool fail = false;
    bool not_a_png = false;

    void SetUp() override {
        page.build_graphs(window.graphs_page());
        page.set_renderer([this](const chart_image::ChartRequest& request) {
            // Counted before the failure switches, so a failed attempt also counts as a draw.
            ++draws;
            if (fail) throw std::runtime_error("renderer stopped");
            if (not_a_png) return std::vector<std::uint8_t>{1, 2, 3};
            return renderer.chart(request);
        });
        // Lets Tk lay out the widgets; before this the canvas has no real size to paint into.
        tk.call("update");
    }

    std::vector<std::string> selection() {
        std::vector<std::string> out;
        for (const auto& o : tk.call(page.graph_list(), "curselection").list(tk.raw())) {
            out.push_back(o.str());
        }
        return out;
    }
    // Tk sends no <<ListboxSelect>> for selections made by command, so this changes the rows
    // without asking for a recalculation.
    void select_rows(const std::vector<int>& rows) {
        tk.call(page.graph_list(), "selection", "clear", 0, "end");
        for (int r : rows) tk.call(page.graph_list(), "selection", "set", r);
    }
    std::string save_state() { return tk.text(page.graph_save(), "cget", "-state"); }
    std::vector<tk::Obj> items() { return tk.call(page.graph_canvas(), "find", "all").list(); }
    /// The size of the picture on the canvas and the place of its centre.
    std::array<int, 4> picture() {
        const auto all = items();
        // An ASSERT cannot be used in a function that returns a value, so a wrong item count is
        // reported here and the next line returns zeros.
        EXPECT_EQ(all.size(), 1u);
        if (all.size() != 1) return {};
        const std::string image = tk.text(page.graph_canvas(), "itemcget", all[0], "-image");
        const auto xy = tk.call(page.graph_canvas(), "coords", all[0]).list();
        return {tk.to_int(tk.call("image", "width", image)),
                tk.to_int(tk.call("image", "height", image)), int(tk.to_double(xy[0])),
                int(tk.to_double(xy[1]))};
    }
    void place_canvas(int w, int h) {
        // Packing would let the window decide the size; with place the canvas gets exactly w by h.
        // The update then delivers the size change to the page.
        tk.call("pack", "forget", page.graph_canvas());
        tk.call("place", page.graph_canvas(), "-x", 0, "-y", 0, "-width", w, "-height", h);
        tk.call("update");
    }
};

// Building the page must neither schedule a recalculation nor draw. Row 9 is M09 because AA and BB
// take rows 0 and 1.
TEST_F(GraphsPageTest, StartsWithRows0And9AndNothingDrawn) {
    EXPECT_EQ(selection(), (std::vector<std::string>{"0", "9"}));
    EXPECT_EQ(window.schedules, 0);
    EXPECT_EQ(page.graph_message(), "Choose a graph to begin.");
    EXPECT_EQ(save_state(), "disabled");
    EXPECT_EQ(tk.text(page.graph_list(), "get", 10), "Model 10");
    EXPECT_FALSE(page.has_chart());
    const auto request = page.chart_request();
    ASSERT_EQ(request.entries.size(), 2u);
    EXPECT_EQ(request.entries[0].first, "AA");
    EXPECT_EQ(request.entries[1].first, "M09");
    EXPECT_EQ(request.kind, "Force vs wind speed");
    EXPECT_TRUE(request.snapshots.empty());
}

// With two models there is no row 9 to select, and the start must cope with that.
TEST(GraphsPageShortRegister, StartsWithTheFirstRowAlone) {
    chart_fixture::DataRoot root{2};
    analysis_core::Core core{root.base()};
    tk::Interp tk{"qv_graphs_short", {}};
    charts_test::FakeWindow window{tk, core};
    GraphsPage page{window.parts(), ChartSources{}};
    page.build_graphs(window.graphs_page());
    const auto rows = tk.call(page.graph_list(), "curselection").list(tk.raw());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].str(), "0");
    EXPECT_EQ(tk.to_int(tk.call(page.graph_list(), "size")), 2);
}

TEST_F(GraphsPageTest, ListChangesAndTheKindScheduleARecalculation) {
    tk.call("event", "generate", page.graph_list(), "<<ListboxSelect>>");
    EXPECT_EQ(window.schedules, 1);
    select_rows({5, 2});
    // The entries follow the order of the list, not the order of selection: 5 was set before 2,
    // yet M02 comes first.
    EXPECT_EQ(page.chart_request().entries[0].first, "M02");
    EXPECT_EQ(page.chart_request().entries[1].first, "M05");
}

TEST_F(GraphsPageTest, DrawsShowsAndPaintsTheChart) {
    page.draw_graph();
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(page.has_chart());
    EXPECT_EQ(page.graph_message(), "Chart ready • hypothetical coefficients; not measured drag.");
    EXPECT_EQ(save_state(), "normal");
    EXPECT_EQ(page.graph_key(), page.graph_requested());
    // Must hold before the key is dereferenced below.
    ASSERT_TRUE(page.graph_paint_key());
    const int w = tk.to_int(tk.call("winfo", "width", page.graph_canvas()));
    const int h = tk.to_int(tk.call("winfo", "height", page.graph_canvas()));
    EXPECT_EQ(page.graph_paint_key()->width, w);
    const auto pic = picture();
    EXPECT_EQ(pic[2], w / 2);
    EXPECT_EQ(pic[3], h / 2);
    // The picture keeps its proportions and is not enlarged, so only the tighter side needs to
    // fill the canvas, up to 1280 by 880.
    EXPECT_TRUE(pic[0] == std::min(w, 1280) || pic[1] == std::min(h, 880));
    // The same inputs again: neither drawn nor repainted.
    const std::string image = tk.text(page.graph_canvas(), "itemcget", items()[0], "-image");
    page.draw_graph();
    EXPECT_EQ(draws, 1);
    // A repaint would show as a different image name on the canvas item.
    EXPECT_EQ(tk.text(page.graph_canvas(), "itemcget", items()[0], "-image"), image);
}

// Row 4 is Model 04, so an empty selection and that row alone ask for the same chart, and the
// second call finds it ready.
TEST_F(GraphsPageTest, NoSelectionChartsTheExploreAnimal) {
    select_rows({});
    window.set("animal", "Model 04");
    page.draw_graph();
    ASSERT_EQ(draws, 1);
    select_rows({4});
    page.draw_graph();
    EXPECT_EQ(draws, 1);  // the same chart key
}

// The cache holds eight charts and drops the one inserted first, whether or not it was used since.
// After nine charts it holds 2 to 9; drawing 1 again drops 2, although 2 was shown just before.
TEST_F(GraphsPageTest, CacheEvictsTheFirstOfNine) {
    auto ask = [&](int n) {
        // The background is part of the chart key, so each number makes a chart of its own.
        window.palette_.bg = fmt::format("#0000{:02x}", n);
        page.draw_graph();
    };
    for (int n = 1; n <= 9; ++n) ask(n);
    EXPECT_EQ(draws, 9);
    EXPECT_EQ(page.graph_cache().size(), 8u);
    ask(2);  // still cached, and showing it does not move it
    EXPECT_EQ(draws, 9);
    ask(1);  // evicted: drawn anew, which evicts 2
    EXPECT_EQ(draws, 10);
    ask(2);
    EXPECT_EQ(draws, 11);
}

// A failure is remembered for its inputs, so repeated recalculations do not draw and log it over
// and over. Only retry_graph() or other inputs lead to a new attempt.
TEST_F(GraphsPageTest, AFailureIsShownLoggedOnceAndRetried) {
    page.draw_graph();  // a chart on show first
    // A copy, because the key on the page changes before it is compared at the end.
    const std::string good = *page.graph_key();
    fail = true;
    window.set("graph", "Force vs Cd");
    page.draw_graph();
    EXPECT_EQ(page.graph_message(), "Chart failed: renderer stopped");
    EXPECT_EQ(window.log, std::vector<std::string>{"Chart failed: renderer stopped"});
    EXPECT_FALSE(page.has_chart());
    EXPECT_FALSE(page.graph_paint_key());
    EXPECT_TRUE(items().empty());
    EXPECT_EQ(save_state(), "disabled");
    const int failed_draws = draws;
    page.draw_graph();  // same inputs: not drawn again, not logged again
    EXPECT_EQ(draws, failed_draws);
    EXPECT_EQ(window.log.size(), 1u);

    fail = false;
    page.retry_graph();
    EXPECT_EQ(window.schedules, 1);
    // Forgetting the requested key is what lets the next draw_graph() run with unchanged inputs.
    EXPECT_FALSE(page.graph_requested());
    page.draw_graph();
    EXPECT_EQ(draws, failed_draws + 1);
    EXPECT_EQ(page.graph_message(), "Chart ready • hypothetical coefficients; not measured drag.");

    // Back to the first kind: from the cache, painted again.
    window.set("graph", "Force vs wind speed");
    page.draw_graph();
    EXPECT_EQ(draws, failed_draws + 1);
    EXPECT_EQ(*page.graph_key(), good);
    // The failure had cleared the canvas, so a cached chart must be painted again and not merely
    // be marked as current.
    EXPECT_EQ(items().size(), 1u);
}

// Retry forgets the request but not the cache, so the chart is found again and the unchanged paint
// key needs no new picture.
TEST_F(GraphsPageTest, RetryWithAGoodChartDrawsNothing) {
    page.draw_graph();
    const auto painted = page.graph_paint_key();
    page.retry_graph();
    page.draw_graph();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(page.graph_paint_key(), painted);
}

// Being ready and being painted are separate states: at 19 pixels wide the chart exists, but there
// is no item and no paint key.
TEST_F(GraphsPageTest, ANarrowCanvasPaintsNothingUntilWidened) {
    place_canvas(19, 500);
    page.draw_graph();
    EXPECT_TRUE(page.has_chart());
    EXPECT_TRUE(items().empty());
    EXPECT_FALSE(page.graph_paint_key());
    place_canvas(500, 500);
    EXPECT_TRUE(page.resize_pending());
    // The resize is handled later from the event loop, so the test must keep the loop running, for
    // two seconds at most.
    EXPECT_TRUE(tk.run_until([&] { return !page.resize_pending(); }, 2s));
    const auto pic = picture();
    // The width limits the scale: 500 / 1280 = 0.390625, and 880 times that is 343.75, rounded to
    // 344. The centre is half of each canvas side.
    EXPECT_EQ(pic, (std::array<int, 4>{500, 344, 250, 250}));
}

TEST_F(GraphsPageTest, ALargeCanvasShowsTheChartUnscaledInTheMiddle) {
    place_canvas(1500, 950);
    page.draw_graph();
    EXPECT_EQ(picture(), (std::array<int, 4>{1280, 880, 750, 475}));
}

// Checks both ways a hidden page could react: the handler must not start a resize, and a direct
// paint must leave the old paint key alone.
TEST_F(GraphsPageTest, AHiddenPageIgnoresSizeChanges) {
    page.draw_graph();
    window.select(window.explore_page());
    page.graph_configured();
    EXPECT_FALSE(page.resize_pending());
    place_canvas(300, 300);
    page.paint_graph();
    EXPECT_NE(page.graph_paint_key()->width, 300);
}

// The saved file must hold the full PNG from the renderer, not the picture scaled down for the
// canvas, which is why the canvas is made small first.
TEST_F(GraphsPageTest, SavesTheRenderersExactBytes) {
    const auto path = root.base() / "saved.png";
    page.save_graph();  // nothing on show: no dialog
    EXPECT_EQ(window.fake_dialogs.asked, 0);

    place_canvas(300, 200);
    page.draw_graph();
    window.fake_dialogs.answer = std::nullopt;  // cancelled
    page.save_graph();
    EXPECT_EQ(window.fake_dialogs.asked, 1);
    EXPECT_EQ(window.fake_dialogs.last_extension, ".png");
    EXPECT_EQ(window.fake_dialogs.last_title, "");
    EXPECT_EQ(window.fake_dialogs.last_initial_file, "");
    ASSERT_EQ(window.fake_dialogs.last_types.size(), 1u);
    EXPECT_EQ(window.fake_dialogs.last_types[0].label, "PNG");
    EXPECT_EQ(window.fake_dialogs.last_types[0].pattern, "*.png");
    EXPECT_FALSE(std::filesystem::exists(path));

    // Existing content shows that saving replaces the file and does not append to it.
    std::ofstream(path) << "old";
    window.fake_dialogs.answer = path;
    page.save_graph();
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> saved((std::istreambuf_iterator<char>(in)), {});
    EXPECT_EQ(saved, *page.graph_png());
    // Rendering the same request again must give the same bytes, so this also relies on the
    // renderer being repeatable.
    EXPECT_EQ(saved, renderer.chart(page.chart_request()));

    page.retry_graph();  // the chart on show is no longer the one asked for
    page.save_graph();
    EXPECT_EQ(window.fake_dialogs.asked, 2);
}

// The folder in the answer does not exist, so the write fails. The error must appear in the dialog
// and also leave the button command, while the chart, its cache entry and the button state stay as
// they were.
TEST_F(GraphsPageTest, AFailedSaveShowsItsReasonReachesTkAndKeepsTheChart) {
    page.draw_graph();
    const Png png = page.graph_png();
    window.fake_dialogs.answer = root.base() / "missing" / "chart.png";
    std::string reported;
    try {
        // Invoking the button goes through Tcl, so the failure comes back as tk::Error with the
        // text that the dialog showed.
        tk.call(page.graph_save(), "invoke");
    } catch (const tk::Error& e) {
        reported = e.what();
    }
    EXPECT_FALSE(reported.empty()) << "Tk reports it on standard error";
    EXPECT_EQ(window.fake_dialogs.errors,
              std::vector<std::string>{"Chart save failed: " + reported});
    EXPECT_EQ(page.graph_png(), png);
    EXPECT_EQ(page.graph_cache().size(), 1u);
    EXPECT_EQ(save_state(), "normal");
    EXPECT_EQ(page.graph_message(), "Chart ready • hypothetical coefficients; not measured drag.");
    EXPECT_FALSE(std::filesystem::exists(root.base() / "missing"));
}

// The renderer succeeds here, so its bytes enter the cache; the failure comes only when Tk is to
// turn them into an image.
TEST_F(GraphsPageTest, AChartThatCannotBeShownStaysCached) {
    not_a_png = true;
    page.draw_graph();
    // rfind with position 0 tests for the prefix alone, because the rest of the message depends on
    // the image error.
    EXPECT_EQ(page.graph_message().rfind("Chart failed: ", 0), 0u) << page.graph_message();
    EXPECT_FALSE(page.has_chart());
    EXPECT_EQ(page.graph_cache().size(), 1u);
    EXPECT_EQ(window.log.size(), 1u);
    // Retry takes it from the cache; showing it fails again, now outside the drawing's
    // own handling, so the error reaches the recalculation.
    page.retry_graph();
    EXPECT_THROW(page.draw_graph(), std::exception);
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(window.log.size(), 1u);
}

// An empty list of captures still gives a chart that can be cached and saved.
TEST_F(GraphsPageTest, CapturedConditionsWithoutCapturesIsAnOrdinaryChart) {
    window.set("graph", "Captured conditions");
    page.draw_graph();
    EXPECT_TRUE(page.has_chart());
    EXPECT_EQ(page.graph_cache().size(), 1u);
    EXPECT_EQ(save_state(), "normal");
    snapshots.push_back({{"code", "AA"},
                         {"force_n", 1.0},
                         {"force_low_n", 1.0},
                         {"force_high_n", 1.0},
                         {"label", "Alpha cow / condition 1"}});
    EXPECT_EQ(page.chart_request().snapshots, snapshots);
    page.draw_graph();
    // The captures belong to the chart key, so adding one makes a new chart although the kind is
    // unchanged.
    EXPECT_EQ(draws, 2);
}

TEST_F(GraphsPageTest, ThemeColoursTheListAndCanvas) {
    window.palette_ = {"#151b23", "#222c38", "#edf1f5", "#aebbc8", "#416e8a", true};
    // The new palette has no effect until theme() is called. The list takes the second and fifth
    // colours, the canvas the first.
    page.theme();
    EXPECT_EQ(tk.text(page.graph_list(), "cget", "-background"), "#222c38");
    EXPECT_EQ(tk.text(page.graph_list(), "cget", "-selectbackground"), "#416e8a");
    EXPECT_EQ(tk.text(page.graph_canvas(), "cget", "-background"), "#151b23");
}

}  // namespace
}  // namespace charts
