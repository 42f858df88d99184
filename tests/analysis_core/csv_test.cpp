/*
 * Writes small JSON rows with export_csv into a temporary folder and compares the bytes that reach
 * the disk. The first row's keys give the header, and later rows are laid out under it. One group
 * of tests fixes the text format, the other makes the export fail and checks that the old file is
 * unchanged and nothing else is left in the folder. The tests share only the byte order mark
 * below.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include "analysis_core/core.hpp"
#include "fixture.hpp"
#include "shared/file_size_limit.hpp"

namespace {

using namespace analysis_core;
using fixture::ordered_json;
using fixture::read_text;
using fixture::TempFolder;
namespace fs = std::filesystem;

// The UTF-8 form of U+FEFF, expected once at the very start of an exported file, before the
// header.
const std::string BOM = "\xEF\xBB\xBF";

// Null becomes an empty field, booleans become True and False, and a whole double keeps its point
// (1.0) while an integer has none. Fields with a comma, quote or line break are quoted and inner
// quotes doubled. The newline inside a field stays a bare LF; only the end of a row is CRLF.
TEST(ExportCsv, CellTextsQuotingBomAndCrlf) {
    TempFolder t;
    const fs::path path = t.path() / "out.csv";
    // ordered_json keeps the keys as written, and that order becomes the column order.
    ordered_json row = {
        {"code", "AA"},
        {"angle_deg", nullptr},
        {"force_n", 7.5},
        {"whole", 1.0},
        {"tiny", 1e-05},
        {"huge", 1e16},
        {"pixels", 512},
        {"negative", -3},
        {"motion_enabled", true},
        {"off", false},
        {"method", "a, b"},
        {"caution", "say \"hi\""},
        {"lines", "one\ntwo"},
        {"dimensions_m", {{"x_length", 2.5}, {"y_width", 1.0}, {"z_height", 1e-05}}}};
    ordered_json second = row;
    second.erase("force_n");  // a key the row lacks gives an empty field
    second["code"] = "BB";
    export_csv(path, {row, second});
    const std::string header =
        "code,angle_deg,force_n,whole,tiny,huge,pixels,negative,motion_enabled,off,method,caution,"
        "lines,dimensions_m";
    // The nested object is written with single-quoted keys, and the whole text is then quoted as
    // one field because it holds commas.
    const std::string cells =
        ",1.0,1e-05,1e+16,512,-3,True,False,\"a, b\",\"say \"\"hi\"\"\",\"one\ntwo\","
        "\"{'x_length': 2.5, 'y_width': 1.0, 'z_height': 1e-05}\"\r\n";
    // In the second row both angle_deg and force_n are empty, hence BB followed by two commas
    // before the shared tail.
    EXPECT_EQ(read_text(path), BOM + header + "\r\n" + "AA,,7.5" + cells + "BB,," + cells);
}

TEST(ExportCsv, ResultRecordRow) {
    TempFolder t;
    Result r;
    r.code = "AA";
    r.method = "m";
    r.dimensions_m = {{"x_length", 2.0}, {"y_width", 0.5}};
    r.raster_pixels = 512;
    ordered_json record = to_json(r);
    export_csv(t.path() / "r.csv", {record});
    const std::string text = read_text(t.path() / "r.csv");
    // Four empty fields follow the code: empty texts and an absent value look the same in the
    // file. Numbers left at zero are still written, as 0.0.
    EXPECT_NE(text.find("AA,,,,,0.0,0.0,"), std::string::npos) << text;
    EXPECT_NE(text.find(",\"{'x_length': 2.0, 'y_width': 0.5}\",512,m,\r\n"), std::string::npos)
        << text;
}

TEST(ExportCsv, QuotedHeaderNames) {
    TempFolder t;
    export_csv(t.path() / "h.csv", {ordered_json{{"a,b", 1}, {"plain", "x"}}});
    EXPECT_EQ(read_text(t.path() / "h.csv"), BOM + "\"a,b\",plain\r\n1,x\r\n");
}

// Putting a new file in place by name would turn the link into a plain file, so the link's target
// has to be the one replaced. The long name has 254 bytes; with the usual limit of 255, a
// temporary name made by adding a suffix to it would not fit.
TEST(ExportCsv, WritesThroughALinkAndTakesLongNames) {
    TempFolder t;
    const fs::path real = t.path() / "real.csv";
    fixture::write_text(real, "old");
    fs::create_symlink(real, t.path() / "link.csv");
    export_csv(t.path() / "link.csv", {ordered_json{{"a", 1}}});
    EXPECT_TRUE(fs::is_symlink(t.path() / "link.csv"));
    EXPECT_EQ(read_text(real), BOM + "a\r\n1\r\n");

    const fs::path long_name = t.path() / (std::string(250, 'n') + ".csv");
    export_csv(long_name, {ordered_json{{"a", 2}}});
    EXPECT_EQ(read_text(long_name), BOM + "a\r\n2\r\n");
}

// With no rows there are no keys for a header, so not even an empty file may appear.
TEST(ExportCsv, EmptyListCreatesNothing) {
    TempFolder t;
    export_csv(t.path() / "none.csv", {});
    EXPECT_FALSE(fs::exists(t.path() / "none.csv"));
}

// The opposite of a missing key, which is allowed: a later row's key that has no column would lose
// data, so the whole export is refused.
TEST(ExportCsv, UnknownKeyFailsAndLeavesTheOldFileWhole) {
    TempFolder t;
    const fs::path path = t.path() / "keep.csv";
    fixture::write_text(path, "old contents");
    try {
        export_csv(path, {ordered_json{{"a", 1}}, ordered_json{{"a", 2}, {"extra", 3}}});
        ADD_FAILURE();
    } catch (const ValueError& e) {
        EXPECT_NE(std::string(e.what()).find("'extra'"), std::string::npos);
    }
    EXPECT_EQ(read_text(path), "old contents");
    // Exactly one entry means that no temporary file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
}

TEST(ExportCsv, ReplacesAnExistingFileAndReportsAnUnwritableFolder) {
    TempFolder t;
    const fs::path path = t.path() / "x.csv";
    fixture::write_text(path, "a much longer old content that must not survive");
    export_csv(path, {ordered_json{{"a", 1}}});
    EXPECT_EQ(read_text(path), BOM + "a\r\n1\r\n");

    // A missing parent folder is an error and is not created on the way.
    EXPECT_THROW(export_csv(t.path() / "missing" / "x.csv", {ordered_json{{"a", 1}}}), FileError);
    if (::geteuid() != 0) {  // root writes anywhere
        const fs::path locked = t.path() / "locked";
        fs::create_directory(locked);
        // Without the write permission no entry can be made in the folder, whatever the file
        // itself would allow.
        fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_THROW(export_csv(locked / "x.csv", {ordered_json{{"a", 1}}}), FileError);
    }
}

// 65536 bytes against a limit of 4096 make the write fail part way, after some data may already be
// on disk.
TEST(ExportCsv, FailedWriteLeavesTheOldFileAndNoTemporary) {
    TempFolder t;
    const fs::path path = t.path() / "target.csv";
    fixture::write_text(path, "before");
    bool failed = false;
    {
        // The inner block keeps the limit's lifetime short. The outcome goes into a flag and is
        // judged after the block, when the limit object is gone.
        const qv_testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        try {
            export_csv(path, {ordered_json{{"a", std::string(1 << 16, 'x')}}});
        } catch (const FileError& e) {
            failed = std::string(e.what()).starts_with("Cannot write " + path.string() + ": ");
        }
    }
    EXPECT_TRUE(failed);
    EXPECT_EQ(read_text(path), "before");
    EXPECT_EQ(std::distance(fs::directory_iterator(t.path()), fs::directory_iterator()), 1);
}

}  // namespace
