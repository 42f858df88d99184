/*
 * Runs the Tcl/Tk wrapper classes against a live interpreter and checks their effects mostly by
 * reading state back through Tcl commands. The fixture gives a test its own interpreter and
 * gathers reported errors in a vector, so a background failure can be compared like an ordinary
 * value. Work that depends on the event loop is armed first, then pumped with run_until or drain
 * before the assertions. The picture test goes below Tk and compares pixels fetched from the X
 * server. The two tests at the end do without the fixture: one needs no interpreter and the other
 * builds its own with arguments.
 */
#include <gtest/gtest.h>
#include <tk.h>

#include <X11/Xutil.h>

#include <memory>
#include <optional>
#include <ranges>
#include <stdexcept>
#include <string>
#include <vector>

#include "tk/callback.hpp"
#include "tk/interp.hpp"
#include "tk/path.hpp"
#include "tk/photo.hpp"
#include "tk/picture.hpp"
#include "tk/text_fit.hpp"
#include "tk/variable.hpp"

namespace {

using namespace std::chrono_literals;

class TkTest : public ::testing::Test {
  protected:
    // The sink is installed in the constructor body, when errors already exists, because it
    // captures this and appends to that vector. Its second argument is dropped.
    TkTest() : tk("tk_test", {}) {
        tk.set_error_sink(
            [this](const std::string& message, const std::string&) { errors.push_back(message); });
    }
    tk::Interp tk;
    std::vector<std::string> errors;
};

TEST_F(TkTest, ArgumentsStayDataWhateverTheyHold) {
    // If a text were evaluated as a script, "$x" and "[set ::x]" would turn into this value and
    // "[exit]" would end the process, so substitution cannot go unnoticed.
    tk.call("set", "::x", "must not appear");
    for (const std::string text :
         {"[exit]", "$x", "{", "}", "a;b", "\\", "\"quoted\"", "[set ::x]"}) {
        SCOPED_TRACE(text);
        tk.call("label", ".l", "-text", text);
        EXPECT_EQ(tk.text(".l", "cget", "-text"), text);
        // The next round creates .l again, and Tk refuses a path that is already in use.
        tk.call("destroy", ".l");
        tk::StringVar var(tk, "plain", text);
        EXPECT_EQ(var.str(), text);
        EXPECT_EQ(tk.text("set", var.name()), text);
    }
}

TEST_F(TkTest, ErrorCarriesTheInterpretersMessage) {
    try {
        tk.call("no_such_command", "x");
        FAIL() << "no error";
    } catch (const tk::Error& error) {
        EXPECT_STREQ(error.what(), "invalid command name \"no_such_command\"");
    }
    // The set command succeeds and returns "abc", so the error comes from the conversion to an
    // integer and not from the call.
    EXPECT_THROW(tk.to_int(tk.call("set", "::v", "abc")), tk::Error);
    EXPECT_EQ(tk.to_int(tk.call("expr", "6*7")), 42);
}

TEST_F(TkTest, CommandPassesArgumentsAndResult) {
    std::vector<std::string> seen;
    tk::Command command(tk, [&](const tk::Args& args) {
        for (std::size_t i = 0; i < args.size(); ++i) seen.push_back(args.str(i));
        args.result(tk::Obj(tk::to_obj("done")));
    });
    EXPECT_EQ(tk.text(command.name(), "a", "[b]"), "done");
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "[b]"}));
    // The name is kept apart because it is still needed after reset, to show that the Tcl command
    // itself is gone.
    const std::string name = command.name();
    command.reset();
    EXPECT_THROW(tk.call(name), tk::Error);
}

TEST_F(TkTest, ExceptionInCallbackIsReportedAndTheLoopGoesOn) {
    tk::Command failing(tk,
                        std::function<void()>([] { throw std::runtime_error("broken handler"); }));
    try {
        tk.call(failing.name());
        FAIL() << "no error";
    } catch (const tk::Error& error) {
        EXPECT_STREQ(error.what(), "broken handler");
    }
    // From the event loop the same error goes to the background report (an idle
    // job), and later events are still handled.
    tk.call("after", 0, failing.name());
    bool later = false;
    tk::After after(tk);
    after.arm(5, [&] { later = true; });
    // Waiting for both conditions makes the order of the timer and the idle report irrelevant.
    // Five seconds is only an upper bound, and running into it fails the assertion.
    ASSERT_TRUE(tk.run_until([&] { return later && !errors.empty(); }, 5s));
    EXPECT_EQ(errors, (std::vector<std::string>{"broken handler"}));
}

