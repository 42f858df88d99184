/*
 * Writes PNG masks into a temporary data root and checks what load_mask and MaskCache make of
 * them. Most pictures take the same path: block fills a box on a grey image, write_mask encodes it
 * into the projections folder, and the code under test reads it back cropped to that box. The load
 * tests compare sizes, pixels and refusal texts. The cache tests compare shared pointers, since an
 * equal pointer proves a hit while equal pixels could also come from a second read.
 */
#include "view/mask.hpp"

#include <sys/stat.h>
#include <zlib.h>

#include <fstream>

#include <gtest/gtest.h>

#include "fileio/fileio.hpp"

#include "shared/temp_dir.hpp"
#include "view/mask_fixture.hpp"

namespace view {
namespace {

using imaging::Image;
using view_testing::block;
using view_testing::write_mask;

TEST(LoadMask, CropsToTheSilhouetteAndFitsWithin512) {
    // The expected size is that of the box, not of the file: x from 30 to 1054 and y from 40 to
    // 640 give 1024 × 600, which is halved to 512 × 300. An image without a silhouette has no box
    // to crop to, so its full size is what gets reduced.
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
    qv_testing::TempDir dir;
    for (const auto& c : cases) {
        // Each case overwrites the same file, so load_mask has to read the disk on every call for
        // the sizes to come out right.
        write_mask(dir.path(), "m.png", c.file);
        const Image mask = load_mask(dir.path() / "projections" / "m.png");
        EXPECT_EQ(mask.channels, 1) << c.name;
        EXPECT_EQ((imaging::Size{mask.width, mask.height}), c.expected) << c.name;
    }
}

TEST(LoadMask, ConvertsColourToGreyAndKeepsPartialCoverage) {
    qv_testing::TempDir dir;
    Image rgb(4, 1, 3);
    // Only the two middle pixels are not black, so the crop leaves a width of 2. Pure red becomes
    // 0.299 × 255 = 76 after rounding, and the dim grey 10 must come through as 10 rather than be
    // raised to 255 or dropped.
    rgb.pixels = {0, 0, 0, 255, 0, 0, 10, 10, 10, 0, 0, 0};
    write_mask(dir.path(), "rgb.png", rgb);
    Image expected(2, 1, 1);
    expected.pixels = {76, 10};
    EXPECT_EQ(load_mask(dir.path() / "projections" / "rgb.png"), expected);
}

// A grey PNG of w × h zeros, its rows deflated as they are made, so that a
// picture of a quarter of a gigapixel costs a few hundred kilobytes and no memory.
void write_flat_png(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h) {
    std::ofstream out(path, std::ios::binary);
    // A PNG chunk is its data length, a four-letter type, the data and a CRC, with both numbers
    // written high byte first.
    const auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
        const auto be32 = [&](std::uint32_t v) {
            const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
            out.write(b, 4);
        };
        be32(std::uint32_t(data.size()));
        out.write(type, 4);
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        // The CRC runs over the type and then the data, but not over the length, so the second
        // call continues from the first one's value.
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type), 4);
        be32(std::uint32_t(crc32(crc, data.data(), uInt(data.size()))));
    };
    out.write("\x89PNG\r\n\x1a\n", 8);
    // Width and height are followed by bit depth 8 and colour type 0, which is grey. The last
    // three zeros select the standard compression and filtering and no interlacing.
    std::vector<std::uint8_t> header = {std::uint8_t(w >> 24),
                                        std::uint8_t(w >> 16),
                                        std::uint8_t(w >> 8),
                                        std::uint8_t(w),
                                        std::uint8_t(h >> 24),
                                        std::uint8_t(h >> 16),
                                        std::uint8_t(h >> 8),
                                        std::uint8_t(h),
                                        8,
                                        0,
                                        0,
                                        0,
                                        0};
    chunk("IHDR", header);
    z_stream z{};
    ASSERT_EQ(deflateInit(&z, 1), Z_OK);
    // Each PNG row starts with a filter byte, hence w + 1. Zero means unfiltered, so one buffer of
    // zeros serves as every row.
    std::vector<std::uint8_t> row(w + 1, 0), data(1 << 16);
    // The loop makes one pass more than there are rows. That last pass offers no input and only
    // asks zlib to finish the stream.
    for (std::uint32_t y = 0; y <= h; ++y) {
        const bool last = y == h;
        z.next_in = row.data();
        z.avail_in = last ? 0 : uInt(row.size());
        int status = Z_OK;
        // A full output buffer means zlib may hold more, so the same row goes round again. The
        // last pass repeats until zlib reports the end of the stream, as stopping earlier would
        // cut the picture short.
        do {
            z.next_out = data.data();
            z.avail_out = uInt(data.size());
            status = deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            const std::size_t made = data.size() - z.avail_out;
            if (made > 0) chunk("IDAT", {data.begin(), data.begin() + std::ptrdiff_t(made)});
        } while (z.avail_out == 0 || (last && status != Z_STREAM_END));
    }
    deflateEnd(&z);
    chunk("IEND", {});
}

