/*
 * Checks the picture that cached_view composes from a stored silhouette mask: it picks the axis
 * nearest to the azimuth, mirrors it for the back half, scales it to the framing and blends the
 * ink over the background. The fixture builds a data root, opens a core on it and writes one small
 * mask per axis, so expected pixels can be worked out by hand. framing_mpp is also tested on its
 * own with plain records. The last test rewrites the index and opens a new core for each spoiled
 * record.
 */
#include "view/cached_view.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "analysis_core/fixture.hpp"
#include "view/mask_fixture.hpp"

namespace view {
namespace {

using imaging::Image;
using render_async::RenderKey;

constexpr std::array<std::uint8_t, 3> light_bg{240, 242, 245};
constexpr std::array<std::uint8_t, 3> dark_bg{19, 26, 33};
// The same colour as the bytes 0x10, 0x20, 0x30 that the pixel checks expect at full coverage.
const std::string fg = "#102030";

// 20 × 10, all silhouette except the top-right quadrant, so the box is the
// whole mask and a mirror shows. The 20° axis is drawn at half coverage.
Image axis_mask(int angle) {
    // The weaker value at 20° lets a test tell from the colour alone which axis was drawn.
    Image mask = view_testing::block(20, 10, 0, 0, 20, 10, angle == 20 ? 128 : 255);
    for (int y = 0; y < 5; ++y) {
        for (int x = 10; x < 20; ++x) mask.row(y)[x] = 0;
    }
    return mask;
}

class CachedViewTest : public ::testing::Test {
  protected:
    CachedViewTest()
        : root_(fixture::Entries{fixture::entry("AA")}), core_(root_.base()), masks_(core_.work()) {
        // Axes run from 0 to 175 in steps of 5, which makes 36 masks. Angles from 180 on have no
        // file of their own and are served by mirroring.
        for (int d = 0; d < 180; d += 5) {
            view_testing::write_mask(core_.work(), "AA_" + std::to_string(d) + ".png",
                                     axis_mask(d));
        }
    }

    // Fixed framing on 500 × 500 at zoom 1: 0.01 m a pixel, so the fixture's
    // 2 m × 1 m silhouette is 200 × 100 pixels at (150, 200).
    static RenderKey fixed_key(double az = 90.0) {
        RenderKey key;
        key.code = "AA";
        key.mode = "Silhouette";
        key.size = {500, 500};
        key.az = az;
        key.fixed = true;
        return key;
    }

    CachedView view(const RenderKey& key) { return cached_view(core_, masks_, key, fg); }

    // The order of these members matters: core_ is opened on root_ and masks_ on the work folder
    // of core_, and members are constructed in order of declaration.
    fixture::DataRoot root_;
    analysis_core::Core core_;
    MaskCache masks_;
};

// Expects three channels and a position inside the image.
std::array<std::uint8_t, 3> pixel(const Image& image, int x, int y) {
    const std::uint8_t* p = image.row(y) + x * 3;
    return {p[0], p[1], p[2]};
}

// The box of pixels that differ from the background.
std::optional<imaging::Box> painted(const Image& image, const std::array<std::uint8_t, 3>& bg) {
    // Marks differing pixels with 1 in a single channel, so that bbox can find their extent. The
    // right and bottom edges are exclusive, and an image of pure background gives no box.
    Image differs(image.width, image.height, 1);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) differs.row(y)[x] = pixel(image, x, y) != bg;
    }
    return imaging::bbox(differs);
}

TEST_F(CachedViewTest, DrawsTheNearestAxisCentredAtTheFramingScale) {
    const CachedView v = view(fixed_key());
    EXPECT_DOUBLE_EQ(v.mpp, 0.01);
    ASSERT_EQ(v.image.width, 500);
    ASSERT_EQ(v.image.height, 500);
    ASSERT_EQ(v.image.channels, 3);
    EXPECT_EQ(painted(v.image, light_bg), (imaging::Box{150, 200, 350, 300}));
    // The 20 × 10 mask is drawn at 200 × 100, ten screen pixels to a mask pixel, so (160, 210)
    // falls on mask column 1, row 1, and (340, 210) on column 19 of the same row.
    EXPECT_EQ(pixel(v.image, 160, 210), (std::array<std::uint8_t, 3>{0x10, 0x20, 0x30}));
    EXPECT_EQ(pixel(v.image, 340, 210), light_bg);  // the empty quadrant, top right
}

