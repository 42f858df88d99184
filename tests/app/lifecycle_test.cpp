// The window's export, reset, help, manual, timing log and shutdown against the
// real window.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include <unistd.h>

#include "app/child_watch.hpp"
#include "app/constants.hpp"
#include "app/prefs.hpp"
#include "app/stop_signals.hpp"
#include "fixture.hpp"
#include "lifecycle_helpers.hpp"
#include "shared/env_var.hpp"
#include "view/explore_view.hpp"

namespace app_test {
namespace {

namespace fs = std::filesystem;

/// The text with every digit turned into 9: the shape of a log line.
std::string shape(std::string text) {
    // Digits are replaced one for one, so their count still matters: "1.31s; page 1" becomes
    // "9.99s; page 9", while a delay of 12.3 s would give "99.9" and not match.
    for (char& c : text)
        if (c >= '0' && c <= '9') c = '9';
    return text;
}

/// Records what the save dialog was asked for and answers it.
class SaveDialogs : public FakeDialogs {
  public:
    // These fields hold the arguments of the latest call, so a test must read them before the
    // dialog is asked for again.
    std::string extension;
    std::vector<FileType> types;
    // Both start as "unset" because the export is expected to pass empty strings: an empty value
    // then proves that the dialog was asked, not that nothing happened.
    std::string title = "unset", initial = "unset";
    std::function<void()> while_open;  // what happens while the dialog is up
    std::optional<fs::path> save_file(const std::string& t, const std::string& ext,
                                      const std::vector<FileType>& ts,
                                      const std::string& i) override {
        // Runs before anything is recorded or answered, so whatever it does happens while the
        // caller is still inside its call. An empty function would throw when called, hence the
        // test.
        if (while_open) while_open();
        title = t;
        extension = ext;
        types = ts;
        initial = i;
        return FakeDialogs::save_file(t, ext, ts, i);
    }
};

// Each test starts with an open window whose first calculation has settled. Tests that need to see
// or answer the save dialog call `reopen_with_save_dialogs()` first, which replaces both the
// interpreter and the window.
class LifecycleTest : public WindowTest {
  protected:
    void SetUp() override {
        WindowTest::SetUp();
        open();
        settle();
    }
    /// A fresh window over the same data root whose dialogs are a `SaveDialogs`.
    app::App& reopen_with_save_dialogs() {
        // The window holds on to the interpreter it was built with, so it has to go before `tk` is
        // replaced.
        window.reset();
        tk = std::make_unique<tk::Interp>("quorvane", std::vector<std::string>{});
        // The sink belongs to one interpreter, so the new one needs its own. Without it, errors
        // raised from Tk callbacks would not reach `errors`.
        tk->set_error_sink(
            [this](const std::string& message, const std::string&) { errors.push_back(message); });
        auto fake = std::make_unique<SaveDialogs>();
        // The raw pointers are taken before the move, which leaves `fake` null. From then on the
        // window's side owns the object, and `save` and `dialogs` are borrowed for as long as that
        // window lives.
        save = fake.get();
        dialogs = fake.get();
        window = std::make_unique<app::App>(*tk, *core, app::AppPaths{root.path(), prefs_file()},
                                            std::move(fake));
        settle();
        return *window;
    }
    fs::path log_file() const { return home.path() / ".quorvane" / "performance.log"; }
    // This member hides the free function of the same name inside the fixture, so the call has to
    // be qualified.
    bool window_gone() { return app_test::window_gone(*tk); }
    /// The names in the preferences folder.
    std::vector<std::string> prefs_folder() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(prefs_file().parent_path()))
            names.push_back(entry.path().filename().string());
        // Directory iteration has no specified order. Sorting lets tests compare the whole list
        // with an expected vector.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Null until `reopen_with_save_dialogs()` has run, and not to be used after that window is
    // destroyed.
    SaveDialogs* save = nullptr;
};

TEST_F(LifecycleTest, ControlSRightAfterTypingExportsTheNewValue) {
    auto& app = reopen_with_save_dialogs();
    const fs::path out = home.path() / "out" / "result.json";
    fs::create_directories(out.parent_path());
    save->answer = out;
    // Tk delivers generated key events by way of the focus, so the entry needs it for certain
    // before Control-s is sent.
    tk->call("focus", "-force", app.explore().wind_entry());
    tk->call("update");
    app.inputs().set("wind", "42");
    // The premise of the test: 42 is typed but not yet calculated. If the run had already
    // happened, the export would pass without having to bring the result up to date.
    ASSERT_TRUE(app.pending());
    tk->call("event", "generate", app.explore().wind_entry(), "<Control-s>");
    EXPECT_FALSE(app.pending()) << "the pending run was cancelled and run first";
    EXPECT_EQ(save->extension, ".json");
    ASSERT_EQ(save->types.size(), 1u);
    EXPECT_EQ(save->types[0].label, "JSON");
    EXPECT_EQ(save->types[0].pattern, "*.json");
    EXPECT_EQ(save->title, "");
    EXPECT_EQ(save->initial, "");
    const auto parsed = nlohmann::ordered_json::parse(read_file(out));
    EXPECT_EQ(parsed["relative_wind_mph"].get<double>(), 42.0);
    EXPECT_EQ(parsed["ambient_wind_mph"].get<double>(), 42.0);
    // The exact count catches a field added to or dropped from the export, which the two lookups
    // above would miss.
    EXPECT_EQ(parsed.size(), 29u);
}

TEST_F(LifecycleTest, ExportWithAnInvalidInputOpensNoDialog) {
    auto& app = reopen_with_save_dialogs();
    save->answer = home.path() / "never.json";
    // 400 lies above the limit of 300. The answer set above stays ready, so an export that skipped
    // the input check would open the dialog and leave never.json behind.
    app.inputs().set("wind", "400");
    app.export_json();
    EXPECT_TRUE(dialogs->shown.empty());
    EXPECT_FALSE(fs::exists(home.path() / "never.json"));
    EXPECT_EQ(status(), "Check settings or rendering: Wind speed: enter 0–300.");
}

TEST_F(LifecycleTest, CancelledOrFailedExportWritesNothingAndTheWindowGoesOn) {
    auto& app = reopen_with_save_dialogs();
    // An empty answer stands for the user cancelling the dialog.
    save->answer.reset();
    app.export_json();
    EXPECT_EQ(dialogs->shown.size(), 1u) << "the dialog opened and was cancelled";
    // The folder "missing" does not exist, so the file cannot be created. The export must report
    // that and not make the folder itself, which is checked below.
    save->answer = home.path() / "missing" / "result.json";
    testing::internal::CaptureStderr();
    app.export_json();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("result.json"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(home.path() / "missing"));
    // The count runs on from the cancelled export: one dialog then, a second dialog now, and the
    // error box makes three.
    ASSERT_EQ(dialogs->shown.size(), 3u) << "the dialog, then a message box";
    // The message box gives the reason that standard error gives.
    const std::string box = dialogs->shown.back();
    ASSERT_TRUE(box.starts_with("error: Export failed: ")) << box;
    // Cuts the "error: " title part off the box's text and looks for the same reason after "Export
    // failed: " in the captured output, so the two messages cannot drift apart.
    EXPECT_NE(
        err.find("Export failed: " + box.substr(std::string("error: Export failed: ").size())),
        std::string::npos)
        << err << box;
    app.inputs().set("wind", "20");
    settle();
    EXPECT_EQ(app.result()->record.relative_wind_mph, 20.0) << "the window carries on";
}

TEST_F(LifecycleTest, ResetRestoresTheInputsWithOneRecalculation) {
    auto& app = *window;
    // On the Compare page the mesh modes and the ground grid start no renderer.
    app.chrome().select(app.chrome().compare_page());
    // Every value here differs from the one expected after the reset, apart from units and animal,
    // which have to survive it. A value equal to its default would prove nothing.
    const std::pair<const char*, const char*> changed[] = {
        {"wind", "33"},          {"angle", "135"},      {"rho", "1.1"},
        {"cd", "1.2"},           {"scale", "1.5"},      {"low", "0.9"},
        {"high", "1.4"},         {"walking", "3"},      {"heading", "45"},
        {"bearing", "200"},      {"mode", "Wireframe"}, {"framing", "Fixed scale"},
        {"coeff", "Individual"}, {"units", "Metric"},   {"animal", "Beta sheep"}};
    for (const auto& [name, text] : changed) app.inputs().set(name, text);
    app.inputs().set_flag("motion", true);
    app.explore().motion_toggle();
    app.inputs().set_flag("sensitivity", true);
    app.inputs().set_flag("link", false);
    app.inputs().set_flag("grid", true);
    app.inputs().set_flag("measure", false);
    settle();
    ASSERT_TRUE(app.result());
    // `winfo manager` gives an empty string for a widget that no geometry manager has placed, so a
    // non-empty answer means the panel is laid out.
    ASSERT_NE(tk->text("winfo", "manager", app.explore().motion_frame()), "")
        << "motion panel shown";
    // Taken after settling, so the runs caused by the changes above are not counted against the
    // reset.
    const int runs = app.runs();

    app.reset();
    const std::pair<const char*, const char*> expected[] = {{"wind", "15"},
                                                            {"angle", "90"},
                                                            {"rho", "1.225"},
                                                            {"cd", "0.8"},
                                                            {"scale", "1"},
                                                            {"low", "0.6"},
                                                            {"high", "1"},
                                                            {"walking", "0"},
                                                            {"heading", "0"},
                                                            {"bearing", "90"},
                                                            {"mode", "Silhouette"},
                                                            {"framing", "Fit to window"},
                                                            {"coeff", "Common"},
                                                            // untouched by a reset
                                                            {"units", "Metric"},
                                                            {"animal", "Beta sheep"}};
    for (const auto& [name, text] : expected) EXPECT_EQ(app.inputs().v(name), text) << name;
    EXPECT_FALSE(app.inputs().flag("motion"));
    EXPECT_FALSE(app.inputs().flag("sensitivity"));
    EXPECT_TRUE(app.inputs().flag("link"));
    EXPECT_TRUE(app.inputs().flag("grid")) << "the ground grid is left as it was";
    EXPECT_FALSE(app.inputs().flag("measure")) << "the measurements are left as they were";
    // The slider's position is checked apart from the "angle" text, since one could be reset
    // without the other.
    EXPECT_EQ(app.explore().angle_position(), 90.0);
    EXPECT_EQ(tk->text("winfo", "manager", app.explore().motion_frame()), "")
        << "motion panel hidden";
    // `instate disabled` is true while the widget is disabled, so false means the slider can be
    // used again after motion is switched off.
    EXPECT_FALSE(tk->to_bool(tk->call(app.explore().angle_slider(), "instate", "disabled")));
    EXPECT_TRUE(app.pending());
    // The reset changes over a dozen inputs, yet they must share one delayed run: the count stays
    // the same here and is exactly one higher after settling.
    EXPECT_EQ(app.runs(), runs) << "nothing runs before the 90 ms";
    settle();
    EXPECT_EQ(app.runs(), runs + 1) << "one recalculation";
    ASSERT_TRUE(app.result());
    const auto& r = app.result()->record;
    EXPECT_EQ(r.angle_deg, 90.0) << "the typed angle again, not the motion's";
    EXPECT_EQ(r.relative_wind_mph, 15.0);
    EXPECT_EQ(r.assumed_cd, 0.8);
    EXPECT_FALSE(app.result()->motion.motion_enabled);
}

TEST_F(LifecycleTest, ResetGivesTheResultOfAFreshStart) {
    // `auto` without a reference makes a copy, so the record stays as it was at the start while
    // the window goes on to calculate new results.
    const auto fresh = window->result()->record;
    window->inputs().set("cd", "1.5");
    window->inputs().set("scale", "0.5");
    settle();
    window->reset();
    settle();
    EXPECT_EQ(window->result()->record, fresh);
}

TEST_F(LifecycleTest, ResetEmptiesTheOverrides) {
    auto& app = *window;
    const std::string tree = app.chrome().compare_page() + ".tree";
    if (!tk->to_bool(tk->call("winfo", "exists", tree))) GTEST_SKIP() << "no Compare page";
    app.chrome().select(app.chrome().compare_page());
    settle();
    // Finds a row by its subject and gives an empty string if there is none. The later checks look
    // the row up again, so the test does not depend on item ids outliving a refresh of the table.
    auto item_of = [&](const std::string& subject) {
        for (const auto& item : tk->call(tree, "children", "").list())
            if (tk->text(tree, "set", item, "subject") == subject) return item.str();
        return std::string();
    };
    const std::string alpha = item_of("Alpha cow");
    ASSERT_FALSE(alpha.empty());
    // The scale before any override. The test compares against this text and not a fixed number,
    // so it holds whatever the model's own scale is.
    const std::string plain = tk->text(tree, "set", alpha, "scale");
    tk->call(tree, "selection", "set", alpha);
    // ttk announces a changed selection through a virtual event. Draining lets its handlers run
    // before the edit field is filled in and applied.
    tk->drain();
    app.inputs().set("edit_scale", "2");
    tk->call(app.chrome().compare_page() + ".edit.apply", "invoke");
    settle();
    ASSERT_NE(tk->text(tree, "set", item_of("Alpha cow"), "scale"), plain) << "override applied";
    app.reset();
    settle();
    EXPECT_EQ(tk->text(tree, "set", item_of("Alpha cow"), "scale"), plain) << "override gone";
}

TEST_F(LifecycleTest, HelpShowsTheFiveParagraphs) {
    window->help();
    ASSERT_EQ(dialogs->shown.size(), 1u);
    const std::string shown = dialogs->shown[0];
    // `rfind` with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(shown.rfind("info: Vettrel help: Explore: choose a model", 0), 0u) << shown;
    std::size_t breaks = 0;
    for (std::size_t at = shown.find("\n\n"); at != std::string::npos;
         at = shown.find("\n\n", at + 2))
        ++breaks;
    EXPECT_EQ(breaks, 4u);
    EXPECT_EQ(shown.find("\n\n\n"), std::string::npos);
    EXPECT_NE(shown.find("\n\nMotion: compass bearings are clockwise from north; wind is FROM "
                         "a bearing, animal moves TOWARD its heading.\n\nCompare: "),
              std::string::npos);
    EXPECT_NE(shown.find("\n\nF11 full screen; Esc exits; Ctrl/Command+S exports result; "
                         "Ctrl/Command+R resets."),
              std::string::npos);
}

/// Points PATH at a folder whose `xdg-open` is the test's fake opener while alive.
class FakeOpenerPath {
  public:
    // PATH is set to this folder alone, so a real `xdg-open` on the machine cannot be found.
    // Without the opener the folder stays empty and the lookup must fail.
    explicit FakeOpenerPath(const fs::path& folder, bool with_opener)
        : path_("PATH", folder.c_str()) {
        fs::create_directories(folder);
        // `create_symlink` throws if the name is already there, so a folder can be given its
        // opener only once in a test.
        if (with_opener) fs::create_symlink(QV_FAKE_OPENER, folder / "xdg-open");
    }

