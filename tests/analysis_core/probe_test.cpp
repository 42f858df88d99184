// Start-up with a broken data root: the error on standard error and exit status 1.

#include <spawn.h>
#include <sys/wait.h>

#include <fcntl.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fixture.hpp"

// POSIX leaves this declaration to the program; posix_spawn below needs it to hand the child the
// same environment.
extern char** environ;

namespace {

using fixture::read_text;
using fixture::TempFolder;
using fixture::write_text;
namespace fs = std::filesystem;

// The status is the exit code, or -1 when the probe could not be started or did not exit by
// itself.
struct ProbeRun {
    int status;
    std::string out, err;
};

// Starts the probe with the given path as its one argument, the program path from which it finds
// its data, and returns its exit code and both outputs. The two text files are written in the
// given folder, which must exist.
ProbeRun run_probe(const fs::path& executable, const fs::path& folder) {
    const fs::path out = folder / "stdout.txt";
    const fs::path err = folder / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 go to files, not pipes: nobody has to read while the child runs, so
    // waiting for it first cannot block on a full pipe.
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // argv takes pointers to writable characters, so both words are held in local strings that
    // live until the spawn has returned.
    std::string program = QV_CORE_PROBE;
    std::string argument = executable.string();
    char* argv[] = {program.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {-1, "", "spawn failed"};
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The files are read after waitpid, when the child has written everything. A child ended by a
    // signal gives -1 and is not mistaken for exit status 1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, read_text(out), read_text(err)};
}

TEST(StartUp, BrokenDataRootReportsAndExitsOne) {
    struct Case {
        const char* name;
        std::optional<std::string> register_text;  // none: no register file at all
        const char* message;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "Cannot read model register "},
        {"bad JSON", "{\"models\": [}", "is not valid JSON"},
        {"no models", "{}", "has no 'models' list."},
        {"nested 100,000 levels",
         "{\"models\": [{\"code\": \"A\", \"x\": " + std::string(100000, '[') +
             std::string(100000, ']') + "}]}",
         "model_register.json is not valid JSON: arrays and objects nest deeper than"},
        {"number beyond a double", "{\"models\": [{\"code\": \"A\", \"withers_target_m\": 1e999}]}",
         "model_register.json is not valid JSON: number overflow parsing '1e999'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder for each case keeps one case's register from being found by the next.
        TempFolder t;
        const fs::path program = t.path() / "bin" / "quorvane";
        // The program file is empty because it is never run; its place matters, as the register is
        // looked for in ch12_model_work beside it.
        write_text(program, "");
        if (c.register_text)
            write_text(t.path() / "bin" / "ch12_model_work" / "model_register.json",
                       *c.register_text);
        const ProbeRun run = run_probe(program, t.path());
        EXPECT_EQ(run.status, 1);
        // Part of the message is enough, since the full text can hold the temporary folder's path.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(StartUp, ProcSelfExeResolvesToTheProgramsOwnFolder) {
    TempFolder t;
    // The link is resolved inside the child, so it names the probe itself and not this test
    // program. The expected failure needs the probe's own folder to hold no register.
    const ProbeRun run = run_probe("/proc/self/exe", t.path());
    EXPECT_EQ(run.status, 1);
    const fs::path expected =
        fs::canonical(QV_CORE_PROBE).parent_path() / "ch12_model_work" / "model_register.json";
    EXPECT_NE(run.err.find(expected.string()), std::string::npos) << run.err;
}

TEST(StartUp, GoodDataRootStarts) {
    TempFolder t;
    const fs::path program = t.path() / "bin" / "quorvane";
    write_text(program, "");
    write_text(t.path() / "bin" / "ch12_model_work" / "model_register.json",
               fixture::register_json({fixture::entry("AA")}).dump());
    // The layout is the one of the broken cases with a register of one entry, hence the count of 1
    // on standard output and nothing on standard error.
    const ProbeRun run = run_probe(program, t.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "1 models\n");
    EXPECT_EQ(run.err, "");
}

}  // namespace
