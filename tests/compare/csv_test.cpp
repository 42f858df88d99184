/*
 * Writes rows through compare::export_compare into a temporary folder and checks the file byte by
 * byte: byte-order mark, line ends, quoting and column sets. Rows come either straight from
 * Core::calculate or from compare::capture, and the motion and label they carry decide between the
 * 25 and the 31 column layout. The last test checks that a failed export leaves nothing new on
 * disk.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "compare/capture.hpp"
#include "compare/csv.hpp"
#include "fixture.hpp"

namespace {

// Binary mode keeps "\r\n" and the byte-order mark as they are on disk.
std::string read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Splits at each "\r\n" and expects the last line to be ended too, so a missing final line end
// fails here. A quoted cell holding a line end would be split as well; the sample texts have none.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 3;  // after the byte-order mark
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        out.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last line end";
    return out;
}

// These 24 names begin both headers. The difference column makes 25; five motion columns and the
// label bring it to 31.
const char* const RESULT_KEYS =
    "code,subject,obj_path,sha256_obj,angle_deg,relative_wind_mph,rho_kg_m3,assumed_cd,cd_low,"
    "cd_high,scale,area_m2,front_m2,broadside_m2,dynamic_pressure_pa,force_n,force_low_n,"
    "force_high_n,force_lbf,withers_target_m,dimensions_m,raster_pixels,method,caution";

class ExportTest : public ::testing::Test {
  protected:
    fixture::TempDir dir;
    std::unique_ptr<analysis_core::Core> core;
    const analysis_core::ConditionArgs args{30.0, 90.0, 1.2, 0.8, 1.0, 0.8, 0.8};
    void SetUp() override {
        fixture::write_data_root(dir.path(), fixture::three());
        core = std::make_unique<analysis_core::Core>(dir.path());
    }
};

TEST_F(ExportTest, AllAnimalsHas25ColumnsInRegisterOrder) {
    std::vector<compare::Row> rows;
    for (const auto& m : core->models())
        rows.push_back({core->calculate(m.code, args), {}, {}, {}});
    // The differences are set by hand, as the export only prints them. They match the areas 1, 2
    // and 0.5 against the first row.
    rows[0].reference_difference_pct = 0.0;
    rows[1].reference_difference_pct = 100.0;
    rows[2].reference_difference_pct = -50.0;
    const auto path = dir.path() / "compare.csv";
    compare::export_compare(path, rows);
    const std::string text = read(path);
    ASSERT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    auto l = lines(text);
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[0], std::string(RESULT_KEYS) + ",reference_difference_pct");
    EXPECT_TRUE(l[1].starts_with(
        "AA,Alpha cow,meshes/AA.obj,digest-AA,90.0,30.0,1.2,0.8,0.8,0.8,1.0,1.0,"));
    // The dimensions contain commas, so the cell must be quoted; in the caution of the next row
    // the inner quotes are doubled as well.
    EXPECT_NE(l[1].find(",\"{'x_length': 1.5, 'y_width': 0.5, 'z_height': 1.25}\",512,\""),
              std::string::npos);
    EXPECT_TRUE(l[1].ends_with(",Sample model.,0.0"));
    EXPECT_TRUE(l[2].ends_with(",\"Say \"\"hello\"\", then leave.\",100.0"));
    EXPECT_TRUE(l[3].ends_with(",-50.0"));
    EXPECT_TRUE(l[3].starts_with("CC,"));
}

TEST_F(ExportTest, CapturedConditionsHas31Columns) {
    std::vector<compare::Row> rows;
    auto still = compare::capture(*core, "AA", args, fixture::still("30"), 0);
    // Calm air is given as speed 0 with the angle reset, not as an angle of 0, so that the angle
    // and area cells come out empty.
    auto calm_args = args;
    calm_args.speed = 0;
    calm_args.angle.reset();
    auto calm = compare::capture(*core, "BB", calm_args, {"0", true, "0", "45", "90"}, 1);
    rows.push_back({still.result, still.motion, still.label, 0.0});
    rows.push_back({calm.result, calm.motion, calm.label, -100.0});
    const auto path = dir.path() / "captures.csv";
    compare::export_compare(path, rows);
    auto l = lines(read(path));
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0], std::string(RESULT_KEYS) +
                        ",ambient_wind_mph,motion_enabled,animal_speed_mph,animal_heading_deg,"
                        "ambient_from_deg,label,reference_difference_pct");
    // Directions that are not set print as empty cells, hence the three commas in a row before the
    // label.
    EXPECT_TRUE(l[1].ends_with(",Sample model.,30.0,False,0.0,,,Alpha cow / condition 1,0.0"));
    EXPECT_TRUE(l[2].ends_with(",0.0,True,0.0,45.0,90.0,Beta ewe / condition 2,-100.0"));
    // Calm air: no angle and no area, forces 0.0.
    EXPECT_TRUE(l[2].starts_with("BB,Beta ewe,meshes/BB.obj,digest-BB,,0.0,1.2,0.8,0.8,0.8,1.0,,"));
}

TEST_F(ExportTest, FailedWriteLeavesNoFile) {
    std::vector<compare::Row> rows{{core->calculate("AA", args), {}, {}, {}}};
    const auto path = dir.path() / "missing-folder" / "compare.csv";
    EXPECT_ANY_THROW(compare::export_compare(path, rows));
    EXPECT_FALSE(std::filesystem::exists(path));

    // A target that cannot be replaced (a folder of that name) fails and leaves
    // neither a partial file nor a temporary one behind.
    const auto taken = dir.path() / "taken.csv";
    std::filesystem::create_directory(taken);
    // A file inside keeps the folder from being empty, so it cannot simply be removed or replaced,
    // and its text shows that it was left alone.
    std::ofstream(taken / "inside") << "old";
    EXPECT_ANY_THROW(compare::export_compare(taken, rows));
    EXPECT_EQ(read(taken / "inside"), "old");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        names.push_back(e.path().filename());
    // A directory iterator gives no fixed order, so the names are sorted before they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"ch12_model_work", "taken.csv"}));
}

}  // namespace