  private:
    qv_testing::EnvVar path_;
};

TEST_F(LifecycleTest, MissingManualShowsTheFirstDialogAndStartsNothing) {
    ASSERT_FALSE(fs::exists(root.path() / "User_Manual.pdf"));
    const fs::path opened = home.path() / "opened.txt";
    // The variable reaches the fake opener through the inherited environment, so it must be set
    // before the manual is opened.
    setenv("QV_FAKE_OPENER_LOG", opened.c_str(), 1);
    {
        FakeOpenerPath path(home.path() / "bin", true);
        window->open_manual();
    }
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0],
              "error: User Manual: The bundled User_Manual.pdf is missing. Extract the complete "
              "application ZIP again.");
    EXPECT_TRUE(children().empty());
    // If the opener had been run it would have left its log here, so the missing file and the
    // empty child list together show that nothing was started.
    EXPECT_FALSE(fs::exists(opened));
    // A folder of that name is not the manual either.
    fs::create_directories(root.path() / "User_Manual.pdf");
    window->open_manual();
    EXPECT_EQ(dialogs->shown.size(), 2u);
}

TEST_F(LifecycleTest, ManualOpensWithTheOpenerNotWaitedFor) {
    write_file(root.path() / "User_Manual.pdf", "%PDF-1.4\n");
    const fs::path opened = home.path() / "opened.txt";
    setenv("QV_FAKE_OPENER_LOG", opened.c_str(), 1);
    {
        FakeOpenerPath path(home.path() / "bin", true);
        window->open_manual();
    }
    EXPECT_TRUE(dialogs->shown.empty());
    // An ended child stays in /proc as a zombie with the same parent until it is waited for, and
    // `children()` counts it. An empty list therefore means the opener was reaped, not merely that
    // it finished.
    wait_for([&] { return read_file(opened).size() > 0 && children().empty(); },
             "the opener to run and be reaped");
    EXPECT_EQ(read_file(opened), (root.path() / "User_Manual.pdf").string() + "\n");
    // Gives a queued failure report the chance to show its dialog before its absence is checked.
    tk->drain();
    EXPECT_TRUE(dialogs->shown.empty()) << "a viewer that opened is no failure";
}

