/*
 * Tests replace_file on real files, including under missing rights and a full disk. A WriteCase
 * prepares a folder, names the limits and checks what is left on disk. The replacement runs in a
 * forked child, because dropped privileges can't be regained and must not affect the test process;
 * the child sends its error text back through a pipe. The parent then checks the files with its
 * own rights. Two further tests call replace_file directly and need to run as root.
 */
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "fileio/fileio.hpp"
#include "fileio/temp_dir.hpp"
#include "shared/file_size_limit.hpp"

namespace fileio {
namespace {

namespace fs = std::filesystem;
using namespace fileio::testing;

constexpr uid_t NOBODY = 65534;

// The defaults restrict nothing. The first two apply only when the tests run as root; an ordinary
// user keeps the rights it has.
struct Limits {
    bool as_nobody = false;            // a user for whom folder permissions bite
    bool without_overrides = false;    // root without the capabilities that beat file modes
    rlim_t file_size = RLIM_INFINITY;  // a full disk, as the write sees it
};

// Clears CAP_DAC_OVERRIDE and CAP_FOWNER from the effective set only: the real
// user stays root and the permitted set keeps them, so that a check of the real
// user's rights (access()) would still say yes where the write itself may not.
bool drop_overrides() {
    // Version 3 of this interface splits 64 capability bits over two 32-bit entries, hence the
    // array of two. The pid of 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // cap / 32 picks the entry and cap % 32 the bit in it: CAP_FOWNER is 3, so bit 3 of entry 0 is
    // cleared.
    for (int cap : {CAP_DAC_OVERRIDE, CAP_FOWNER}) data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

// replace_file in a child under `limits`: the error's text, or empty on success.
std::string replace_in_child(const fs::path& path, const std::string& bytes, Limits limits) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0) return "pipe failed";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_fds[0]);
        std::string message;
        // The group goes first: once the user is no longer root, setgid would be refused.
        if (limits.as_nobody && ::geteuid() == 0 &&
            (::setgid(NOBODY) != 0 || ::setuid(NOBODY) != 0))
            message = "cannot drop privileges";
        if (limits.without_overrides && ::geteuid() == 0 && !drop_overrides())
            message = "cannot drop the override capabilities";
        // Declared outside the if so that the limit object still exists while replace_file runs.
        std::optional<qv_testing::FileSizeLimit> limit;
        if (limits.file_size != RLIM_INFINITY && !limit.emplace(limits.file_size).set())
            message = "cannot set the file size limit";
        // If a restriction could not be set up, replace_file isn't called and the setup message is
        // returned, so the case fails instead of passing without its limit.
        if (message.empty()) {
            try {
                replace_file(path, bytes);
            } catch (const std::exception& e) {
                message = e.what();
                if (message.empty()) message = "failed";
            }
        }
        // The file size limit doesn't apply to pipes, so the report gets through even in the
        // full-disk cases.
        [[maybe_unused]] auto n = ::write(pipe_fds[1], message.data(), message.size());
        // Leaves without unwinding or running exit handlers. Otherwise the child would carry on
        // with the remaining tests and remove the temporary folder that the parent still has to
        // check.
        std::_Exit(0);
    }
    ::close(pipe_fds[1]);
    std::string message;
    char buffer[512];
    // read() returns 0 once no write end is open. That is why the parent closes its own copy
    // first; with it open, this loop would never finish.
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(pipe_fds[0]);
    // The child is reaped after its output has been read. Waiting first could hang on a message
    // larger than the pipe holds.
    int status = 0;
    ::waitpid(child, &status, 0);
    return message;
}

// Sorted because directory iteration has no fixed order. Comparing the whole list also reveals
// temporary files left behind.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// The mask keeps the permission, set-id and sticky bits and drops the file type.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// One scenario, run in the order make, replace, check. The path that make returns is the one saved
// to, and it may be a symbolic link.
struct WriteCase {
    const char* name;
    // Makes the folder's files; returns the name to save under.
    std::function<fs::path(const TempDir&)> make;
    Limits limits;
    std::string error;  // the start of the expected error; empty: success
    // Checks what is on disk afterwards.
    std::function<void(const TempDir&, const fs::path&)> check;
};

const std::string NEW = "new content";
// At 36 bytes against 11, an overwrite in place that forgot to truncate would leave 25 old bytes
// at the end.
const std::string OLD = "the old content, longer than the new";
constexpr fs::perms READ_ONLY =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// box/x.csv with the old content, writable by anyone, in a folder of `folder` rights.
fs::path writable_file_in_box(const TempDir& d, fs::perms folder) {
    put(d / "box" / "x.csv", OLD);
    fs::permissions(d / "box" / "x.csv", fs::perms::all);
    // Comes last, since an ordinary user couldn't create the file in a folder already closed to
    // writing.
    fs::permissions(d / "box", folder);
    return d / "box" / "x.csv";
}

void new_content_alone_in_box(const TempDir& d, const fs::path& p) {
    EXPECT_EQ(got(p), NEW);
    EXPECT_EQ(names_in(d / "box"), std::vector<std::string>{"x.csv"});
}

