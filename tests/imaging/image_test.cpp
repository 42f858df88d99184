/*
 * Holds the basic image operations to small pictures whose results can be worked out by hand:
 * channel conversion, layout checks, bounding box, crop and mirror. Expected images are mostly
 * spelled out as literal bytes, row after row with the channels of a pixel side by side, and
 * compared whole with the computed ones. Each test builds its own images, so the order of the
 * tests does not matter.
 */
#include "imaging/image.hpp"

#include <gtest/gtest.h>

namespace imaging {
namespace {

// Replaces the buffer without checking its length, so `pixels` must hold exactly w * h * c bytes;
// only the layout goes through the constructor.
Image make(int w, int h, int c, std::vector<std::uint8_t> pixels) {
    Image image(w, h, c);
    image.pixels = std::move(pixels);
    return image;
}

TEST(ImageLayout, ConversionsKeepOrDeriveChannels) {
    const Image rgba =
        make(4, 1, 4, {255, 0, 0, 10, 0, 255, 0, 20, 0, 0, 255, 30, 255, 255, 255, 0});
    // The greys fit the usual 0.299, 0.587, 0.114 weights with the fraction cut: 0.587 * 255 =
    // 149.7 gives 149. Alpha plays no part, since the white pixel with alpha 0 still gives 255.
    EXPECT_EQ(to_gray(rgba), make(4, 1, 1, {76, 149, 29, 255}));
    EXPECT_EQ(to_rgb(rgba), make(4, 1, 3, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255}));
    EXPECT_EQ(to_rgba(rgba), rgba);

    const Image gray = make(2, 1, 1, {0, 200});
    EXPECT_EQ(to_rgb(gray), make(2, 1, 3, {0, 0, 0, 200, 200, 200}));
    EXPECT_EQ(to_rgba(gray), make(2, 1, 4, {0, 0, 0, 255, 200, 200, 200, 255}));
    // Three equal channels must weigh back to the same value, 200 to 200, or grey would drift on
    // each round trip.
    EXPECT_EQ(to_gray(to_rgb(gray)), gray);
}

TEST(ImageLayout, ConstructorRejectsBadLayouts) {
    EXPECT_THROW(Image(2, 2, 2), ImageError);
    EXPECT_THROW(Image(-1, 2, 1), ImageError);
    // An image without pixels may also have no channels.
    EXPECT_NO_THROW(Image(0, 0, 0));
}

struct BboxCase {
    const char* name;
    Image image;
    std::optional<Box> expected;
};

TEST(ImageBbox, FindsNonZeroPixelsInAnyChannel) {
    Image corner(5, 4, 1);
    corner.row(3)[4] = 1;
    Image spread(5, 4, 1);
    spread.row(1)[3] = 9;
    spread.row(2)[1] = 9;
    Image alpha_only(3, 3, 4);
    // Pixel 1 of the row, channel 3: a pixel counts even when its colour is zero.
    alpha_only.row(1)[1 * 4 + 3] = 1;
    // Rows longer than a word, so empty stretches are skipped eight bytes at a time.
    Image ends(21, 3, 1);
    ends.row(1)[0] = 1;
    ends.row(2)[20] = 1;
    Image middle(40, 2, 1);
    middle.row(1)[19] = 5;
    Image green_last(7, 2, 3);
    // Byte 19 of a 21-byte row, past the last whole group of eight. It must map back to pixel 19 /
    // 3 = 6.
    green_last.row(0)[6 * 3 + 1] = 2;
    const BboxCase cases[] = {
        {"first and last of long rows", ends, Box{0, 1, 21, 3}},
        {"middle of a long row", middle, Box{19, 1, 20, 2}},
        {"a channel of the last pixel", green_last, Box{6, 0, 7, 1}},
        {"all zero", Image(5, 4, 1), std::nullopt},  {"empty", Image(0, 0, 1), std::nullopt},
        {"last pixel", corner, Box{4, 3, 5, 4}},     {"two pixels", spread, Box{1, 1, 4, 3}},
        {"alpha only", alpha_only, Box{1, 1, 2, 2}}, {"full", Image(3, 2, 3, 7), Box{0, 0, 3, 2}},
    };
    // Boxes are half-open: the single pixel at (4, 3) gives {4, 3, 5, 4}.
    for (const auto& c : cases) {
        EXPECT_EQ(bbox(c.image), c.expected) << c.name;
    }
}

TEST(ImageCrop, CopiesTheBoxAndRejectsBoxesOutside) {
    // 36 bytes, each holding its own index, so a byte copied from the wrong place shows.
    Image image(4, 3, 3);
    for (std::size_t i = 0; i < image.pixels.size(); ++i)
        image.pixels[i] = static_cast<std::uint8_t>(i);
    const Image part = crop(image, Box{1, 1, 3, 3});
    ASSERT_EQ(part.width, 2);
    ASSERT_EQ(part.height, 2);
    EXPECT_EQ(part.row(0)[0], image.row(1)[3]);
    // Last byte of the part: pixel 1 of its second row is source pixel 2, whose third channel is
    // byte 2 * 3 + 2 = 8.
    EXPECT_EQ(part.row(1)[5], image.row(2)[8]);
    EXPECT_EQ(crop(image, Box{0, 0, 4, 3}), image);
    EXPECT_TRUE(crop(image, Box{2, 2, 2, 2}).empty());

    // Left of the image, too wide, too tall, and x1 before x0. An empty box inside the image, as
    // above, is allowed.
    for (const Box& outside :
         {Box{-1, 0, 2, 2}, Box{0, 0, 5, 3}, Box{0, 0, 4, 4}, Box{3, 0, 2, 1}}) {
        EXPECT_THROW(crop(image, outside), ImageError);
    }
}

TEST(ImageMirror, ReversesEachRowKeepingChannelOrder) {
    const Image rgb =
        make(3, 2, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18});
    // Pixels change places but their bytes do not: 1 2 3 moves to the end of its row, still as 1 2
    // 3.
    EXPECT_EQ(mirror(rgb),
              make(3, 2, 3, {7, 8, 9, 4, 5, 6, 1, 2, 3, 16, 17, 18, 13, 14, 15, 10, 11, 12}));
    EXPECT_EQ(mirror(mirror(rgb)), rgb);
    EXPECT_EQ(mirror(make(2, 1, 1, {5, 6})), make(2, 1, 1, {6, 5}));
    EXPECT_TRUE(mirror(Image()).empty());
}

}  // namespace
}  // namespace imaging