TEST_F(LifecycleTest, AnOpenerThatFailsShowsTheSecondDialogWithItsReason) {
    write_file(root.path() / "User_Manual.pdf", "%PDF-1.4\n");
    const fs::path opened = home.path() / "opened.txt";
    setenv("QV_FAKE_OPENER_LOG", opened.c_str(), 1);
    setenv("QV_FAKE_OPENER_STATUS", "4", 1);
    {
        FakeOpenerPath path(home.path() / "bin", true);
        window->open_manual();
    }
    // The child received its environment when it was started, so the variable can be removed
    // before the child ends, and later tests do not inherit the status.
    unsetenv("QV_FAKE_OPENER_STATUS");
    EXPECT_TRUE(dialogs->shown.empty()) << "the exit is watched, not waited for";
    wait_for([&] { return !dialogs->shown.empty(); }, "the opener's failure");
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0],
              "error: User Manual: Could not open the PDF. Open it manually from the "
              "application folder.\n\nxdg-open ended with exit status 4: the action failed.");
    EXPECT_TRUE(children().empty());
}

TEST_F(LifecycleTest, AChildStillRunningAtTheLimitIsLeftToEndOnItsOwn) {
    using namespace std::chrono_literals;
    std::vector<std::string> reports;
    // The limit of 200 ms is far below the child's sleep of 1 s, so the watch gives up about 800
    // ms before the exit status 4 exists.
    app::ChildWatch watch(*tk, 200ms, 20ms);
    ASSERT_EQ(watch.start({"sh", "-c", "sleep 1; exit 4"},
                          [&](const std::string& reason) { reports.push_back(reason); }),
              0);
    // A program that cannot be started is reported at once through the returned errno value, while
    // 0 above means the child is running.
    EXPECT_EQ(watch.start({"no-such-program-qv"}, [&](const std::string&) {}), ENOENT);
    wait_for([&] { return !watch.watching(); }, "the watch to give up");
    EXPECT_FALSE(children().empty()) << "not killed";
    // The child must still be collected after the watch has given up. A zombie would keep the list
    // from becoming empty and this wait would not succeed.
    wait_for([&] { return children().empty(); }, "the child to end and be reaped");
    tk->drain();
    EXPECT_TRUE(reports.empty()) << "a late failure is not reported";
}

