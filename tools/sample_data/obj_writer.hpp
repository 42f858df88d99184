#pragma once
// Wavefront OBJ and MTL text of a sample animal, byte for byte the same on every run.

#include <string>
#include <vector>

#include "animals.hpp"

namespace sample_data {

/// Positions are written in metres with five decimals; the mesh is expected to be
/// rounded to that already (see `round_positions`), so the file holds it exactly.
std::string obj_text(const Animal& animal, const std::string& mtl_file);
std::string mtl_text(const Animal& animal);

/// Rounds every position to the 10 µm grid the OBJ text holds, and lifts the mesh
/// so that its lowest point lies on z = 0.
void round_positions(Mesh& mesh);

}  // namespace sample_data
