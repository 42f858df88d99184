#pragma once
// A small data root written into a temporary folder: a register and a projection
// index whose areas and silhouette sizes are chosen so that forces and panel
// geometry follow by hand.

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "compare/capture.hpp"
#include "imaging/image.hpp"
#include "shared/temp_dir.hpp"

namespace fixture {

struct Model {
    std::string code;
    std::string id;
    double area;      // m² at every angle
    double width_m;   // silhouette width at every angle
    double height_m;  // silhouette height at every angle
    std::string caution = "Sample model.";
};

/// Three models whose forces stand 1 : 2 : 0.5 under equal conditions.
inline std::vector<Model> three() {
    return {{"AA", "Alpha cow", 1.0, 1.5, 1.2},
            {"BB", "Beta ewe", 2.0, 1.0, 0.9, "Say \"hello\", then leave."},
            {"CC", "Gamma goat", 0.5, 0.8, 0.7}};
}

using qv_testing::TempDir;

inline std::string mask_name(const std::string& code, int angle) {
    return code + "_" + std::to_string(angle) + ".png";
}

/// Three more, for six rows.
inline std::vector<Model> six() {
    auto models = three();
    models.push_back({"DD", "Delta pig", 0.7, 1.1, 0.8});
    models.push_back({"EE", "Epsilon horse", 2.5, 2.2, 1.8});
    models.push_back({"FF", "Zeta llama", 1.2, 1.3, 1.6});
    return models;
}

/// A mask with a blank margin around a silhouette with a hole in its middle and
/// a notch in its top left corner; the left half is brighter than the right.
inline imaging::Image mask_image() {
    imaging::Image mask(60, 40, 1, 0);
    for (int y = 5; y < 35; ++y)
        for (int x = 5; x < 55; ++x) mask.row(y)[x] = x < 30 ? 255 : 128;
    for (int y = 15; y < 25; ++y)
        for (int x = 25; x < 35; ++x) mask.row(y)[x] = 0;
    for (int y = 5; y < 12; ++y)
        for (int x = 5; x < 15; ++x) mask.row(y)[x] = 0;
    return mask;
}

/// The motion texts of a capture without motion at `wind` mph.
inline compare::MotionTexts still(const std::string& wind) {
    return {wind, false, "0", "0", "0"};
}

/// Writes base/ch12_model_work with the register and the index of `models`.
inline void write_data_root(const std::filesystem::path& base, const std::vector<Model>& models) {
    using nlohmann::json;
    const auto work = base / "ch12_model_work";
    std::filesystem::create_directories(work / "projections");
    json register_models = json::array();
    json index_models = json::object();
    for (const auto& m : models) {
        register_models.push_back({{"code", m.code},
                                   {"id", m.id},
                                   {"obj", "meshes/" + m.code + ".obj"},
                                   {"sha256_obj", "digest-" + m.code},
                                   {"withers_target_m", 1.25},
                                   {"caution", m.caution}});
        json projections = json::object();
        for (int a = 0; a < 180; a += 5)
            projections[std::to_string(a)] = {{"area_m2", m.area},
                                              {"png", mask_name(m.code, a)},
                                              {"projection_width_m", m.width_m},
                                              {"projection_height_m", m.height_m}};
        index_models[m.code] = {
            {"sha256_obj", "digest-" + m.code},
            {"projections", projections},
            {"bounding_dimensions_m", {{"x_length", 1.5}, {"y_width", 0.5}, {"z_height", 1.25}}},
            {"bounds_min_m", {-0.75, -0.25, 0.0}},
            {"bounds_max_m", {0.75, 0.25, 1.25}}};
    }
    json angles = json::array();
    for (int a = 0; a < 180; a += 5) angles.push_back(a);
    const auto png = imaging::encode_png(mask_image());
    for (const auto& m : models)
        for (int a = 0; a < 180; a += 5)
            std::ofstream(work / "projections" / mask_name(m.code, a), std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()),
                       static_cast<std::streamsize>(png.size()));
    std::ofstream(work / "model_register.json") << json{{"models", register_models}}.dump(2);
    std::ofstream(work / "projection_index_full.json") << json{
        {"angles", angles},
        {"models", index_models},
        {"longest_axis_raster_pixels", 512}}.dump(2);
}

}  // namespace fixture
