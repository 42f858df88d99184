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

#include <fmt/format.h>

#include "fileio/fileio.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace cpu_viewer {

namespace {

constexpr const char* NAMELESS = "material_0";

std::string mib(std::uint64_t bytes) {
    return fmt::format("{} MiB", (bytes + fileio::MiB - 1) / fileio::MiB);
}

// The memory one model may take, counted as its pieces are made.
class Budget {
  public:
    explicit Budget(std::uint64_t limit) : limit_(limit) {}
    bool take(std::uint64_t bytes) {
        if (bytes > limit_ - std::min(used_, limit_)) return false;
        used_ += bytes;
        return true;
    }
    void give_back(std::uint64_t bytes) { used_ -= std::min(used_, bytes); }
    std::uint64_t limit() const { return limit_; }

  private:
    std::uint64_t limit_;
    std::uint64_t used_ = 0;
};

// Reads only the first material library an OBJ names; later `mtllib` lines add
// nothing. The library is read through the same guard as the mesh; one that
// leads out of the root, is missing or cannot be read gives no materials and a
// note.
class FirstLibraryReader : public tinyobj::MaterialReader {
  public:
    FirstLibraryReader(std::filesystem::path root, std::filesystem::path folder)
        : root_(std::move(root)), folder_(std::move(folder)) {}

    bool operator()(const std::string& name, std::vector<tinyobj::material_t>* materials,
                    std::map<std::string, int>* map, std::string* warn, std::string* err) override {
        if (asked_) return true;
        asked_ = true;
        std::istringstream text;
        try {
            text.str(fileio::read_file(fileio::inside(root_, folder_, name), fileio::mesh_cap));
        } catch (const std::runtime_error& e) {  // fileio::PathError or fileio::FileError
            note_ = std::string("Materials left out: ") + e.what();
            return false;
        }
        tinyobj::LoadMtl(map, materials, &text, warn, err);
        return true;
    }
    const std::string& note() const { return note_; }

  private:
    std::filesystem::path root_;
    std::filesystem::path folder_;
    bool asked_ = false;
    std::string note_;
};

// The bytes of a string read as a stream, without the copy an istringstream makes.
class TextBuffer : public std::streambuf {
  public:
    explicit TextBuffer(std::string& text) {
        setg(text.data(), text.data(), text.data() + text.size());
    }
};

// Bytes held by what tinyobjloader read from the mesh file.
std::uint64_t parsed_bytes(const tinyobj::attrib_t& attrib,
                           const std::vector<tinyobj::shape_t>& shapes) {
    std::uint64_t n =
        (attrib.vertices.size() + attrib.vertex_weights.size() + attrib.normals.size() +
         attrib.texcoords.size() + attrib.texcoord_ws.size() + attrib.colors.size()) *
        sizeof(tinyobj::real_t);
    for (const tinyobj::shape_t& shape : shapes) {
        const auto& m = shape.mesh;
        n += m.indices.size() * sizeof(tinyobj::index_t) + m.num_face_vertices.size() +
             (m.material_ids.size() + m.smoothing_group_ids.size()) * sizeof(int);
    }
    return n;
}

// Bytes a part holds, and the renderer beside it: a projected point and a shade
// per vertex. The texture is counted before it is made.
std::uint64_t part_bytes(const MeshPart& part) {
    std::uint64_t n = part.vertices.size() * (3 * sizeof(Vec3f) + sizeof(float)) +
                      part.faces.size() * sizeof(Face);
    if (part.uvs) n += part.uvs->size() * sizeof(Vec2f);
    return n;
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

// The file `name` in the mesh's folder; one that leads out of the data root is
// the mesh's fault.
std::filesystem::path in_mesh_folder(const std::filesystem::path& root,
                                     const std::filesystem::path& folder, const std::string& name) {
    try {
        return fileio::inside(root, folder, name);
    } catch (const fileio::PathError& e) {
        throw MeshError(e.what());
    }
}

}  // namespace

std::vector<MeshPart> load_mesh(const std::filesystem::path& obj, const std::string& code,
                                const MeshLimits& limits, std::vector<std::string>* notes) {
    const std::filesystem::path folder =
        obj.parent_path().empty() ? std::filesystem::path(".") : obj.parent_path();
    const std::filesystem::path& root = limits.root.empty() ? folder : limits.root;
    const auto note = [&](std::string text) {
        if (notes) notes->push_back(std::move(text));
    };
    Budget budget(limits.budget);
    const std::string too_large =
        fmt::format("The mesh {} needs more memory than the {} the renderer allows for one model",
                    obj.string(), mib(budget.limit()));

    tinyobj::attrib_t attrib;
    std::vector<tinyobj::shape_t> shapes;
    std::vector<tinyobj::material_t> materials;
    std::string warn;
    std::string err;
    std::string text;
    try {
        text = fileio::read_file(obj, std::min(fileio::mesh_cap, budget.limit()));
    } catch (const fileio::FileError& e) {
        throw MeshError("Cannot open mesh file " + obj.string() + ": " + e.reason());
    }
    check_face_indices(text, obj);
    FirstLibraryReader library(root, folder);
    {
        TextBuffer buffer(text);
        std::istream in(&buffer);
        const bool read = tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, &library,
                                           /*triangulate=*/true,
                                           /*default_vcols_fallback=*/false);
        if (!read) {
            throw MeshError(
                first_line(err.empty() ? "Cannot read mesh file " + obj.string() : err));
        }
    }
    if (!library.note().empty()) note(library.note());
    if (!budget.take(text.size() + parsed_bytes(attrib, shapes))) throw MeshError(too_large);
    budget.give_back(text.size());
    std::string().swap(text);
    std::vector<Group> groups = group_by_material(attrib, shapes, obj);
    if (groups.empty()) throw MeshError("No renderable mesh");

