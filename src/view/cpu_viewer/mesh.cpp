/*
 * Turns geometry from the reader into world-space parts with normals and an RGBA texture, and
 * measures the box around them. make_part() moves the vertices in double precision, derives the
 * normals from those positions and stores single-precision copies for drawing. mesh_bounds() works
 * on the stored copies, so its box already includes the world transform.
 */
#include "view/cpu_viewer/mesh.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace cpu_viewer {

namespace {

struct AlphaRow {
    const char* code;
    const char* material;
    const char* file;
};

// Materials whose opacity lives in a separate greyscale image beside the mesh.
constexpr AlphaRow ALPHA_MAPS[] = {
    {"GP", "Hair2", "Hair2_opacity.png"},
    {"SA", "GoatFur", "Fur_Alpha.png"},
};

// Applies the first three rows of the matrix and ignores the last, so the transform must be
// affine: there is no perspective divide.
Vec3 transformed(const Transform& m, const Vec3f& p) {
    Vec3 out{};
    for (int r = 0; r < 3; ++r) {
        out[r] = m[r * 4 + 0] * double(p[0]) + m[r * 4 + 1] * double(p[1]) +
                 m[r * 4 + 2] * double(p[2]) + m[r * 4 + 3];
    }
    return out;
}

// Sum of the (unnormalised) face normals at each vertex, corner column by corner column,
// then scaled to unit length; a zero sum stays zero.
std::vector<Vec3f> vertex_normals(const std::vector<Vec3>& world, const std::vector<Face>& faces) {
    std::vector<Vec3f> face_normals(faces.size());
    for (std::size_t f = 0; f < faces.size(); ++f) {
        // Face indexes are used unchecked, here and in the scatter below; each must lie from 0 to
        // the vertex count less one.
        const Vec3& a = world[faces[f][0]];
        const Vec3& b = world[faces[f][1]];
        const Vec3& c = world[faces[f][2]];
        const Vec3 ab{b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const Vec3 ac{c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product's length is twice the face's area, so large faces weigh more in the
        // vertex sum. Corners (0, 0, 0), (1, 0, 0), (0, 1, 0) give (0, 0, 1): counter-clockwise
        // faces point toward the viewer.
        face_normals[f] = {float(ab[1] * ac[2] - ab[2] * ac[1]),
                           float(ab[2] * ac[0] - ab[0] * ac[2]),
                           float(ab[0] * ac[1] - ab[1] * ac[0])};
    }
    std::vector<Vec3f> normals(world.size(), Vec3f{0.0f, 0.0f, 0.0f});
    // Single-precision sums depend on the order of addition, so swapping these two loops could
    // change the last bits of a normal.
    for (int k = 0; k < 3; ++k) {
        for (std::size_t f = 0; f < faces.size(); ++f) {
            Vec3f& n = normals[faces[f][k]];
            for (int i = 0; i < 3; ++i) n[i] += face_normals[f][i];
        }
    }
    for (Vec3f& n : normals) {
        const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        // The floor keeps a zero sum at 0 / 1e-20 = 0 instead of dividing by zero.
        const float divisor = std::max(length, 1e-20f);
        for (float& c : n) c /= divisor;
        // Coordinates beyond single precision give no direction: such a vertex
        // is drawn as one whose faces add up to nothing.
        if (!std::isfinite(n[0]) || !std::isfinite(n[1]) || !std::isfinite(n[2])) n = {};
    }
    return normals;
}

imaging::Image with_alpha(const imaging::Image& image, const imaging::Image* alpha) {
    imaging::Image rgba = imaging::to_rgba(image);
    const std::size_t count = std::size_t(rgba.width) * rgba.height;
    if (alpha == nullptr) {
        // Overwrites any alpha the image brought along, so a texture without an opacity map is
        // opaque throughout.
        for (std::size_t i = 0; i < count; ++i) rgba.pixels[i * 4 + 3] = 255;
        return rgba;
    }
    imaging::Image grey = imaging::to_gray(*alpha);
    // Both images must have the same size, since one index addresses the same pixel in each when
    // the alpha is copied.
    if (grey.width != rgba.width || grey.height != rgba.height) {
        grey = imaging::resize(grey, rgba.width, rgba.height, imaging::Filter::Lanczos3);
    }
    for (std::size_t i = 0; i < count; ++i) rgba.pixels[i * 4 + 3] = grey.pixels[i];
    return rgba;
}

}  // namespace

std::optional<std::string> alpha_map(const std::string& code, const std::string& material) {
    // Both names must match exactly, case included: "GP" with "Hair2" gives "Hair2_opacity.png",
    // while "GP" with "GoatFur" gives nothing.
    for (const AlphaRow& row : ALPHA_MAPS) {
        if (code == row.code && material == row.material) return std::string(row.file);
    }
    return std::nullopt;
}

bool has_texture(const Geometry& geometry) {
    return geometry.uvs && geometry.uvs->size() == geometry.vertices.size() && geometry.image &&
           !geometry.image->empty();
}

MeshPart make_part(const Geometry& geometry, const Transform& world, const imaging::Image* alpha) {
    MeshPart part;
    part.material = geometry.material;
    part.faces = geometry.faces;

    // The double positions outlive the loop for the normals: edges taken from rounded coordinates
    // would lose precision on small faces far from the origin.
    std::vector<Vec3> positions(geometry.vertices.size());
    part.vertices.resize(positions.size());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = transformed(world, geometry.vertices[i]);
        part.vertices[i] = {float(positions[i][0]), float(positions[i][1]), float(positions[i][2])};
    }
    part.normals = vertex_normals(positions, part.faces);

    // Coordinates and texture are set together or not at all; a count that differs from the
    // vertices leaves the part untextured.
    if (has_texture(geometry)) {
        part.uvs = geometry.uvs;
        part.texture = with_alpha(*geometry.image, alpha);
    }
    return part;
}

Bounds mesh_bounds(const std::vector<MeshPart>& parts) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    // Starts inside out, so the first vertex replaces both corners whatever its sign.
    Bounds b{{inf, inf, inf}, {-inf, -inf, -inf}};
    bool any = false;
    for (const MeshPart& part : parts) {
        for (const Vec3f& v : part.vertices) {
            any = true;
            for (int i = 0; i < 3; ++i) {
                b.lo[i] = std::min(b.lo[i], double(v[i]));
                b.hi[i] = std::max(b.hi[i], double(v[i]));
            }
        }
    }
    // Without a vertex the corners would still be infinite, so the zero box is returned instead.
    return any ? b : Bounds{};
}

}  // namespace cpu_viewer
