/*
 * Holds the resizing functions to properties that need no stored pictures. Flat images must stay
 * flat, grey must match RGB, a window must equal the crop of the whole result, and bilinear
 * enlargement is compared with a slow version in doubles written here. Random images come from
 * fixed seeds, so each run sees the same pixels. Failure messages carry the filter, the channels
 * or the sizes, because most checks run inside nested loops.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "imaging/image.hpp"

namespace imaging {
namespace {

// Used for failure messages only. A filter without its own case is reported as "lanczos".
const char* filter_name(Filter f) {
    switch (f) {
        case Filter::Nearest:
            return "nearest";
        case Filter::Bilinear:
            return "bilinear";
        default:
            return "lanczos";
    }
}

// The loops over all filters read this list, so a filter left out of it goes untested there.
constexpr Filter all_filters[] = {Filter::Nearest, Filter::Bilinear, Filter::Lanczos3};

// Exact equality demands that the weights of each output pixel add up to one after any rounding; a
// sum slightly short would turn 173 into 172. The sizes shrink, enlarge, and do both at once, as
// in 100x8 to 9x20.
TEST(Resize, ConstantImageStaysConstant) {
    const struct {
        int w, h, to_w, to_h;
    } sizes[] = {
        {40, 30, 20, 15}, {40, 30, 7, 3}, {10, 10, 33, 21}, {100, 8, 9, 20}, {640, 480, 512, 384}};
    // Opaque RGBA included: its premultiplied form is exact.
    for (int channels : {1, 3, 4}) {
        for (const auto& s : sizes) {
            const Image source(s.w, s.h, channels, channels == 4 ? 255 : 173);
            for (Filter f : all_filters) {
                const Image out = resize(source, s.to_w, s.to_h, f);
                EXPECT_EQ(out, Image(s.to_w, s.to_h, channels, channels == 4 ? 255 : 173))
                    << filter_name(f) << " " << channels << "ch " << s.w << "x" << s.h << " to "
                    << s.to_w << "x" << s.to_h;
            }
        }
    }
}

TEST(Resize, SemiTransparentConstantStaysWithinOneLevel) {
    // Filtering premultiplied 8-bit values cannot hold every colour of a
    // semi-transparent pixel exactly: one level off is the best it can do.
    Image image(30, 20, 4);
    // With alpha 173, a colour of 173 becomes 173 * 173 / 255 = 117 when premultiplied, and 117 *
    // 255 / 173 = 172 on the way back: one level lost without any filtering.
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
        image.pixels[i] = 173, image.pixels[i + 1] = 40, image.pixels[i + 2] = 250,
        image.pixels[i + 3] = 173;
    }
    for (Filter f : all_filters) {
        const Image out = resize(image, 11, 7, f);
        for (std::size_t i = 0; i < out.pixels.size(); ++i) {
            // All source pixels are the same, so the first four bytes give the expected value for
            // every output pixel.
            EXPECT_NEAR(out.pixels[i], image.pixels[i % 4], 1)
                << filter_name(f) << " channel " << i % 4;
        }
    }
}

// Any even mix of 0 and 255 is 127.5, so both 127 and 128 pass. Picking single source pixels would
// give 0 or 255 instead, which is why Nearest is left out.
TEST(Resize, HalvingACheckerboardAverages) {
    Image board(32, 32, 1);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) board.row(y)[x] = (x + y) % 2 ? 255 : 0;
    }
    for (Filter f : {Filter::Bilinear, Filter::Lanczos3}) {
        const Image out = resize(board, 16, 16, f);
        // The border sees the edge pixels repeated, which breaks the pattern.
        for (int y = 2; y < 14; ++y) {
            for (int x = 2; x < 14; ++x) EXPECT_NEAR(out.row(y)[x], 127.5, 1.0) << filter_name(f);
        }
    }
}

TEST(Resize, GreyStaysGreyAndMatchesTheColourPath) {
    Image ramp(50, 20, 1);
    for (int y = 0; y < 20; ++y) {
        // The top values wrap: x = 49, y = 19 gives 264, stored as 8. The ramp therefore also has
        // a sharp step in one corner.
        for (int x = 0; x < 50; ++x) ramp.row(y)[x] = static_cast<std::uint8_t>(x * 5 + y);
    }
    for (Filter f : all_filters) {
        // One size reduces both axes, the other enlarges both.
        for (auto [w, h] : {std::pair{17, 9}, std::pair{120, 41}}) {
            const Image grey = resize(ramp, w, h, f);
            ASSERT_EQ(grey.channels, 1);
            // Converting before or after the resize must give the same bytes, so the one-channel
            // and three-channel paths have to round alike.
            EXPECT_EQ(to_rgb(grey), resize(to_rgb(ramp), w, h, f))
                << filter_name(f) << " " << w << "x" << h;
        }
    }
}

TEST(Resize, LargeImagesSplitIntoBandsGiveTheSamePixels) {
    // Each column of a tall ramp resized down its height alone is a small job;
    // 300 such columns side by side make a large one that runs in bands.
    Image column(1, 1000, 1);
    for (int y = 0; y < 1000; ++y) column.row(y)[0] = static_cast<std::uint8_t>((y * 7) % 256);
    Image wide(300, 1000, 1);
    for (int y = 0; y < 1000; ++y) std::fill_n(wide.row(y), 300, column.row(y)[0]);
    for (Filter f : all_filters) {
        for (int h : {800, 1300}) {
            // The width stays 1, so only the rows are resampled, and this small result serves as
            // the reference for the wide image.
            const Image one = resize(column, 1, h, f);
            const Image many = resize(wide, 300, h, f);
            for (int y = 0; y < h; ++y) {
                // The first and last columns stand for the row; each column of the source is the
                // same.
                ASSERT_EQ(many.row(y)[0], one.row(y)[0]) << filter_name(f) << " row " << y;
                ASSERT_EQ(many.row(y)[299], one.row(y)[0]) << filter_name(f) << " row " << y;
            }
            // The window starts at row 100 of the result, so its row y is row y + 100 of the
            // reference. Bands laid out from the window's own top must still sample the same
            // source rows.
            const Image part = resize_window(wide, 300, h, Box{0, 100, 300, h - 50}, f);
            for (int y = 0; y < part.height; ++y) {
                ASSERT_EQ(part.row(y)[150], one.row(y + 100)[0])
                    << filter_name(f) << " window row " << y;
            }
        }
    }
}

// Bilinear on pixel centres, the edge pixels repeated outward, in doubles.
Image plain_bilinear(const Image& image, int w, int h, const Box& window) {
    // Finds the two source pixels around an output pixel's centre and the share of the second.
    // Going from 2 to 4 pixels, x = 1 lands at 1.5 * 2 / 4 - 0.5 = 0.25: pixels 0 and 1, share
    // 0.25. For x = 0 the position is -0.25, and floor gives -1 where a plain cast would give 0
    // and a negative share. Both indices then clamp to 0, so the edge pixel is taken whole. With
    // two taps and no wider support, this is a reference for enlarging or keeping a size, not for
    // reducing.
    const auto taps = [](int x, int size, int full, int& i0, int& i1, double& t) {
        const double pos = (x + 0.5) * size / full - 0.5;
        const double f = std::floor(pos);
        t = pos - f;
        i0 = std::clamp(static_cast<int>(f), 0, size - 1);
        i1 = std::clamp(static_cast<int>(f) + 1, 0, size - 1);
    };
    const int c = image.channels;
    Image out(window.x1 - window.x0, window.y1 - window.y0, c);
    for (int y = window.y0; y < window.y1; ++y) {
        int y0, y1;
        double ty;
        taps(y, image.height, h, y0, y1, ty);
        for (int x = window.x0; x < window.x1; ++x) {
            int x0, x1;
            double tx;
            taps(x, image.width, w, x0, x1, tx);
            for (int k = 0; k < c; ++k) {
                const auto at = [&](int xx, int yy) { return image.row(yy)[xx * c + k]; };
                const double top = at(x0, y0) * (1 - tx) + at(x1, y0) * tx;
                const double bottom = at(x0, y1) * (1 - tx) + at(x1, y1) * tx;
                // The only rounding in this function, so the reference carries no error from one
                // axis into the other. The shares lie between 0 and 1, which keeps the result
                // within 0 to 255.
                out.row(y - window.y0)[(x - window.x0) * c + k] =
                    static_cast<std::uint8_t>(std::lround(top * (1 - ty) + bottom * ty));
            }
        }
    }
    return out;
}

// Sample points fall on the middle of 1/256-pixel phases and the first axis is
// rounded to 8 bits before the second: each costs up to half a level where
// neighbours differ by the full 255, so a checkerboard, every neighbour a full
// step away, may land 2 levels off the exact value; this noise stays within 1.
TEST(Resize, BilinearEnlargementIsThePlainOneWithinALevel) {
    const struct {
        int sw, sh, w, h;
        Box window;
    } cases[] = {
        {5, 3, 19, 7, {0, 0, 19, 7}},        // a few pixels, every edge in reach
        {45, 20, 90, 40, {0, 0, 90, 40}},    // twice, rows wider than a vector step
        {45, 20, 131, 67, {10, 5, 97, 60}},  // odd scale, a window inside
        {45, 20, 45, 71, {3, 0, 40, 71}},    // width kept
        {45, 20, 100, 20, {0, 2, 100, 19}},  // height kept
        {1, 1, 7, 3, {0, 0, 7, 3}},          // one pixel spread
    };
    // One generator runs through all the cases, so the noise of each depends on those before it.
    // Adding or moving a case changes the later images, and the limit of one level is then tested
    // on different noise.
    std::mt19937 rng(12);
    for (int channels : {1, 3}) {
        for (const bool noise : {true, false}) {
            for (const auto& c : cases) {
                Image image(c.sw, c.sh, channels);
                for (std::size_t i = 0; i < image.pixels.size(); ++i) {
                    // i / channels is the pixel number, so all channels of a pixel share one
                    // checker value. With 5 columns and 3 channels, byte 17 belongs to pixel 5: x
                    // = 0, y = 1, value 255.
                    const std::size_t x = i / channels % c.sw, y = i / channels / c.sw;
                    image.pixels[i] = noise ? static_cast<std::uint8_t>(rng())
                                            : static_cast<std::uint8_t>((x + y) % 2 * 255);
                }
                const Image got = resize_window(image, c.w, c.h, c.window, Filter::Bilinear);
                const Image want = plain_bilinear(image, c.w, c.h, c.window);
                ASSERT_EQ(got.width, want.width);
                ASSERT_EQ(got.height, want.height);
                // Keeps only the largest difference, so a bad case gives one message rather than
                // one per byte.
                int worst = 0;
                for (std::size_t i = 0; i < got.pixels.size(); ++i)
                    worst = std::max(worst, std::abs(got.pixels[i] - want.pixels[i]));
                EXPECT_LE(worst, noise ? 1 : 2)
                    << channels << "ch " << (noise ? "noise " : "checker ") << c.sw << "x" << c.sh
                    << " to " << c.w << "x" << c.h;
            }
        }
    }
}

// The window is given in pixels of the resized image, not of the source: {10, 5, 61, 33} of a
// 90x40 result is a 51x28 image. The match must be exact, so cutting early may not change sampling
// positions or rounding.
TEST(ResizeWindow, GivesThePixelsOfTheCroppedWholeResult) {
    const struct {
        int w, h;
        Box window;
    } cases[] = {
        {90, 40, {0, 0, 90, 40}},    // whole
        {90, 40, {10, 5, 61, 33}},   // inside, both axes change
        {90, 40, {89, 39, 90, 40}},  // last pixel
        {13, 7, {2, 1, 12, 7}},      // reduced
        {45, 40, {3, 2, 40, 38}},    // height kept: columns cut, rows resampled
        {90, 20, {5, 4, 60, 9}},     // width kept: rows resampled, columns cut
        {45, 20, {7, 3, 7, 9}},      // empty window
    };
    for (int channels : {1, 3, 4}) {
        // 251 is prime and no row length here is a multiple of it, so neighbouring rows differ and
        // a row taken from the wrong place shows.
        const Image image = [&] {
            Image im(45, 20, channels);
            for (std::size_t i = 0; i < im.pixels.size(); ++i)
                im.pixels[i] = static_cast<std::uint8_t>(i * 31 % 251);
            return im;
        }();
        for (Filter f : all_filters) {
            for (const auto& c : cases) {
                EXPECT_EQ(resize_window(image, c.w, c.h, c.window, f),
                          crop(resize(image, c.w, c.h, f), c.window))
                    << filter_name(f) << " " << channels << "ch to " << c.w << "x" << c.h
                    << " window " << c.window.x0 << "," << c.window.y0 << "," << c.window.x1 << ","
                    << c.window.y1;
            }
        }
    }
    const Image image(10, 10, 1);
    // One edge outside on the left, one pixel too wide, then x1 before x0.
    EXPECT_THROW(resize_window(image, 20, 20, Box{-1, 0, 5, 5}, Filter::Bilinear), ImageError);
    EXPECT_THROW(resize_window(image, 20, 20, Box{0, 0, 21, 5}, Filter::Bilinear), ImageError);
    EXPECT_THROW(resize_window(image, 20, 20, Box{5, 0, 4, 5}, Filter::Bilinear), ImageError);
    // The window itself is valid here; only the width of the whole result is over the limit, and
    // that must be refused although few pixels are asked for.
    EXPECT_THROW(resize_window(image, max_resize_side + 1, 20, Box{0, 0, 5, 5}, Filter::Bilinear),
                 ImageError);
}

// Colour has to be weighted by alpha. A pixel half covered by the red holds 100 with alpha 128,
// which divides back to 100 * 255 / 128 = 199, next to the original 200. Averaging plain channels
// would give about 100 red and let green from the invisible half leak in.
TEST(Resize, TransparentPixelsLendNoColour) {
    Image image(8, 8, 4);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            std::uint8_t* p = image.row(y) + x * 4;
            if (x < 4) {
                p[0] = 200, p[3] = 255;  // opaque red
            } else {
                p[1] = 255, p[3] = 0;  // transparent green
            }
        }
    }
    for (Filter f : {Filter::Bilinear, Filter::Lanczos3}) {
        const Image out = resize(image, 3, 3, f);
        for (int i = 0; i < 9; ++i) {
            const std::uint8_t* p = out.pixels.data() + i * 4;
            // Must hold for all nine pixels, including those that mix both halves and those with
            // alpha 0.
            EXPECT_EQ(p[1], 0) << filter_name(f);
            // Lanczos rings where the alpha steps; bilinear keeps the colour.
            if (f == Filter::Bilinear && p[3] != 0) {
                EXPECT_NEAR(p[0], 200, 1);
            }
        }
    }
}

// The centres of the four output columns fall at 0.25, 0.75, 1.25 and 1.75 in the source, so each
// source pixel is taken twice. The single row is repeated for the second output row.
TEST(Resize, NearestEnlargementRepeatsPixels) {
    Image image(2, 1, 1);
    image.pixels = {10, 20};
    Image expected(4, 2, 1);
    expected.pixels = {10, 10, 20, 20, 10, 10, 20, 20};
    EXPECT_EQ(resize(image, 4, 2, Filter::Nearest), expected);
}

TEST(Resize, SameSizeIsACopyAndBadSizesThrow) {
    const Image image(5, 4, 3, 9);
    // Lanczos3 would show any needless filtering here, as the pixels must come back unchanged.
    EXPECT_EQ(resize(image, 5, 4, Filter::Lanczos3), image);
    EXPECT_THROW(resize(image, 0, 4, Filter::Bilinear), ImageError);
    EXPECT_THROW(resize(image, 5, -1, Filter::Bilinear), ImageError);
    // An image without pixels has nothing to sample, even when the target size is valid.
    EXPECT_THROW(resize(Image(), 5, 5, Filter::Bilinear), ImageError);
}

// The words hold the pixels of the RGB (or grey) resize, whatever path makes them,
// and nothing is written between rows.
TEST(ResizeXrgb, HoldsThePixelsOfTheBilinearResize) {
    const struct {
        int sw, sh, w, h;
    } cases[] = {
        {700, 333, 1210, 576},  // a render on the default canvas
        {5, 3, 19, 7},          // odd widths, every edge in reach
        {45, 20, 45, 71},       // width kept
        {45, 20, 100, 20},      // height kept
        {1, 1, 7, 3},           // one pixel spread
        {45, 20, 13, 7},        // reduced
        {45, 20, 90, 10},       // enlarged across, reduced down
        {45, 20, 45, 20},       // same size
    };
    std::mt19937 rng(5);
    // Each row is given three words more than it needs, so the stride differs from the width and
    // writes past the end of a row can be seen.
    constexpr int pad = 3;
    // Its top byte is not zero, while the top byte of each expected word is, so an untouched word
    // cannot pass for a pixel.
    constexpr std::uint32_t unwritten = 0xdeadbeef;
    for (int channels : {1, 3}) {
        for (const auto& c : cases) {
            Image image(c.sw, c.sh, channels);
            for (auto& v : image.pixels) v = static_cast<std::uint8_t>(rng());
            const Image want = to_rgb(resize(image, c.w, c.h, Filter::Bilinear));
            std::vector<std::uint32_t> words(static_cast<std::size_t>(c.w + pad) * c.h, unwritten);
            resize_xrgb(image, c.w, c.h, words.data(), c.w + pad);
            int wrong = 0;
            for (int y = 0; y < c.h; ++y) {
                for (int x = 0; x < c.w; ++x) {
                    const std::uint8_t* p = want.row(y) + 3 * x;
                    // Red goes into bits 16 to 23, green into 8 to 15 and blue into the lowest
                    // eight, with the top byte zero: 1, 2, 3 becomes 0x00010203.
                    const std::uint32_t expected =
                        std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2];
                    wrong += words[static_cast<std::size_t>(y) * (c.w + pad) + x] != expected;
                }
                // The extra words must still hold the marker after the call, including those
                // behind the last row.
                for (int x = c.w; x < c.w + pad; ++x)
                    wrong += words[static_cast<std::size_t>(y) * (c.w + pad) + x] != unwritten;
            }
            EXPECT_EQ(wrong, 0) << channels << "ch " << c.sw << "x" << c.sh << " to " << c.w << "x"
                                << c.h;
        }
    }
    // 100 words are enough for 8 rows of 8, so the calls fail for their arguments: an alpha
    // channel, a stride of 7 for 8 pixels, and a width of 0.
    std::vector<std::uint32_t> words(100);
    EXPECT_THROW(resize_xrgb(Image(4, 4, 4), 8, 8, words.data(), 8), ImageError);
    EXPECT_THROW(resize_xrgb(Image(4, 4, 3), 8, 8, words.data(), 7), ImageError);
    EXPECT_THROW(resize_xrgb(Image(4, 4, 3), 0, 8, words.data(), 8), ImageError);
}

// The side with the smaller bound-to-size ratio lands exactly on its bound. For 1280x880 in
// 1000x500 the ratios are 0.78 and 0.57, so the height becomes 500 and the width 1280 * 500 / 880
// = 727.27, giving 727. A very thin image would reach zero, as 512 / 5000 = 0.1 does, and is held
// at one pixel.
TEST(FitWithin, LimitingSideTakesItsBoundOtherRoundsToTheCloserRatio) {
    const struct {
        int w, h, max_w, max_h;
        Size expected;
    } cases[] = {
        {400, 300, 512, 512, {400, 300}},    // fits: unchanged, never enlarged
        {512, 512, 512, 512, {512, 512}},    //
        {1024, 600, 512, 512, {512, 300}},   // exact
        {600, 1024, 512, 512, {300, 512}},   //
        {1280, 880, 640, 880, {640, 440}},   //
        {1280, 880, 1000, 500, {727, 500}},  // 727.27: down
        {1000, 999, 512, 512, {512, 511}},   // 511.49: down
        {999, 1000, 512, 512, {511, 512}},   //
        {1000, 3, 512, 512, {512, 2}},       // 1.536: up
        {5000, 1, 512, 512, {512, 1}},       // at least one pixel
        {1, 5000, 512, 512, {1, 512}},       //
        {3, 2, 2, 2, {2, 1}},                // 1.33: down
        {7, 4, 4, 4, {4, 2}},                // 2.29: down
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fit_within(c.w, c.h, c.max_w, c.max_h), c.expected)
            << c.w << "x" << c.h << " in " << c.max_w << "x" << c.max_h;
    }
    EXPECT_THROW(fit_within(0, 5, 10, 10), ImageError);
    EXPECT_THROW(fit_within(5, 5, 0, 10), ImageError);
}

// The second image is halved on both sides, and its flat colour must survive the reduction.
TEST(Thumbnail, ReducesToTheFittedSizeOrKeepsTheImage) {
    const Image small(30, 20, 1, 50);
    EXPECT_EQ(thumbnail(small, 512, 512), small);
    const Image wide(1024, 600, 3, 50);
    EXPECT_EQ(thumbnail(wide, 512, 512), Image(512, 300, 3, 50));
}

}  // namespace
}  // namespace imaging
