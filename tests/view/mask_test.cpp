/*
 * Checks how silhouette masks are read from PNG files and shared through a cache. Loading turns a
 * file into a grey image, crops it to the non-zero pixels and reduces it to fit within 512 × 512.
 * The cache looks names up from the projections folder of its work folder, keeps the loaded images
 * with their mirror images, and drops the least recently used one when it is full. Each test
 * writes its own files into a temporary folder, so the expected sizes follow from the boxes drawn
 * there.
 */
#include "view/mask.hpp"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "fileio/fileio.hpp"

#include "imaging/temp_dir.hpp"
#include "view/mask_fixture.hpp"

namespace view {
namespace {

using imaging::Image;
using view_testing::block;
using view_testing::write_mask;

TEST(LoadMask, CropsToTheSilhouetteAndFitsWithin512) {
    // The crop comes before the reduction. In the wide case the box covers 1054 - 30 = 1024 by 640
    // - 40 = 600 pixels, and halving it gives 512 × 300. The first case is 400 × 300 after the
    // crop and is left as it is.
    const struct {
        const char* name;
        Image file;
        imaging::Size expected;
    } cases[] = {
        {"kept at its cropped size", block(600, 400, 100, 50, 500, 350), {400, 300}},
        {"wide reduced", block(1100, 700, 30, 40, 1054, 640), {512, 300}},
        {"tall reduced", block(700, 1100, 40, 30, 640, 1054), {300, 512}},
        {"single pixel", block(50, 50, 7, 9, 8, 10), {1, 1}},
        {"no silhouette stays whole", Image(30, 20, 1), {30, 20}},
        {"large and empty is still reduced", Image(1024, 600, 1), {512, 300}},
    };
    imaging::testing::TempDir dir;
    for (const auto& c : cases) {
        write_mask(dir.path(), "m.png", c.file);
        const Image mask = load_mask(dir.path() / "projections" / "m.png");
        EXPECT_EQ(mask.channels, 1) << c.name;
        EXPECT_EQ((imaging::Size{mask.width, mask.height}), c.expected) << c.name;
    }
}

TEST(LoadMask, ConvertsColourToGreyAndKeepsPartialCoverage) {
    imaging::testing::TempDir dir;
    Image rgb(4, 1, 3);
    rgb.pixels = {0, 0, 0, 255, 0, 0, 10, 10, 10, 0, 0, 0};
    write_mask(dir.path(), "rgb.png", rgb);
    Image expected(2, 1, 1);
    // Pure red becomes 76, about 0.299 × 255, and the dark grey stays 10. The black pixels at both
    // ends are cropped away, which leaves two of the four columns.
    expected.pixels = {76, 10};
    EXPECT_EQ(load_mask(dir.path() / "projections" / "rgb.png"), expected);
}

TEST(MaskCache, HandsOutOneSharedImagePerName) {
    imaging::testing::TempDir dir;
    write_mask(dir.path(), "a.png", block(10, 10, 2, 2, 6, 6));
    MaskCache masks(dir.path());
    const auto first = masks.compare_mask("a.png");
    // Comparing shared pointers compares addresses, so this requires the same image object and not
    // merely equal pixels.
    EXPECT_EQ(masks.compare_mask("a.png"), first);
    EXPECT_EQ(first->width, 4);
    // Its mirror image is made once and kept beside it.
    const auto mirrored = masks.mirrored_mask("a.png");
    EXPECT_EQ(*mirrored, imaging::mirror(*first));
    EXPECT_EQ(masks.mirrored_mask("a.png"), mirrored);
    EXPECT_EQ(masks.compare_mask("a.png"), first);
    // The mirror image belongs to the entry of its mask and does not take up a second place in the
    // cache.
    EXPECT_EQ(masks.size(), 1u);
}

TEST(MaskCache, EvictsTheLeastRecentlyUsedNotTheFirstLoaded) {
    imaging::testing::TempDir dir;
    const auto name = [](std::size_t i) { return "m" + std::to_string(i) + ".png"; };
    // The loop includes the capacity itself and so writes one file more than the cache can hold.
    for (std::size_t i = 0; i <= MaskCache::capacity; ++i) {
        write_mask(dir.path(), name(i), block(8, 8, 0, 0, 1 + static_cast<int>(i % 8), 8));
    }
    MaskCache masks(dir.path());
    // These pointers keep a dropped image alive. Otherwise a new image could be given the same
    // address, and the comparison of mask 1 below would prove nothing.
    std::vector<std::shared_ptr<const Image>> loaded;
    for (std::size_t i = 0; i < MaskCache::capacity; ++i)
        loaded.push_back(masks.compare_mask(name(i)));
    EXPECT_EQ(masks.compare_mask(name(0)), loaded[0]);  // now the most recently used

    masks.compare_mask(name(MaskCache::capacity));  // the 49th
    EXPECT_EQ(masks.size(), MaskCache::capacity);
    EXPECT_EQ(masks.compare_mask(name(0)), loaded[0]);
    // Masks 0 and 2 are checked before mask 1 is read again. That read drops another entry, and
    // without these two lookups it would be mask 2.
    EXPECT_EQ(masks.compare_mask(name(2)), loaded[2]);
    // Mask 1 was dropped: asking again reads it afresh into a new image.
    const auto reread = masks.compare_mask(name(1));
    EXPECT_NE(reread, loaded[1]);
    EXPECT_EQ(*reread, *loaded[1]);
}

TEST(MaskCache, FailedLoadKeepsNothingAndIsRetried) {
    imaging::testing::TempDir dir;
    MaskCache masks(dir.path());
    try {
        masks.compare_mask("late.png");
        FAIL() << "a missing mask was loaded";
    } catch (const imaging::ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("late.png"), std::string::npos) << e.what();
    }
    EXPECT_EQ(masks.size(), 0u);