TEST_F(LifecycleTest, AnOpenerThatCannotStartShowsTheSecondDialog) {
    write_file(root.path() / "User_Manual.pdf", "%PDF-1.4\n");
    {
        FakeOpenerPath path(home.path() / "empty", false);
        window->open_manual();
    }
    // There is no wait here, unlike for an opener that fails later: a failed start has to show its
    // dialog before `open_manual()` returns.
    ASSERT_EQ(dialogs->shown.size(), 1u);
    EXPECT_EQ(dialogs->shown[0],
              "error: User Manual: Could not open the PDF. Open it manually from the "
              "application folder.\n\nNo such file or directory: xdg-open");
}

TEST_F(LifecycleTest, TimingLogCreatesItsFolderAndWritesOneLine) {
    // A slow start may already have logged a stall: start without the folder.
    fs::remove_all(home.path() / ".quorvane");
    window->log_timing("Chart failed: boom");
    const std::string text = read_file(log_file());
    // The version goes through `shape` as well, so the comparison survives a new version number.
    // The check after it looks for the real one.
    EXPECT_EQ(shape(text), "9999-99-99 99:99:99 " + shape(app::VERSION) + " Chart failed: boom\n");
    EXPECT_NE(text.find(std::string(" ") + app::VERSION + " "), std::string::npos) << text;
}