TEST_F(TkTest, CommandMayDeleteItselfWhileRunning) {
    auto owner = std::make_unique<tk::Command>();
    int runs = 0;
    *owner = tk::Command(tk, std::function<void()>([&] {
                             ++runs;
                             // This destroys the Command whose function is still running, so the
                             // wrapper has to keep that function alive until it returns. Both
                             // captures refer to locals of the test, which outlive the call.
                             owner.reset();
                         }));
    const std::string name = owner->name();
    tk.call(name);
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(owner);
    EXPECT_THROW(tk.call(name), tk::Error);

    // Deleted by a script: the owner notices and stays empty.
    tk::Command renamed(tk, std::function<void()>([] {}));
    // Renaming a command to the empty string is how Tcl deletes it.
    tk.call("rename", renamed.name(), "");
    EXPECT_FALSE(renamed);
}

TEST_F(TkTest, TraceRunsOnEveryWriteAndSurvivesUnset) {
    tk::StringVar var(tk, "traced", "15");
    int writes = 0;
    var.on_write([&] { ++writes; });
    var.set("15");
    EXPECT_EQ(writes, 1) << "a write of the same text fires too";
    tk.call("set", var.name(), "20");
    EXPECT_EQ(writes, 2);
    // Tcl drops a variable's traces when the variable is unset, so the wrapper must put its own
    // back for the next write to be seen. The unset itself is not counted: writes goes from 2 to 3
    // only at the following set.
    tk.call("unset", var.name());
    tk.call("set", var.name(), "30");
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(var.str(), "30");
    var.clear_trace();
    var.set("40");
    EXPECT_EQ(writes, 3);
}

TEST_F(TkTest, TraceErrorIsReportedAndTheWriteStands) {
    tk::StringVar var(tk, "failing", "a");
    var.on_write([] { throw std::runtime_error("trace failed"); });
    tk.call("set", var.name(), "b");
    EXPECT_EQ(var.str(), "b");
    // Draining lets a report that waits as an idle job reach the sink before errors is read.
    tk.drain();
    EXPECT_EQ(errors, (std::vector<std::string>{"trace failed"}));
}

TEST_F(TkTest, BooleanVariableReadsCheckbuttonValues) {
    tk::BoolVar flag(tk, "flag", true);
    EXPECT_TRUE(flag.value());
    tk.call("set", flag.name(), "0");
    EXPECT_FALSE(flag.value());
    flag.set(true);
    EXPECT_EQ(tk.text("set", flag.name()), "1");
    // Tcl accepts the write, since variables are untyped; the error appears when the value is read
    // as a boolean.
    tk.call("set", flag.name(), "maybe");
    EXPECT_THROW(flag.value(), tk::Error);
}

TEST_F(TkTest, AfterHandleIsEmptyWhileNothingIsArmed) {
    tk::After after(tk);
    EXPECT_TRUE(after.empty());
    after.cancel();  // nothing armed: nothing happens
    int runs = 0;
    after.arm(10, [&] {
        ++runs;
        // The handle is already empty while its callback runs, which is what lets the callback arm
        // the same handle again.
        EXPECT_TRUE(after.empty());
        // The first run makes runs 1 and arms a second, plain callback; that one makes it 2 and
        // arms nothing, so the count stops there.
        if (runs < 3) after.arm(1, [&] { ++runs; });
    });
    EXPECT_TRUE(after.armed());
    ASSERT_TRUE(tk.run_until([&] { return runs == 2; }, 5s));
    EXPECT_TRUE(after.empty());

    bool ran = false;
    after.arm(1, [&] { ran = true; });
    after.arm(1, [&] { runs = 100; });  // replaces the pending run
    ASSERT_TRUE(tk.run_until([&] { return runs == 100; }, 5s));
    EXPECT_FALSE(ran);
    after.arm(1, [&] { ran = true; });
    after.cancel();
    // The second timer is due well after the cancelled one, so once marker is set a surviving
    // callback would already have run.
    bool marker = false;
    tk::After other(tk);
    other.arm(20, [&] { marker = true; });
    ASSERT_TRUE(tk.run_until([&] { return marker; }, 5s));
    EXPECT_FALSE(ran);
}

TEST_F(TkTest, ATimerThatFailsOnEveryRoundReportsEachMessageOnce) {
    tk::After after(tk);
    int runs = 0;
    std::function<void()> round = [&] {
        ++runs;
        // The next round is armed before the throw; after it, this line would not be reached and
        // the timer would stop at the first failure.
        if (runs < 6) after.arm(1, round);
        throw std::runtime_error(runs == 4 ? "another fault" : "the same fault");
    };
    after.arm(1, round);
    ASSERT_TRUE(tk.run_until([&] { return runs == 6; }, 5s));
    tk.drain();
    // Runs 1 to 3 and 5 to 6 throw the same text and run 4 another. The text is not reported again
    // after run 4, so a message is compared with those reported before and not just with the
    // latest.
    EXPECT_EQ(errors, (std::vector<std::string>{"the same fault", "another fault"}));
}