// A mask is refused before it is decoded when it is far larger than the index's
// rasters need; the limit leaves room for a silhouette across a diagonal.
TEST(LoadMask, RefusesMasksFarLargerThanTheIndexRasters) {
    // The limits used here fit twice the raster length plus 64: 1024 gives 2112 and 10 gives 84. A
    // huge raster length is held to 32768.
    EXPECT_EQ(mask_side_limit(1024), 2112);
    EXPECT_EQ(mask_side_limit(1 << 30), 1 << 15);
    qv_testing::TempDir dir;
    const std::filesystem::path work = dir.path();
    write_mask(work, "wide.png", block(85, 20, 0, 0, 85, 20));
    write_mask(work, "tall.png", block(20, 84, 0, 0, 20, 84));
    write_mask(work, "fits.png", block(84, 84, 0, 0, 84, 84));
    write_flat_png(work / "projections" / "huge.png", 16384, 16384);
    // The sizes sit on both sides of the limit: 84 passes at 10 raster pixels and 85 does not,
    // while the same 85 wide file loads at 11.
    const struct {
        const char* file;
        std::optional<int> raster_pixels;
        std::optional<std::string> refusal;  // after the file name; none: loads
    } cases[] = {
        {"fits.png", 10, std::nullopt},
        {"tall.png", 10, std::nullopt},
        {"wide.png", 10,
         " is 85 × 20 pixels; masks made at 10 pixels along the longest axis are "
         "at most 84 on a side"},
        {"wide.png", 11, std::nullopt},
        {"wide.png", std::nullopt, std::nullopt},  // no usable index value: no bound of its own
        {"huge.png", 1024,
         " is 16384 × 16384 pixels; masks made at 1024 pixels along the "
         "longest axis are at most 2112 on a side"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::filesystem::path file = work / "projections" / c.file;
        try {
            load_mask(file, c.raster_pixels);
            EXPECT_FALSE(c.refusal) << "loaded";
        } catch (const imaging::ImageError& e) {
            // When no refusal is expected the compared text stops after the file name, so an error
            // with any further words fails the case and shows its message.
            EXPECT_EQ(std::string(e.what()), "The mask " + file.string() + c.refusal.value_or(""));
        }
    }
    // The cache asks for the index's value at each load.
    std::optional<int> pixels = 10;
    // The lambda captures pixels by reference, so the later change to 11 reaches the cache without
    // building a new one.
    MaskCache masks(work, [&] { return pixels; });
    EXPECT_THROW(masks.compare_mask("wide.png"), imaging::ImageError);
    pixels = 11;
    EXPECT_EQ(masks.compare_mask("wide.png")->width, 85);
}

TEST(MaskCache, HandsOutOneSharedImagePerName) {
    qv_testing::TempDir dir;
    write_mask(dir.path(), "a.png", block(10, 10, 2, 2, 6, 6));
    MaskCache masks(dir.path());
    const auto first = masks.compare_mask("a.png");
    EXPECT_EQ(masks.compare_mask("a.png"), first);
    EXPECT_EQ(first->width, 4);
    // Its mirror image is made once and kept beside it.
    const auto mirrored = masks.mirrored_mask("a.png");
    // Contents are compared here, pointers in the next line. The size of 1 further down shows that
    // a mirror image does not count as an entry of its own.
    EXPECT_EQ(*mirrored, imaging::mirror(*first));
    EXPECT_EQ(masks.mirrored_mask("a.png"), mirrored);
    EXPECT_EQ(masks.compare_mask("a.png"), first);
    EXPECT_EQ(masks.size(), 1u);
}

TEST(MaskCache, EvictsTheLeastRecentlyUsedNotTheFirstLoaded) {
    qv_testing::TempDir dir;
    const auto name = [](std::size_t i) { return "m" + std::to_string(i) + ".png"; };
    for (std::size_t i = 0; i <= MaskCache::capacity; ++i) {
        write_mask(dir.path(), name(i), block(8, 8, 0, 0, 1 + static_cast<int>(i % 8), 8));
    }
    MaskCache masks(dir.path());
    // Holding every image keeps a dropped one alive. Its address therefore cannot be reused, and a
    // different pointer for mask 1 later really means a new image.
    std::vector<std::shared_ptr<const Image>> loaded;
    for (std::size_t i = 0; i < MaskCache::capacity; ++i)
        loaded.push_back(masks.compare_mask(name(i)));
    EXPECT_EQ(masks.compare_mask(name(0)), loaded[0]);  // now the most recently used

    masks.compare_mask(name(MaskCache::capacity));  // the 49th
    EXPECT_EQ(masks.size(), MaskCache::capacity);
    EXPECT_EQ(masks.compare_mask(name(0)), loaded[0]);
    // This has to come before mask 1 is asked for again. That load drops the entry unused for
    // longest, which would be mask 2 had it not just been touched.
    EXPECT_EQ(masks.compare_mask(name(2)), loaded[2]);
    // Mask 1 was dropped: asking again reads it afresh into a new image.
    const auto reread = masks.compare_mask(name(1));
    EXPECT_NE(reread, loaded[1]);
    EXPECT_EQ(*reread, *loaded[1]);
}

TEST(MaskCache, FailedLoadKeepsNothingAndIsRetried) {
    qv_testing::TempDir dir;
    MaskCache masks(dir.path());
    try {
        masks.compare_mask("late.png");
        FAIL() << "a missing mask was loaded";
    } catch (const imaging::ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("late.png"), std::string::npos) << e.what();
    }
    EXPECT_EQ(masks.size(), 0u);

    // The first attempt ran without even a projections folder. The same cache must find late.png
    // once it exists, so a failure may not be remembered.
    std::filesystem::create_directories(dir.path() / "projections");
    imaging::write_file_atomic(dir.path() / "projections" / "text.png",
                               std::vector<std::uint8_t>{'n', 'o'});
    EXPECT_THROW(masks.compare_mask("text.png"), imaging::ImageError);

    write_mask(dir.path(), "late.png", block(4, 4, 1, 1, 3, 3));
    EXPECT_EQ(masks.compare_mask("late.png")->width, 2);
}