TEST_F(LifecycleTest, AStalledEventLoopIsLoggedWithThePageOnShow) {
    window->chrome().select(window->chrome().compare_page());
    settle();
    fs::remove_all(home.path() / ".quorvane");  // any stall of a slow start
    // Keep the loop from running its timers for longer than a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1300));
    // Waiting runs the event loop again, and only then can the overdue timer notice how late it
    // is.
    wait_for([&] { return fs::exists(log_file()); }, "the heartbeat's line");
    const std::string text = read_file(log_file());
    EXPECT_EQ(shape(text),
              "9999-99-99 99:99:99 " + shape(app::VERSION) + " Event loop delayed 9.99s; page 9\n");
    // The shape above accepts any digit, so the leading 1 is checked separately: the sleep of 1.3
    // s must be logged as 1.3 s or somewhat more, and page 1 is the Compare page selected above.
    EXPECT_NE(text.find(std::string(" ") + app::VERSION + " Event loop delayed 1."),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("s; page 1\n"), std::string::npos) << text;
}

TEST_F(LifecycleTest, AnUnwritableLogDoesNotStopTheWindow) {
    // Opening a folder for writing fails even for root, so this works where taking away
    // permissions would not.
    fs::create_directories(log_file());  // a folder where the file should be
    EXPECT_NO_THROW(window->log_timing("lost"));
    window->inputs().set("wind", "25");
    settle();
    EXPECT_EQ(window->result()->record.relative_wind_mph, 25.0);
}

