// The export and the help through Tk's own dialogs, answered as a user would: a
// timer of the test finds the dialog once it is on screen and fills or closes it.
#include "app/dialogs.hpp"
#include "fixture.hpp"
#include "lifecycle_helpers.hpp"
#include "tk/callback.hpp"

namespace app_test {
namespace {

namespace fs = std::filesystem;

// Tk's dialogs return to their caller only once they are closed, so each test has to arm its
// answer with when_shown before the call that opens the dialog. Without an armed answer that call
// would wait for ever.
class RealDialogs : public WindowTest {
  protected:
    /// A window with the real Tk dialogs.
    app::App& open_real() {
        tk = std::make_unique<tk::Interp>("quorvane", std::vector<std::string>{});
        tk->set_error_sink(
            [this](const std::string& message, const std::string&) { errors.push_back(message); });
        core = std::make_unique<analysis_core::Core>(root.path());
        // The window takes the interpreter and the core by dereferenced pointer, so both have to
        // exist before it.
        window = std::make_unique<app::App>(*tk, *core, app::AppPaths{root.path(), prefs_file()});
        settle();
        return *window;
    }
    /// Runs `answer` once the toplevel `dialog` is on screen; the dialog's own
    /// event loop runs the polls.
    void when_shown(const std::string& dialog, std::function<void()> answer) {
        // A new timer takes the place of the one from the previous dialog, so a test can call this
        // several times, one dialog after the other.
        poll = std::make_unique<tk::After>(*tk);
        // The dialog's name and the answer are captured by value because the polls run after this
        // function has returned. The answers themselves capture the test's locals by reference, so
        // those must live until the dialog is closed.
        step = [this, dialog, answer] {
            // Existence is asked first: asking whether a missing window is viewable is an error in
            // Tcl, and the && stops before it.
            if (tk->to_bool(tk->call("winfo", "exists", dialog)) &&
                tk->to_bool(tk->call("winfo", "viewable", dialog))) {
                answer();
                // Returning without arming again makes the answer run once per when_shown.
                return;
            }
            poll->arm(50, step);
        };
        poll->arm(50, step);
    }
    std::unique_ptr<tk::After> poll;
    // A member, since the function hands itself to the timer again for each further poll and has
    // to outlive the call that made it.
    std::function<void()> step;
};

TEST_F(RealDialogs, ExportThroughTheSaveDialogAddsTheJsonExtension) {
    auto& app = open_real();
    const fs::path folder = home.path() / "exports";
    fs::create_directories(folder);
    const std::string w = ".__tk_filedialog";
    std::string type_shown;
    when_shown(w, [&] {
        type_shown = tk->text(w + ".contents.f2.menu", "cget", "-text");
        // The entry may already hold a suggested name, so it is emptied before the path is typed.
        tk->call(w + ".contents.f2.ent", "delete", 0, "end");
        // Typed without an extension; the file read below is result.json, so the dialog has to add
        // it.
        tk->call(w + ".contents.f2.ent", "insert", 0, (folder / "result").string());
        tk->call(w + ".contents.f2.ok", "invoke");
    });
    // Nothing settles between this change and the export, so the export has to work with 21 itself
    // and not with the last finished result.
    app.inputs().set("wind", "21");
    app.export_json();
    EXPECT_EQ(type_shown, "JSON (*.json)");
    const auto parsed = nlohmann::ordered_json::parse(read_file(folder / "result.json"));
    EXPECT_EQ(parsed["relative_wind_mph"].get<double>(), 21.0);
}

TEST_F(RealDialogs, SaveDialogsOpenInTheLastSavesFolderElseHomeAndHideDotFiles) {
    open();
    write_file(home.path() / "visible.json", "{}");
    write_file(home.path() / ".hidden.json", "{}");
    const fs::path folder = home.path() / "exports";
    fs::create_directories(folder);
    // A separate object on the window's interpreter, used for all four dialogs below because it
    // has to remember the last folder between them.
    app::TkDialogs dialogs(*tk, home.path());
    const std::string w = ".__tk_filedialog";
    struct Seen {
        std::string folder;
        std::vector<std::string> names;
        bool hidden_button = false;
    };
    // Notes what the dialog shows, then saves `answer` (or cancels).
    auto save = [&](const std::optional<fs::path>& answer) {
        Seen seen;
        when_shown(w, [&] {
            // "set" with a name alone reads the variable, here the folder that Tk's dialog is
            // showing.
            seen.folder = tk->text("set", "::tk::dialog::file::__tk_filedialog(selectPath)");
            const std::string icons = w + ".contents.icons";
            const int count = tk->to_int(tk->call(icons, "index", "end"));
            for (int i = 0; i < count; ++i) seen.names.push_back(tk->text(icons, "get", i));
            const std::string button = w + ".contents.f2.hidden";
            // Being managed by grid means the button is laid out at all, and the state says
            // whether it can be pressed.
            seen.hidden_button = tk->text("winfo", "manager", button) == "grid" &&
                                 tk->text(button, "cget", "-state") == "normal";
            if (answer) {
                tk->call(w + ".contents.f2.ent", "delete", 0, "end");
                tk->call(w + ".contents.f2.ent", "insert", 0, answer->string());
                tk->call(w + ".contents.f2.ok", "invoke");
            } else {
                tk->call(w + ".contents.f2.cancel", "invoke");
            }
        });
        // Returns after the answer has closed the dialog, so everything in `seen` is filled in
        // before the pair is built.
        const auto chosen = dialogs.save_file("", ".json", {{"JSON", "*.json"}}, "");
        return std::pair{seen, chosen};
    };

    auto [first, cancelled] = save(std::nullopt);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(first.folder, home.path().string()) << "not the working folder";
    EXPECT_NE(std::find(first.names.begin(), first.names.end(), "visible.json"), first.names.end());
    EXPECT_EQ(std::find(first.names.begin(), first.names.end(), ".hidden.json"), first.names.end());
    EXPECT_TRUE(first.hidden_button) << "the user can still show them";

    auto [second, chosen] = save(folder / "result.json");
    EXPECT_EQ(second.folder, home.path().string()) << "a cancelled dialog saved nothing";
    EXPECT_EQ(chosen, folder / "result.json");
    auto [third, again] = save(std::nullopt);
    EXPECT_EQ(third.folder, folder.string()) << "the folder of the last save";

    // A folder that is gone since: home again, not the working folder.
    fs::remove_all(folder);
    // The remembered folder has just been deleted, so the dialog must check it again at opening
    // and fall back to home.
    auto [fourth, none] = save(std::nullopt);
    EXPECT_EQ(fourth.folder, home.path().string());
}

TEST_F(RealDialogs, HelpOpensTheInformationDialog) {
    auto& app = open_real();
    const std::string w = ".__tk__messagebox";
    std::string title, message, weight;
    when_shown(w, [&] {
        title = tk->text("wm", "title", w);
        message = tk->text(w + ".msg", "cget", "-text");
        // "font actual" resolves whatever font the label was given to the weight really used.
        weight = tk->text("font", "actual", tk->text(w + ".msg", "cget", "-font"), "-weight");
        tk->call(w + ".ok", "invoke");
    });
    app.help();
    EXPECT_EQ(title, "Vettrel help");
    // A search from the end limited to position 0 succeeds only when the message starts with this
    // text.
    EXPECT_EQ(message.rfind("Explore: choose a model", 0), 0u);
    EXPECT_EQ(weight, "normal") << "the help's paragraphs in the regular weight";
    // Other message boxes keep their bold message.
    when_shown(w, [&] {
        // Overwrites the "normal" noted from the help box, so the "bold" below can only come from
        // this second box. It shows that the help's lighter weight does not carry over.
        weight = tk->text("font", "actual", tk->text(w + ".msg", "cget", "-font"), "-weight");
        tk->call(w + ".ok", "invoke");
    });
    app::TkDialogs(*tk, home.path()).error("User Manual", "Could not open the PDF.");
    EXPECT_EQ(weight, "bold");
    EXPECT_FALSE(window_gone(*tk)) << "the window goes on";
}

TEST_F(RealDialogs, HelpFitsTheScreenAtEveryTextSize) {
    for (const int size : {10, 11, 12, 14, 16}) {
        SCOPED_TRACE("text " + std::to_string(size));
        // Written before the window is opened, so that the window starts with this text size.
        write_file(prefs_file(), "{\"font\": " + std::to_string(size) + "}");
        auto& app = open_real();
        const std::string w = ".__tk__messagebox";
        int box = 0, screen = 0, shown = 0, asked = 0;
        when_shown(w, [&] {
            // Lets Tk finish its pending layout; sizes read earlier could be out of date.
            tk->call("update", "idletasks");
            box = tk->to_int(tk->call("winfo", "reqheight", w));
            screen = tk->to_int(tk->call("winfo", "screenheight", w));
            // A label that gets less height than it asks for cuts off its text, so the given
            // height is compared with the requested one.
            shown = tk->to_int(tk->call("winfo", "height", w + ".msg"));
            asked = tk->to_int(tk->call("winfo", "reqheight", w + ".msg"));
            tk->call(w + ".ok", "invoke");
        });
        app.help();
        EXPECT_LE(box, screen);
        EXPECT_GE(shown, asked) << "the whole text shows";
        // Closes this round's window before the next one opens. The framework calls it once more
        // after the test, so it has to stand being run twice in a row.
        TearDown();
    }
}

}  // namespace
}  // namespace app_test
