/*
 * Turns a greyscale mask into an RGBA picture of a single colour. The mask is mirrored if asked
 * and resized while it still has one channel, and only then does `tint` add the colour, so
 * resampling softens the opacity at the edges but never the colour itself. A bad colour text or a
 * mask with more than one channel throws before any pixel work.
 */
#include "compare/picture.hpp"

#include <cstdint>
#include <stdexcept>

#include "imaging/colour.hpp"

namespace compare {

namespace {

using imaging::Rgb;

// "#rrggbb" as the palette holds it.
Rgb parse_colour(const std::string& text) {
    const auto rgb = imaging::parse_hex_colour(text);
    if (!rgb) throw std::invalid_argument("Not a colour: " + text);
    return *rgb;
}

// The mask's grey levels as the opacity of a picture in `colour`.
imaging::Image tint(const imaging::Image& mask, Rgb colour) {
    imaging::Image out(mask.width, mask.height, 4);
    const std::size_t n = static_cast<std::size_t>(mask.width) * mask.height;
    for (std::size_t i = 0; i < n; ++i) {
        out.pixels[4 * i] = colour.r;
        out.pixels[4 * i + 1] = colour.g;
        out.pixels[4 * i + 2] = colour.b;
        // A mask level of 128 tinted with "#204060" gives the pixel 32, 64, 96, 128.
        out.pixels[4 * i + 3] = mask.pixels[i];
    }
    return out;
}

}  // namespace

imaging::Image silhouette_picture(const imaging::Image& mask, bool mirror, int sw, int sh,
                                  const std::string& colour) {
    const Rgb rgb = parse_colour(colour);
    if (mask.channels != 1) throw imaging::ImageError("a silhouette mask must be greyscale");
    const imaging::Image sized =
        mirror ? imaging::resize(imaging::mirror(mask), sw, sh, imaging::Filter::Bilinear)
               : imaging::resize(mask, sw, sh, imaging::Filter::Bilinear);
    return tint(sized, rgb);
}

}  // namespace compare