TEST(ReplaceFile, KeepsModeLinksAndOldContent) {
    // 255 bytes is the usual limit for a file name on Linux, so a temporary name built by adding
    // to this one would be too long.
    const std::string long_name(255, 'n');
    const std::vector<WriteCase> cases = {
        {"new file",
         [](const TempDir& d) { return d / "x.csv"; },
         {},
         "",
         [](const TempDir& d, const fs::path& p) {
             EXPECT_EQ(got(p), NEW);
             EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"x.csv"});
         }},
        {"old file replaced, its private mode kept",
         [](const TempDir& d) {
             put(d / "x.csv", OLD);
             // 0600 differs from what a new file gets under a usual umask, so the check shows that
             // the mode was carried over.
             fs::permissions(d / "x.csv", fs::perms::owner_read | fs::perms::owner_write);
             return d / "x.csv";
         },
         {},
         "",
         [](const TempDir& d, const fs::path& p) {
             EXPECT_EQ(got(p), NEW);
             EXPECT_EQ(mode_of(p), 0600u);
             EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"x.csv"});
         }},
        {"symbolic link followed, its target replaced in the target's folder",
         [](const TempDir& d) {
             put(d / "dotfiles" / "prefs.json", OLD);
             fs::permissions(d / "dotfiles" / "prefs.json",
                             fs::perms::owner_read | fs::perms::owner_write);
             fs::create_directory(d / "home");
             // A relative link target is resolved from the link's own folder, here home, not from
             // the working directory.
             fs::create_symlink("../dotfiles/prefs.json", d / "home" / "prefs.json");
             return d / "home" / "prefs.json";
         },
         {},
         "",
         [](const TempDir& d, const fs::path& p) {
             // A rename onto the link's own name would have turned it into a regular file and left
             // the target old.
             EXPECT_TRUE(fs::is_symlink(p));
             EXPECT_EQ(got(d / "dotfiles" / "prefs.json"), NEW);
             EXPECT_EQ(mode_of(d / "dotfiles" / "prefs.json"), 0600u);
             EXPECT_EQ(names_in(d / "dotfiles"), std::vector<std::string>{"prefs.json"});
             EXPECT_EQ(names_in(d / "home"), std::vector<std::string>{"prefs.json"});
         }},
        {"dangling symbolic link makes its target",
         [](const TempDir& d) {
             fs::create_directory(d / "dotfiles");
             fs::create_symlink("dotfiles/prefs.json", d / "prefs.json");
             return d / "prefs.json";
         },
         {},
         "",
         [](const TempDir& d, const fs::path& p) {
             EXPECT_TRUE(fs::is_symlink(p));
             EXPECT_EQ(got(d / "dotfiles" / "prefs.json"), NEW);
         }},
        {"hard link sees the new content",
         [](const TempDir& d) {
             put(d / "x.csv", OLD);
             // Renaming a new file over x.csv would leave y.csv with the old content. Both names
             // see the new text only if the shared file itself is written.
             fs::create_hard_link(d / "x.csv", d / "y.csv");
             return d / "x.csv";
         },
         {},
         "",
         [](const TempDir& d, const fs::path& p) {
             EXPECT_EQ(got(p), NEW);
             EXPECT_EQ(got(d / "y.csv"), NEW);
             EXPECT_EQ(fs::hard_link_count(p), 2u);
         }},
        {"writable file in a folder without room for a new file: written in place",
         [](const TempDir& d) {
             // Mode 0755: nobody can enter the folder but not create a temporary file there, while
             // the file itself is open to writing.
             return writable_file_in_box(d, fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
         },
         {.as_nobody = true},
         "",
         new_content_alone_in_box},
        {"new file in a folder without room for one",
         [](const TempDir& d) {
             fs::create_directory(d / "box");
             return d / "box" / "x.csv";
         },
         {.as_nobody = true},
         "Cannot write ",
         [](const TempDir& d, const fs::path&) { EXPECT_TRUE(names_in(d / "box").empty()); }},
        {"full disk keeps the old file",
         [](const TempDir& d) {
             put(d / "x.csv", OLD);
             return d / "x.csv";
         },
         {.file_size = 4},
         "Cannot write ",
         [](const TempDir& d, const fs::path& p) {
             EXPECT_EQ(got(p), OLD);
             EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"x.csv"});
         }},
        {"full disk with the file written in place keeps the old file",
         [](const TempDir& d) {
             // Exactly as long as the limit allows, so the old content can still be written back
             // after the failed attempt. The second name rules out a rename.
             put(d / "x.csv", std::string(4, 'o'));
             fs::create_hard_link(d / "x.csv", d / "y.csv");
             return d / "x.csv";
         },
         {.file_size = 4},
         "Cannot write ",
         [](const TempDir&, const fs::path& p) { EXPECT_EQ(got(p), std::string(4, 'o')); }},
        {"another user's writable file in a sticky folder: the rename is refused, in place",
         [](const TempDir& d) {
             // In a sticky folder anyone may create files here, but only the owner of a file or of
             // the folder, or a privileged process, may rename over it. A temporary file can thus
             // be made yet not moved into place, and must be removed.
             return writable_file_in_box(d, fs::perms::all | fs::perms::sticky_bit);
         },
         {.as_nobody = true},
         "",
         new_content_alone_in_box},
        {"read-only file of the user's in a writable folder is kept",
         [](const TempDir& d) {
             put(d / "x.csv", OLD);
             // nobody becomes the owner, and the folder is open to all, so a rename would succeed.
             // Only the file's own mode says that it must not be changed.
             if (::geteuid() == 0) ::chown((d / "x.csv").c_str(), NOBODY, NOBODY);
             fs::permissions(d / "x.csv", READ_ONLY);
             return d / "x.csv";
         },
         {.as_nobody = true},
         "Cannot write ",
         [](const TempDir& d, const fs::path& p) {
             EXPECT_EQ(got(p), OLD);
             EXPECT_EQ(mode_of(p), 0444u);
             EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"x.csv"});
         }},
        {"read-only file, root without the capabilities that override file modes",
         [](const TempDir& d) {
             put(d / "x.csv", OLD);
             // The folder is writable here too, so the refusal has to come from the file's mode as
             // it applies to root without its overrides.
             fs::permissions(d / "x.csv", READ_ONLY);
             return d / "x.csv";
         },
         {.without_overrides = true},
         "Cannot write ",
         [](const TempDir& d, const fs::path& p) {
             EXPECT_EQ(got(p), OLD);
             EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"x.csv"});
         }},
        {"read-only file reached through a symbolic link is kept",
         [](const TempDir& d) {
             put(d / "dotfiles" / "x.csv", OLD);
             fs::permissions(d / "dotfiles" / "x.csv", fs::perms::owner_read);
             // Opens the target's folder to writing, so that nothing but the target's mode stands
             // in the way.
             fs::permissions(d / "dotfiles", fs::perms::all);
             fs::create_symlink("dotfiles/x.csv", d / "x.csv");
             return d / "x.csv";
         },
         {.as_nobody = true},
         "Cannot write ",
         [](const TempDir& d, const fs::path&) {
             EXPECT_EQ(got(d / "dotfiles" / "x.csv"), OLD);
             EXPECT_EQ(names_in(d / "dotfiles"), std::vector<std::string>{"x.csv"});
         }},
        {"name at the length limit",
         [&](const TempDir& d) {
             put(d / long_name, OLD);
             return d / long_name;
         },
         {},
         "",
         [&](const TempDir& d, const fs::path& p) {
             EXPECT_EQ(got(p), NEW);
             EXPECT_EQ(names_in(d.path()), std::vector<std::string>{long_name});
         }},
        {"folder in the way",
         [](const TempDir& d) {
             fs::create_directory(d / "x.csv");
             return d / "x.csv";
         },
         {},
         "Cannot write ",
         [](const TempDir& d, const fs::path& p) {
             EXPECT_TRUE(fs::is_directory(p));
             EXPECT_EQ(names_in(d.path()), std::vector<std::string>{"x.csv"});
         }},
    };
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        fs::permissions(dir.path(), fs::perms::all);  // so that the nobody cases can reach in
        const fs::path path = c.make(dir);
        const std::string error = replace_in_child(path, NEW, c.limits);
        // The error must name the path as it was passed in, for a link the link and not its
        // target. What follows the path is left open.
        if (c.error.empty())
            EXPECT_EQ(error, "");
        else
            EXPECT_TRUE(error.starts_with(c.error + path.string())) << error;
        c.check(dir, path);
    }
}