TEST_F(TkTest, AFittedLabelKeepsItsLinesAndItsHeight) {
    tk.call("ttk::label", ".fit", "-text", "");
    tk.call("pack", ".fit");
    tk::FittedLabel label(tk, ".fit", {2, false, true}, 120);
    std::vector<std::string> shortened;
    label.on_shortened = [&](const std::string& whole) { shortened.push_back(whole); };
    const auto height = [&] { return tk.to_int(tk.call("winfo", "reqheight", ".fit")); };
    // Measured while the text is empty: the label already takes the height of two lines, and later
    // texts must not change it.
    const int two_lines = height();
    // Without a space there is no word boundary to break at, so this text has to be cut inside the
    // word.
    const std::string long_text(40, 'x');
    for (const std::string& text : std::vector<std::string>{
             "short", "one two three four five six seven eight nine ten", long_text}) {
        SCOPED_TRACE(text);
        label.set_text(text);
        EXPECT_EQ(height(), two_lines);
        EXPECT_EQ(label.text(), text);
        for (const auto& line : tk.call(".fit", "cget", "-text").str() | std::views::split('\n'))
            EXPECT_LE(tk.to_int(tk.call("font", "measure", "TkDefaultFont",
                                        std::string(line.begin(), line.end()))),
                      120);
    }
    // The callback receives the whole text and not the cut one, and "short" does not trigger it.
    EXPECT_EQ(shortened, (std::vector<std::string>{
                             "one two three four five six seven eight nine ten", long_text}));
    EXPECT_NE(tk.text(".fit", "cget", "-text").find("…"), std::string::npos);
    label.set_room(2000);
    // With 2000 pixels of room the text fits on one line. The trailing newline fills the second
    // line, which keeps the height constant.
    EXPECT_EQ(tk.text(".fit", "cget", "-text"), long_text + "\n");
    EXPECT_EQ(tk.text(".fit", "cget", "-wraplength"), "2000");
}

TEST_F(TkTest, BindingPassesEventFieldsAndGoesAwayWithItsOwner) {
    tk.call("frame", ".f", "-width", 50, "-height", 50);
    tk.call("pack", ".f");
    tk.call("update");  // synthetic events need a mapped window
    std::vector<std::string> got;
    {
        tk::Binding binding(tk, ".f", "<<Poke>>",
                            [&](const tk::Args& args) { got.push_back(args.str(0)); }, {"%W"});
        // By default Tk handles a generated event at once, so got can be checked without running
        // the loop.
        tk.call("event", "generate", ".f", "<<Poke>>");
        EXPECT_EQ(got, (std::vector<std::string>{".f"}));
    }
    EXPECT_EQ(tk.text("bind", ".f", "<<Poke>>"), "");
}

TEST_F(TkTest, PhotoTakesRgbAndRgbaBuffers) {
    tk::Photo photo(tk);
    // Four pixels, row by row: red and green on top, blue and (10, 20, 30) below. Reading x 1, y 0
    // therefore gives "0 255 0".
    const std::vector<std::uint8_t> rgb{255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30};
    photo.put_rgb(rgb.data(), 2, 2);
    EXPECT_EQ(photo.width(), 2);
    EXPECT_EQ(photo.height(), 2);
    EXPECT_EQ(tk.text(photo.name(), "get", 1, 0), "0 255 0");
    EXPECT_EQ(tk.text(photo.name(), "get", 1, 1), "10 20 30");

    // One row replaces the two of the earlier buffer, so the photo has to shrink. The second pixel
    // has alpha 0 and must read as transparent.
    const std::vector<std::uint8_t> rgba{1, 2, 3, 255, 4, 5, 6, 0};
    photo.put_rgba(rgba.data(), 2, 1);
    EXPECT_EQ(photo.width(), 2);
    EXPECT_EQ(photo.height(), 1);
    EXPECT_EQ(tk.text(photo.name(), "get", 0, 0), "1 2 3");
    EXPECT_EQ(tk.text(photo.name(), "transparency", "get", 1, 0), "1");
    EXPECT_THROW(photo.put_rgb(rgb.data(), 0, 2), tk::Error);

    // Copied before the move. The image belongs to moved afterwards and is deleted when the inner
    // scope ends.
    const std::string name = photo.name();
    { tk::Photo moved(std::move(photo)); }
    EXPECT_THROW(tk.call("image", "width", name), tk::Error);
    EXPECT_THROW(tk::Photo::from_file(tk, "/nonexistent/icon.png"), tk::Error);
}

