/*
 * Checks the PNG and JPEG codec and the atomic file writer by round trips, hand-built files and
 * forced failures. Small helpers make repeatable pixels, raw PNG chunks and JPEG bytes. The tests
 * pass these through memory or a temporary folder and compare the decoded image, the error text or
 * the folder's contents. Expected pixels are written out by hand or computed here by plain loops,
 * so they don't rest on the code under test. Tests that write files make their own TempDir and
 * share no state with one another.
 */
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "imaging/image.hpp"
#include "imaging/png_fixture.hpp"
#include "shared/file_size_limit.hpp"
#include "shared/temp_dir.hpp"

namespace imaging {
namespace {

using qv_testing::TempDir;
using testing::PngLayout;

// Reads through stream buffer iterators, which skip no whitespace, so binary content arrives
// unchanged. A file that can't be opened gives an empty vector instead of an error, which the
// comparisons with non-empty content then catch.
std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Writes straight to the path, with neither a temporary file nor an error check, so that broken
// input can be placed on disk without going through write_file_atomic.
void put_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Repeatable pixels with no randomness. The i / 7 term keeps the bytes from simply repeating every
// 256: index 7 gives 259 + 1 = 260, stored as 4.
Image pattern(int w, int h, int c) {
    Image image(w, h, c);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7) & 0xff);
    }
    return image;
}

TEST(PngRoundTrip, EveryLayoutAndLevelReadsBackEqual) {
    TempDir dir;
    for (int channels : {1, 3, 4}) {
        for (int level : {0, 2, 9}) {
            // At 17 pixels wide, rows are 17, 51 or 68 bytes long, so a mix-up of width, channels
            // and row length shows up as different pixels.
            const Image image = pattern(17, 5, channels);
            const auto path = dir / "round.png";
            write_file_atomic(path, encode_png(image, level));
            EXPECT_EQ(read_image(path), image) << channels << " channels, level " << level;
        }
    }
}

TEST(PngEncode, SameImageGivesSameBytesAndLevelMatters) {
    const Image image = pattern(64, 32, 3);
    EXPECT_EQ(encode_png(image, 2), encode_png(image, 2));
    // Level 0 stores the data uncompressed and level 9 packs it hardest. Equal bytes would mean
    // that the level never reached the compressor.
    EXPECT_NE(encode_png(image, 0), encode_png(image, 9));
}

TEST(PngEncode, EveryFilterDecodesFromMemoryToTheSamePixels) {
    for (const int channels : {1, 3, 4}) {
        const Image image = pattern(37, 23, channels);
        for (const PngFilter filter : {PngFilter::Adaptive, PngFilter::Sub, PngFilter::None}) {
            const std::vector<std::uint8_t> bytes = encode_png(image, 2, filter);
            EXPECT_EQ(decode_png(bytes, "memory"), image) << channels;
            // The same input and filter must give the same bytes on a second run, for the adaptive
            // choice of filter as well.
            EXPECT_EQ(bytes, encode_png(image, 2, filter));
        }
    }
    // Three bytes are fewer than the eight of a PNG signature, so decoding has to fail before
    // there is any header to look at.
    const std::vector<std::uint8_t> junk{1, 2, 3};
    EXPECT_THROW(decode_png(junk, "memory"), ImageError);
}

TEST(PngEncode, RejectsWhatCannotBeAPng) {
    // The header fields still say 2 x 2 x 3 = 12 bytes while the buffer holds 11. An encoder that
    // trusted the fields would read past the end.
    Image bad_buffer(2, 2, 3);
    bad_buffer.pixels.pop_back();
    EXPECT_THROW(encode_png(Image()), ImageError);
    EXPECT_THROW(encode_png(Image(0, 3, 1)), ImageError);
    // 10 and -1 lie just outside the levels 0 to 9. zlib itself takes -1 as its default level, so
    // that refusal has to come from encode_png.
    EXPECT_THROW(encode_png(Image(2, 2, 1), 10), ImageError);
    EXPECT_THROW(encode_png(Image(2, 2, 1), -1), ImageError);
    EXPECT_THROW(encode_png(bad_buffer), ImageError);
}

