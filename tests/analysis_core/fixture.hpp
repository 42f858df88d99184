/*
 * Builds the JSON of a register and of its projection index from one list of entries and writes
 * both below a temporary folder. The index takes its keys and checksums from the entries, which
 * keeps the two files in agreement. A test that needs them to disagree writes one of them again
 * through DataRoot.
 */
#pragma once
// Small data roots written into a temporary folder: a register and an index
// whose areas follow a simple rule, so that expected values are easy to state.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "shared/temp_dir.hpp"

namespace fixture {

namespace fs = std::filesystem;
using nlohmann::ordered_json;
using Entries = std::vector<ordered_json>;

using TempFolder = qv_testing::TempDir;

inline void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The temporary stream closes at the end of this statement, so a reader can open the file at
    // once. Opening truncates, so a second write replaces the first.
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string read_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline ordered_json entry(const std::string& code, const std::string& sha = "") {
    return {{"code", code},
            {"id", "Animal " + code},
            {"obj", "meshes/" + code + ".obj"},
            {"sha256_obj", sha.empty() ? "sha-" + code : sha},
            {"withers_target_m", 1.25},
            {"caution", "Model only."}};
}

/// The area at axis d is `area0` + d / 100: 1.0 at 0, 1.9 at 90, 1.95 at 95, 2.75 at 175 for area0
/// = 1.
inline ordered_json index_record(const std::string& code, const std::string& sha,
                                 double area0 = 1.0) {
    ordered_json projections = ordered_json::object();
    // The same 36 angles as angles(), 0 to 175; ordered_json keeps them in this order, where
    // sorted text keys would put "10" before "5".
    for (int d = 0; d < 180; d += 5)
        projections[std::to_string(d)] = {{"area_m2", area0 + d / 100.0},
                                          {"png", code + "_" + std::to_string(d) + ".png"},
                                          {"projection_width_m", 2.0},
                                          {"projection_height_m", 1.0}};
    return {{"sha256_obj", sha},
            {"projections", projections},
            {"bounding_dimensions_m", {{"x_length", 2.5}, {"y_width", 0.8}, {"z_height", 1.6}}},
            {"bounds_min_m", {-1.25, -0.4, 0.0}},
            {"bounds_max_m", {1.25, 0.4, 1.6}}};
}

inline ordered_json angles() {
    ordered_json a = ordered_json::array();
    for (int d = 0; d < 180; d += 5) a.push_back(d);
    return a;
}

inline ordered_json register_json(const std::vector<ordered_json>& entries) {
    return {{"version", 1}, {"models", entries}};
}

/// An index that matches `entries`.
inline ordered_json index_json(const std::vector<ordered_json>& entries) {
    ordered_json models = ordered_json::object();
    // A code that occurs twice leaves one record, that of the later entry.
    for (const auto& e : entries)
        models[e["code"].get<std::string>()] = index_record(e["code"], e["sha256_obj"]);
    return {{"angles", angles()}, {"models", models}, {"longest_axis_raster_pixels", 512}};
}

/// A data root `base` with ch12_model_work holding the two files.
class DataRoot {
  public:
    explicit DataRoot(const std::vector<ordered_json>& entries = {entry("AA"), entry("BB")})
        : base_(folder_.path() / "root") {
        write_register(register_json(entries).dump(2));
        write_index(index_json(entries).dump(2));
    }
    const fs::path& base() const { return base_; }
    fs::path work() const { return base_ / "ch12_model_work"; }
    void write_register(const std::string& text) const {
        write_text(work() / "model_register.json", text);
    }
    void write_index(const std::string& text) const {
        write_text(work() / "projection_index_full.json", text);
    }

  private:
    // Must stay above base_: members are initialised in declaration order, and base_ is built from
    // folder_.path().
    TempFolder folder_;
    fs::path base_;
};

}  // namespace fixture