// What the window shows of a canvas's top-left w × h, as 0x00RRGGBB.
std::vector<std::uint32_t> shown(tk::Interp& tk, const std::string& canvas, int w, int h) {
    // Pending redraws must reach the window first, or the fetched pixels would be those of an
    // earlier state.
    tk.call("update");
    Tk_Window window = Tk_NameToWindow(tk.raw(), canvas.c_str(), Tk_MainWindow(tk.raw()));
    XImage* image =
        XGetImage(Tk_Display(window), Tk_WindowId(window), 0, 0, static_cast<unsigned>(w),
                  static_cast<unsigned>(h), AllPlanes, ZPixmap);
    std::vector<std::uint32_t> out;
    // Rows run from top to bottom and pixels from left to right, the order of the picture's words,
    // so the two vectors compare directly.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xffffff);
    XDestroyImage(image);
    return out;
}

// Every path shows the words as they were written, at each new size, and again
// when the window is redrawn.
TEST_F(TkTest, PictureShowsItsWordsOnEveryPath) {
    using Path = tk::Picture::Path;
    tk.call("canvas", ".c", "-width", 80, "-height", 60, "-highlightthickness", 0, "-bd", 0,
            "-background", "#000000");
    tk.call("pack", ".c");
    for (const Path path : {Path::Shared, Path::Plain, Path::Photo}) {
        tk::Picture picture(tk, path);
        tk.call(".c", "create", "image", 0, 0, "-anchor", "nw", "-image", picture.name(), "-tags",
                "picture");
        std::uint32_t round = 0;
        // The repeated size covers drawing again without a resize; 61 × 9 then grows the width
        // while the total falls from 851 words to 549.
        for (const auto& [w, h] : {std::pair{37, 23}, std::pair{37, 23}, std::pair{61, 9}}) {
            const std::span<std::uint32_t> words = picture.prepare(w, h);
            ASSERT_EQ(words.size(), std::size_t(w) * h);
            // Changes the pattern between rounds, so that a picture left over from the round
            // before cannot match.
            ++round;
            for (std::size_t i = 0; i < words.size(); ++i)
                words[i] = static_cast<std::uint32_t>(i * 2654435761u + round) & 0xffffff;
            picture.show();
            // Xvfb takes the words as they are and reads shared memory.
            EXPECT_EQ(picture.path(), path);
            EXPECT_EQ(tk.to_int(tk.call("image", "width", picture.name())), w);
            EXPECT_EQ(tk.to_int(tk.call("image", "height", picture.name())), h);
            EXPECT_EQ(shown(tk, ".c", w, h), std::vector<std::uint32_t>(words.begin(), words.end()))
                << int(path) << " at " << w << "x" << h;
        }
        // Covered and uncovered: the canvas draws the picture again from its words.
        tk.call(".c", "create", "rectangle", 0, 0, 80, 60, "-fill", "#ffffff", "-tags", "cover");
        // Without this update the cover would be deleted before it was ever painted, and the old
        // pixels would pass for a redraw.
        tk.call("update");
        tk.call(".c", "delete", "cover");
        // At an unchanged size prepare hands back the words last shown, so they can be compared
        // without another show.
        const std::span<std::uint32_t> last = picture.prepare(61, 9);
        const std::vector<std::uint32_t> kept(last.begin(), last.end());
        EXPECT_EQ(shown(tk, ".c", 61, 9), kept) << int(path) << " redrawn";
        EXPECT_THROW(picture.prepare(0, 9), tk::Error);
        tk.call(".c", "delete", "picture");
    }
    EXPECT_THROW(tk.call("image", "create", "picture", "-width", 3), tk::Error);

    // A picture deleted by a script fails plainly, and its owner ends quietly.
    tk::Picture picture(tk);
    tk.call("image", "delete", picture.name());
    EXPECT_THROW(picture.prepare(4, 4), tk::Error);
}

TEST(TkPath, ChildOfRootAndOfWidget) {
    // The root path is itself a dot, so no second separator may be added; joining as for other
    // widgets would give "..main".
    EXPECT_EQ(tk::child(".", "main"), ".main");
    EXPECT_EQ(tk::child(".main", "left"), ".main.left");
}

TEST(TkInterp, ArgvIsSetBeforeTk) {
    tk::Interp tk("/usr/bin/quorvane", {"--smoke-test", "[x]"});
    EXPECT_EQ(tk.text("set", "::argv0"), "/usr/bin/quorvane");
    EXPECT_EQ(tk.call("set", "::argv").list().size(), 2u);
    // Tk derives the class of the main window from argv0: the last path component with its first
    // letter raised. This works only if argv0 is set before Tk starts.
    EXPECT_EQ(tk.text("winfo", "class", "."), "Quorvane");
}

}  // namespace