TEST_F(LifecycleTest, CloseSavesThePreferencesStopsTheTimersAndDestroysTheWindow) {
    auto& app = *window;
    app.inputs().set("theme", "Dark");
    app.inputs().set("font", "14");
    app.inputs().set("units", "Metric");
    tk->call("wm", "geometry", ".", "1200x800+30+40");
    tk->call("update");
    // Read back after the update, so the saved file is compared with what Tk reports and not
    // merely with what was requested.
    const std::string geometry = tk->text("wm", "geometry", ".");
    app.inputs().set("wind", "16");  // leaves a recalculation pending
    ASSERT_TRUE(app.pending());
    app.close();
    EXPECT_TRUE(window_gone());
    EXPECT_FALSE(app.pending());
    EXPECT_EQ(read_file(prefs_file()), app::prefs_text("Dark", 14, "Metric", geometry));
    EXPECT_EQ(geometry, "1200x800+30+40");
    // The interpreter outlives the window, so its remaining timers can still be listed. For each
    // one `after info` gives the script, and none may start with the program's own namespace.
    for (const auto& id : tk->call("after", "info").list())
        EXPECT_NE(tk->text("after", "info", id).rfind("::qv::", 0), 0u) << "a timer of ours";
    EXPECT_TRUE(children().empty()) << "no renderer was ever started";
}

TEST_F(LifecycleTest, CloseInFullScreenWritesTheStartGeometry) {
    // Written while the old window still exists, so the test relies on a plain `reset()` of the
    // window leaving the preferences alone.
    write_file(prefs_file(), R"({"geometry": "1200x760+5+6", "extra": 1})");
    window.reset();
    open();
    settle();
    window->explore().view().fullscreen();
    tk->call("update");
    if (!window->chrome().full())
        window->chrome().set_full(true);  // the view's control is not built in
    window->close();
    const auto saved = nlohmann::ordered_json::parse(read_file(prefs_file()));
    EXPECT_EQ(saved["geometry"], "1200x760+5+6");
    // The save writes its own set of keys and does not carry over unknown ones from the file it
    // read.
    EXPECT_FALSE(saved.contains("extra"));
}

