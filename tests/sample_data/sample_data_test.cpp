// The sample data set: generated twice it is the same; the analysis core accepts
// it; its meshes load and stand as the register says; its areas make sense.

#include <algorithm>
#include <fstream>
#include <map>
#include <set>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "imaging/image.hpp"
#include "sample_data/animals.hpp"
#include "sample_data/data_set.hpp"
#include "sample_data/obj_writer.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace fs = std::filesystem;

namespace {

// Folder of the data set the build produced. Tests compare a fresh generation with it, or read the
// manual and icon from it, and never write there.
const fs::path BUILT = QV_TEST_OUTPUT_DIR;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty string and no
// error, so callers that compare two files must know that they exist.
std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Parsing throws on malformed or empty text, so an absent file ends the test with an exception.
nlohmann::json read_json(const fs::path& path) {
    return nlohmann::json::parse(read_bytes(path));
}

// Every file below `root`, as paths relative to it.
std::set<std::string> files_below(const fs::path& root) {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) out.insert(fs::relative(e.path(), root).string());
    return out;
}

// One fresh generation shared by the tests that read the data set.
class SampleData : public ::testing::Test {
  protected:
    // Runs once before the fixture's first test, so the costly generation is shared and the tests
    // must only read the folder. The process id keeps test programs running at the same time
    // apart; clearing the folder first removes what an earlier process with the same id may have
    // left.
    static void SetUpTestSuite() {
        fresh_ = new fs::path(fs::temp_directory_path() /
                              ("qv_sample_data_" + std::to_string(::getpid())));
        fs::remove_all(*fresh_);
        sample_data::generate(*fresh_);
    }
    static void TearDownTestSuite() {
        fs::remove_all(*fresh_);
        delete fresh_;
    }
    static const fs::path& fresh() { return *fresh_; }
    static fs::path work() { return *fresh_ / "ch12_model_work"; }

  private:
    // A pointer because the suite's static set-up fills it and its tear-down deletes it; fresh()
    // and work() may only be called between the two.
    static fs::path* fresh_;
};
fs::path* SampleData::fresh_ = nullptr;

// Walks the fresh files and looks each one up in the build's folder, so additional files in the
// build's folder do not fail the test.
TEST_F(SampleData, RegeneratingGivesTheBuildsBytes) {
    const auto files = files_below(fresh());
    // 11 models with 36 projections each make 396 masks, and meshes and indexes come on top. The
    // bound also stops an empty folder from passing the loop below unnoticed.
    ASSERT_GT(files.size(), 11u * 36u);
    for (const std::string& f : files) {
        ASSERT_TRUE(fs::exists(BUILT / f)) << f << " is missing from the build's data set";
        // Compared inside EXPECT_TRUE so that a mismatch prints the file's name and not two whole
        // binary files.
        EXPECT_TRUE(read_bytes(fresh() / f) == read_bytes(BUILT / f)) << f << " differs";
    }
}

TEST_F(SampleData, CorePassesItsChecksAndCalculatesEveryModel) {
    analysis_core::Core core(fresh());
    ASSERT_EQ(core.models().size(), 11u);
    const auto& index = core.index();
    // MasksMatchTheirRecords divides by the same 1024 to get its pixel size, so the two numbers
    // must change together.
    EXPECT_EQ(index["longest_axis_raster_pixels"].get<int>(), 1024);
    for (const auto& m : core.models()) {
        SCOPED_TRACE(m.code);
        // The register's path is relative to the data set's root, and must be the one mesh_path
        // builds from the code and the bare file name.
        EXPECT_EQ(m.obj(), sample_data::mesh_path(m.code, fs::path(m.obj()).filename().string()));
        EXPECT_EQ(sample_data::sha256_hex(read_bytes(fresh() / m.obj())), m.sha256_obj());
        EXPECT_FALSE(m.caution().empty());
        auto r = core.calculate(m.code, 30.0, 90.0, 1.2, 0.8, 1.0);
        EXPECT_GT(r.force_n, 0.0);
        EXPECT_DOUBLE_EQ(r.withers_target_m, m.withers_target_m());
    }
}

