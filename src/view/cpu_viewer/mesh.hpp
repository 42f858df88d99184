#pragma once
// Mesh parts as the rasteriser reads them, and the OBJ/MTL reader that makes them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "imaging/image.hpp"

namespace cpu_viewer {

using Vec3f = std::array<float, 3>;
using Vec2f = std::array<float, 2>;
using Vec3 = std::array<double, 3>;
using Face = std::array<std::int32_t, 3>;
/// A 4×4 world transform, row-major (translation in the last column).
using Transform = std::array<double, 16>;

inline constexpr Transform IDENTITY = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

/// One geometry of a model, ready for drawing. `uvs` and `texture` are both set or both empty.
struct MeshPart {
    std::vector<Vec3f> vertices;  ///< metres, world frame
    std::vector<Face> faces;      ///< vertex indexes A, B, C
    std::vector<Vec3f> normals;   ///< unit per vertex, or zero where faces add up to nothing
    std::optional<std::vector<Vec2f>> uvs;  ///< one (u, v) per vertex as read
    std::optional<imaging::Image> texture;  ///< RGBA, row 0 at the top
    std::string material;  ///< "material_0" for a nameless or placeholder material, empty for none
};

/// A failure of the mesh reader, or a mesh without any geometry ("No renderable mesh").
class MeshError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// What the reader hands over for one geometry, before the world transform.
struct Geometry {
    std::vector<Vec3f> vertices;
    std::vector<Face> faces;
    std::optional<std::vector<Vec2f>> uvs;  ///< as read; may differ in count from the vertices
    std::optional<imaging::Image> image;    ///< the material's diffuse image, any layout
    std::string material;
};

/// Whether the geometry becomes a textured part: coordinates, one per vertex, and an image.
bool has_texture(const Geometry& geometry);

/// The opacity image that replaces a texture's alpha for (model code, material), if any.
std::optional<std::string> alpha_map(const std::string& code, const std::string& material);

/// Turns one geometry into a mesh part: transform (double precision), face-normal
/// scatter into unit vertex normals, RGBA texture with `alpha` (greyscale, resized
/// to the texture with Lanczos) as its alpha channel, or alpha 255 without one.
MeshPart make_part(const Geometry& geometry, const Transform& world = IDENTITY,
                   const imaging::Image* alpha = nullptr);

/// Axis-aligned bounding box of all vertices of all parts (zero box when there are none).
struct Bounds {
    Vec3 lo{};
    Vec3 hi{};
};
Bounds mesh_bounds(const std::vector<MeshPart>& parts);

/// Where the files of a mesh may lie and what loading it may take.
struct MeshLimits {
    /// The material library and the images it names must lie below this folder
    /// (the data root); empty: the mesh file's own folder.
    std::filesystem::path root;
    /// Bytes that one model may take while it loads and once it is loaded: the
    /// mesh file, what is read from it, its parts and their textures.
    std::uint64_t budget = std::uint64_t{1} << 30;
    /// A texture or alpha image longer than this on a side is reduced as it is read.
    int texture_side = 4096;
};

/// Reads an OBJ file and its first material library: one geometry per material in the
/// reverse order of first use, vertices split per texture corner, grey 2×2 placeholder
/// image for texture coordinates without material. `code` selects alpha maps from the
/// alpha-map table (none for an empty code). Every file is read through fileio's
/// guard. A material library or texture that cannot be read, lies outside the root or
/// does not fit in the budget is left out: the parts it would have textured are drawn
/// untextured, and a sentence naming it is added to `notes`. Throws MeshError ("No
/// renderable mesh" when nothing can be drawn; a mesh that does not fit in the
/// budget) or imaging::ImageError for an unreadable alpha image.
std::vector<MeshPart> load_mesh(const std::filesystem::path& obj, const std::string& code = {},
                                const MeshLimits& limits = {},
                                std::vector<std::string>* notes = nullptr);

}  // namespace cpu_viewer