TEST_F(CachedViewTest, AxesFromHalfwayRoundUpAndTheBackHalfIsMirrored) {
    const std::array<std::uint8_t, 3> full{0x10, 0x20, 0x30};
    // 128 of 255 of #102030 over the light background, rounded.
    const std::array<std::uint8_t, 3> half{128, 137, 146};
    // 357.5 lies halfway between 355 and 360 and goes up to 360, which is axis 0 unmirrored; 355
    // would have been axis 175 mirrored. 182.4 goes down to 180, axis 0 mirrored, and −160 wraps
    // to 200, axis 20 mirrored.
    const struct {
        double az;
        bool mirrored;
        std::array<std::uint8_t, 3> colour;
    } cases[] = {
        {0.0, false, full},   {20.0, false, half}, {200.0, true, half},
        {357.5, false, full}, {182.4, true, full}, {-160.0, true, half},
    };
    for (const auto& c : cases) {
        const Image image = view(fixed_key(c.az)).image;
        // Row 280 lies in the lower half of the silhouette, which is filled in both orientations,
        // so this check depends on the axis and not on the mirroring.
        EXPECT_EQ(pixel(image, 200, 280), c.colour) << c.az;
        // The empty quadrant is top right, or top left when mirrored.
        EXPECT_EQ(pixel(image, c.mirrored ? 160 : 340, 210), light_bg) << c.az;
        EXPECT_NE(pixel(image, c.mirrored ? 340 : 160, 210), light_bg) << c.az;
    }
}

TEST_F(CachedViewTest, DarkFlagChoosesTheBackground) {
    RenderKey key = fixed_key();
    key.dark = true;
    const Image image = view(key).image;
    EXPECT_EQ(pixel(image, 0, 0), dark_bg);
    EXPECT_EQ(painted(image, dark_bg), (imaging::Box{150, 200, 350, 300}));
}

TEST(FramingMpp, FixedAndFitFraming) {
    const nlohmann::json record = {{"bounds_min_m", {-1.25, -0.4, 0.0}},
                                   {"bounds_max_m", {1.25, 0.4, 1.6}}};
    // The diagonal of the bounding box, whose sides are 2.5, 0.8 and 1.6 m.
    const double span = std::sqrt(2.5 * 2.5 + 0.8 * 0.8 + 1.6 * 1.6);
    const nlohmann::json point = {{"bounds_min_m", {1, 2, 3}}, {"bounds_max_m", {1, 2, 3}}};
    // In a tall window the factor 900 / 600 = 1.5 makes the width decide the fit. The single point
    // has no extent, so 0.1 takes the place of 0.62 × span: 2 × 0.1 × 2 / 2 / 400 = 0.0005.
    const struct {
        const char* name;
        nlohmann::json record;
        double scale;
        int w, h;
        double zoom;
        bool fixed;
        double expected;
    } cases[] = {
        {"fixed", record, 1.0, 700, 500, 1.0, true, 0.01},
        {"fixed ignores scale, zoom halves", record, 2.0, 700, 500, 2.0, true, 0.005},
        {"fit wide", record, 1.0, 900, 600, 1.0, false, 2 * 0.62 * span / 600},
        {"fit tall", record, 1.0, 600, 900, 1.0, false, 2 * 0.62 * span * 1.5 / 900},
        {"fit scaled", record, 0.5, 600, 600, 1.0, false, 2 * 0.62 * span * 0.5 / 600},
        {"one point", point, 1.0, 200, 400, 2.0, false, 2 * 0.1 * 2.0 / 2.0 / 400},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(framing_mpp(c.record, c.scale, c.w, c.h, c.zoom, c.fixed), c.expected, 1e-15)
            << c.name;
    }
    // The record lacks bounds_max_m, and with fit framing both corners are needed.
    EXPECT_THROW(
        framing_mpp(nlohmann::json{{"bounds_min_m", {0, 0, 0}}}, 1.0, 100, 100, 1.0, false),
        analysis_core::KeyError);
}

TEST_F(CachedViewTest, SilhouetteSidesRoundHalfToEvenAndAreAtLeastOnePixel) {
    // 5 m over 512 pixels is exact in binary, so these sides are exact halves.
    const struct {
        double scale;
        int sw, sh;
    } cases[] = {
        {25.0 / 2048, 2, 1},  // 2.5 × 1.25
        {35.0 / 2048, 4, 2},  // 3.5 × 1.75
        {1e-4, 1, 1},         // far below a pixel
    };
    for (const auto& c : cases) {
        RenderKey key = fixed_key();
        key.size = {512, 512};
        // 25 / 2048 of 2 m at 5 / 512 m a pixel is 2.5 pixels, which goes to the even 2 where
        // rounding half up would give 3. The 3.5 of the next case becomes 4, so halves are not
        // simply cut off either.
        key.scale = c.scale;
        const auto box = painted(view(key).image, light_bg);
        ASSERT_TRUE(box) << c.scale;
        EXPECT_EQ(box->x1 - box->x0, c.sw) << c.scale;
        EXPECT_EQ(box->y1 - box->y0, c.sh) << c.scale;
        // An odd remainder leaves the extra pixel on the far side: a side of 1 starts at 511 / 2 =
        // 255.
        EXPECT_EQ(box->x0, (512 - c.sw) / 2) << c.scale;
        EXPECT_EQ(box->y0, (512 - c.sh) / 2) << c.scale;
    }
}