TEST_F(SampleData, MasksMatchTheirRecords) {
    const auto index = read_json(work() / "projection_index_full.json");
    for (const auto& [code, rec] : index["models"].items()) {
        SCOPED_TRACE(code);
        const auto& d = rec["bounding_dimensions_m"];
        const double longest = std::max(
            {d["x_length"].get<double>(), d["y_width"].get<double>(), d["z_height"].get<double>()});
        // Metres per pixel: the longest side of the bounding box spans 1024 pixels. A longest side
        // of 2.048 m gives 0.002 m, so a mask 500 pixels wide stands for 1 m.
        const double mpp = longest / 1024;
        ASSERT_EQ(rec["projections"].size(), 36u);
        // Steps of 5 degrees from 0 to 175 give the 36 projections asserted above.
        for (int angle = 0; angle < 180; angle += 5) {
            const auto& p = rec["projections"][std::to_string(angle)];
            imaging::Image mask =
                imaging::read_image(work() / "projections" / p["png"].get<std::string>());
            ASSERT_EQ(mask.channels, 1);
            std::size_t inside = 0;
            for (auto v : mask.pixels) {
                // With grey values ruled out, counting the 255s counts the whole silhouette.
                ASSERT_TRUE(v == 0 || v == 255);
                inside += v == 255;
            }
            // Cropped to the silhouette, which fills the area counted in the index.
            EXPECT_EQ(imaging::bbox(mask), (imaging::Box{0, 0, mask.width, mask.height}));
            EXPECT_NEAR(mask.width * mpp, p["projection_width_m"].get<double>(), 1e-5);
            EXPECT_NEAR(mask.height * mpp, p["projection_height_m"].get<double>(), 1e-5);
            // Each inside pixel covers mpp by mpp metres, so the count times mpp squared is the
            // area.
            EXPECT_NEAR(inside * mpp * mpp, p["area_m2"].get<double>(), 1e-5);
            // The silhouette's height may differ from the mesh's by four pixels or 1 cm, whichever
            // is more. Four pixels exceed 1 cm once the longest side is over 2.56 m.
            EXPECT_NEAR(p["projection_height_m"].get<double>(), d["z_height"].get<double>(),
                        std::max(4 * mpp, 0.01));
        }
    }
}

TEST_F(SampleData, AreasAreSane) {
    const auto index = read_json(work() / "projection_index_full.json");
    for (const auto& [code, rec] : index["models"].items()) {
        SCOPED_TRACE(code);
        const auto& p = rec["projections"];
        const double front = p["0"]["area_m2"], side = p["90"]["area_m2"];
        // Every quadruped is longer than it is wide; the turkey's fanned tail is not.
        if (code != "TK") {
            // A frontal area of 0.5 square metres asks for more than 0.7 from the side.
            EXPECT_GT(side, 1.4 * front);
        }
        // An area must stay strictly below its bounding rectangle, since an animal's outline never
        // fills the box around it.
        for (const auto& [angle, r] : p.items()) {
            const double a = r["area_m2"];
            EXPECT_GT(a, 0.0);
            EXPECT_LT(
                a, r["projection_width_m"].get<double>() * r["projection_height_m"].get<double>());
        }
    }
    // The fleece adds to the frontal area of the same breed.
    EXPECT_GT(index["models"]["SF"]["projections"]["0"]["area_m2"].get<double>(),
              1.3 * index["models"]["SS"]["projections"]["0"]["area_m2"].get<double>());
}