    // A texture that cannot be used leaves its parts untextured, as a material
    // without an image would be, and is named once.
    const auto read_texture = [&](const std::string& name) -> std::optional<imaging::Image> {
        try {
            const std::filesystem::path file = fileio::inside(root, folder, name);
            imaging::Image image =
                imaging::read_image(file, limits.texture_side, imaging::Oversize::Reduce);
            if (budget.take(image.pixels.size())) return image;
            note(
                fmt::format("Texture left out: {} needs more memory than the {} the renderer "
                            "allows for one model",
                            file.string(), mib(budget.limit())));
        } catch (const std::runtime_error& e) {  // fileio::PathError or imaging::ImageError
            note(std::string("Texture left out: ") + e.what());
        }
        return std::nullopt;
    };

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
                auto [it, inserted] = images.try_emplace(m.diffuse_texname);
                if (inserted) it->second = read_texture(m.diffuse_texname);
                g.image = it->second;
            }
        } else if (g.uvs) {
            g.material = NAMELESS;
            g.image = placeholder();
        }
        std::optional<imaging::Image> alpha;
        if (has_texture(g)) {
            // The part's own RGBA copy of its texture.
            if (!budget.take(std::uint64_t(g.image->width) * g.image->height * 4)) {
                note(
                    fmt::format("Texture left out of material '{}': the model's textures need "
                                "more memory than the {} the renderer allows for one model",
                                g.material, mib(budget.limit())));
                g.image.reset();
            } else if (auto file = alpha_map(code, known ? materials[group->material].name : "")) {
                alpha = imaging::read_image(in_mesh_folder(root, folder, *file),
                                            limits.texture_side, imaging::Oversize::Reduce);
            }
        }
        MeshPart part = make_part(g, IDENTITY, alpha ? &*alpha : nullptr);
        if (!budget.take(part_bytes(part))) throw MeshError(too_large);
        parts.push_back(std::move(part));
    }
    return parts;
}

}  // namespace cpu_viewer
