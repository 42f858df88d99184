// The Viewer on a small data root written here: loading rules, framing, colours, grid.

#include "view/cpu_viewer/viewer.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "view/cpu_viewer/fixtures.hpp"
#include "view/cpu_viewer/raster.hpp"

namespace cpu_viewer {
namespace {

using testing::TempDir;
using testing::write_text;

// The tests compare these colours byte for byte, so they must match what the viewer paints. GRID
// serves both themes.
constexpr Rgb LIGHT_BG{240, 242, 245}, LIGHT_INK{26, 38, 51};
constexpr Rgb DARK_BG{19, 26, 33}, DARK_INK{227, 235, 245};
constexpr Rgb GRID{100, 110, 120};

// A cube of side 1 m centred on (0, 0, 0.5), as OBJ text.
const char* const CUBE =
    "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv -0.5 0.5 0\nv 0.5 0.5 0\n"
    "v -0.5 -0.5 1\nv 0.5 -0.5 1\nv -0.5 0.5 1\nv 0.5 0.5 1\n"
    "f 1 2 4 3\nf 5 7 8 6\nf 1 5 6 2\nf 3 4 8 7\nf 1 3 7 5\nf 2 6 8 4\n";

// The default bounds are those of CUBE. Setting lo or hi to null leaves that key out of the index
// record.
struct Model {
    std::string code;
    std::string obj_text;  // empty: no file
    nlohmann::json lo = {-0.5, -0.5, 0.0};
    nlohmann::json hi = {0.5, 0.5, 1.0};
};

/// A data root with one register entry and index record per model.
class DataRoot {
  public:
    // Writes the meshes, the register and the index, and opens the core last, when all of them are
    // on disk. The core is optional so that its construction can wait until then.
    DataRoot(std::initializer_list<Model> models) {
        nlohmann::json register_models = nlohmann::json::array();
        nlohmann::json index_models = nlohmann::json::object();
        for (const Model& m : models) {
            const std::string obj = "ch12_model_work/meshes/" + m.code + ".obj";
            // The register and the index record carry the same digest text, so the two agree for
            // each model.
            register_models.push_back({{"code", m.code},
                                       {"id", m.code},
                                       {"obj", obj},
                                       {"sha256_obj", "digest"},
                                       {"withers_target_m", 1.0},
                                       {"caution", ""}});
            nlohmann::json record = {{"sha256_obj", "digest"},
                                     {"projections", nlohmann::json::object()}};
            if (!m.lo.is_null()) record["bounds_min_m"] = m.lo;
            if (!m.hi.is_null()) record["bounds_max_m"] = m.hi;
            index_models[m.code] = record;
            // A model with empty text is still registered, but its mesh path points to no file;
            // the GONE case depends on this.
            if (!m.obj_text.empty()) write_text(dir_ / obj, m.obj_text);
        }
        nlohmann::json angles = nlohmann::json::array();
        // Angles run from 0 to 175 in steps of 5, which makes 36 entries.
        for (int a = 0; a < 180; a += 5) angles.push_back(a);
        write_text(dir_ / "ch12_model_work/model_register.json",
                   nlohmann::json{{"models", register_models}}.dump());
        write_text(
            dir_ / "ch12_model_work/projection_index_full.json",
            nlohmann::json{
                {"angles", angles}, {"models", index_models}, {"longest_axis_raster_pixels", 1024}}
                .dump());
        core_.emplace(dir_.path());
    }
    const analysis_core::Core& core() const { return *core_; }
    std::filesystem::path mesh(const std::string& code) const {
        return dir_ / ("ch12_model_work/meshes/" + code + ".obj");
    }

