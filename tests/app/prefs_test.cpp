/*
 * Checks how the preferences go from text to values and back: JSON text is laid over the defaults,
 * a stored window geometry is fitted to a screen, and the text is written to and read from disk.
 * The parsing and geometry checks work on literal values, while most of the file checks run in a
 * temporary home folder. Bad input is expected to end in a default, or in false when saving, and
 * not in an exception. Many expectations compare dumped JSON, so key order and value types count
 * as much as the values.
 */
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/prefs.hpp"
#include "fixture.hpp"
#include "shared/env_var.hpp"

namespace {

using nlohmann::ordered_json;

TEST(Prefs, NonObjectsAndBadTextGiveTheDefaults) {
    // The last text is a well-formed object apart from the byte 0xff, which can never occur in
    // UTF-8, so it has to be refused as a whole.
    for (const char* text :
         {"[1, 2]", "null", "\"Dark\"", "14", "true", "{not json", "", "{\"theme\": \"\xff\"}"})
        EXPECT_EQ(app::parse_prefs(text), app::default_prefs()) << text;
    // Nesting that would overflow the stack when the value is copied or freed, and a
    // number beyond a double: the whole file is refused.
    const std::string deep =
        "{\"theme\": \"Dark\", \"x\": " + std::string(100000, '[') + std::string(100000, ']') + "}";
    // Both texts hold a valid theme before the bad member, so getting "System" back shows that
    // nothing is salvaged from a refused file. The message is cut to 30 characters because the
    // nested text has over 200,000.
    for (const std::string& text : {deep, std::string(R"({"theme": "Dark", "x": 1e999})")})
        EXPECT_EQ(app::parse_prefs(text), app::default_prefs()) << text.substr(0, 30);
    // The checks above only say that two results agree; this one pins the defaults themselves,
    // with their key order and the font as a number.
    EXPECT_EQ(app::default_prefs().dump(),
              R"({"theme":"System","font":11,"units":"Both","geometry":"1280x850"})");
}

TEST(Prefs, FileValuesOverTheDefaultsUnknownKeysKept) {
    EXPECT_EQ(app::parse_prefs(R"({"font": 14})").dump(),
              R"({"theme":"System","font":14,"units":"Both","geometry":"1280x850"})");
    // The unknown key comes first in the file but last in the result: the known keys keep the
    // defaults' places.
    EXPECT_EQ(app::parse_prefs(R"({"extra": [1], "units": "Metric"})").dump(),
              R"({"theme":"System","font":11,"units":"Metric","geometry":"1280x850","extra":[1]})");
    // Many unknown keys, a known one among them twice: the defaults' order first, then
    // the file's.
    std::string text = "{";
    std::string extras;
    for (int i = 0; i < 100; ++i) {
        // Written without blanks, exactly as dump() prints a member, so that the same string
        // serves for the input and for the expected tail.
        const std::string member = "\"x" + std::to_string(i) + "\":" + std::to_string(i);
        // In the middle of the unknown keys "units" comes twice; the later "US customary" has to
        // win over "Metric".
        text += member +
                (i == 50 ? R"(, "units": "Metric", "font": 12, "units": "US customary")" : "") +
                ",";
        extras += "," + member;
    }
    // The loop leaves a comma at the end, which the closing brace overwrites.
    text.back() = '}';
    EXPECT_EQ(app::parse_prefs(text).dump(),
              R"({"theme":"System","font":12,"units":"US customary","geometry":"1280x850")" +
                  extras + "}");
}

TEST(Prefs, WholeTextSizesFromSixToThirtyTwoAreKept) {
    // The expected value carries its JSON type: "14" stays a string and is not turned into 14. The
    // limits are inclusive, so 6 and 32 stay while 5 and 33 become 11. The fraction case uses 12.0
    // because the library compares 11.0 and 11 as equal, which would hide whether the value was
    // refused.
    const std::pair<const char*, ordered_json> cases[] = {
        {R"({"font": 10})", 10},   {R"({"font": 16})", 16},      {R"({"font": "14"})", "14"},
        {R"({"font": 13})", 13},   {R"({"font": "13"})", "13"},  {R"({"font": 6})", 6},
        {R"({"font": 32})", 32},   {R"({"font": 5})", 11},       {R"({"font": 33})", 11},
        {R"({"font": 200})", 11},  {R"({"font": 1000000})", 11}, {R"({"font": 0})", 11},
        {R"({"font": -12})", 11},  {R"({"font": "200"})", 11},   {R"({"font": 12.0})", 11},
        {R"({"font": null})", 11}, {R"({"font": [12]})", 11},
    };
    for (const auto& [text, font] : cases) EXPECT_EQ(app::parse_prefs(text)["font"], font) << text;
}

TEST(Prefs, ChoiceTextsFarLongerThanAnyChoiceCountAsMissing) {
    const std::string big(10'000'000, 'x');
    // The text comes from dump(), so the three members are quoted by the library and only their
    // lengths matter. 101 characters is the shortest length refused here.
    const auto pref = app::parse_prefs(
        ordered_json{{"theme", big}, {"units", std::string(101, 'u')}, {"extra", big}}.dump());
    EXPECT_EQ(pref["theme"], "System");
    EXPECT_EQ(pref["units"], "Both");
    EXPECT_EQ(pref["extra"], big) << "a key nobody shows is kept as it is";
    EXPECT_EQ(app::parse_prefs(R"({"theme": "dark", "units": "metric"})")["theme"], "dark")
        << "a short text is taken as it stands";
    // The other side of the limit: 100 characters are still kept, though they name no known unit.
    EXPECT_EQ(app::parse_prefs(ordered_json{{"units", std::string(100, 'u')}}.dump())["units"],
              std::string(100, 'u'));
}

TEST(Prefs, GeometryThatTheScreenCannotShowCountsAsMissing) {
    struct Case {
        // JSON and not a string, because a preferences file can also hold a number or null here.
        ordered_json stored;
        int screen_width, screen_height;
        const char* expected;
    };
    const std::string huge(10'000'000, '9');
    // The size is judged before the place: 800x600+90000+90000 is below the minimum and gives the
    // default, while 1200x800+90000+90000 only loses its place. On 1600x1000 a 1200x800 window has
    // 1600-1200=400 and 1000-800=200 to spare, so +400+200 is the last place that fits and +401 or
    // +201 is off the screen. Room for panels is taken off the default only: a stored 1024x700 may
    // fill its screen, but the default on 1280x1024 shrinks to 1200x850.
    const Case cases[] = {
        {"1280x850", 1600, 1000, "1280x850"},
        {"1200x800+10+20", 1600, 1000, "1200x800+10+20"},
        {"1000x690", 1600, 1000, "1000x690"},  // the minimum size itself
        {"1600x1000", 1600, 1000, "1600x1000"},
        {"1200x800+400+200", 1600, 1000, "1200x800+400+200"},  // touching the far corner
        {"1200x800-0-0", 1600, 1000, "1200x800+400+200"},      // from the far edges
        // Larger than the screen, or smaller than the minimum: the default.
        {"99999x99999+0+0", 1600, 1000, "1280x850"},
        {"32767x32767", 1600, 1000, "1280x850"},
        {"1601x1000", 1600, 1000, "1280x850"},
        {"999x690", 1600, 1000, "1280x850"},
        {"1000x689+0+0", 1600, 1000, "1280x850"},
        {"800x600+90000+90000", 1600, 1000, "1280x850"},
        // A place off the screen is dropped, the size kept.
        {"1200x800+90000+90000", 1600, 1000, "1200x800"},
        {"1200x800+401+0", 1600, 1000, "1200x800"},
        {"1200x800+-5+0", 1600, 1000, "1200x800"},
        {"1200x800+0+201", 1600, 1000, "1200x800"},
        // Not a geometry: the default.
        {"", 1600, 1000, "1280x850"},
        {"big", 1600, 1000, "1280x850"},
        {"1280x", 1600, 1000, "1280x850"},
        {"+10+20", 1600, 1000, "1280x850"},
        {"1280x850+10", 1600, 1000, "1280x850"},
        {"1280x850+10+20+30", 1600, 1000, "1280x850"},
        {"1280 x 850", 1600, 1000, "1280x850"},
        {"-1280x850", 1600, 1000, "1280x850"},
        {1280, 1600, 1000, "1280x850"},
        {nullptr, 1600, 1000, "1280x850"},
        {huge + "x850", 1600, 1000, "1280x850"},
        {"1280x850+" + huge + "+0", 1600, 1000, "1280x850"},
        {"1200x800-9223372036854775807+0", 1600, 1000, "1280x850"},
        {"9223372036854775807x800-9223372036854775807+0", 1600, 1000, "1280x850"},
        // The first window fits a small screen, with room for panels and a title bar,
        // down to the minimum size; a screen below that gets the screen's size.
        {nullptr, 1024, 700, "1000x690"},
        {"1280x850", 1024, 700, "1000x690"},
        {"1024x700", 1024, 700, "1024x700"},
        {nullptr, 1366, 768, "1280x690"},
        {nullptr, 1280, 1024, "1200x850"},
        {nullptr, 800, 600, "800x600"},
        {"800x600", 800, 600, "800x600"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::fit_geometry(c.stored, c.screen_width, c.screen_height), c.expected)
            << c.stored.dump().substr(0, 30) << " on " << c.screen_width << "x" << c.screen_height;
    // Without a content size the minimum is 1000x690, cut down to the screen where that is
    // smaller.
    EXPECT_EQ(app::min_size(1600, 1000), std::pair(1000, 690));
    EXPECT_EQ(app::min_size(800, 600), std::pair(800, 600));
}

TEST(Prefs, LeastSizeIsTheContentsNeedWithinTheMinimumAndTheScreen) {
    // Each side is raised to the minimum first and cut to the screen last. For 1314x600 the width
    // stays and the height rises to 690; on a 900x600 screen the cut wins even over the minimum.
    const struct {
        int need_width, need_height, screen_width, screen_height;
        std::pair<int, int> expected;
    } cases[] = {
        {963, 650, 1600, 1000, {1000, 690}},     // the content fits the minimum
        {1314, 818, 1600, 1000, {1314, 818}},    // the content needs more
        {1314, 600, 1600, 1000, {1314, 690}},    // each side on its own
        {1814, 1078, 1600, 1000, {1600, 1000}},  // more than the screen: the screen
        {1314, 818, 900, 600, {900, 600}},       // a screen smaller than the minimum
    };
    for (const auto& c : cases)
        EXPECT_EQ(app::min_size(c.screen_width, c.screen_height, c.need_width, c.need_height),
                  c.expected)
            << c.need_width << "x" << c.need_height << " on " << c.screen_width << "x"
            << c.screen_height;
}

TEST(Prefs, MissingFileGivesTheDefaults) {
    EXPECT_EQ(app::read_prefs("/nonexistent/preferences.json"), app::default_prefs());
}

TEST(Prefs, FifoOrDeviceInPlaceOfTheFileGivesTheDefaultsAtOnce) {
    app_test::TempDir home;
    const auto fifo = home.path() / "fifo.json";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so a
    // plain open would hang the test. The assertion matters because a FIFO that was not made would
    // pass as a missing file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(app::read_prefs(fifo), app::default_prefs());
    // Reading /dev/zero never reaches an end, and the link shows that the target's kind counts,
    // not the link's own.
    std::filesystem::create_symlink("/dev/zero", home.path() / "zero.json");
    EXPECT_EQ(app::read_prefs(home.path() / "zero.json"), app::default_prefs());
}

TEST(Prefs, SaveFollowsALinkIntoTheDotfilesAndKeepsAPrivateMode) {
    app_test::TempDir home;
    const auto dotfiles = home.path() / "dotfiles" / "preferences.json";
    app_test::write_file(dotfiles, "{}");
    // Set before the save, so that the last check can tell a kept mode from one given to a new
    // file.
    std::filesystem::permissions(
        dotfiles, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto file = app::pref_path(home.path());
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_symlink(dotfiles, file);
    ASSERT_TRUE(app::save_prefs(file, "{\"font\": 12}"));
    // Renaming a new file over the link's own path would leave a regular file here and the
    // dotfiles copy unchanged.
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(app_test::read_file(dotfiles), "{\"font\": 12}");
    EXPECT_EQ(std::filesystem::status(dotfiles).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(Prefs, WholeNumbers) {
    EXPECT_EQ(app::whole_number(ordered_json(14)), 14);
    EXPECT_EQ(app::whole_number(ordered_json("14")), 14);
    // 11.0 is refused although its value is whole, and so is true, which is not taken as 1. A
    // blank inside the digits also makes the text no number.
    for (const auto& value :
         {ordered_json(11.0), ordered_json("11.0"), ordered_json("big"), ordered_json(true),
          ordered_json(nullptr), ordered_json(""), ordered_json("1 4")})
        EXPECT_FALSE(app::whole_number(value)) << value.dump();
}

TEST(Prefs, FileTextIsAsciiFourKeysNoFinalLineEnd) {
    EXPECT_EQ(app::prefs_text("Dark", 14, "Métric", "1280x850+10+20"),
              "{\n  \"theme\": \"Dark\",\n  \"font\": 14,\n  \"units\": \"M\\u00e9tric\",\n"
              "  \"geometry\": \"1280x850+10+20\"\n}");
}

TEST(Prefs, SaveReplacesTheFileWholeAndCreatesTheFolder) {
    app_test::TempDir home;
    const auto file = app::pref_path(home.path());
    EXPECT_EQ(file, home.path() / ".quorvane" / "preferences.json");
    ASSERT_TRUE(app::save_prefs(file, "{\n  \"a\": 1\n}"));
    // The second text is shorter than the first, so any rest of the old content would show in the
    // comparison.
    ASSERT_TRUE(app::save_prefs(file, "{}"));
    EXPECT_EQ(app_test::read_file(file), "{}");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
        << "no temporary file is left";
    // A folder that cannot be made: reported as false, nothing thrown.
    app_test::write_file(home.path() / "blocker", "x");
    // "blocker" is a regular file, so no folder of that name can be made for the preferences.
    EXPECT_FALSE(app::save_prefs(home.path() / "blocker" / "preferences.json", "{}"));
}

}  // namespace

namespace {

// Started without HOME (as root from "/"), the preferences went to the working folder while
// the dialogs opened in the password file's home.
TEST(Prefs, WithoutHomeThePreferencesLiveInThePasswordFilesHome) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_TRUE(entry && entry->pw_dir && *entry->pw_dir);
    // Copied into a path at once, because getpwuid returns storage that a later call may
    // overwrite.
    const std::filesystem::path own = entry->pw_dir;
    // An empty HOME counts the same as an unset one; any other value is taken without asking
    // whether the folder exists.
    const std::pair<const char*, std::filesystem::path> cases[] = {
        {nullptr, own},
        {"", own},
        {"/some/where", "/some/where"},
    };
    for (const auto& [value, home] : cases) {
        SCOPED_TRACE(value ? value : "(unset)");
        const qv_testing::EnvVar variable("HOME", value);
        EXPECT_EQ(app::home_folder(), home);
        EXPECT_EQ(app::pref_path(), home / ".quorvane" / "preferences.json");
    }
}

}  // namespace