TEST_F(SampleData, MeshesLoadStandOnTheGroundAndFaceForward) {
    const auto reg = read_json(work() / "model_register.json");
    const auto index = read_json(work() / "projection_index_full.json");
    // Triangles are summed over a mesh's parts. Every mesh must pass the lower bound in the loop,
    // while the higher one after it needs just one mesh to reach it.
    std::size_t largest = 0;
    for (const auto& m : reg["models"]) {
        const std::string code = m["code"];
        SCOPED_TRACE(code);
        auto parts = cpu_viewer::load_mesh(fresh() / m["obj"].get<std::string>(), code);
        std::size_t triangles = 0;
        for (const auto& part : parts) {
            EXPECT_TRUE(part.texture.has_value()) << part.material;
            triangles += part.faces.size();
        }
        EXPECT_GT(triangles, 20000u);
        largest = std::max(largest, triangles);
        auto b = cpu_viewer::mesh_bounds(parts);
        // Compared exactly, with no tolerance: the lowest vertex has to lie on the ground plane
        // itself.
        EXPECT_EQ(b.lo[2], 0.0);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(b.lo[i], index["models"][code]["bounds_min_m"][i].get<double>(), 1e-6);
            EXPECT_NEAR(b.hi[i], index["models"][code]["bounds_max_m"][i].get<double>(), 1e-6);
        }
        // Symmetric about the body's plane, and the head (the foremost point) is well
        // above the ground.
        EXPECT_NEAR(b.lo[1], -b.hi[1], 0.03);
        // Finds the foremost vertices by equality with the upper x bound; the cast brings the
        // bound to the vertices' float precision so that they can match. On an animal 1.5 m high
        // each of them must be above 0.525 m.
        for (const auto& part : parts)
            for (const auto& v : part.vertices)
                if (v[0] == static_cast<float>(b.hi[0])) {
                    EXPECT_GT(v[2], 0.35 * b.hi[2]);
                }
    }
    EXPECT_GT(largest, 200000u);
}

TEST_F(SampleData, OnlyHairAndFurCardsSeeThrough) {
    const auto reg = read_json(work() / "model_register.json");
    // Model code to the one material whose texture may have see-through pixels.
    const std::map<std::string, std::string> cards{{"GP", "Hair2"}, {"SA", "GoatFur"}};
    for (const auto& m : reg["models"]) {
        const std::string code = m["code"];
        SCOPED_TRACE(code);
        const fs::path obj = fresh() / m["obj"].get<std::string>();
        bool has_cards = false;
        for (const auto& part : cpu_viewer::load_mesh(obj, code)) {
            const auto& px = part.texture->pixels;
            std::size_t clear = 0;
            // Pixels are four bytes with alpha last, so the walk starts at byte 3 and steps by 4.
            // Alpha below 128 counts as clear.
            for (std::size_t i = 3; i < px.size(); i += 4) clear += px[i] < 128;
            auto it = cards.find(code);
            if (it != cards.end() && part.material == it->second) {
                has_cards = true;
                // px.size() / 4 is the number of pixels. A 256 by 256 texture has 65536, so
                // between 13107 and 58982 of them, both excluded, must be clear.
                EXPECT_GT(clear, px.size() / 4 / 5);       // real gaps between the strands
                EXPECT_LT(clear, px.size() / 4 * 9 / 10);  // and real strands
            } else {
                EXPECT_EQ(clear, 0u) << part.material;
            }
        }
        // Fails when a listed animal has no part with its card material, in which case the strand
        // checks above never ran.
        EXPECT_EQ(has_cards, cards.count(code) == 1);
        if (code == "GP") {
            EXPECT_TRUE(fs::exists(obj.parent_path() / "Hair2_opacity.png"));
        }
        if (code == "SA") {
            EXPECT_TRUE(fs::exists(obj.parent_path() / "Fur_Alpha.png"));
        }
    }
}

TEST(SampleAnimals, WithersHeightIsWhereTheRegisterSaysAndNoseLeadsAlongX) {
    for (const std::string& code : sample_data::animal_codes()) {
        SCOPED_TRACE(code);
        sample_data::Animal a = sample_data::build_animal(code);
        sample_data::round_positions(a.mesh);
        double top = 0;
        // Measures the height in a narrow column: vertices within 1 cm of withers_x along the body
        // and 5 cm of its middle plane. If none falls inside, top stays 0 and the check fails. A
        // target of 1.4 m allows 7 cm either way.
        for (const auto& p : a.mesh.positions)
            if (std::abs(p.x - a.withers_x) < 0.01 && std::abs(p.y) < 0.05)
                top = std::max(top, p.z);
        EXPECT_NEAR(top, a.withers_target_m, 0.05 * a.withers_target_m);
        // Face indices count from zero and must point into the positions; asserted, so the first
        // bad one ends the test.
        for (const auto& g : a.mesh.groups)
            for (const auto& f : g.faces)
                for (int v : f)
                    ASSERT_TRUE(v >= 0 && v < static_cast<int>(a.mesh.positions.size()));
    }
}