TEST_F(LifecycleTest, HostilePreferencesOpenAWindowAndTheSaveWritesTheDefaults) {
    // Under Xvfb the screen is 1600 x 1000 and no window manager moves the window.
    const std::string deep =
        R"({"theme": "Dark", "x": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
    struct Case {
        std::string text;
        bool full;
        const char* size;            // of the window on the screen
        const char* font;            // the Text variable
        const char* theme;           // the Appearance variable
        // In full screen no position is added, so the last case expects "1280x850" without "+0+0".
        const char* saved_geometry;  // as saved, position included
    };
    // Values are judged one by one: a font of 1000000 falls back to 11 while "Dark" beside it is
    // kept. Only the deeply nested text loses its theme too. A refused size takes its position
    // with it, whereas a position off the screen leaves the size 1200x850 standing.
    const Case cases[] = {
        {deep, false, "1280x850", "11", "System", "1280x850+0+0"},
        {R"({"font": 200, "geometry": "99999x99999+0+0"})", false, "1280x850", "11", "System",
         "1280x850+0+0"},
        {R"({"font": 1000000, "geometry": "32767x32767", "theme": "Dark"})", false, "1280x850",
         "11", "Dark", "1280x850+0+0"},
        {R"({"geometry": "900x600+10+10"})", false, "1280x850", "11", "System", "1280x850+0+0"},
        {R"({"geometry": "1200x850+90000+90000", "font": 14})", false, "1200x850", "14", "System",
         "1200x850+0+0"},
        {R"({"geometry": "1200x800+300+150"})", false, "1200x800", "11", "System",
         "1200x800+300+150"},
        {R"({"theme": ")" + std::string(10'000'000, 'x') + R"(", "font": "12"})", false, "1280x850",
         "12", "System", "1280x850+0+0"},
        // In full screen the start geometry is written back: the default, not the stored one.
        {R"({"geometry": "99999x99999+0+0"})", true, "1280x850", "11", "System", "1280x850"},
    };
    for (const auto& c : cases) {
        // Shortened because one of the texts is ten million characters long and would fill the
        // report of a failure.
        SCOPED_TRACE(c.text.substr(0, 60));
        write_file(prefs_file(), c.text);
        window.reset();
        open();
        // A window has no real size until Tk has processed its layout, so `winfo width` would be
        // meaningless before this.
        tk->call("update");
        EXPECT_EQ(tk->text("winfo", "width", ".") + "x" + tk->text("winfo", "height", "."), c.size);
        EXPECT_EQ(window->inputs().v("font"), c.font);
        EXPECT_EQ(window->inputs().v("theme"), c.theme);
        settle();
        EXPECT_TRUE(window->result()) << status();
        if (c.full) window->chrome().set_full(true);
        window->close();
        const auto saved = nlohmann::ordered_json::parse(read_file(prefs_file()));
        EXPECT_EQ(saved["geometry"], c.saved_geometry);
        // `dump()` puts quotes around a string, so a match with 11 also shows that the font is
        // saved as a number, even where the file held "12" as text.
        EXPECT_EQ(saved["font"].dump(), c.font);
        EXPECT_EQ(saved["theme"], c.theme);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(LifecycleTest, AFailedPreferencesSaveKeepsTheOldFile) {
    write_file(prefs_file(), "{\"theme\": \"Light\"}");
    {
        // The limit is far below the length of the new preferences, so the write breaks off part
        // way. The block keeps it to `close()` alone.
        FileSizeLimit full(8);
        window->close();
    }
    EXPECT_TRUE(window_gone()) << "shutdown goes on";
    EXPECT_EQ(read_file(prefs_file()), "{\"theme\": \"Light\"}");
    // Comparing the whole listing shows both that the old file is still there and that nothing was
    // left next to it.
    EXPECT_EQ(prefs_folder(), std::vector<std::string>{"preferences.json"})
        << "no temporary file is left";
}

TEST_F(LifecycleTest, AStopSignalClosesTheWindowAsItsCloseButtonDoes) {
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(sig));
        window.reset();
        fs::remove_all(home.path() / ".quorvane");
        open();
        view::ExploreView* view = &window->explore().view();
        // Before the first drawing makes the renderer: not this test program.
        view->set_worker_executable(fs::path(QV_TEST_OUTPUT_DIR) / "quorvane");
        settle();
        app::StopSignals stop_signals;
        // Declared after `stop_signals`, so it is destroyed first and the handler never outlasts
        // the object it watches.
        const tk::FileHandler on_stop = stop_signals.watch(*tk, [this] { window->close(); });
        window->inputs().set("theme", "Dark");
        window->inputs().set("mode", "Shaded model");
        settle();
        ASSERT_TRUE(view->viewer() && view->viewer()->worker_pid()) << "a worker runs";
        // Exactly one child now, so the empty list at the end can only mean that this worker has
        // ended.
        ASSERT_EQ(children().size(), 1u);
        // A real signal to the test program itself. Without the handling set up above, the default
        // action would end the whole test run.
        ASSERT_EQ(::kill(::getpid(), sig), 0);
        wait_for([&] { return window_gone(); }, "the window to close");
        EXPECT_EQ(nlohmann::ordered_json::parse(read_file(prefs_file()))["theme"], "Dark");
        EXPECT_EQ(prefs_folder(), std::vector<std::string>{"preferences.json"});
        EXPECT_TRUE(children().empty()) << "the worker is ended";
    }
}

