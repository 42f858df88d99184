// The OBJ/MTL reader on top of tinyobjloader: the file is read as written (no merging,
// no clean-up), then regrouped into one geometry per material.

#include <tiny_obj_loader.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>
#include <unordered_map>

#include "fileio/fileio.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace cpu_viewer {

namespace {

constexpr const char* NAMELESS = "material_0";

// Reads only the first material library an OBJ names; later `mtllib` lines add
// nothing. The library is read through the same guard as the mesh: a name that
// leads out of the mesh's folder is refused (the load fails with refusal()); a
// library that is missing or cannot be read gives no materials.
class FirstLibraryReader : public tinyobj::MaterialReader {
  public:
    explicit FirstLibraryReader(std::filesystem::path folder) : folder_(std::move(folder)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* map, std::string* warn, std::string* err) override {
        if (asked_) return true;
        asked_ = true;
        std::istringstream text;
        try {
            text.str(fileio::read_file(fileio::inside(folder_, folder_, name), fileio::mesh_cap));
        } catch (const fileio::PathError& e) {
            refusal_ = e.what();
            return false;
        } catch (const fileio::FileError& e) {
            if (warn) *warn += e.what() + std::string("\n");
            return false;
        }
        tinyobj::LoadMtl(map, materials, &text, warn, err);
        return true;
    }
    const std::string& refusal() const { return refusal_; }

  private:
    std::filesystem::path folder_;
    bool asked_ = false;
    std::string refusal_;
};

// A file the material names, from the mesh's own folder.
std::filesystem::path beside(const std::filesystem::path& folder, const std::string& name) {
    try {
        return fileio::inside(folder, folder, name);
    } catch (const fileio::PathError& e) {
        throw MeshError(e.what());
    }
}

struct Corner {
    int vertex;
    int texcoord;  // -1 when the corner has none
};

struct Group {
    int material;  // -1 for faces without a known material
    std::vector<std::array<Corner, 3>> faces;
};

// A face line ("f 1 2 3", "f 1/1 2/2 3/3"): an index beyond the range of int is refused.
// tinyobjloader reads indices with atoi, which wraps them: 99999999999999999999 became -1,
// the last vertex.
void check_face_line(std::string_view line, std::size_t number, const std::filesystem::path& obj) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] != 'f' || start + 1 >= line.size() ||
        (line[start + 1] != ' ' && line[start + 1] != '\t'))
        return;
    for (std::size_t i = start + 2; i < line.size();) {
        if (line[i] < '0' || line[i] > '9') {
            ++i;
            continue;
        }
        const std::size_t from = i;
        long long value = 0;
        bool too_large = false;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
            value = value * 10 + (line[i] - '0');
            if (value > std::numeric_limits<int>::max()) {
                too_large = true;
                value = 0;  // keeps reading the digits without overflowing
            }
        }
        if (too_large)
            throw MeshError(obj.string() + ": line " + std::to_string(number) + ": face index " +
                            std::string(line.substr(from, i - from)) + " is out of range");
    }
}

void check_face_indices(std::string_view text, const std::filesystem::path& obj) {
    std::size_t number = 1;
    for (std::size_t i = 0; i < text.size(); ++number) {
        std::size_t end = text.find_first_of("\r\n", i);
        if (end == std::string_view::npos) end = text.size();
        check_face_line(text.substr(i, end - i), number, obj);
        // Line ends as the reader counts them: LF, CR LF or a lone CR.
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
        i = end + 1;
    }
}

