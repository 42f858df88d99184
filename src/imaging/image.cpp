/*
 * Converts images between grey, RGB and RGBA, finds the box of their non-zero pixels, and cuts or
 * mirrors them. The operations leave their input alone and return a new image, whose constructor
 * checks the layout and sizes the buffer before any pixel is written. They rely on rows packed
 * without padding, width * channels bytes apart. The three conversions share one per-pixel loop,
 * while the bounding box scans raw bytes and turns byte offsets into pixel columns.
 */
#include "imaging/image.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <fmt/format.h>

namespace imaging {

namespace {

void check_layout(int w, int h, int c) {
    // An empty image may keep the default layout of no channels.
    const bool channels_ok = c == 1 || c == 3 || c == 4 || (c == 0 && (w == 0 || h == 0));
    // Two channels are refused like any other unlisted count; zero sizes pass, so an empty image
    // is valid.
    if (w < 0 || h < 0 || !channels_ok) {
        throw ImageError(fmt::format("invalid image layout {} x {} x {}", w, h, c));
    }
}

// The weights add up to 1000, so white stays 255 and the result always fits a byte. Pure red gives
// 255 * 299 / 1000 = 76.
std::uint8_t luminance(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // Integer ITU-R 601-2 weights, truncated, as image libraries conventionally do.
    return static_cast<std::uint8_t>((r * 299 + g * 587 + b * 114) / 1000);
}

// Applies `f(src_pixel, dst_pixel)` to every pixel of `image`, producing `channels` per pixel.
template <class F>
Image convert(const Image& image, int channels, F f) {
    Image out(image.width, image.height, channels);
    // The loop runs by width and height, not by the buffer's length, so pixels must hold width *
    // height * channels bytes.
    const std::size_t n = static_cast<std::size_t>(image.width) * image.height;
    const std::uint8_t* s = image.pixels.data();
    std::uint8_t* d = out.pixels.data();
    for (std::size_t i = 0; i < n; ++i, s += image.channels, d += channels) {
        f(s, d);
    }
    return out;
}

}  // namespace

Image::Image(int w, int h, int c, std::uint8_t fill) : width(w), height(h), channels(c) {
    // Must come before the sizing: a negative side cast to size_t would ask for a huge buffer.
    check_layout(w, h, c);
    // The cast comes first so that the product is not computed in int: 32768 x 32768 x 4 is 2^32,
    // too large for one.
    pixels.assign(static_cast<std::size_t>(w) * h * c, fill);
}

Image to_gray(const Image& image) {
    switch (image.channels) {
        case 1:
            return image;
        case 3:
        case 4:
            return convert(image, 1, [](const std::uint8_t* s, std::uint8_t* d) {
                d[0] = luminance(s[0], s[1], s[2]);
            });
        default:
            // Throws for an unsupported channel count; what gets past it is an empty image without
            // channels, returned unchanged.
            check_layout(image.width, image.height, image.channels);
            return image;
    }
}

Image to_rgb(const Image& image) {
    switch (image.channels) {
        case 1:
            return convert(image, 3, [](const std::uint8_t* s, std::uint8_t* d) {
                d[0] = d[1] = d[2] = s[0];
            });
        case 3:
            return image;
        case 4:
            // Alpha is dropped, not composited: the colour channels are kept as stored.
            return convert(image, 3,
                           [](const std::uint8_t* s, std::uint8_t* d) { std::memcpy(d, s, 3); });
        default:
            check_layout(image.width, image.height, image.channels);
            return image;
    }
}

Image to_rgba(const Image& image) {
    switch (image.channels) {
        case 1:
            return convert(image, 4, [](const std::uint8_t* s, std::uint8_t* d) {
                d[0] = d[1] = d[2] = s[0];
                d[3] = 255;
            });
        case 3:
            return convert(image, 4, [](const std::uint8_t* s, std::uint8_t* d) {
                std::memcpy(d, s, 3);
                d[3] = 255;
            });
        case 4:
            return image;
        default:
            check_layout(image.width, image.height, image.channels);
            return image;
    }
}

namespace {

// Where the first non-zero byte of [p, p + n) lies, or n; eight bytes a step
// over the empty stretches that make most of a mask.
std::size_t first_nonzero(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    // A non-zero word only tells that the byte is among these eight; the byte loop then finds it,
    // and also covers a tail shorter than eight. The result therefore doesn't depend on byte
    // order, and memcpy allows any alignment.
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        if (word != 0) break;
    }
    while (i < n && p[i] == 0) ++i;
    return i;
}

// Where the last non-zero byte of [p, p + n) lies, or n when there is none.
std::size_t last_nonzero(const std::uint8_t* p, std::size_t n) {
    // end is one past the bytes still in question. With n = 20 and the last non-zero byte at 9,
    // bytes 12 to 19 are skipped as one word, the word at 4 stops the loop, and single steps bring
    // end to 10, giving 9.
    std::size_t end = n;
    for (; end >= 8; end -= 8) {
        std::uint64_t word;
        std::memcpy(&word, p + end - 8, 8);
        if (word != 0) break;
    }
    while (end > 0 && p[end - 1] == 0) --end;
    return end == 0 ? n : end - 1;
}

}  // namespace

