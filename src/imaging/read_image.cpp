/*
 * Reads a whole image file into memory and picks the PNG or JPEG decoder by its leading bytes,
 * whatever the extension says. Both read_image overloads go through decode; the one with a side
 * limit also hands that limit to the decoder, then scales the result if its fitted size differs.
 * Unreadable or unrecognised files end in ImageError.
 */
#include <algorithm>

#include <fmt/format.h>

#include "fileio/fileio.hpp"
#include "imaging/codecs.hpp"

namespace imaging {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes,
                 std::initializer_list<std::uint8_t> signature) {
    // The size test comes first, so an empty or short file is no match instead of a read past its
    // end.
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
}

Image decode(const std::filesystem::path& path, const detail::Bound& bound) {
    std::string file;
    try {
        file = fileio::read_file(path, fileio::image_cap);
    } catch (const fileio::FileError& e) {
        throw ImageError(fmt::format("cannot read image file '{}': {}", path.string(), e.reason()));
    }
    // Only a view: file must stay alive and unchanged until the decoder returns.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size());
    if (starts_with(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) {
        return detail::decode_png(bytes, path, bound);
    }
    if (starts_with(bytes, {0xff, 0xd8, 0xff})) {
        return detail::decode_jpeg(bytes, path, bound);
    }
    throw ImageError(fmt::format("cannot identify image file '{}'", path.string()));
}

}  // namespace

// Builds the exception without throwing it; the caller does that.
ImageTooLarge detail::too_large(const std::filesystem::path& path, int w, int h,
                                const Bound& bound) {
    return ImageTooLarge(fmt::format("image file '{}' is {} × {} pixels, more than {} on a side",
                                     path.string(), w, h, bound.longest),
                         w, h);
}

Image read_image(const std::filesystem::path& path) {
    return decode(path, {});
}

Image read_image(const std::filesystem::path& path, int longest, Oversize oversize) {
    // A limit of 0 or below becomes 1, for the decoder and the fit alike.
    const detail::Bound bound{std::clamp(longest, 1, detail::max_side), oversize};
    Image image = decode(path, bound);
    const Size size = fit_within(image.width, image.height, bound.longest, bound.longest);
    if (size.width == image.width && size.height == image.height) return image;
    return resize(image, size.width, size.height, Filter::Bilinear);
}

}  // namespace imaging