  private:
    // Declared before the core, so the core is destroyed first and the directory outlives it.
    TempDir dir_;
    std::optional<analysis_core::Core> core_;
};

// Expects three bytes per pixel and a position inside the image; neither is checked here.
Rgb at(const imaging::Image& img, int x, int y) {
    const std::uint8_t* p = img.row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

int count_of(const imaging::Image& img, Rgb colour) {
    int n = 0;
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) n += at(img, x, y) == colour;
    return n;
}

TEST(ViewerLoad, StartsEmptyWithTheInitialCamera) {
    DataRoot root({{"AA", CUBE}});
    Viewer v(root.core());
    EXPECT_FALSE(v.code);
    EXPECT_TRUE(v.parts.empty());
    EXPECT_EQ(v.az, 90.0);
    EXPECT_EQ(v.el, 0.0);
    EXPECT_EQ(v.zoom, 1.0);
    EXPECT_FALSE(v.fixed);
}

// One viewer goes through the whole sequence, so each step starts from the state the previous one
// left: AA loaded, AA asked for again, three failed loads, then BB.
TEST(ViewerLoad, SameCodeReadsNothingAndFailuresKeepTheLoadedModel) {
    DataRoot root({{"AA", CUBE},
                   {"BB", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
                   {"EMPTY", "v 0 0 0\n"},
                   {"GONE", ""}});
    Viewer v(root.core());
    v.load("AA");
    ASSERT_EQ(v.code, "AA");
    ASSERT_EQ(v.parts.size(), 1u);
    EXPECT_EQ(v.parts[0].faces.size(), 12u);

    // With the file gone, any attempt to read it again would throw, so the quiet second load shows
    // that the loaded code is answered from memory.
    std::filesystem::remove(root.mesh("AA"));
    EXPECT_NO_THROW(v.load("AA"));  // nothing is read for the loaded code

    struct Case {
        const char* code;
        const char* message;
    };
    // The loads fail for different reasons: ZZ is not in the register, EMPTY has a vertex but no
    // face, and GONE is registered without a mesh file. The error text only has to contain the
    // given words.
    for (const Case c :
         {Case{"ZZ", "ZZ"}, Case{"EMPTY", "No renderable mesh"}, Case{"GONE", "GONE.obj"}}) {
        try {
            v.load(c.code);
            ADD_FAILURE() << c.code << ": no error";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // The code and the parts are checked together, since a load that replaced just one of them
        // before failing would leave the viewer inconsistent.
        EXPECT_EQ(v.code, "AA") << c.code;
        EXPECT_EQ(v.parts.size(), 1u) << c.code;
        EXPECT_EQ(v.parts[0].faces.size(), 12u) << c.code;
    }

    v.load("BB");
    EXPECT_EQ(v.code, "BB");
    EXPECT_EQ(v.parts[0].faces.size(), 1u);
    // Earlier models are not kept: going back reads the (now missing) file again.
    EXPECT_THROW(v.load("AA"), MeshError);
    EXPECT_EQ(v.code, "BB");

    v.close();
    EXPECT_TRUE(v.parts.empty());
}

TEST(ViewerRender, SizeFloorAndMetresPerPixel) {
    DataRoot root({{"AA", CUBE}});
    Viewer v(root.core());
    const Rendered small = v.render("AA", "Shaded model", 1.0, false, {40, 30});
    EXPECT_EQ(small.image.width, 100);
    EXPECT_EQ(small.image.height, 100);
    EXPECT_EQ(small.image.channels, 3);
    // The requested 40 × 30 is raised to 100 × 100. The image height spans 2 × 0.62 times the
    // diagonal of the unit cube, √3, so a pixel is about 0.0215 m.
    EXPECT_DOUBLE_EQ(small.mpp, 2 * 0.62 * std::sqrt(3.0) / 100);

    // Fixed framing shows 5 m over the image height at zoom 1, so 2.5 m at zoom 2. The model scale
    // of 1.5 does not enter into the result.
    v.fixed = true;
    v.zoom = 2.0;
    const Rendered fixed = v.render("AA", "Shaded model", 1.5, false, {700, 466});
    EXPECT_EQ(fixed.image.width, 700);
    EXPECT_DOUBLE_EQ(fixed.mpp, 2.5 / 466);
}

TEST(ViewerRender, SilhouetteIsSolidInkOverTheBackground) {
    DataRoot root({{"AA", CUBE}});
    Viewer v(root.core());
    v.el = 20;
    const Rendered r = v.render("AA", "Silhouette", 1.0, false, {300, 200});
    EXPECT_EQ(at(r.image, 150, 100), LIGHT_INK);
    EXPECT_EQ(at(r.image, 2, 2), LIGHT_BG);
    // The two counts must fill the image, so a third colour, such as a blended edge pixel, would
    // fail here.
    EXPECT_EQ(count_of(r.image, LIGHT_INK) + count_of(r.image, LIGHT_BG), 300 * 200);
}

// Renders the same view in both themes and derives each expected dark pixel from its light
// counterpart. Shades of the base colour (189, 176, 153) have red as their largest channel, while
// the light ink and background have blue, so a shaded pixel cannot be mistaken for either.
TEST(ViewerRender, DarkSwapsBackgroundAndInkOnly) {
    DataRoot root({{"AA", CUBE}});
    Viewer v(root.core(), 1);
    v.el = -25;
    for (const char* mode : {"Silhouette", "Wireframe", "Shaded model"}) {
        const Rendered light = v.render("AA", mode, 1.0, false, {320, 240}, true);
        const Rendered dark = v.render("AA", mode, 1.0, true, {320, 240}, true);
        ASSERT_EQ(light.image.pixels.size(), dark.image.pixels.size());
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                const Rgb l = at(light.image, x, y);
                const Rgb d = at(dark.image, x, y);
                if (l == LIGHT_BG) {
                    ASSERT_EQ(d, DARK_BG) << mode << " " << x << "," << y;
                } else if (l == LIGHT_INK) {
                    ASSERT_EQ(d, DARK_INK) << mode << " " << x << "," << y;
                } else {
                    ASSERT_EQ(d, l) << mode << " " << x << "," << y;  // grid, shaded model
                }
            }
        }
        // Without this check a render with no grid would pass the loop above, and the rule that
        // the grid colour stays the same would go untested.
        EXPECT_GT(count_of(dark.image, GRID), 0) << mode;
    }
}

// CUBE has no texture coordinates or texture, so the textured mode falls back to the shaded base
// colour. An unknown mode text is drawn as shaded too.
TEST(ViewerRender, ShadedAndUnknownModeTextsDrawTheSame) {
    DataRoot root({{"AA", CUBE}});
    Viewer v(root.core());
    v.az = 30;
    v.el = 15;
    const Rendered shaded = v.render("AA", "Shaded model", 1.0, false, {200, 150});
    EXPECT_EQ(v.render("AA", "Anything", 1.0, false, {200, 150}).image, shaded.image);
    EXPECT_EQ(v.render("AA", "Textured model", 1.0, false, {200, 150}).image, shaded.image);
    // The top face and a side face lie at different angles to the light.
    EXPECT_NE(at(shaded.image, 100, 40), at(shaded.image, 100, 100));
    // Rules out that the upper pixel missed the model, in which case the inequality above would
    // hold for the wrong reason.
    EXPECT_NE(at(shaded.image, 100, 40), LIGHT_BG);
}

// Grid lines seen from the top: fixed framing at zoom 0.5 shows 10 m in 400 pixels, so
// 1 m is 40 pixels and the model origin is the image centre.
std::vector<int> grid_columns(const imaging::Image& img, int row) {
    std::vector<int> columns;
    for (int x = 0; x < img.width; ++x) {
        // Counts a line only where a run of grid pixels starts, so a line two pixels wide, say at
        // 80 and 81, yields the single column 80.
        if (at(img, x, row) == GRID && (x == 0 || at(img, x - 1, row) != GRID))
            columns.push_back(x);
    }
    return columns;
}

TEST(ViewerRender, GridExtentFollowsTheLargestScaledDimension) {
    struct Case {
        double largest;  // metres, along x
        double scale;
        int extent;
    };
    // The expected extents fit the scaled size rounded up to whole metres, but not less than 3:
    // 1.2 gives 3, 3.2 gives 4, 3.0 stays 3, and 1.6 × 2 = 3.2 gives 4.
    const Case cases[] = {{1.2, 1.0, 3}, {3.2, 1.0, 4}, {3.0, 1.0, 3}, {1.6, 2.0, 4}};
    for (const auto& c : cases) {
        // The mesh lies far outside the view; the index bounds decide the grid.
        DataRoot root({{"AA",
                        "v 90 90 0\nv 91 90 0\nv 90 91 0\nf 1 2 3\n",
                        {-c.largest / 2, -0.1, -0.1},
                        {c.largest / 2, 0.1, 0.1}}});
        Viewer v(root.core());
        // Looking straight down turns the ground grid into a flat square lattice, so lines can be
        // located by pixel column.
        v.el = 90;
        v.fixed = true;
        v.zoom = 0.5;
        const Rendered r = v.render("AA", "Shaded model", c.scale, false, {400, 400}, true);
        // Row 220 lies half a metre from the centre row, midway between the grid lines running
        // across the image at 200 and 240. On such a line the whole row would merge into one run.
        const std::vector<int> columns = grid_columns(r.image, 220);
        // An extent of 3 puts lines at -3 to 3 m, which is 7 columns, the first near 200 - 120 =
        // 80 and the last near 320.
        ASSERT_EQ(int(columns.size()), 2 * c.extent + 1) << c.largest << " × " << c.scale;
        EXPECT_NEAR(columns.front(), 200 - 40 * c.extent, 1) << c.largest;
        EXPECT_NEAR(columns.back(), 200 + 40 * c.extent, 1) << c.largest;
    }
}

TEST(ViewerRender, LevelCameraSeesTheGridEdgeOnAndTheModelCoversIt) {
    DataRoot root({{"AA", CUBE}});
    Viewer v(root.core());
    // The camera starts at elevation 0, so the ground plane collapses to a single row. The grid is
    // wider than the cube and stays visible on both sides of it.
    const Rendered level = v.render("AA", "Silhouette", 1.0, false, {300, 200}, true);
    int rows = 0;
    for (int y = 0; y < 200; ++y) {
        bool any = false;
        for (int x = 0; x < 300; ++x) any = any || at(level.image, x, y) == GRID;
        // Adds one for each row that holds at least one grid pixel, however many it has.
        rows += any;
    }
    EXPECT_EQ(rows, 1);

    v.el = -30;  // from below the ground: the grid is drawn and the model still covers it
    const Rendered below = v.render("AA", "Silhouette", 1.0, false, {300, 200}, true);
    EXPECT_GT(count_of(below.image, GRID), 0);
    EXPECT_EQ(at(below.image, 150, 100), LIGHT_INK);
}

TEST(ViewerRender, IndexRecordWithoutBoundsFails) {
    Model no_min{"AA", CUBE};
    // A null makes DataRoot omit bounds_min_m altogether, whereas the other model keeps its key
    // but with two numbers instead of three. Both must fail.
    no_min.lo = nullptr;
    Model bad{"BB", CUBE};
    bad.hi = {1, 2};
    DataRoot root{no_min, bad};
    Viewer v(root.core());
    try {
        v.render("AA", "Silhouette", 1.0, false, {100, 100});
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        // The message has to name the missing key, so that a broken index can be traced.
        EXPECT_NE(std::string(e.what()).find("bounds_min_m"), std::string::npos) << e.what();
    }
    EXPECT_EQ(v.code, "AA");  // the model itself loaded
    EXPECT_THROW(v.render("BB", "Silhouette", 1.0, false, {100, 100}), std::runtime_error);
}

// The largest sample model, drawn with row bands and with the plain path, in every mode.
TEST(ViewerRender, ThreadedRenderEqualsTheReferenceOnTheLargestSampleModel) {
    const std::filesystem::path base = QV_TEST_OUTPUT_DIR;
    if (!std::filesystem::exists(base / "ch12_model_work/model_register.json")) {
        GTEST_SKIP() << "no sample data under " << base;
    }
    const analysis_core::Core core(base);
    const std::string largest = testing::largest_model(core);
    // The second argument is the thread count: 1 draws on a single thread, and 0 leaves the number
    // to the rasteriser.
    Viewer reference(core, 1);
    Viewer banded(core, 0);
    // The camera belongs to each viewer and is not passed to render, so both must be set alike
    // before their images can be compared.
    for (Viewer* v : {&reference, &banded}) {
        v->az = 35;
        v->el = 20;
    }
    for (const char* mode : {"Silhouette", "Shaded model", "Textured model", "Wireframe"}) {
        const Rendered a = reference.render(largest, mode, 1.0, false, {700, 466}, true);
        const Rendered b = banded.render(largest, mode, 1.0, false, {700, 466}, true);
        // Compares whole images, grid included, so a single differing pixel at a band border is
        // enough to fail.
        EXPECT_EQ(a.image, b.image) << largest << " " << mode;
    }
}

}  // namespace
}  // namespace cpu_viewer