std::string first_line(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

// Groups the triangles by material, in the order each material is first used.
std::vector<Group> group_by_material(const tinyobj::attrib_t& attrib,
                                     const std::vector<tinyobj::shape_t>& shapes,
                                     const std::filesystem::path& obj) {
    const long vertex_count = long(attrib.vertices.size() / 3);
    const long texcoord_count = long(attrib.texcoords.size() / 2);
    std::vector<Group> groups;
    std::map<int, std::size_t> slot;
    for (const tinyobj::shape_t& shape : shapes) {
        std::size_t offset = 0;
        const auto& mesh = shape.mesh;
        for (std::size_t f = 0; f < mesh.num_face_vertices.size(); ++f) {
            const std::size_t n = mesh.num_face_vertices[f];
            if (n != 3) {
                offset += n;
                continue;
            }
            std::array<Corner, 3> face{};
            for (std::size_t k = 0; k < 3; ++k) {
                const tinyobj::index_t& idx = mesh.indices[offset + k];
                if (idx.vertex_index < 0 || idx.vertex_index >= vertex_count ||
                    idx.texcoord_index >= texcoord_count) {
                    throw MeshError(obj.string() + ": face refers to a vertex that does not exist");
                }
                face[k] = {idx.vertex_index, std::max(idx.texcoord_index, -1)};
            }
            offset += n;
            const int material = f < mesh.material_ids.size() ? mesh.material_ids[f] : -1;
            auto [it, inserted] = slot.try_emplace(material, groups.size());
            if (inserted) groups.push_back({material, {}});
            groups[it->second].faces.push_back(face);
        }
    }
    return groups;
}

Vec3f vertex_at(const tinyobj::attrib_t& attrib, int i) {
    return {float(attrib.vertices[3 * i]), float(attrib.vertices[3 * i + 1]),
            float(attrib.vertices[3 * i + 2])};
}

// One geometry per group. Vertices are split per (vertex, texture coordinate) corner;
// a lone group without texture coordinates keeps the file's vertex list whole.
Geometry geometry_of(const Group& group, const tinyobj::attrib_t& attrib, bool lone) {
    Geometry g;
    const bool any_uv = std::any_of(group.faces.begin(), group.faces.end(), [](const auto& face) {
        return std::any_of(face.begin(), face.end(),
                           [](const Corner& c) { return c.texcoord >= 0; });
    });
    if (lone && !any_uv) {
        const int count = int(attrib.vertices.size() / 3);
        g.vertices.reserve(count);
        for (int i = 0; i < count; ++i) g.vertices.push_back(vertex_at(attrib, i));
        for (const auto& face : group.faces) {
            g.faces.push_back({face[0].vertex, face[1].vertex, face[2].vertex});
        }
        return g;
    }
    std::unordered_map<std::uint64_t, std::int32_t> index;
    std::vector<Vec2f> uvs;
    for (const auto& face : group.faces) {
        Face out{};
        for (int k = 0; k < 3; ++k) {
            const Corner& c = face[k];
            const std::uint64_t key =
                (std::uint64_t(std::uint32_t(c.vertex)) << 32) | std::uint32_t(c.texcoord);
            auto [it, inserted] = index.try_emplace(key, std::int32_t(g.vertices.size()));
            if (inserted) {
                g.vertices.push_back(vertex_at(attrib, c.vertex));
                if (c.texcoord >= 0) {
                    uvs.push_back({float(attrib.texcoords[2 * c.texcoord]),
                                   float(attrib.texcoords[2 * c.texcoord + 1])});
                }
            }
            out[k] = it->second;
        }
        g.faces.push_back(out);
    }
    if (any_uv) g.uvs = std::move(uvs);
    return g;
}

// The stand-in image of a geometry with texture coordinates but no material.
imaging::Image placeholder() {
    imaging::Image image(2, 2, 4, 100);
    for (int i = 0; i < 4; ++i) image.pixels[i * 4 + 3] = 255;
    return image;
}

}  // namespace

std::vector<MeshPart> load_mesh(const std::filesystem::path& obj, const std::string& code) {
    const std::filesystem::path folder = obj.parent_path();
    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    std::istringstream in;
    try {
        in.str(fileio::read_file(obj, fileio::mesh_cap));
    } catch (const fileio::FileError& e) {
        throw MeshError("Cannot open mesh file " + obj.string() + ": " + e.reason());
    }
    check_face_indices(in.view(), obj);
    FirstLibraryReader library(folder.empty() ? std::filesystem::path(".") : folder);
    const bool read = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, &library,
                                       /*triangulate=*/true, /*default_vcols_fallback=*/false);
    if (!library.refusal().empty()) throw MeshError(library.refusal());
    if (!read) {
        throw MeshError(first_line(err.empty() ? "Cannot read mesh file " + obj.string() : err));
    }
    std::vector<Group> groups = group_by_material(attrib, shapes, obj);
    if (groups.empty()) throw MeshError("No renderable mesh");

    std::vector<MeshPart> parts;
    parts.reserve(groups.size());
    std::map<std::string, std::optional<imaging::Image>> images;
    for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
        Geometry g = geometry_of(*group, attrib, groups.size() == 1);
        const bool known = group->material >= 0 && group->material < int(materials.size());
        if (known) {
            const tinyobj::material_t& m = materials[group->material];
            g.material = m.name.empty() ? NAMELESS : m.name;
            if (!m.diffuse_texname.empty()) {
                const std::filesystem::path file = beside(folder, m.diffuse_texname);
                auto [it, inserted] = images.try_emplace(file.string());
                if (inserted) {
                    // A texture that cannot be read leaves the part untextured, as a
                    // material without an image would be.
                    try {
                        it->second = imaging::read_image(file);
                    } catch (const imaging::ImageError&) {
                    }
                }
                g.image = it->second;
            }
        } else if (g.uvs) {
            g.material = NAMELESS;
            g.image = placeholder();
        }
        std::optional<imaging::Image> alpha;
        if (has_texture(g)) {
            if (auto file = alpha_map(code, known ? materials[group->material].name : "")) {
                alpha = imaging::read_image(beside(folder, *file));
            }
        }
        parts.push_back(make_part(g, IDENTITY, alpha ? &*alpha : nullptr));
    }
    return parts;
}

}  // namespace cpu_viewer
