// The self-test against the real window: a pass closes the window, a failed check
// is reported and leaves it open.
#include "fixture.hpp"
#include "lifecycle_helpers.hpp"

namespace app_test {
namespace {

// Makes a register of the wanted size with distinct codes and names: M0 with 0.5, M1 with 0.6, up
// to M10 with 1.5 for a count of 11.
std::vector<Model> models(int count) {
    std::vector<Model> out;
    for (int i = 0; i < count; ++i)
        out.push_back({"M" + std::to_string(i), "Animal " + std::to_string(i), 0.5 + 0.1 * i});
    return out;
}

class SelfTest : public WindowTest {
  protected:
    // The namespace has to be written out: inside the class the plain name finds this method
    // first, which takes no argument.
    bool window_gone() { return app_test::window_gone(*tk); }
    bool has_compare_page() {
        // "winfo exists" answers 0 for an unknown path instead of raising an error, so this can be
        // asked of a window that has no table.
        return tk->to_bool(tk->call("winfo", "exists", window->chrome().compare_page() + ".tree"));
    }
};

TEST_F(SelfTest, NothingRunsUnlessArmed) {
    auto& app = open();
    EXPECT_FALSE(app.self_test_armed());
    settle();
    // After the pending work has run, the first tab is still selected, so no self-test step has
    // changed the page.
    EXPECT_EQ(app.chrome().tabs().index(app.chrome().tabs().select()), 0);
}

TEST_F(SelfTest, PassesWithElevenModelsAndClosesTheWindow) {
    auto& app = open(models(11));
    if (!has_compare_page()) GTEST_SKIP() << "no Compare page";
    app.arm_self_test();
    testing::internal::CaptureStdout();
    // Ends on whichever comes first, the closed window or a reported error, so a failed check does
    // not use up the 30 seconds.
    tk->run_until([&] { return window_gone() || !errors.empty(); }, std::chrono::seconds(30));
    // The capture is ended before the first ASSERT, because an early return would leave the output
    // captured for the tests that follow.
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(errors.empty()) << errors.front();
    EXPECT_TRUE(window_gone());
    EXPECT_EQ(out, "GUI smoke PASS\n");
    // Closing after a pass has written the preferences, and they hold the defaults. The font is a
    // number in the file, although the input field holds text.
    const auto saved = nlohmann::ordered_json::parse(read_file(prefs_file()));
    EXPECT_EQ(saved["theme"], "System");
    EXPECT_EQ(saved["font"], 11);
}

TEST_F(SelfTest, AnyOtherRegisterSizeFailsTheCompareCheckAndLeavesTheWindowOpen) {
    // One below and one above the eleven models that pass.
    for (int count : {10, 12}) {
        SCOPED_TRACE(count);
        // Without this the second round would find the first round's report and stop waiting at
        // once.
        errors.clear();
        auto& app = open(models(count));
        app.arm_self_test();
        testing::internal::CaptureStdout();
        wait_for([&] { return !errors.empty(); }, "the failure report");
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        EXPECT_EQ(errors.front(), "") << "the Compare check fails without a message";
        EXPECT_FALSE(window_gone());
        EXPECT_EQ(app.chrome().tabs().index(app.chrome().tabs().select()), 1)
            << "stopped on the Compare page";
        EXPECT_FALSE(app.self_test_armed()) << "no further step runs";
        // The window goes first because it was built on the other two; the interpreter goes last.
        window.reset();
        core.reset();
        tk.reset();
    }
}

TEST_F(SelfTest, AFailedExploreCheckReportsTheStatusLine) {
    auto& app = open();
    // 400 is above the limit of 300, so the calculation fails and its message lands in the status
    // line, which the self-test then reports word for word.
    app.inputs().set("wind", "400");
    app.arm_self_test();
    wait_for([&] { return !errors.empty(); }, "the failure report");
    EXPECT_EQ(errors.front(), "Check settings or rendering: Wind speed: enter 0–300.");
    EXPECT_EQ(app.chrome().tabs().index(app.chrome().tabs().select()), 0)
        << "stopped on the Explore page";
    EXPECT_FALSE(window_gone());
}

}  // namespace
}  // namespace app_test
