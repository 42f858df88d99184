// The exported result's text, and saving files whole or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/export_result.hpp"
#include "app/prefs.hpp"
#include "fixture.hpp"
#include "lifecycle_helpers.hpp"
#include "shared/export_keys.hpp"

namespace app_test {
namespace {

namespace fs = std::filesystem;

// Runs the real calculation for model AA, so the core must stand on a data root that holds AA. An
// empty angle is passed on as empty, which the calm air test relies on.
window::ShownResult shown(const analysis_core::Core& core, double speed,
                          std::optional<double> angle, const analysis_core::Motion& motion) {
    analysis_core::ConditionArgs args;
    args.speed = speed;
    args.angle = angle;
    args.rho = 1.225;
    args.cd = args.low = args.high = 0.8;
    args.scale = 1.0;
    return window::ShownResult{core.calculate("AA", args), motion};
}

// ordered_json keeps the keys as they stand in the text, where plain json would sort them and hide
// a wrong order. Only the top level is listed: the keys inside dimensions_m do not appear.
std::vector<std::string> keys_of(const std::string& text) {
    std::vector<std::string> keys;
    const auto parsed = nlohmann::ordered_json::parse(text);
    for (const auto& [key, value] : parsed.items()) keys.push_back(key);
    return keys;
}

class ExportText : public ::testing::Test {
  protected:
    void SetUp() override {
        // The files have to be on disk before a core is built on them, so the core sits in an
        // optional that is filled here and not with the fixture.
        write_data_root(root.path(), two_models());
        core.emplace(root.path());
    }
    // Declared before core, so it is destroyed after it and the folder outlives its user.
    TempDir root;
    std::optional<analysis_core::Core> core;
};

TEST_F(ExportText, TwentyNineKeysInOrderIndentedWithoutFinalLineEnd) {
    const std::string text = app::result_json(shown(*core, 15, 90, {15, false, 0, {}, {}}));
    EXPECT_EQ(keys_of(text), qv_testing::export_keys());
    // rfind with position 0 can match only at the very start, so this is a test for a prefix.
    EXPECT_EQ(text.rfind("{\n  \"code\": \"AA\",\n  \"subject\": \"Alpha cow\",\n", 0), 0u) << text;
    EXPECT_NE(text.find("\n  \"dimensions_m\": {\n    \"x_length\": "), std::string::npos) << text;
    EXPECT_NE(text.find("\n  \"motion_enabled\": false,\n"), std::string::npos);
    // The brace right after ambient_from_deg shows that it is the last key, and the empty
    // optionals of the motion come out as null.
    EXPECT_NE(text.find("\n  \"animal_heading_deg\": null,\n  \"ambient_from_deg\": null\n}"),
              std::string::npos);
    EXPECT_EQ(text.back(), '}') << "no line end after the closing brace";
    // Everything outside ASCII is escaped: the degree sign of the method text.
    ASSERT_NE(std::string(analysis_core::METHOD).find("°"), std::string::npos);
    // The doubled backslash makes this look for the six characters of the escape itself, not for
    // the degree sign.
    EXPECT_NE(text.find("5\\u00b0"), std::string::npos) << text;
    // The loop variable is unsigned because a signed char above 0x7F would be negative and pass
    // the comparison.
    for (unsigned char c : text) ASSERT_LT(c, 0x80) << "the file is plain ASCII";
    // Numbers read back as the same values.
    const auto parsed = nlohmann::json::parse(text);
    // Exact equality is meant: 0.8 has no exact binary form, so it survives only if enough digits
    // are written.
    EXPECT_EQ(parsed["assumed_cd"].get<double>(), 0.8);
    EXPECT_EQ(parsed["relative_wind_mph"].get<double>(), 15.0);
}

TEST_F(ExportText, CalmAirAndMotionValues) {
    const std::string calm = app::result_json(shown(*core, 0, std::nullopt, {0, false, 0, {}, {}}));
    EXPECT_NE(calm.find("\n  \"angle_deg\": null,\n"), std::string::npos) << calm;
    EXPECT_NE(calm.find("\n  \"area_m2\": null,\n"), std::string::npos) << calm;
    const std::string moving = app::result_json(shown(*core, 12, 45, {10, true, 4, 180.0, 90.0}));
    // Whole values keep a fraction, 4 becoming 4.0, so a reader still sees a floating point
    // number.
    EXPECT_NE(moving.find("\n  \"motion_enabled\": true,\n  \"animal_speed_mph\": 4.0,\n  "
                          "\"animal_heading_deg\": 180.0,\n  \"ambient_from_deg\": 90.0\n}"),
              std::string::npos)
        << moving;
}

TEST_F(ExportText, NoNumberIsWrittenAsANegativeZero) {
    const std::string text =
        app::result_json(shown(*core, -0.0, -0.0, {-0.0, true, -0.0, -0.0, -0.0}));
    // The text is searched because -0.0 == 0.0 holds, so comparing parsed numbers would not notice
    // the sign.
    EXPECT_EQ(text.find("-0"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  \"angle_deg\": 0.0,\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n  \"animal_heading_deg\": 0.0,\n"), std::string::npos) << text;
}

std::vector<std::string> folder_names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before they are compared
    // with a list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST(SaveWhole, ExportReplacesAFileAndWritesThroughALink) {
    TempDir dir;
    const fs::path file = dir.path() / "result.json";
    write_file(file, "old");
    app::write_export(file, "{\n  \"a\": 1\n}");
    EXPECT_EQ(read_file(file), "{\n  \"a\": 1\n}");
    const fs::path link = dir.path() / "link.json";
    fs::create_symlink(file, link);
    // Renaming a new file onto the link's own path would replace the link, so the write has to
    // reach the file it points to.
    app::write_export(link, "new");
    EXPECT_TRUE(fs::is_symlink(link)) << "the link stays a link";
    EXPECT_EQ(read_file(file), "new");
    // The full listing also proves that no temporary file stays behind after two successful
    // writes.
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"link.json", "result.json"}));
}

TEST(SaveWhole, AFailedWriteKeepsTheOldFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    const fs::path result = dir.path() / "result.json";
    const fs::path prefs = dir.path() / "preferences.json";
    write_file(result, "old result");
    write_file(prefs, "old prefs");
    const std::string big(4096, 'x');
    {
        // The limit covers the whole process, so the old files are written before it and the block
        // ends it before the checks. The 4096 characters go far past 16 bytes in both texts. An
        // export reports the failure by throwing, the preferences by returning false.
        FileSizeLimit full(16);
        EXPECT_ANY_THROW(app::write_export(result, big));
        EXPECT_FALSE(app::save_prefs(prefs, app::prefs_text("Dark", 14, big, "1280x850")));
    }
    EXPECT_EQ(read_file(result), "old result");
    EXPECT_EQ(read_file(prefs), "old prefs");
    EXPECT_EQ(folder_names(dir.path()),
              (std::vector<std::string>{"preferences.json", "result.json"}));
}

TEST(SaveWhole, AnExportIntoAMissingFolderFails) {
    TempDir dir;
    // Unlike write_file of the fixture, an export does not create the folder it writes into.
    EXPECT_ANY_THROW(app::write_export(dir.path() / "missing" / "result.json", "x"));
}

}  // namespace
}  // namespace app_test
