// The timing log's line format, its appending and the heartbeat's message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/constants.hpp"
#include "app/timing_log.hpp"
#include "shared/env_var.hpp"
#include "shared/file_size_limit.hpp"
#include "shared/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class TimingLogFiles : public ::testing::Test {
  protected:
    // Reads the bytes unchanged, line feeds included. A file that cannot be opened gives an empty
    // string.
    std::string read(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Has to stay above dir, which is initialised from it: members are built in the order they are
    // declared.
    qv_testing::TempDir temp;
    fs::path dir = temp.path();
};

TEST(TimingLine, LocalTimeVersionAndMessage) {
    {
        const qv_testing::EnvVar utc("TZ", "UTC");
        // The C library takes over a changed TZ only when tzset() runs, so it follows each change,
        // also the return to the old zone after the block.
        tzset();
        EXPECT_EQ(app::timing_line(1736068443, "Event loop delayed 1.27s; page 2"),
                  std::string("2025-01-05 09:14:03 ") + app::VERSION +
                      " Event loop delayed 1.27s; page 2\n");
        const qv_testing::EnvVar berlin("TZ", "Europe/Berlin");
        tzset();
        // The same second as above, but Berlin is one hour ahead of UTC in January: 09:14:03
        // becomes 10:14:03.
        EXPECT_EQ(app::timing_line(1736068443, "x"),
                  std::string("2025-01-05 10:14:03 ") + app::VERSION + " x\n")
            << "the local time, not UTC";
    }
    tzset();  // the zone the test started in
}

TEST(HeartbeatMessage, OnlyGapsOverOneSecond) {
    // The limit is applied to the unrounded time: 1.0 gives no message, while 1.004 gives one
    // although it is printed as 1.00s. Two decimals are kept, so 12.346 reads 12.35s.
    const struct {
        double seconds;
        int page;
        std::optional<std::string> message;
    } cases[] = {
        {0.2, 0, std::nullopt},
        {1.0, 0, std::nullopt},  // exactly 1.0 s is not logged
        {1.5, 1, "Event loop delayed 1.50s; page 1"},
        {1.27, 2, "Event loop delayed 1.27s; page 2"},
        {1.004, 0, "Event loop delayed 1.00s; page 0"},
        {12.346, 2, "Event loop delayed 12.35s; page 2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::heartbeat_message(c.seconds, c.page), c.message) << c.seconds;
}

TEST_F(TimingLogFiles, CreatesTheFolderAndAppendsAcrossRuns) {
    const fs::path log = dir / "home" / ".quorvane" / "performance.log";
    // Neither "home" nor ".quorvane" exists yet, so more than one folder level has to be created.
    app::append_line(log, "first run\n");
    ASSERT_TRUE(fs::is_regular_file(log)) << "the folder and the file are created";
    app::append_line(log, "second run\n");
    EXPECT_EQ(read(log), "first run\nsecond run\n");
}

TEST_F(TimingLogFiles, AnUnwritableLogLosesTheLineSilently) {
    // A folder where the log should be: opening it for writing fails, for root too.
    const fs::path log = dir / "performance.log";
    fs::create_directories(log);
    EXPECT_NO_THROW(app::append_line(log, "lost\n"));
    EXPECT_TRUE(fs::is_directory(log));
    // A folder that is a file: the folder cannot be created.
    std::ofstream(dir / "file") << "x";
    EXPECT_NO_THROW(app::append_line(dir / "file" / "performance.log", "lost\n"));
    // The file that stands in the folder's place must keep its content.
    EXPECT_EQ(read(dir / "file"), "x");
    // A FIFO, with or without a reader: the line is lost at once, nothing waits.
    const fs::path fifo = dir / "fifo.log";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // No reader is open yet. An ordinary blocking open for writing would wait here and hang the
    // test.
    app::append_line(fifo, "lost\n");
    // O_NONBLOCK lets the reading end open although no writer is there.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    app::append_line(fifo, "lost\n");
    char byte;
    // 0 means end of file: no byte is waiting and no writer still holds the FIFO. A written byte
    // would give 1, and a writer left open would give -1.
    EXPECT_EQ(::read(reader, &byte, 1), 0) << "nothing was written into the FIFO";
    ::close(reader);
}

TEST_F(TimingLogFiles, ALineThatDoesNotFitIsNotLeftCut) {
    const std::string kept = "2025-01-05 09:14:03 0.2.10 kept\n";
    const std::string line = "2025-01-05 09:14:04 0.2.10 Event loop delayed 1.27s; page 2\n";
    const struct {
        const char* name;
        // One byte less than the line is the sharpest case: all the words fit but the line feed
        // does not. If that piece stayed, the next line would be joined to it.
        std::size_t room;  // bytes the file may grow by
        std::string after;
    } cases[] = {
        {"no room at all", 0, kept},
        {"room for the line's start", 10, kept},
        {"room for all but the line feed", line.size() - 1, kept},
        {"room for the line", line.size(), kept + line},
    };
    const fs::path log = dir / "performance.log";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(log, std::ios::binary | std::ios::trunc) << kept;
        {
            // The limit counts the whole file, so the bytes already there are added: room 10
            // allows the kept line and 10 more. The inner block ends the limit before "next" is
            // appended.
            const qv_testing::FileSizeLimit limit(kept.size() + c.room);
            ASSERT_TRUE(limit.set());
            app::append_line(log, line);
        }
        // Either the whole line is there or nothing of it; a part that was written has to be taken
        // back.
        EXPECT_EQ(read(log), c.after);
        app::append_line(log, "next\n");
        EXPECT_EQ(read(log), c.after + "next\n") << "the next line starts a line of its own";
    }
}

TEST_F(TimingLogFiles, AReadOnlyLogFileStaysAsItWas) {
    // Permission bits do not stop root, so the append would succeed and the test would fail.
    if (geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
    const fs::path log = dir / "performance.log";
    app::append_line(log, "kept\n");
    // Replaces the permissions as a whole, so the owner loses the right to write as well.
    fs::permissions(log, fs::perms::owner_read);
    app::append_line(log, "lost\n");
    EXPECT_EQ(read(log), "kept\n");
}

}  // namespace
