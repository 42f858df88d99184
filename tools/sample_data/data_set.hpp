#pragma once
// The sample data root: meshes, register, projection index, masks and icon.

#include <array>
#include <filesystem>
#include <string>
#include <vector>

namespace sample_data {

struct Options {
    int raster_pixels = 1024;  ///< pixels along each model's longest axis
    int threads = 0;           ///< worker threads; 0 for the machine's count (at most 8)
};

/// What was written for one model, for the generator's report.
struct Summary {
    std::string code;
    std::string id;
    std::size_t triangles = 0;
    double withers_m = 0;
    std::array<double, 3> size_m{};  ///< length, width, height
    double front_m2 = 0;
    double broadside_m2 = 0;
};

/// Writes the data set under `base`: ch12_model_work/ (register, index, masks,
/// meshes) and app_icon.png. The same bytes on every run.
std::vector<Summary> generate(const std::filesystem::path& base, const Options& options = {});

/// SHA-256 of the bytes as 64 lower-case hex digits.
std::string sha256_hex(const std::string& bytes);

/// The sample mesh path of a model relative to the data root, e.g.
/// "ch12_model_work/meshes/HO/horse.obj".
std::string mesh_path(const std::string& code, const std::string& file);

}  // namespace sample_data
