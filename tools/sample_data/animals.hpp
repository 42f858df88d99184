#pragma once
// The eleven sample animals: register facts, body, materials and textures.

#include <optional>
#include <string>
#include <vector>

#include "geometry.hpp"
#include "textures.hpp"

namespace sample_data {

/// A material of one mesh: its texture and, for hair and fur cards, the greyscale
/// opacity map that lies beside the mesh.
struct Material {
    std::string name;
    std::string texture;  ///< file name beside the mesh
    int size = 256;       ///< texture width and height in pixels
    Painter paint;
    std::string alpha_file;  ///< empty when the material is opaque
    GreyPainter alpha;
};

struct Animal {
    std::string code;
    std::string id;
    std::string file;  ///< mesh file name, e.g. "horse.obj"
    double withers_target_m = 0;
    double withers_x = 0;  ///< where along the body the withers height is met
    std::string caution;
    Mesh mesh;
    std::vector<Material> materials;
};

/// The register order of the sample animals (their codes).
const std::vector<std::string>& animal_codes();
/// Builds one animal by code; the same mesh and materials on every call.
Animal build_animal(const std::string& code);

/// The turkey's body (bird.cpp), into `mesh`; returns the x of its back's top.
double build_turkey(Mesh& mesh, double detail);

}  // namespace sample_data