TEST(MaskCache, NamesStayInTheProjectionsFolderAndOnlyRegularFilesAreRead) {
    qv_testing::TempDir dir;
    // The data root lies one level down, so that ../../projections/secret.png names a real file
    // outside it. A refusal then cannot be mistaken for a missing file.
    const std::filesystem::path work = dir.path() / "work";
    write_mask(work, "AA_0.png", block(4, 4, 1, 1, 3, 3));
    write_mask(dir.path(), "secret.png", block(4, 4, 1, 1, 3, 3));
    imaging::write_file_atomic(work / "model_register.json", std::vector<std::uint8_t>{'{', '}'});
    // The user's own link, to a file kept elsewhere, is followed.
    std::filesystem::create_symlink("../../projections/secret.png",
                                    work / "projections" / "out.png");
    ASSERT_EQ(::mkfifo((work / "projections" / "fifo.png").c_str(), 0600), 0);
    MaskCache masks(work);
    // This name leaves the folder and comes back, so it is accepted: where the path ends decides,
    // not the presence of two dots.
    EXPECT_EQ(masks.compare_mask("../projections/AA_0.png")->width, 2);
    EXPECT_EQ(masks.compare_mask("out.png")->width, 2);
    for (const std::string name : {"../../projections/secret.png", "/etc/passwd",
                                   "../none/../../AA_0.png", "../model_register.json"}) {
        try {
            masks.compare_mask(name);
            ADD_FAILURE() << name << " was loaded";
        } catch (const fileio::PathError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "The path '" + name + "' leads outside " + (work / "projections").string());
        }
    }
    // A FIFO in place of a mask fails at once instead of waiting for a writer.
    try {
        masks.compare_mask("fifo.png");
        ADD_FAILURE() << "the FIFO was loaded";
    } catch (const imaging::ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
    }
    // Only the two names that loaded are held; the refused paths and the FIFO left no entry.
    EXPECT_EQ(masks.size(), 2u);
}

}  // namespace
}  // namespace view
