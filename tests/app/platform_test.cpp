/*
 * Checks the process helpers against real child processes, and the pure functions with fixed
 * inputs. Children are started from argument lists, then captured, polled or left alone, and a
 * failed start is told apart from a bad exit. The wait status that polling yields is the same kind
 * of value that `failure_reason` turns into a message. Waits have a limit, so a hanging child
 * makes a test fail rather than block.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <thread>

#include <sys/wait.h>

#include "app/platform.hpp"

namespace {

using namespace std::chrono_literals;

TEST(Platform, CaptureOutputOfAChild) {
    // Brackets, `$` and a brace mean something to Tcl or a shell. They must come back unchanged,
    // so the arguments may not be parsed again on the way.
    EXPECT_EQ(app::run_capture({"printf", "%s", "[exit] $x {"}, 2000ms), "[exit] $x {");
    EXPECT_FALSE(app::run_capture({"no-such-program-qv"}, 2000ms));
}

TEST(Platform, CaptureGivesUpAfterItsLimit) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(app::run_capture({"sleep", "5"}, 100ms));
    // Three seconds leave room for a slow machine but stay below the child's five, so waiting for
    // its end would fail.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(Platform, DarkAnswer) {
    EXPECT_TRUE(app::dark_answer(std::string("Dark\n"), std::nullopt));
    EXPECT_FALSE(app::dark_answer(std::string("Light"), std::nullopt));
    EXPECT_FALSE(app::dark_answer(std::string(""), std::string("'default'\n")));
    // The second answer counts when the first is missing.
    EXPECT_TRUE(app::dark_answer(std::nullopt, std::string("'prefer-dark'\n")));
    EXPECT_FALSE(app::dark_answer(std::nullopt, std::nullopt));
}

TEST(Platform, AChildIsPolledWithoutBlocking) {
    app::Child child({"sh", "-c", "read line; exit 3"});  // stdin is /dev/null: ends at once
    ASSERT_EQ(child.start_error(), 0);
    std::optional<int> status;
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (!(status = child.poll()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status));
    EXPECT_EQ(WEXITSTATUS(*status), 3);
    EXPECT_FALSE(child.poll()) << "reaped once";

    app::Child running({"sleep", "5"});
    EXPECT_FALSE(running.poll()) << "still running: no status, and no wait";
    EXPECT_EQ(app::Child({"no-such-program-qv"}).start_error(), ENOENT);
}

TEST(Platform, FailureReasonFromTheWaitStatus) {
    // The exit code sits in the second byte, so `exited(4)` is 1024. A signal sits in the low
    // bits, which is why plain `SIGKILL` serves as a status below.
    const auto exited = [](int code) { return code << 8; };  // as waitpid gives it
    struct Case {
        const char* program;
        int status;
        std::optional<std::string> reason;
    };
    const Case cases[] = {
        {"xdg-open", exited(0), std::nullopt},
        {"xdg-open", exited(1), "xdg-open ended with exit status 1: error in command line syntax."},
        {"xdg-open", exited(3),
         "xdg-open ended with exit status 3: a required tool could not be found."},
        {"xdg-open", exited(4), "xdg-open ended with exit status 4: the action failed."},
        {"xdg-open", exited(5), "xdg-open ended with exit status 5."},
        {"open", exited(1), "open ended with exit status 1."},
        {"xdg-open", SIGKILL, "xdg-open was ended by signal 9 (Killed)."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::failure_reason(c.program, c.status), c.reason)
            << c.program << " " << c.status;
}

TEST(Platform, SpawnWithoutWaiting) {
    EXPECT_EQ(app::opener(), "xdg-open") << "never Debian's open (openvt or run-mailcap)";
    EXPECT_TRUE(app::spawn_detached({"true"}));
    EXPECT_FALSE(app::spawn_detached({"no-such-program-qv"}));
    EXPECT_TRUE(app::on_path("sh"));
    EXPECT_FALSE(app::on_path("no-such-program-qv"));
}

}  // namespace