TEST(ReplaceFile, KeepsOwnerAndGroupWherePermitted) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another user";
    TempDir dir;
    put(dir / "x.json", OLD);
    ASSERT_EQ(::chown((dir / "x.json").c_str(), NOBODY, NOBODY), 0);
    // Root creates files as root, so a replacement by a new file must be given back to the old
    // owner and group.
    replace_file(dir / "x.json", NEW);
    struct stat st {};
    ASSERT_EQ(::stat((dir / "x.json").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, NOBODY);
    EXPECT_EQ(st.st_gid, NOBODY);
    EXPECT_EQ(got(dir / "x.json"), NEW);
}

// With its overrides in place root may write despite mode 0400, unlike in the case above where
// they are dropped.
TEST(ReplaceFile, RootReplacesAReadOnlyFile) {
    if (::geteuid() != 0) GTEST_SKIP() << "root's own rights";
    TempDir dir;
    put(dir / "x.csv", OLD);
    fs::permissions(dir / "x.csv", fs::perms::owner_read);
    replace_file(dir / "x.csv", NEW);
    EXPECT_EQ(got(dir / "x.csv"), NEW);
    EXPECT_EQ(mode_of(dir / "x.csv"), 0400u) << "the mode is kept";
}

}  // namespace
}  // namespace fileio
