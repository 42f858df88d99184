// The PNG and JPEG readers (told apart by the file's signature) and what the
// mask loader and the texture loader make of a picture: a cropped, reduced
// greyscale mask, and an RGBA texture with the picture also as its opacity.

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

    // A few hundred bytes can hold a flat picture of the largest size accepted
    // (a quarter of a gigapixel); making masks and textures of such pictures
    // takes the run's whole time under the sanitizers, so only the reading is
    // tried on them.
    if (std::int64_t(image.width) * image.height > (std::int64_t{1} << 22)) return 0;

    const imaging::Image mask = view::load_mask(file);
    if (mask.channels != 1 || mask.width > view::MaskCache::max_side ||
        mask.height > view::MaskCache::max_side)
        std::abort();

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
