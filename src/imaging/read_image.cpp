/*
 * Reads an image file whole and picks the PNG or JPEG decoder by its leading bytes; the file's
 * extension plays no part.
 */
#include <algorithm>

#include <fmt/format.h>

#include "fileio/fileio.hpp"
#include "imaging/codecs.hpp"

namespace imaging {

namespace {

bool starts_with(std::span<const std::uint8_t> bytes,
                 std::initializer_list<std::uint8_t> signature) {
    // The size test comes first: std::equal walks the whole signature and would read past the end
    // of a shorter file.
    return bytes.size() >= signature.size() &&
           std::equal(signature.begin(), signature.end(), bytes.begin());
}

}  // namespace

Image read_image(const std::filesystem::path& path) {
    std::string file;
    try {
        file = fileio::read_file(path, fileio::image_cap);
    } catch (const fileio::FileError& e) {
        throw ImageError(fmt::format("cannot read image file '{}': {}", path.string(), e.reason()));
    }
    // Borrows from `file`, which must stay unchanged until the decoder returns.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(file.data()),
                                              file.size());
    if (starts_with(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'})) {
        return detail::decode_png(bytes, path);
    }
    if (starts_with(bytes, {0xff, 0xd8, 0xff})) {
        return detail::decode_jpeg(bytes, path);
    }
    // An empty file ends here too, since it matches neither signature.
    throw ImageError(fmt::format("cannot identify image file '{}'", path.string()));
}

}  // namespace imaging
