#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/prefs.hpp"
#include "fixture.hpp"

namespace {

using nlohmann::ordered_json;

TEST(Prefs, NonObjectsAndBadTextGiveTheDefaults) {
    for (const char* text :
         {"[1, 2]", "null", "\"Dark\"", "14", "true", "{not json", "", "{\"theme\": \"\xff\"}"})
        EXPECT_EQ(app::parse_prefs(text), app::default_prefs()) << text;
    EXPECT_EQ(app::default_prefs().dump(),
              R"({"theme":"System","font":11,"units":"Both","geometry":"1280x850"})");
}

TEST(Prefs, FileValuesOverTheDefaultsUnknownKeysKept) {
    EXPECT_EQ(app::parse_prefs(R"({"font": 14})").dump(),
              R"({"theme":"System","font":14,"units":"Both","geometry":"1280x850"})");
    EXPECT_EQ(app::parse_prefs(R"({"extra": [1], "units": "Metric"})").dump(),
              R"({"theme":"System","font":11,"units":"Metric","geometry":"1280x850","extra":[1]})");
}

TEST(Prefs, MissingFileGivesTheDefaults) {
    EXPECT_EQ(app::read_prefs("/nonexistent/preferences.json"), app::default_prefs());
}

TEST(Prefs, FifoOrDeviceInPlaceOfTheFileGivesTheDefaultsAtOnce) {
    app_test::TempDir home;
    const auto fifo = home.path() / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(app::read_prefs(fifo), app::default_prefs());
    std::filesystem::create_symlink("/dev/zero", home.path() / "zero.json");
    EXPECT_EQ(app::read_prefs(home.path() / "zero.json"), app::default_prefs());
}

TEST(Prefs, SaveFollowsALinkIntoTheDotfilesAndKeepsAPrivateMode) {
    app_test::TempDir home;
    const auto dotfiles = home.path() / "dotfiles" / "preferences.json";
    app_test::write_file(dotfiles, "{}");
    std::filesystem::permissions(
        dotfiles, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    const auto file = app::pref_path(home.path());
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::create_symlink(dotfiles, file);
    ASSERT_TRUE(app::save_prefs(file, "{\"font\": 12}"));
    EXPECT_TRUE(std::filesystem::is_symlink(file));
    EXPECT_EQ(app_test::read_file(dotfiles), "{\"font\": 12}");
    EXPECT_EQ(std::filesystem::status(dotfiles).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(Prefs, WholeNumbers) {
    EXPECT_EQ(app::whole_number(ordered_json(14)), 14);
    EXPECT_EQ(app::whole_number(ordered_json("14")), 14);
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
    ASSERT_TRUE(app::save_prefs(file, "{}"));
    EXPECT_EQ(app_test::read_file(file), "{}");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(file.parent_path()), {}), 1)
        << "no temporary file is left";
    // A folder that cannot be made: reported as false, nothing thrown.
    app_test::write_file(home.path() / "blocker", "x");
    EXPECT_FALSE(app::save_prefs(home.path() / "blocker" / "preferences.json", "{}"));
}

}  // namespace
