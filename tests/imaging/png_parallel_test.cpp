/*
 * Takes the output of the parallel PNG encoder apart to show that the thread count leaves no trace
 * in it. Each image is encoded with one thread as the reference, then with other thread counts,
 * which must give identical bytes. The reference is then read back in two ways: through the
 * decoder, where the width allows, and by walking its chunks, joining the IDAT data and inflating
 * it with zlib, which bypasses the project's own reader. A last test covers input the encoder must
 * refuse.
 */
#include <zlib.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "imaging/image.hpp"

namespace imaging {
namespace {

// i * 37 alone would repeat every 256 bytes; the two slower terms shift it along the image, so
// pieces joined in the wrong order do not pass for each other.
Image pattern(int w, int h, int c) {
    Image image(w, h, c);
    for (std::size_t i = 0; i < image.pixels.size(); ++i) {
        image.pixels[i] = static_cast<std::uint8_t>((i * 37 + i / 7 + i / 5000) & 0xff);
    }
    return image;
}

// PNG stores numbers with the high byte first: 0, 0, 1, 44 is 300. Each byte is widened before its
// shift, because a byte of 128 or more shifted by 24 does not fit a signed int.
std::uint32_t u32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

/// The chunk types in order and the IDAT data joined, each chunk's CRC checked.
struct Chunks {
    // A space follows each type, as in "IHDR IDAT IEND ", so every entry takes five characters.
    std::string types;
    std::vector<std::uint8_t> idat;
};

Chunks read_chunks(const std::vector<std::uint8_t>& png) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Chunks out;
    EXPECT_TRUE(png.size() >= 8 && std::memcmp(png.data(), signature, 8) == 0);
    std::size_t at = 8;
    // A chunk takes 12 bytes besides its data: length, type and CRC, four each. One that claims to
    // run past the end stops the walk, and the check of `at` after the loop then fails.
    while (at + 12 <= png.size()) {
        const std::uint32_t size = u32(&png[at]);
        if (at + 12 + size > png.size()) break;
        const std::uint8_t* type = &png[at + 4];
        // The CRC covers the type and the data but not the length, hence size + 4 bytes starting
        // at the type.
        EXPECT_EQ(u32(type + 4 + size), crc32(0, type, size + 4)) << "chunk at " << at;
        out.types += std::string(reinterpret_cast<const char*>(type), 4) + " ";
        if (std::memcmp(type, "IDAT", 4) == 0)
            out.idat.insert(out.idat.end(), type + 4, type + 4 + size);
        at += 12 + size;
    }
    EXPECT_EQ(at, png.size()) << "bytes after the last chunk";
    return out;
}

TEST(PngEncodeParallel, OneZlibStreamOfTheRowsWhateverTheThreads) {
    struct Case {
        const char* name;
        Image image;
    };
    // One piece; several, the last one short; rows longer than a piece.
    const Case cases[] = {{"small grey", pattern(17, 5, 1)},
                          {"four pieces RGBA", pattern(300, 700, 4)},
                          {"wide RGB", pattern(90000, 3, 3)}};
    for (const Case& c : cases) {
        for (const int level : {0, 2, 9}) {
            const std::vector<std::uint8_t> png = encode_png_parallel(c.image, level, 1);
            for (const int threads : {2, 3, 8, 0}) {
                EXPECT_EQ(encode_png_parallel(c.image, level, threads), png)
                    << c.name << ", level " << level << ", " << threads << " threads";
            }
            if (c.image.width <= 32767) {  // the decoder refuses wider images
                EXPECT_EQ(decode_png(png, "memory"), c.image) << c.name << ", level " << level;
            }

            // zlib itself checks the stream's Adler-32; the rows come back unfiltered.
            const Chunks chunks = read_chunks(png);
            EXPECT_EQ(chunks.types.substr(0, 10), "IHDR IDAT ") << c.name;
            EXPECT_EQ(chunks.types.substr(chunks.types.size() - 5), "IEND ") << c.name;
            const std::size_t row = static_cast<std::size_t>(c.image.width) * c.image.channels;
            // One filter byte before each row, plus one spare byte at the end. With the spare, a
            // stream one byte too long still inflates and is caught by the size check instead of
            // filling the buffer exactly.
            std::vector<std::uint8_t> raw(c.image.height * (row + 1) + 1);
            // In: the room in `raw`. Out: the bytes inflated.
            uLongf size = raw.size();
            ASSERT_EQ(uncompress(raw.data(), &size, chunks.idat.data(), chunks.idat.size()), Z_OK)
                << c.name << ", level " << level;
            ASSERT_EQ(size, raw.size() - 1) << c.name;
            for (int y = 0; y < c.image.height; ++y) {
                const std::uint8_t* line = raw.data() + y * (row + 1);
                // Filter type 0 means the row is stored as it is, which is what lets the next line
                // compare it directly with the pixels.
                EXPECT_EQ(line[0], 0) << c.name << " row " << y;
                EXPECT_EQ(std::memcmp(line + 1, c.image.row(y), row), 0) << c.name << " row " << y;
            }
        }
    }
}

TEST(PngEncodeParallel, RejectsWhatCannotBeAPng) {
    // Leaves 11 bytes where the 2x2 RGB layout needs 12.
    Image bad_buffer(2, 2, 3);
    bad_buffer.pixels.pop_back();
    EXPECT_THROW(encode_png_parallel(Image(), 2), ImageError);
    EXPECT_THROW(encode_png_parallel(Image(2, 2, 2), 2), ImageError);
    EXPECT_THROW(encode_png_parallel(Image(2, 2, 1), 10), ImageError);
    EXPECT_THROW(encode_png_parallel(bad_buffer, 2), ImageError);
}

}  // namespace
}  // namespace imaging