// One stored PNG layout and the 8-bit image that read_image must make of it. The name appears in
// failure messages.
struct LayoutCase {
    const char* name;
    PngLayout layout;
    Image expected;
};

// Replaces the pixels that the constructor made with the given ones. The caller must pass exactly
// w * h * c bytes, because the size isn't checked here.
Image image_of(int w, int h, int c, std::vector<std::uint8_t> pixels) {
    Image image(w, h, c);
    image.pixels = std::move(pixels);
    return image;
}

// A PNG of one IHDR, one IDAT holding `data` deflated, and IEND.
std::vector<std::uint8_t> png_of(std::uint32_t width, std::uint32_t height,
                                 const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Appends one chunk: body length, four-letter type, body, CRC. The length counts the body
    // alone, while the CRC covers type and body, which is why the two are joined in `typed` first.
    const auto chunk = [&out](const char* type, const std::vector<std::uint8_t>& body) {
        // PNG integers are big-endian, so the highest byte goes first: a value of 16384 is written
        // as 00 00 40 00.
        for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(body.size() >> (8 * i)));
        // Takes exactly four characters and leaves out the terminating zero of the string literal.
        std::vector<std::uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        out.insert(out.end(), typed.begin(), typed.end());
        const auto crc = ::crc32(0, typed.data(), uInt(typed.size()));
        for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(crc >> (8 * i)));
    };
    std::vector<std::uint8_t> header;
    for (const std::uint32_t v : {width, height})
        for (int i = 3; i >= 0; --i) header.push_back(std::uint8_t(v >> (8 * i)));
    header.insert(header.end(), {8, 6, 0, 0, 0});  // 8-bit RGBA, not interlaced
    // packed_size goes in as the room available and comes back from compress2 as the bytes used.
    // The buffer must then be cut to it, or the IDAT chunk would end in unused bytes.
    uLongf packed_size = compressBound(uLong(data.size()));
    std::vector<std::uint8_t> packed(packed_size);
    ::compress2(packed.data(), &packed_size, data.data(), uLong(data.size()), 9);
    packed.resize(packed_size);
    chunk("IHDR", header);
    chunk("IDAT", packed);
    chunk("IEND", {});
    return out;
}

TEST(PngDecode, PictureLargerThanItsDataCanHoldIsRefusedBeforeDecoding) {
    // 69 bytes claiming 16384 x 16384 RGBA took a gigabyte and seconds before failing.
    try {
        // The header promises 16384 rows of 1 + 65536 bytes, but the deflated data holds 65 bytes.
        // Checking the message tells this early refusal apart from a decoder that fails later on.
        decode_png(png_of(16384, 16384, std::vector<std::uint8_t>(65, 0x80)), "huge.png");
        ADD_FAILURE() << "huge.png was read";
    } catch (const ImageError& e) {
        EXPECT_NE(std::string(e.what()).find("image data too short"), std::string::npos)
            << e.what();
    }
    // Flat pictures pack close to the limit and still read, interlaced or not.
    const std::vector<std::uint8_t> zeros(std::size_t(2000) * (1 + 3000 * 4), 0);
    // Each row is a filter byte and 3000 * 4 samples, 24,002,000 zeros in all. Deflate can shrink
    // data by roughly 1000 to 1 at best and such zeros come near that, so too strict a size check
    // would refuse this valid picture.
    EXPECT_EQ(decode_png(png_of(3000, 2000, zeros), "packed.png").width, 3000);
    for (const bool interlaced : {false, true}) {
        testing::PngLayout flat;
        flat.width = 2000;
        flat.height = 1500;
        flat.interlaced = interlaced;
        flat.rows.assign(std::size_t(2000) * 1500, 0);
        TempDir dir;
        ASSERT_TRUE(testing::write_png_file(dir / "flat.png", flat));
        EXPECT_EQ(read_image(dir / "flat.png").height, 1500) << interlaced;
    }
}

