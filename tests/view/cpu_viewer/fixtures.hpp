#pragma once
// Small fixtures of the renderer tests: temporary folders, file writers, synthetic meshes.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>

#include "analysis_core/core.hpp"
#include "imaging/image.hpp"
#include "shared/temp_dir.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace cpu_viewer::testing {

using qv_testing::TempDir;

inline void write_text(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline void write_png(const std::filesystem::path& path, const imaging::Image& image) {
    imaging::write_file_atomic(path, imaging::encode_png(image));
}

/// A closed, bumpy sphere of about 2 × n² triangles with texture coordinates: enough
/// faces of every size and orientation to exercise the rasteriser like a real model.
inline MeshPart bumpy_sphere(int n, double radius = 1.0) {
    MeshPart part;
    for (int i = 0; i <= n; ++i) {
        const double theta = std::numbers::pi * i / n;
        for (int j = 0; j <= n; ++j) {
            const double phi = 2.0 * std::numbers::pi * j / n;
            const double r = radius * (1.0 + 0.08 * std::sin(7 * theta) * std::cos(5 * phi));
            part.vertices.push_back({float(r * std::sin(theta) * std::cos(phi)),
                                     float(r * std::sin(theta) * std::sin(phi)),
                                     float(r * std::cos(theta))});
            part.normals.push_back({float(std::sin(theta) * std::cos(phi)),
                                    float(std::sin(theta) * std::sin(phi)),
                                    float(std::cos(theta))});
        }
    }
    std::vector<Vec2f> uvs;
    for (int i = 0; i <= n; ++i) {
        for (int j = 0; j <= n; ++j)
            uvs.push_back({float(2.0 * j / n), float(1.0 - double(i) / n)});
    }
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const int a = i * (n + 1) + j, b = a + 1, c = a + n + 1, d = c + 1;
            part.faces.push_back({a, c, b});
            part.faces.push_back({b, c, d});
        }
    }
    imaging::Image tex(64, 32, 4, 255);
    for (int y = 0; y < tex.height; ++y) {
        for (int x = 0; x < tex.width; ++x) {
            std::uint8_t* p = tex.row(y) + x * 4;
            p[0] = std::uint8_t(x * 4);
            p[1] = std::uint8_t(y * 8);
            p[2] = std::uint8_t((x ^ y) * 3);
            p[3] = ((x / 4 + y / 4) % 5 == 0) ? 40 : 255;  // holes, as hair cards have
        }
    }
    part.uvs = std::move(uvs);
    part.texture = std::move(tex);
    part.material = "Skin";
    return part;
}

/// The code of the model with the largest mesh file in the register.
inline std::string largest_model(const analysis_core::Core& core) {
    std::string largest;
    std::uintmax_t size = 0;
    for (const auto& entry : core.models()) {
        const auto bytes = std::filesystem::file_size(core.base() / entry.obj());
        if (bytes > size) {
            size = bytes;
            largest = entry.code;
        }
    }
    return largest;
}

}  // namespace cpu_viewer::testing
