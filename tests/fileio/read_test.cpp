/*
 * Checks which paths read_file() accepts and how it words its refusals. Each table case builds its
 * fixture in a fresh folder through make, then either compares the content read or inspects the
 * reason, code and full text of the FileError. A separate test covers how a limit in whole
 * mebibytes is written in the message.
 */
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

#include "fileio/fileio.hpp"
#include "fileio/temp_dir.hpp"

namespace fileio {
namespace {

namespace fs = std::filesystem;
using namespace fileio::testing;

// The code is an errno value when the system reports the failure, as with ENOENT, and 0 when the
// refusal is about the kind or size of the file.
struct ReadCase {
    const char* name;
    std::function<fs::path(const TempDir&)> make;
    std::uint64_t cap;
    std::optional<std::string> content;  // none: refused
    std::string reason;                  // of the refusal
    int code;
};

TEST(ReadFile, TakesOnlyRegularFilesWithinTheCap) {
    const std::vector<ReadCase> cases = {
        {"regular file",
         [](const TempDir& d) {
             put(d / "a", "abc");
             return d / "a";
         },
         100, "abc", "", 0},
        {"empty file",
         [](const TempDir& d) {
             // The expected content is an optional holding an empty string, which still counts as
             // present, so this case wants a successful read and not a refusal.
             put(d / "a", "");
             return d / "a";
         },
         100, "", "", 0},
        {"exactly at the cap",
         [](const TempDir& d) {
             // Together with the 101-byte case below, this pins the limit as inclusive: 100 bytes
             // pass under a cap of 100, and 101 do not.
             put(d / "a", std::string(100, 'x'));
             return d / "a";
         },
         100, std::string(100, 'x'), "", 0},
        {"link to a regular file",
         [](const TempDir& d) {
             put(d / "a", "abc");
             fs::create_symlink("a", d / "l");
             return d / "l";
         },
         100, "abc", "", 0},
        // Opening a FIFO without a writer would block for ever.
        {"FIFO",
         [](const TempDir& d) {
             ::mkfifo((d / "f").c_str(), 0600);
             return d / "f";
         },
         100, std::nullopt, "not a regular file", 0},
        // Reading a device of endless bytes would fill memory.
        {"endless character device",
         [](const TempDir& d) {
             // The link shows that the kind of the file is judged at the link's target, just as a
             // link to a regular file is accepted.
             fs::create_symlink("/dev/zero", d / "z");
             return d / "z";
         },
         fileio::mesh_cap, std::nullopt, "not a regular file", 0},
        {"folder", [](const TempDir& d) { return d.path(); }, 100, std::nullopt,
         std::strerror(EISDIR), EISDIR},
        {"over the cap",
         [](const TempDir& d) {
             put(d / "a", std::string(101, 'x'));
             return d / "a";
         },
         100, std::nullopt, "larger than the limit of 100 bytes", 0},
        {"missing", [](const TempDir& d) { return d / "none"; }, 100, std::nullopt,
         std::strerror(ENOENT), ENOENT},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases use the same name "a", so a new folder per case keeps them apart.
        TempDir dir;
        const fs::path path = c.make(dir);
        if (c.content) {
            EXPECT_EQ(read_file(path, c.cap), *c.content);
            continue;
        }
        try {
            read_file(path, c.cap);
            ADD_FAILURE() << "read";
        } catch (const FileError& e) {
            EXPECT_EQ(e.reason(), c.reason);
            EXPECT_EQ(e.code(), c.code);
            EXPECT_EQ(std::string(e.what()), "Cannot read " + path.string() + ": " + c.reason);
        }
    }
}

TEST(ReadFile, CapsAreNamedInMebibytes) {
    TempDir dir;
    // One byte past the cap is enough to be refused, and the limit is then printed as 2 MiB
    // instead of in bytes.
    put(dir / "a", std::string(2 * MiB + 1, 'x'));
    try {
        read_file(dir / "a", 2 * MiB);
        ADD_FAILURE() << "read";
    } catch (const FileError& e) {
        EXPECT_EQ(e.reason(), "larger than the limit of 2 MiB");
    }
}

}  // namespace
}  // namespace fileio
