/*
 * Writes a register of models and an index of their projected areas as two JSON files under a
 * temporary folder, so that tests can build a Core without real meshes. All of the work happens in
 * the constructor, and afterwards base() gives the path to hand to the Core. The areas come from
 * simple linear formulas, so a test can work out an expected value by hand.
 */
#pragma once
// A data root of two models with simple projected areas, in a temporary folder.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "shared/temp_dir.hpp"

namespace chart_fixture {

/// Area at 5° steps: AA 1.0 + n/100 m², BB 0.5 + n/200 m² (n the stored angle);
/// further models "M02", "M03", … ("Model 02", …) have 0.3 + n/300 m².
inline double area_aa(int n) {
    return 1.0 + n / 100.0;
}
inline double area_bb(int n) {
    return 0.5 + n / 200.0;
}

class DataRoot {
  public:
    // With count 1 only AA remains, and with 11 the list is AA, BB and M02 to M10, so the number
    // in a further code equals its row counted from 0.
    explicit DataRoot(int count = 2) {
        const auto work = base_ / "ch12_model_work";
        // Creating the inner folder also creates ch12_model_work, which must exist before the two
        // streams below open their files.
        std::filesystem::create_directories(work / "projections");
        nlohmann::json models = nlohmann::json::array();
        nlohmann::json index_models = nlohmann::json::object();
        nlohmann::json angles = nlohmann::json::array();
        for (int n = 0; n < 180; n += 5) angles.push_back(n);
        struct M {
            std::string code;
            std::string id;
            double (*area)(int);
        };
        std::vector<M> list = {{"AA", "Alpha cow", area_aa}, {"BB", "Beta sheep", area_bb}};
        list.resize(std::min<std::size_t>(list.size(), count));
        for (int k = 2; k < count; ++k) {
            const std::string n = (k < 10 ? "0" : "") + std::to_string(k);
            list.push_back({"M" + n, "Model " + n, [](int a) { return 0.3 + a / 300.0; }});
        }
        for (const M& m : list) {
            // The register and the index carry this same text for a model, so the two entries
            // agree.
            const std::string sha = m.code + "-digest";
            models.push_back({{"code", m.code},
                              {"id", m.id},
                              {"obj", "meshes/" + m.code + ".obj"},
                              {"sha256_obj", sha},
                              {"withers_target_m", 1.2},
                              {"caution", "Fixture model."}});
            nlohmann::json projections = nlohmann::json::object();
            for (int n = 0; n < 180; n += 5) {
                // JSON keys are strings, so angle 45 is stored under "45"; for AA its area is
                // 1.45.
                projections[std::to_string(n)] = {{"area_m2", m.area(n)},
                                                  {"png", m.code + ".png"},
                                                  {"projection_width_m", 1.0},
                                                  {"projection_height_m", 1.0}};
            }
            index_models[m.code] = {
                {"sha256_obj", sha},
                {"projections", projections},
                {"bounding_dimensions_m", {{"x_length", 2.0}, {"y_width", 0.6}, {"z_height", 1.4}}},
                {"bounds_min_m", {-1.0, -0.3, 0.0}},
                {"bounds_max_m", {1.0, 0.3, 1.4}}};
        }
        // The temporary stream closes at the end of the statement, so the file is complete when
        // the constructor returns.
        std::ofstream(work / "model_register.json") << nlohmann::json{{"models", models}}.dump(2);
        std::ofstream(work / "projection_index_full.json") << nlohmann::json{
            {"angles", angles},
            {"models", index_models},
            {"longest_axis_raster_pixels", 512}}.dump(2);
    }
    DataRoot(const DataRoot&) = delete;
    DataRoot& operator=(const DataRoot&) = delete;

    const std::filesystem::path& base() const { return base_; }

  private:
    qv_testing::TempDir folder_;
    // Initialised from folder_, so it has to stay declared after it.
    std::filesystem::path base_ = folder_.path();
};

}  // namespace chart_fixture