TEST(SampleDataErrors, UnknownAnimalAndUnwritableRootFail) {
    EXPECT_THROW(sample_data::build_animal("ZZ"), std::invalid_argument);
    const fs::path file =
        fs::temp_directory_path() / ("qv_not_a_folder_" + std::to_string(::getpid()));
    // The temporary stream closes at the end of this statement, so an ordinary file stands where
    // generate() needs a folder. That fails whatever rights the user has.
    std::ofstream(file) << "x";
    EXPECT_THROW(sample_data::generate(file), fs::filesystem_error);
    fs::remove(file);
}

// The register's digests are checked with this same function, so it is held here to known SHA-256
// results.
TEST(SampleDataDigest, KnownVectors) {
    EXPECT_EQ(sample_data::sha256_hex(""),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(sample_data::sha256_hex("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Runs a program with an argument vector (no shell) and returns its exit status.
int run(std::vector<std::string> args) {
    // The pointers refer to the strings in args, which is taken by value and outlives the call.
    // The list must end in a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument must be the program's path. A failed
    // start and a death by signal both return -1.
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SampleDataBuild, ManualTypesetsToTheSameBytes) {
    const fs::path again =
        fs::temp_directory_path() / ("qv_manual_" + std::to_string(::getpid()) + ".pdf");
    // CMake takes the -D definitions only if they come before -P. The output goes to a temporary
    // file, leaving the build's manual untouched.
    ASSERT_EQ(run({QV_CMAKE_COMMAND, std::string("-DGROFF=") + QV_GROFF,
                   std::string("-DSOURCE=") + QV_MANUAL_SOURCE, "-DOUTPUT=" + again.string(),
                   std::string("-DVERSION=") + QV_VERSION, "-P", QV_MANUAL_SCRIPT}),
              0);
    EXPECT_TRUE(read_bytes(again) == read_bytes(BUILT / "User_Manual.pdf"));
    fs::remove(again);
}

// A path copied from the PDF must work: groff prints "~" as a small tilde accent and
// may hyphenate a file name at the end of a line.
TEST(SampleDataBuild, ManualPathsKeepAnAsciiTildeAndNeverHyphenate) {
    const std::string source = read_bytes(QV_MANUAL_SOURCE);
    std::size_t names = 0;
    // "\f(CW" is groff's switch to the constant-width font, five characters long, so the two after
    // it must be "\%", which forbids hyphenating the word that follows.
    for (std::size_t at = 0; (at = source.find("\\f(CW", at)) != std::string::npos; ++at, ++names)
        EXPECT_EQ(source.compare(at + 5, 2, "\\%"), 0) << source.substr(at, 40);
    // Without a single name found, the loop above would have checked nothing.
    EXPECT_GT(names, 0u);
    // The one form let through is "\~", groff's unbreakable space, which prints no tilde.
    for (std::size_t at = 0; (at = source.find('~', at)) != std::string::npos; ++at)
        EXPECT_TRUE(at > 0 && source[at - 1] == '\\') << source.substr(at, 40);
}

TEST(SampleDataBuild, IconAndManualAreInPlace) {
    imaging::Image icon = imaging::read_image(BUILT / "app_icon.png");
    EXPECT_EQ(icon.width, 256);
    EXPECT_EQ(icon.height, 256);
    ASSERT_EQ(icon.channels, 4);
    EXPECT_EQ(icon.pixels[3], 0);  // rounded, see-through corner
    // Alpha of the pixel at column 128, row 128, in the middle of the icon: fully opaque.
    EXPECT_EQ(icon.row(128)[128 * 4 + 3], 255);
    const std::string pdf = read_bytes(BUILT / "User_Manual.pdf");
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    // Page trees in a PDF carry a /Count key; the search sees it only where it is stored
    // uncompressed.
    EXPECT_NE(pdf.find("/Count"), std::string::npos);
}

}  // namespace