TEST_F(CachedViewTest, LargeSilhouetteIsCentredAndCutOff) {
    RenderKey key = fixed_key();
    key.size = {101, 100};
    // The odd width gives (101 − 200) / 2 = −49.5, taken down to −50. The height fits exactly, so
    // only the sides are cut off.
    key.zoom = 5.0;  // 0.01 m a pixel: 200 × 100 pixels starting at (-50, 0)
    const Image image = view(key).image;
    EXPECT_EQ(painted(image, light_bg), (imaging::Box{0, 0, 101, 100}));
    // Column x shows mask column x + 50: the empty quadrant starts at x = 50.
    EXPECT_NE(pixel(image, 0, 0), light_bg);
    EXPECT_NE(pixel(image, 40, 0), light_bg);
    EXPECT_EQ(pixel(image, 60, 0), light_bg);
    EXPECT_NE(pixel(image, 100, 99), light_bg);
}

TEST_F(CachedViewTest, EmptyMaskPaintsNothing) {
    // Replaces the file before this test asks for its first view, so masks_ has not loaded the
    // earlier mask.
    view_testing::write_mask(core_.work(), "AA_90.png", Image(20, 10, 1));
    EXPECT_EQ(painted(view(fixed_key()).image, light_bg), std::nullopt);
}

TEST_F(CachedViewTest, RepeatsExactlyAndLeavesTheSharedMaskAlone) {
    // Azimuth 200 uses this mask mirrored, the case in which flipping it in place would spoil the
    // cached copy for other users.
    const auto shared = masks_.compare_mask("AA_20.png");
    const Image before = *shared;
    const CachedView first = view(fixed_key(200.0));
    const CachedView second = view(fixed_key(200.0));
    EXPECT_EQ(first.image, second.image);
    EXPECT_EQ(first.mpp, second.mpp);
    EXPECT_EQ(*shared, before);
    // Compares the handles and not the pixels: the cache must still hold the same object.
    EXPECT_EQ(masks_.compare_mask("AA_20.png"), shared);
}

TEST_F(CachedViewTest, ErrorsOfTheLookupAndTheLoaderPassOn) {
    std::filesystem::remove(core_.work() / "projections" / "AA_45.png");
    EXPECT_THROW(view(fixed_key(45.0)), imaging::ImageError);
    RenderKey unknown = fixed_key();
    unknown.code = "ZZ";
    EXPECT_THROW(view(unknown), analysis_core::KeyError);
    EXPECT_THROW(cached_view(core_, masks_, fixed_key(), "teal"), analysis_core::ValueError);
}

TEST_F(CachedViewTest, BadProjectionRecordsFailPlainly) {
    const struct {
        const char* name;
        std::function<void(nlohmann::ordered_json&)> spoil;
        bool key_error;
    } cases[] = {
        {"no png", [](auto& r) { r.erase("png"); }, true},
        {"no width", [](auto& r) { r.erase("projection_width_m"); }, true},
    };
    // A width that is not a small positive number never gets past the index check.
    const struct {
        const char* name;
        std::function<void(nlohmann::ordered_json&)> spoil;
    } refused[] = {
        {"width as text", [](auto& r) { r["projection_width_m"] = "2"; }},
        {"absurd width", [](auto& r) { r["projection_width_m"] = 1e9; }},
    };
    for (const auto& c : refused) {
        auto index = fixture::index_json({fixture::entry("AA")});
        c.spoil(index["models"]["AA"]["projections"]["90"]);
        root_.write_index(index.dump());
        // The core opens without complaint on a spoiled index, as an exception here would fail the
        // test; the refusal comes from the call to cached_view. A new core is needed because core_
        // was opened before the rewrite.
        const analysis_core::Core fresh(root_.base());
        EXPECT_THROW(cached_view(fresh, masks_, fixed_key(), fg), analysis_core::IndexCheckError)
            << c.name;
    }
    for (const auto& c : cases) {
        auto index = fixture::index_json({fixture::entry("AA")});
        // Axis 90 is the one fixed_key selects, so the spoiled record is the one that gets read.
        c.spoil(index["models"]["AA"]["projections"]["90"]);
        root_.write_index(index.dump());
        const analysis_core::Core fresh(root_.base());
        if (c.key_error) {
            EXPECT_THROW(cached_view(fresh, masks_, fixed_key(), fg), analysis_core::KeyError)
                << c.name;
        } else {
            EXPECT_THROW(cached_view(fresh, masks_, fixed_key(), fg), analysis_core::ValueError)
                << c.name;
        }
    }
}

}  // namespace
}  // namespace view
