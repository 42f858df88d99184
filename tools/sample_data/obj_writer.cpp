/*
 * Turns an animal into OBJ and MTL text in memory, and snaps a mesh to the grid which that text
 * can hold. round_positions has to run on the mesh before obj_text, which prints the positions it
 * is given and does not lift them onto the ground.
 */
#include "obj_writer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

namespace sample_data {

namespace {

constexpr double GRID = 1e5;  // steps per metre of the written positions

double snap(double x) {
    // A tiny negative such as −0.000003 rounds to −0.0, which compares equal to 0.0 and is
    // replaced by the positive zero.
    double s = std::round(x * GRID) / GRID;
    return s == 0.0 ? 0.0 : s;  // no "-0.00000" in the text
}

}  // namespace

void round_positions(Mesh& mesh) {
    double lowest = std::numeric_limits<double>::infinity();
    for (const Vec3& p : mesh.positions) lowest = std::min(lowest, p.z);
    if (mesh.positions.empty()) lowest = 0;
    // The lift comes before the snap, so the lowest vertex lands on exactly 0.
    for (Vec3& p : mesh.positions) p = {snap(p.x), snap(p.y), snap(p.z - lowest)};
}

std::string obj_text(const Animal& animal, const std::string& mtl_file) {
    fmt::memory_buffer out;
    auto it = std::back_inserter(out);
    fmt::format_to(it, "# {} ({}), sample data set\n", animal.id, animal.code);
    fmt::format_to(it, "# metres; nose toward +x, right flank toward -y, z up, feet on z = 0\n");
    fmt::format_to(it, "mtllib {}\no {}\n", mtl_file, animal.code);
    for (const Vec3& p : animal.mesh.positions)
        fmt::format_to(it, "v {:.5f} {:.5f} {:.5f}\n", p.x, p.y, p.z);
    for (const auto& uv : animal.mesh.uvs) fmt::format_to(it, "vt {:.5f} {:.5f}\n", uv[0], uv[1]);
    for (const auto& g : animal.mesh.groups) {
        fmt::format_to(it, "usemtl {}\n", g.material);
        // OBJ counts from 1, and a vertex shares one index for position and texture: face 0, 1, 2
        // becomes "1/1 2/2 3/3".
        for (const auto& f : g.faces)
            fmt::format_to(it, "f {0}/{0} {1}/{1} {2}/{2}\n", f[0] + 1, f[1] + 1, f[2] + 1);
    }
    return fmt::to_string(out);
}

std::string mtl_text(const Animal& animal) {
    fmt::memory_buffer out;
    auto it = std::back_inserter(out);
    fmt::format_to(it, "# materials of {} ({})\n", animal.id, animal.code);
    for (const Material& m : animal.materials) {
        fmt::format_to(it, "\nnewmtl {}\nKa 0 0 0\nKd 1 1 1\nKs 0 0 0\nillum 1\n", m.name);
        fmt::format_to(it, "map_Kd {}\n", m.texture);
        if (!m.alpha_file.empty()) fmt::format_to(it, "d 1\nmap_d {}\n", m.alpha_file);
    }
    return fmt::to_string(out);
}

}  // namespace sample_data
