// The recalculation against the real window: debounce, result key, error branch.
#include <ranges>

#include "fixture.hpp"

namespace app_test {
namespace {

// Opens the window and waits for it to come to rest, so that the counts of runs and calculations
// taken by the tests start from a quiet state.
class RecalcTest : public WidgetTest {
  protected:
    void SetUp() override {
        WidgetTest::SetUp();
        open();
        // The view canvas's first size change after mapping schedules a run of its
        // own; let it come before the tests count runs.
        const std::string canvas = window->explore().widgets().view;
        wait_for([&] { return tk->text("winfo", "ismapped", canvas) == "1"; }, "the view canvas");
        // Delivers the size change of the canvas, so that the run it schedules is already waiting
        // when settle() is called.
        tk->call("update");
        settle();
    }
    /// Runs the loop for `ms` of event time (timers of the window keep running).
    void run_for(int ms) {
        // Uses the steady clock, which changes to the system time cannot move.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        wait_for([&] { return std::chrono::steady_clock::now() >= until; });
    }
};

TEST_F(RecalcTest, FiveChangesFiftyMillisecondsApartGiveOneRun) {
    // Counts are compared with a starting value throughout, because opening the window has already
    // caused runs.
    const int runs = window->runs();
    auto last = std::chrono::steady_clock::now();
    auto longest = std::chrono::steady_clock::duration::zero();
    for (const char* speed : {"16", "17", "18", "19", "20"}) {
        window->inputs().set("wind", speed);
        const auto now = std::chrono::steady_clock::now();
        // Keeps the longest gap between two changes. The gap after the last change is not
        // measured, as the loop ends there.
        longest = std::max(longest, now - last);
        last = now;
        EXPECT_TRUE(window->pending());
        // 50 ms is shorter than the 90 ms delay, so each change comes while the previous run is
        // still waiting. The five waits add up to 250 ms; a timer that was not restarted would
        // have fired within them.
        run_for(50);
    }
    // A machine that stalls the loop past the 90 ms cannot show the debounce.
    if (longest > 85ms) GTEST_SKIP() << "event loop stalled between changes";
    EXPECT_EQ(window->runs(), runs) << "each change restarts the 90 ms";
    settle();
    EXPECT_EQ(window->runs(), runs + 1);
    EXPECT_FALSE(window->pending());
    // The single run works with the last value typed, not with the first one that started the
    // delay.
    EXPECT_EQ(window->result()->record.relative_wind_mph, 20.0);
}

TEST_F(RecalcTest, SameNumberInOtherWordsDoesNotRecalculate) {
    const int calculations = window->calculations();
    const std::string text = result_text();
    // A text that the window would not write itself. If it is still there after the run, the
    // status line was left alone.
    tk->call("set", window->chrome().status_var(), "marker");
    // Both read as 15, the speed already in use, so the result key is the same although the typed
    // text differs.
    for (const char* same : {"15.0", " 15"}) {
        const int runs = window->runs();
        window->inputs().set("wind", same);
        settle();
        EXPECT_EQ(window->runs(), runs + 1) << "the page is still redrawn";
        EXPECT_EQ(window->calculations(), calculations) << same;
        EXPECT_EQ(status(), "marker");
        EXPECT_EQ(result_text(), text);
    }
}

TEST_F(RecalcTest, DirectUpdateCancelsThePendingRun) {
    window->inputs().set("wind", "30");
    // Without a waiting run the test would not show that update() cancels one.
    ASSERT_TRUE(window->pending());
    const int runs = window->runs();
    window->update();
    EXPECT_FALSE(window->pending());
    tk->drain();
    // Longer than the 90 ms delay, so a timer that had not been cancelled would fire here and make
    // the count two higher instead of one.
    run_for(120);
    EXPECT_EQ(window->runs(), runs + 1);
    EXPECT_EQ(window->result()->record.relative_wind_mph, 30.0);
}

TEST_F(RecalcTest, CalmAir) {
    // Without wind there is no direction to give, so the angle and the projected area have no
    // value, while the force is still shown as zero. This is a valid result and not an error.
    window->inputs().set("wind", "0");
    settle();
    const std::string text = result_text();
    EXPECT_NE(text.find("Incoming angle: undefined (calm)"), std::string::npos) << text;
    EXPECT_NE(text.find("Projected area: —"), std::string::npos) << text;
    EXPECT_NE(text.find("Conditional force: 0.00 N / 0.00 lbf"), std::string::npos) << text;
    // Empty rather than 0, since 0 is a real angle.
    EXPECT_FALSE(window->result()->record.angle_deg);
}

TEST_F(RecalcTest, Angle360CalculatesAsZeroAnd361Fails) {
    window->inputs().set("angle", "360");
    settle();
    // Stops the test here, because the next line reads through the result.
    ASSERT_TRUE(window->result());
    // The record holds the angle brought back to 0 while the slider keeps 360, so the two are
    // expected to differ.
    EXPECT_EQ(window->result()->record.angle_deg, 0.0);
    EXPECT_EQ(window->explore().angle_position(), 360.0) << "the slider shows the typed angle";
    window->inputs().set("angle", "361");
    settle();
    EXPECT_EQ(status(), "Check settings or rendering: Angle: enter 0–360.");
    EXPECT_EQ(result_text(), "Results unavailable until settings are valid.");
    // A failed run drops the earlier result, so nothing can go on using the values of 360.
    EXPECT_FALSE(window->result());
}

TEST_F(RecalcTest, TypedTextsAsTheResultAndTheStatusLineShowThem) {
    struct Case {
        const char* input;
        std::string text;
        const char* shown;  ///< in the result text, or else the status line
    };
    // A negative zero has to lose its sign in the output. The escapes are a no-break space, a thin
    // space, an ideographic space and a zero-width no-break space; around a number they count as
    // blanks, whereas the plain blank inside "1 x" leaves a text that is no number.
    const Case cases[] = {
        {"angle", "-0", "Incoming angle: 0.0°"},
        {"angle",
         "\u00A0"
         "45\u2009",
         "Incoming angle: 45.0°"},
        {"wind", "-0", "Relative wind: 0.00 mph"},
        {"wind", "20\u00A0", "Relative wind: 20.00 mph"},
        {"wind",
         "\u3000"
         "20\uFEFF",
         "Relative wind: 20.00 mph"},
        {"wind", "abc", "Check settings or rendering: Wind speed: 'abc' is not a number."},
        {"scale", "1 x", "Check settings or rendering: Scale: '1 x' is not a number."},
    };
    for (const auto& c : cases) {
        // Puts all three inputs back first, so a bad text from the previous case cannot fail this
        // one.
        window->inputs().set("wind", "15");
        window->inputs().set("angle", "90");
        window->inputs().set("scale", "1");
        window->inputs().set(c.input, c.text);
        settle();
        // The result is empty after a failure, and then the message is in the status line.
        const std::string shown = window->result() ? result_text() : status();
        EXPECT_NE(shown.find(c.shown), std::string::npos) << c.text << ": " << shown;
    }
}

TEST_F(RecalcTest, ALongTypedTextKeepsTheStatusLineOneLineHigh) {
    const std::string status_label = ".outer.footer.status";
    const int one_line = tk->to_int(tk->call("winfo", "reqheight", status_label));
    for (std::size_t length : {1500u, 100000u}) {
        // The final x makes the text no number, so the whole run of digits would go into the
        // message.
        window->inputs().set("wind", std::string(length, '9') + "x");
        settle();
        // The message quotes the first 40 characters and then an ellipsis, the same for 1500 and
        // for 100000 digits.
        EXPECT_EQ(status(), "Check settings or rendering: Wind speed: '" + std::string(40, '9') +
                                "…' is not a number.");
        EXPECT_EQ(tk->to_int(tk->call("winfo", "reqheight", status_label)), one_line) << length;
    }
}

TEST_F(RecalcTest, TheStatusLineKeepsItsHeightAtItsRoomWhateverItsText) {
    const std::string label = ".outer.footer.status";
    const std::string deck = ".outer.tabs";
    std::string words;
    // Twenty times 43 characters is 860, too long for two lines at either window size, while the
    // 150 characters taken for the second text still fit.
    for (int i = 0; i < 20; ++i) words += "a fault in the data and a long name for it ";
    const std::string texts[] = {"Ready", "Check settings or rendering: " + words.substr(0, 150),
                                 "3D display unavailable: " + words};
    for (const char* geometry : {"1000x690", "1600x1000"}) {
        SCOPED_TRACE(geometry);
        tk->call("wm", "geometry", ".", geometry);
        tk->call("update");
        const int label_height = reqheight(label);
        const int deck_height = height(deck);
        // The label may use the footer's width less what the book widget asks for.
        const int room = width(".outer.footer") - reqwidth(".outer.footer.book");
        for (const auto& text : texts) {
            testing::internal::CaptureStderr();
            window->chrome().set_status(text);
            // Set twice on purpose: the same text again must not be written to the error output a
            // second time.
            window->chrome().set_status(text);
            tk->call("update");
            const std::string written = testing::internal::GetCapturedStderr();
            EXPECT_EQ(status(), text);
            EXPECT_EQ(reqheight(label), label_height) << text;
            EXPECT_EQ(height(deck), deck_height) << text;
            const std::string shown = tk->text(label, "cget", "-text");
            int lines = 0;
            // The breaks are real line ends in the label's text, so each line can be measured
            // alone against the room.
            for (const auto& line : shown | std::views::split('\n')) {
                ++lines;
                EXPECT_LE(number({"font", "measure", "TkDefaultFont",
                                  std::string(line.begin(), line.end())}),
                          room);
            }
            // Holds for "Ready" too, so a short text has to be filled up with an empty line to
            // keep the height.
            EXPECT_EQ(lines, 2);
            const bool shortened = shown.find("…") != std::string::npos;
            // Only the third text is too long, and it is shortened at both sizes. It is reported
            // at 1000x690 and not again at 1600x1000, although other texts were shown in between.
            EXPECT_EQ(shortened, text == texts[2]);
            // Written whole once, where it is shortened at the first of the rooms.
            EXPECT_EQ(written, shortened && geometry == std::string("1000x690")
                                   ? "quorvane: " + text + "\n"
                                   : "");
        }
    }
}

TEST_F(RecalcTest, InputsOfSwitchedOffFeaturesAreIgnored) {
    window->inputs().set("walking", "abc");
    // Both bad texts stay in place for now: "walking" is read only with motion on and "low" only
    // with sensitivity on.
    window->inputs().set("low", "abc");
    settle();
    EXPECT_EQ(status(), app::READY);
    window->inputs().set_flag("motion", true);
    settle();
    EXPECT_EQ(status().rfind("Check settings or rendering: ", 0), 0u) << status();
    EXPECT_FALSE(window->result());
    // Mends only the walking speed. "low" is still "abc", which does no harm until the next
    // switch.
    window->inputs().set("walking", "0");
    settle();
    EXPECT_EQ(status(), app::READY);
    window->inputs().set_flag("sensitivity", true);
    settle();
    EXPECT_EQ(status().rfind("Check settings or rendering: ", 0), 0u) << status();
}

TEST_F(RecalcTest, LowAboveCdFailsAndTypingTheOldValueBackRecovers) {
    window->inputs().set_flag("sensitivity", true);
    settle();
    EXPECT_NE(result_text().find("Cd range: "), std::string::npos);
    // Above the assumed Cd, which breaks the required order of low, assumed and high.
    window->inputs().set("low", "0.9");
    settle();
    EXPECT_EQ(status(), "Check settings or rendering: Require low Cd ≤ assumed Cd ≤ high Cd.");
    EXPECT_EQ(result_text(), "Results unavailable until settings are valid.");
    // A number without a leading zero is accepted. The failure leaves nothing behind: a valid
    // value alone brings the result back.
    window->inputs().set("low", ".60");
    settle();
    EXPECT_EQ(status(), app::READY);
    ASSERT_TRUE(window->result());
    window->inputs().set_flag("sensitivity", false);
    settle();
    EXPECT_EQ(result_text().find("Cd range: "), std::string::npos);
}

TEST_F(RecalcTest, UnitsChangeTheResultText) {
    window->inputs().set("units", "Metric");
    settle();
    // 15 mph times 0.44704 is 6.7056 m/s, shown as 6.71. The text has to begin with this line.
    EXPECT_EQ(result_text().rfind("Relative wind: 6.71 m/s\n", 0), 0u) << result_text();
    window->inputs().set("units", "US customary");
    settle();
    EXPECT_EQ(result_text().rfind("Relative wind: 15.00 mph\n", 0), 0u) << result_text();
    EXPECT_NE(result_text().find(" lbf"), std::string::npos);
    // US customary must leave out newtons altogether, while the calm-air result above gives both
    // units.
    EXPECT_EQ(result_text().find(" N"), std::string::npos);
}

TEST_F(RecalcTest, AppearanceAndTextSizeRecalculate) {
    const int calculations = window->calculations();
    window->inputs().set("theme", "Dark");
    // Checked before settle(): the palette changes with the write itself, and only the calculation
    // waits for the delay.
    EXPECT_TRUE(window->chrome().palette().dark);
    settle();
    EXPECT_EQ(window->calculations(), calculations + 1);
    window->inputs().set("font", "14");
    settle();
    // Theme and text size are part of what decides on a new calculation, although neither changes
    // a physical input.
    EXPECT_EQ(window->calculations(), calculations + 2);
}

TEST_F(RecalcTest, WritesThatDoNotRecalculate) {
    // These four can be written without scheduling a run, unlike "scale", "cd", "low" and "high"
    // further down.
    for (const char* name : {"edit_scale", "edit_cd", "edit_low", "edit_high"}) {
        window->inputs().set(name, "2");
        EXPECT_FALSE(window->pending()) << name;
    }
    window->inputs().set_flag("animate", true);
    EXPECT_FALSE(window->pending());
    window->explore().advanced_toggle();
    EXPECT_FALSE(window->pending());
    for (const char* name :
         {"animal", "wind", "angle", "rho", "cd", "scale", "low", "high", "walking", "heading",
          "bearing", "mode", "framing", "coeff", "units", "ref", "compare_mode", "graph"}) {
        // Writes back the value already there: the write alone schedules a run, whether or not
        // anything changed.
        window->inputs().set(name, window->inputs().v(name));
        EXPECT_TRUE(window->pending()) << name;
        // Lets the waiting run finish, so that the next name has to set the pending state by
        // itself.
        settle();
    }
    for (const char* name : {"motion", "link", "grid", "measure", "sensitivity"}) {
        window->inputs().set_flag(name, window->inputs().flag(name));
        EXPECT_TRUE(window->pending()) << name;
        settle();
    }
}

TEST_F(RecalcTest, SetStoresNumbersAsText) {
    window->inputs().set("wind", 25);
    EXPECT_EQ(window->inputs().v("wind"), "25");
    EXPECT_TRUE(window->pending());
    // A floating-point value keeps its fraction, "1.0" and not "1", while the integer above
    // becomes "25".
    window->inputs().set("scale", 1.0);
    EXPECT_EQ(window->inputs().v("scale"), "1.0");
    // The short form is expected, not the long digits of the nearest double to 0.8.
    window->inputs().set("cd", 0.8);
    EXPECT_EQ(window->inputs().v("cd"), "0.8");
}

TEST_F(RecalcTest, PageChangeRedrawsWithoutRecalculating) {
    const int calculations = window->calculations();
    const int runs = window->runs();
    // Changing the page takes the same delayed way as an input, but the inputs are the same, so
    // the run only redraws.
    window->chrome().select(window->chrome().compare_page());
    EXPECT_TRUE(window->pending());
    settle();
    EXPECT_EQ(window->runs(), runs + 1);
    EXPECT_EQ(window->calculations(), calculations);
}

}  // namespace
}  // namespace app_test
