// The PNG and JPEG readers (told apart by the file's signature), also within a
// bound that refuses or reduces a longer picture, and what the mask loader and
// the texture loader make of a picture: a cropped, reduced greyscale mask (also
// refused when far larger than the index's rasters), and an RGBA texture with
// the picture also as its opacity.

#include <algorithm>
#include <cstdlib>
#include <exception>

#include "fuzz_support.hpp"
#include "imaging/image.hpp"
#include "view/cpu_viewer/mesh.hpp"
#include "view/mask.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path file = fuzz::scratch() / "picture";
    fuzz::write_file(file, fuzz::as_text(data, size));
    imaging::Image image;
    try {
        image = imaging::read_image(file);
    } catch (const imaging::ImageError&) {
        return 0;
    }
    if (image.empty() || (image.channels != 1 && image.channels != 3 && image.channels != 4) ||
        image.pixels.size() != std::size_t(image.width) * image.height * image.channels)
        std::abort();

    // Within a bound of 7 on a side: refused before decoding exactly when the
    // picture is longer, else the same picture; reduced while decoding to fit,
    // in the same layout.
    constexpr int BOUND = 7;
    const bool longer = std::max(image.width, image.height) > BOUND;
    try {
        if (imaging::read_image(file, BOUND, imaging::Oversize::Refuse) != image) std::abort();
        if (longer) std::abort();
    } catch (const imaging::ImageTooLarge& e) {
        if (!longer || e.width != image.width || e.height != image.height) std::abort();
    }
    const imaging::Image reduced = imaging::read_image(file, BOUND, imaging::Oversize::Reduce);
    if (reduced.width > BOUND || reduced.height > BOUND || reduced.channels != image.channels ||
        reduced.pixels.size() != std::size_t(reduced.width) * reduced.height * reduced.channels ||
        (!longer && reduced != image))
        std::abort();

    // A few hundred bytes can hold a flat picture of the largest size accepted
    // (a quarter of a gigapixel); making masks and textures of such pictures
    // takes the run's whole time under the sanitizers, so only the reading is
    // tried on them.
    if (std::int64_t(image.width) * image.height > (std::int64_t{1} << 22)) return 0;

    const imaging::Image mask = view::load_mask(file);
    if (mask.channels != 1 || mask.width > view::MaskCache::max_side ||
        mask.height > view::MaskCache::max_side)
        std::abort();
    // An index at 1 pixel along the longest axis allows masks of 66 on a side.
    try {
        if (view::load_mask(file, 1) != mask) std::abort();
    } catch (const imaging::ImageError&) {
        if (std::max(image.width, image.height) <= view::mask_side_limit(1)) std::abort();
    }

    cpu_viewer::Geometry g;
    g.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    g.faces = {{0, 1, 2}};
    g.uvs = std::vector<cpu_viewer::Vec2f>{{0, 0}, {1, 0}, {0, 1}};
    g.image = image;
    const imaging::Image alpha(3, 2, 1, 128);
    const imaging::Image& same = image;
    for (const imaging::Image* a : {static_cast<const imaging::Image*>(nullptr), &alpha, &same}) {
        const cpu_viewer::MeshPart part = cpu_viewer::make_part(g, cpu_viewer::IDENTITY, a);
        if (!part.texture || part.texture->channels != 4) std::abort();
    }
    return 0;
}