std::optional<Box> bbox(const Image& image) {
    const std::size_t c = static_cast<std::size_t>(image.channels);
    const std::size_t bytes = static_cast<std::size_t>(image.width) * c;
    // Starts inside out, so the first row with content sets all the edges and an image without any
    // keeps x1 at 0.
    Box box{image.width, image.height, 0, 0};
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* row = image.row(y);
        const std::size_t first = first_nonzero(row, bytes);
        // A row of zero bytes in length also leaves here, so the divisions below never see c = 0.
        if (first == bytes) continue;
        const std::size_t last = last_nonzero(row, bytes);
        // Byte offsets become columns by whole division: in RGB, byte 7 belongs to pixel 2. An
        // opaque alpha byte counts as content too.
        box.x0 = std::min(box.x0, static_cast<int>(first / c));
        box.x1 = std::max(box.x1, static_cast<int>(last / c) + 1);
        box.y0 = std::min(box.y0, y);
        box.y1 = y + 1;
    }
    if (box.x1 <= box.x0) return std::nullopt;
    return box;
}

Image crop(const Image& image, const Box& box) {
    // Edges may coincide, which gives an empty crop; reversed or outlying ones throw.
    if (box.x0 < 0 || box.y0 < 0 || box.x1 > image.width || box.y1 > image.height ||
        box.x1 < box.x0 || box.y1 < box.y0) {
        throw ImageError(fmt::format("crop box ({}, {}, {}, {}) lies outside the {} x {} image",
                                     box.x0, box.y0, box.x1, box.y1, image.width, image.height));
    }
    Image out(box.x1 - box.x0, box.y1 - box.y0, image.channels);
    const std::size_t row_bytes = static_cast<std::size_t>(out.width) * image.channels;
    if (row_bytes == 0) return out;
    for (int y = 0; y < out.height; ++y) {
        // For the box (2, 1, 5, 3) of an RGB image, each copy takes 9 bytes, starting 6 bytes into
        // source rows 1 and 2.
        std::memcpy(out.row(y),
                    image.row(box.y0 + y) + static_cast<std::size_t>(box.x0) * image.channels,
                    row_bytes);
    }
    return out;
}

Image mirror(const Image& image) {
    Image out(image.width, image.height, image.channels);
    const int c = image.channels;
    for (int y = 0; y < image.height; ++y) {
        const std::uint8_t* s = image.row(y);
        std::uint8_t* d = out.row(y);
        if (c == 1) {
            // Masks: one byte a pixel, a plain reversed copy.
            std::reverse_copy(s, s + image.width, d);
            continue;
        }
        for (int x = 0; x < image.width; ++x) {
            // Pixels move whole, so their channel order stays: at width 4, pixel 0 lands at 3 and
            // pixel 1 at 2.
            std::memcpy(d + static_cast<std::size_t>(image.width - 1 - x) * c,
                        s + static_cast<std::size_t>(x) * c, c);
        }
    }
    return out;
}

}  // namespace imaging