TEST(PngDecode, ExpandsEveryStoredLayoutTo8Bits) {
    std::vector<std::uint8_t> interlaced_rows;
    Image interlaced(9, 9, 3);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x) {
            for (int k = 0; k < 3; ++k) {
                // The largest value is 8 * 20 + 8 * 3 + 2 = 186, so nothing wraps, and
                // neighbouring pixels differ. A pixel put in the wrong place by the interlacing
                // passes is therefore noticed.
                const auto v = static_cast<std::uint8_t>(x * 20 + y * 3 + k);
                interlaced_rows.push_back(v);
                interlaced.row(y)[x * 3 + k] = v;
            }
        }
    }
    // Samples narrower than a byte are packed from the high bit: 1010 0000 is four grey pixels
    // 255, 0, 255, 0. 16-bit samples shrink to 8, so 0x8000 becomes 128. Transparency of any kind
    // makes four channels, with grey copied into all three colours. The palette's alpha list may
    // be shorter than the palette: with {0}, entry 0 is transparent and entry 1 stays at 255. A
    // transparent grey value of 7 keeps its colour and gets alpha 0.
    const LayoutCase cases[] = {
        {"grey 1-bit",
         {4, 1, PNG_COLOR_TYPE_GRAY, 1, false, {}, {}, {0b1010'0000}},
         image_of(4, 1, 1, {255, 0, 255, 0})},
        {"grey 16-bit",
         {2, 1, PNG_COLOR_TYPE_GRAY, 16, false, {}, {}, {0xff, 0xff, 0x80, 0x00}},
         image_of(2, 1, 1, {255, 128})},
        {"grey+alpha",
         {2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, {}, {}, {10, 255, 20, 0}},
         image_of(2, 1, 4, {10, 10, 10, 255, 20, 20, 20, 0})},
        {"palette",
         {3, 1, PNG_COLOR_TYPE_PALETTE, 8, false, {{1, 2, 3}, {40, 50, 60}}, {}, {1, 0, 1}},
         image_of(3, 1, 3, {40, 50, 60, 1, 2, 3, 40, 50, 60})},
        {"palette 4-bit with alpha",
         {2, 1, PNG_COLOR_TYPE_PALETTE, 4, false, {{1, 2, 3}, {40, 50, 60}}, {0}, {0x01}},
         image_of(2, 1, 4, {1, 2, 3, 0, 40, 50, 60, 255})},
        {"grey 8-bit with a transparent value",
         {3, 1, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}, {7, 9, 7}, png_color_16{0, 0, 0, 0, 7}},
         image_of(3, 1, 4, {7, 7, 7, 0, 9, 9, 9, 255, 7, 7, 7, 0})},
        {"grey+alpha 16-bit",
         {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, {}, {}, {0x40, 0x00, 0xff, 0xff}},
         image_of(1, 1, 4, {64, 64, 64, 255})},
        {"palette 1-bit",
         {8, 1, PNG_COLOR_TYPE_PALETTE, 1, false, {{0, 0, 0}, {9, 8, 7}}, {}, {0b0100'0001}},
         image_of(8, 1, 3,
                  {0, 0, 0, 9, 8, 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 8, 7})},
        {"RGB 16-bit",
         {1, 1, PNG_COLOR_TYPE_RGB, 16, false, {}, {}, {0x00, 0x00, 0x80, 0x00, 0xff, 0xff}},
         image_of(1, 1, 3, {0, 128, 255})},
        {"RGBA",
         {1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}, {1, 2, 3, 4}},
         image_of(1, 1, 4, {1, 2, 3, 4})},
        {"interlaced RGB",
         {9, 9, PNG_COLOR_TYPE_RGB, 8, true, {}, {}, interlaced_rows},
         interlaced},
    };
    TempDir dir;
    for (const auto& c : cases) {
        const auto path = dir / "layout.png";
        // The cases share one path, so the test must stop if a write fails. Otherwise the read
        // would pick up the file of the case before.
        ASSERT_TRUE(testing::write_png_file(path, c.layout)) << c.name;
        EXPECT_EQ(read_image(path), c.expected) << c.name;
    }
}

// Compresses to memory with libjpeg. The image must have one or three channels, since anything but
// one is declared as RGB. The standard error handler set here ends the process on a fatal error,
// so this suits valid input only.
std::vector<std::uint8_t> encode_jpeg(const Image& image) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    // A null buffer of size 0 makes libjpeg allocate and grow the output itself. The caller owns
    // that memory, and jpeg_destroy_compress doesn't release it, hence the std::free below.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = image.channels;
    info.in_color_space = image.channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults are derived from in_color_space, so that must be set first, and the quality
    // comes after because this call would reset it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    for (int y = 0; y < image.height; ++y) {
        // libjpeg takes rows as non-const pointers but only reads them when compressing.
        JSAMPROW row = const_cast<JSAMPROW>(image.row(y));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and size are final only after jpeg_finish_compress has flushed the output, so the
    // copy has to wait until here.
    std::vector<std::uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

TEST(JpegDecode, GreyAndColourKeepTheirLayout) {
    TempDir dir;
    for (int channels : {1, 3}) {
        const Image image(16, 8, channels, 90);
        const auto path = dir / "picture.jpg";
        put_bytes(path, encode_jpeg(image));
        const Image read = read_image(path);
        ASSERT_EQ(read.width, 16);
        ASSERT_EQ(read.height, 8);
        ASSERT_EQ(read.channels, channels);
        // JPEG is lossy and colour passes through another colour space, so even a flat picture may
        // come back slightly off. A tolerance of 2 allows for that.
        for (std::uint8_t v : read.pixels) EXPECT_NEAR(v, 90, 2);
    }
}

TEST(ReadImage, BadFilesThrowNamingTheFile) {
    TempDir dir;
    // Level 0 leaves about 4,840 bytes of rows unpacked, so the middle of the file, where it is
    // cut or altered below, lies in the image data and not in a header.
    std::vector<std::uint8_t> png = encode_png(pattern(40, 40, 3), 0);
    std::vector<std::uint8_t> jpeg = encode_jpeg(pattern(40, 40, 3));
    // The image data cut short but the file still closed by its end marker.
    std::vector<std::uint8_t> cut_data(jpeg.begin(),
                                       jpeg.begin() + std::ptrdiff_t(jpeg.size() / 2));
    cut_data.insert(cut_data.end(), {0xFF, 0xD9});
    std::vector<std::uint8_t> bad_crc = png;
    bad_crc[bad_crc.size() / 2] ^= 0x55;
    const std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    // Each entry stops the reader at a different stage. 40 bytes cover the signature (8) and the
    // whole IHDR chunk (25), then end inside the next chunk's length and type. Three bytes of JPEG
    // are the start marker and the first byte of the next one, enough to recognise the format but
    // not to read a size.
    const struct {
        const char* name;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"empty.png", {}},
        {"text.png", text},
        {"signature-only.png", {png.begin(), png.begin() + 8}},
        {"header-only.png", {png.begin(), png.begin() + 40}},
        {"half.png", {png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)}},
        {"bad-crc.png", bad_crc},
        {"half.jpg", {jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(jpeg.size() / 2)}},
        {"header.jpg", {jpeg.begin(), jpeg.begin() + 3}},
        {"cut-data.jpg", cut_data},
    };
    for (const auto& c : cases) {
        const auto path = dir / c.name;
        put_bytes(path, c.bytes);
        try {
            read_image(path);
            ADD_FAILURE() << c.name << " was read";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(path.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(read_image(dir / "missing.png"), ImageError);
    EXPECT_THROW(read_image(dir.path()), ImageError);
}

TEST(ReadImage, MissingFileSaysSo) {
    try {
        read_image("/nonexistent/folder/mask.png");
        FAIL();
    } catch (const ImageError& e) {
        // The whole text is compared, so the quoted path and the system's reason for the failure
        // are both part of what callers may rely on.
        EXPECT_STREQ(
            e.what(),
            "cannot read image file '/nonexistent/folder/mask.png': No such file or directory");
    }
}

// Files in `dir` other than `keep`: a failed write must leave no temporary file.
std::vector<std::string> other_files(const std::filesystem::path& dir, const std::string& keep) {
    std::vector<std::string> names;
    // Looks at the folder's direct entries by name only. A kept name may be a directory, and what
    // lies inside it isn't listed.
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().filename() != keep) names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(WriteFileAtomic, ReplacesTheFileWhole) {
    TempDir dir;
    const auto path = dir / "chart.png";
    const std::vector<std::uint8_t> first = {1, 2, 3};
    // Shorter than the first content on purpose: writing over the old file without truncating it
    // would leave 4, 5, 3.
    const std::vector<std::uint8_t> second = {4, 5};
    write_file_atomic(path, first);
    write_file_atomic(path, second);
    EXPECT_EQ(file_bytes(path), second);
    EXPECT_TRUE(other_files(dir.path(), "chart.png").empty());
}

TEST(WriteFileAtomic, NameNearTheLimitStillSaves) {
    TempDir dir;
    // 249 characters, where common file systems allow 255 bytes in a name. A temporary name made
    // by adding more than six characters to this one would be too long to create.
    const std::string name = std::string(245, 'a') + ".png";
    const std::vector<std::uint8_t> bytes = {7, 8, 9};
    write_file_atomic(dir / name, bytes);
    EXPECT_EQ(file_bytes(dir / name), bytes);
    EXPECT_TRUE(other_files(dir.path(), name).empty());
}

TEST(WriteFileAtomic, ReadOnlyFolderThrowsAndKeepsTheOldFile) {
    TempDir dir;
    const auto path = dir / "chart.png";
    const std::vector<std::uint8_t> old = {9, 9, 9};
    write_file_atomic(path, old);
    namespace fs = std::filesystem;
    // Creating or renaming a file needs write permission on its folder, not on the file. Read and
    // search rights stay for others too, so that the unprivileged user below can still reach the
    // folder.
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    // Returns a bool instead of using test assertions, because the child process below can pass
    // its result on only as an exit code.
    const auto write_fails = [&] {
        try {
            write_file_atomic(path, std::vector<std::uint8_t>{1});
        } catch (const ImageError&) {
            return true;
        }
        return false;
    };
    // In the child the group is changed first, since giving up the root user also gives up the
    // right to change groups. Exit code 2 means the switch failed, 1 that the write succeeded, and
    // 0 that it threw as expected. std::_Exit runs no destructors, so the child leaves the
    // parent's TempDir in place.
    if (::geteuid() == 0) {
        // Root writes into any folder: try it as an unprivileged user in a child.
        EXPECT_EXIT(
            {
                if (::setegid(65534) != 0 || ::seteuid(65534) != 0) std::_Exit(2);
                std::_Exit(write_fails() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    } else {
        EXPECT_TRUE(write_fails());
    }
    EXPECT_EQ(file_bytes(path), old);
    EXPECT_TRUE(other_files(dir.path(), "chart.png").empty());
}

TEST(WriteFileAtomic, FailedRenameRemovesTheTemporaryFile) {
    TempDir dir;
    const auto path = dir / "taken";
    // A file can't be renamed over a directory, so the target path itself makes the replacement
    // fail while the folder around it stays writable.
    std::filesystem::create_directory(path);
    put_bytes(path / "inside", std::vector<std::uint8_t>{7});
    EXPECT_THROW(write_file_atomic(path, std::vector<std::uint8_t>{1, 2}), ImageError);
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(other_files(dir.path(), "taken").empty());
    // Here the parent folder doesn't exist, so there is nowhere to put even a temporary file.
    EXPECT_THROW(write_file_atomic(dir / "no-such-folder" / "x.png", std::vector<std::uint8_t>{1}),
                 ImageError);
}

TEST(WriteFileAtomic, FailedWriteThrowsAndKeepsTheOldFile) {
    TempDir dir;
    const auto path = dir / "chart.png";
    const std::vector<std::uint8_t> old(100, 3);
    write_file_atomic(path, old);

    bool threw = false;
    {
        // The limit lies between the old file's 100 bytes and the new 10,000, so the write breaks
        // off partway. The block ends the life of the limit object before the checks that follow.
        const qv_testing::FileSizeLimit limit(4096);
        ASSERT_TRUE(limit.set());
        try {
            write_file_atomic(path, std::vector<std::uint8_t>(10000, 1));
        } catch (const ImageError& e) {
            threw = true;
            EXPECT_NE(std::string(e.what()).find("chart.png"), std::string::npos) << e.what();
        }
    }

    EXPECT_TRUE(threw);
    EXPECT_EQ(file_bytes(path), old);
    EXPECT_TRUE(other_files(dir.path(), "chart.png").empty());
}

// The mean of each k × k block of `image` (fewer pixels at the edges), rounded half up.
Image block_means(const Image& image, int k) {
    // Divides rounding up, so a short last block gets its own pixel: 7 columns with k = 2 give (7
    // + 1) / 2 = 4, the last one covering column 6 alone. Each block thus starts inside the image
    // and n is at least 1 in the division below.
    Image out((image.width + k - 1) / k, (image.height + k - 1) / k, image.channels);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            for (int c = 0; c < image.channels; ++c) {
                int sum = 0, n = 0;
                for (int sy = y * k; sy < std::min(image.height, (y + 1) * k); ++sy) {
                    for (int sx = x * k; sx < std::min(image.width, (x + 1) * k); ++sx, ++n)
                        sum += image.row(sy)[sx * image.channels + c];
                }
                // Adding n / 2 before the division rounds halves up: a sum of 10 over 4 pixels
                // gives (10 + 2) / 4 = 3 for a mean of 2.5.
                out.row(y)[x * image.channels + c] = std::uint8_t((sum + n / 2) / n);
            }
        }
    }
    return out;
}

// A picture longer than the bound is reduced while it is decoded (PNG rows by a
// whole factor, JPEG by DCT scaling), then resized the rest of the way.
TEST(ReadImageWithin, ReducesWhatIsLongerThanTheBound) {
    TempDir dir;
    // Factor 2, with a short last block of rows or columns: exact block means.
    for (const auto& [w, h] : {std::pair(10, 7), std::pair(7, 10)}) {
        const Image image = pattern(w, h, 3);
        put_bytes(dir / "p.png", encode_png(image, 1));
        // 10 over a bound of 5 is exactly 2, so no resize follows and the pixels can be compared
        // one by one. The 10 x 7 picture becomes 5 x 4, its last row made from a single source
        // row.
        EXPECT_EQ(read_image(dir / "p.png", 5, Oversize::Reduce), block_means(image, 2))
            << w << " x " << h;
    }
    struct Case {
        const char* name;
        Image image;
        bool interlaced;
        bool jpeg;
        int longest;
        Size expected;
    };
    // 43 x 20 within 16 is halved to 22 x 10 first, as a factor of 3 would fall below 16, and then
    // resized to 16 x 7 (20 * 16 / 43 is 7.4). 200 x 100 within 30 is decoded at a quarter, 50 x
    // 25, because an eighth would give only 25 across.
    const Case cases[] = {
        {"fits", pattern(40, 20, 3), false, false, 40, {40, 20}},
        {"factor 4", pattern(64, 32, 4), false, false, 16, {16, 8}},
        {"factor 2, then resized", pattern(43, 20, 1), false, false, 16, {16, 7}},
        {"interlaced, reduced after", pattern(64, 32, 3), true, false, 16, {16, 8}},
        {"JPEG by a quarter, then resized", pattern(200, 100, 3), false, true, 30, {30, 15}},
        {"JPEG that fits", pattern(32, 16, 1), false, true, 32, {32, 16}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name has no extension and serves both formats, so the reader has to tell PNG from
        // JPEG by content.
        const auto path = dir / "picture";
        if (c.jpeg) {
            put_bytes(path, encode_jpeg(c.image));
        } else {
            PngLayout layout;
            layout.width = c.image.width;
            layout.height = c.image.height;
            layout.color_type = c.image.channels == 1   ? PNG_COLOR_TYPE_GRAY
                                : c.image.channels == 3 ? PNG_COLOR_TYPE_RGB
                                                        : PNG_COLOR_TYPE_RGB_ALPHA;
            layout.interlaced = c.interlaced;
            layout.rows = c.image.pixels;
            ASSERT_TRUE(testing::write_png_file(path, layout));
        }
        const Image read = read_image(path, c.longest, Oversize::Reduce);
        EXPECT_EQ((Size{read.width, read.height}), c.expected);
        EXPECT_EQ(read.channels, c.image.channels);
        // A picture within the bound must come back exactly as from a plain read. For the reduced
        // ones only size and channels are checked here.
        if (c.expected == Size{c.image.width, c.image.height}) {
            EXPECT_EQ(read, read_image(path));
        }
    }
}

TEST(ReadImageWithin, RefusesWhatIsLongerThanTheBoundBeforeDecoding) {
    TempDir dir;
    put_bytes(dir / "p.png", encode_png(pattern(40, 20, 3), 1));
    put_bytes(dir / "p.jpg", encode_jpeg(pattern(20, 40, 3)));
    // Only the header is read: a PNG claiming 16384 × 16384 with no data is told by its size.
    put_bytes(dir / "huge.png", png_of(16384, 16384, std::vector<std::uint8_t>(65, 0x80)));
    // Bounds of 40 and 39 sit on either side of the longest side, which shows that a side equal to
    // the bound is accepted. The JPEG is taller than wide, so its height must count too. An empty
    // `refused` means the picture is to be read.
    const struct {
        const char* file;
        int longest;
        std::optional<Size> refused;
    } cases[] = {
        {"p.png", 40, std::nullopt},
        {"p.png", 39, Size{40, 20}},
        {"p.jpg", 40, std::nullopt},
        {"p.jpg", 39, Size{20, 40}},
        {"huge.png", 2112, Size{16384, 16384}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " within " + std::to_string(c.longest));
        const auto path = dir / c.file;
        // Only ImageTooLarge is caught. If huge.png were refused for its short data instead of its
        // size, that other error would escape and fail the test.
        try {
            const Image read = read_image(path, c.longest, Oversize::Refuse);
            EXPECT_FALSE(c.refused) << "read";
            EXPECT_EQ(read, read_image(path));
        } catch (const ImageTooLarge& e) {
            // Must stop the test here when no refusal was expected, because the next line
            // dereferences the optional.
            ASSERT_TRUE(c.refused) << e.what();
            EXPECT_EQ((Size{e.width, e.height}), *c.refused);
            EXPECT_EQ(std::string(e.what()),
                      fmt::format("image file '{}' is {} × {} pixels, more than {} on a side",
                                  path.string(), e.width, e.height, c.longest));
        }
    }
}

}  // namespace
}  // namespace imaging