    std::filesystem::create_directories(dir.path() / "projections");
    imaging::write_file_atomic(dir.path() / "projections" / "text.png",
                               std::vector<std::uint8_t>{'n', 'o'});
    // The file exists but is not a PNG, and this is reported with the same error type as a missing
    // file.
    EXPECT_THROW(masks.compare_mask("text.png"), imaging::ImageError);

    write_mask(dir.path(), "late.png", block(4, 4, 1, 1, 3, 3));
    // The same name that failed above now loads, so the earlier failure was not remembered.
    EXPECT_EQ(masks.compare_mask("late.png")->width, 2);
}

TEST(MaskCache, NamesStayInTheWorkFolderAndOnlyRegularFilesAreRead) {
    imaging::testing::TempDir dir;
    const std::filesystem::path work = dir.path() / "work";
    write_mask(work, "AA_0.png", block(4, 4, 1, 1, 3, 3));
    // A proper mask outside the work folder: if the path check let the name through, the load
    // would succeed and the test would notice.
    write_mask(dir.path(), "secret.png", block(4, 4, 1, 1, 3, 3));
    // The link is relative to the folder it lies in, so it leads to the mask outside the work
    // folder although its own name is inside.
    std::filesystem::create_symlink("../../projections/secret.png",
                                    work / "projections" / "out.png");
    ASSERT_EQ(::mkfifo((work / "projections" / "fifo.png").c_str(), 0600), 0);
    MaskCache masks(work);
    // Inside the work folder, though not in its projections folder.
    EXPECT_EQ(masks.compare_mask("../projections/AA_0.png")->width, 2);
    for (const std::string name :
         {"../../projections/secret.png", "/etc/passwd", "out.png", "../none/../../AA_0.png"}) {
        try {
            masks.compare_mask(name);
            ADD_FAILURE() << name << " was loaded";
        } catch (const fileio::PathError& e) {
            // The message repeats the name as it was asked for, not the path it leads to.
            EXPECT_EQ(std::string(e.what()),
                      "The path '" + name + "' leads outside " + work.string());
        }
    }
    // A FIFO in place of a mask fails at once instead of waiting for a writer.
    try {
        masks.compare_mask("fifo.png");
        ADD_FAILURE() << "the FIFO was loaded";
    } catch (const imaging::ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
    // Only the mask reached through its roundabout name was kept; the refused names and the FIFO
    // left no entry.
    EXPECT_EQ(masks.size(), 1u);
}

}  // namespace
}  // namespace view