TEST_F(LifecycleTest, AStopSignalDuringAnExportLetsTheFileBeWrittenFirst) {
    auto& app = reopen_with_save_dialogs();
    app::StopSignals stop_signals;
    const tk::FileHandler on_stop = stop_signals.watch(*tk, [&app] { app.close(); });
    const fs::path out = home.path() / "result.json";
    save->answer = out;
    // The signal arrives in the middle of `export_json()`. Closing right then would destroy the
    // window under the running export, so the request may only be noted until the event loop runs
    // again.
    save->while_open = [] { ::kill(::getpid(), SIGTERM); };
    app.export_json();
    EXPECT_FALSE(window_gone()) << "the request waits for the event loop";
    EXPECT_EQ(nlohmann::ordered_json::parse(read_file(out)).size(), 29u) << "the whole file";
    wait_for([&] { return window_gone(); }, "the window to close");
    EXPECT_TRUE(fs::exists(prefs_file()));
}

TEST_F(LifecycleTest, AStopSignalIgnoredAtStartStaysIgnored) {
    // As under nohup: the hangup of the terminal must not close the window.
    const auto old = std::signal(SIGHUP, SIG_IGN);
    {
        app::StopSignals stop_signals;
        const tk::FileHandler on_stop = stop_signals.watch(*tk, [this] { window->close(); });
        ASSERT_EQ(::kill(::getpid(), SIGHUP), 0);
        // If the signal had been taken up, its handler would run here and close the window.
        tk->drain();
        EXPECT_FALSE(window_gone());
    }
    std::signal(SIGHUP, old);
}

TEST_F(LifecycleTest, APreferencesSaveOntoAReadOnlyFolderKeepsTheOldFile) {
    if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
    write_file(prefs_file(), "{\"theme\": \"Light\"}");
    // Reading and entering the folder stay allowed, but no file can be created in it, so the save
    // fails at its first step and not part way as with the size limit.
    fs::permissions(prefs_file().parent_path(), fs::perms::owner_read | fs::perms::owner_exec);
    window->close();
    // Restored before the checks, so the folder can be cleared again whatever they find.
    fs::permissions(prefs_file().parent_path(), fs::perms::owner_all);
    EXPECT_TRUE(window_gone());
    EXPECT_EQ(read_file(prefs_file()), "{\"theme\": \"Light\"}");
}

}  // namespace
}  // namespace app_test
