/*
 * Opens the real window on a test data root and checks its first state, its recovery from a broken
 * projection index, the icon lookup and the self-test argument. Building the App only schedules
 * the first calculation; settle() lets it run, so pending() is checked before it and result() or
 * status() after it. The icon and the register are put in place before the window is built, and a
 * test that opens several windows calls TearDown() between them.
 */
#include <sys/stat.h>

#include "fixture.hpp"

namespace app_test {
namespace {

TEST_F(WindowTest, StartsWithDefaultsWithoutPreferencesFile) {
    auto& app = open();
    EXPECT_EQ(app.inputs().v("theme"), "System");
    EXPECT_EQ(app.inputs().v("font"), "11");
    EXPECT_EQ(app.inputs().v("units"), "Both");
    EXPECT_EQ(app.inputs().v("animal"), "Alpha cow");
    EXPECT_EQ(app.inputs().v("ref"), "Alpha cow");
    EXPECT_EQ(tk->text("wm", "title", "."), "Quorvane | Vettrel");
    EXPECT_FALSE(app.result()) << "construction computes no result";
    EXPECT_TRUE(app.pending());
    // Tk reports a real width and height only once the window has been laid out, so pending layout
    // work is run first.
    tk->call("update");
    EXPECT_EQ(tk->text("winfo", "width", "."), "1280");
    EXPECT_EQ(tk->text("winfo", "height", "."), "850");
    EXPECT_EQ(tk->text("wm", "minsize", "."), "1000 690");
    settle();
    ASSERT_TRUE(app.result());
    EXPECT_EQ(status(), "Ready • area interpolated between 5° mesh projections.");
}

TEST_F(WindowTest, ADeepIndexFailsInTheStatusLineAndTheWindowGoesOn) {
    const auto index = root.path() / "ch12_model_work" / "projection_index_full.json";
    const std::string good = read_file(index);
    // Puts the deep value in front of the good index: substr(1) drops the old opening brace and
    // the new one takes its place. The text is well formed, so the nesting of 100000 levels is the
    // only thing to refuse.
    write_file(index, "{\"x\": " + std::string(100000, '[') + std::string(100000, ']') + ", " +
                          good.substr(1));
    auto& app = open();
    settle();
    EXPECT_EQ(status(), "Check settings or rendering: The projection index " + index.string() +
                            " is not valid JSON: arrays and objects nest deeper than 64 levels");
    EXPECT_FALSE(app.result());
    EXPECT_TRUE(errors.empty());
    // Repairing the file is not enough by itself; the changed wind starts a new calculation, which
    // reads the index again. An earlier failure must therefore not be remembered.
    write_file(index, good);
    app.inputs().set("wind", "20");
    settle();
    ASSERT_TRUE(app.result()) << status();
    EXPECT_EQ(app.result()->record.relative_wind_mph, 20.0);
}

TEST(SelfTestArgument, MatchedWhole) {
    EXPECT_TRUE(app::wants_self_test({"--smoke-test"}));
    // The position among the arguments does not matter, but one whole argument must be equal to
    // the option.
    EXPECT_TRUE(app::wants_self_test({"-x", "file", "--smoke-test", "y"}));
    for (const char* other : {"--smoke-test=1", "--smoke", "smoke-test", "x--smoke-test", ""})
        EXPECT_FALSE(app::wants_self_test({other})) << other;
    EXPECT_FALSE(app::wants_self_test({}));
}

TEST_F(WindowTest, IconFromTheDataRootOrNone) {
    open();
    EXPECT_FALSE(window->has_icon()) << "no app_icon.png: no icon";
    EXPECT_TRUE(errors.empty());
    // A real picture, written by Tk itself.
    const std::string photo = tk->text("image", "create", "photo", "-width", 4, "-height", 4);
    // The -to box leaves out its right and lower edge, so 0 0 4 4 fills all 16 pixels.
    tk->call(photo, "put", "#336699", "-to", 0, 0, 4, 4);
    tk->call(photo, "write", (root.path() / "app_icon.png").string(), "-format", "png");
    TearDown();
    open();
    EXPECT_TRUE(window->has_icon());
    TearDown();
    write_file(root.path() / "app_icon.png", "not a picture");
    open();
    EXPECT_FALSE(window->has_icon());
    EXPECT_TRUE(errors.empty());
    TearDown();
    // A FIFO in its place: no icon, and the window opens without waiting for a writer.
    std::filesystem::remove(root.path() / "app_icon.png");
    // mkfifo() fails on a path that exists, which is why the bad picture is removed first.
    ASSERT_EQ(::mkfifo((root.path() / "app_icon.png").c_str(), 0600), 0);
    open();
    EXPECT_FALSE(window->has_icon());
    EXPECT_TRUE(errors.empty());
}

TEST_F(WindowTest, EmptyRegisterFailsConstruction) {
    write_file(root.path() / "ch12_model_work" / "model_register.json", R"({"models": []})");
    // The parts are built by hand so that EXPECT_THROW encloses the App constructor alone. The
    // interpreter and the core must both be made without error, even with the empty register.
    tk = std::make_unique<tk::Interp>("quorvane", std::vector<std::string>{});
    core = std::make_unique<analysis_core::Core>(root.path());
    EXPECT_THROW(app::App(*tk, *core, app::AppPaths{root.path(), prefs_file()}), std::exception);
}

}  // namespace
}  // namespace app_test
