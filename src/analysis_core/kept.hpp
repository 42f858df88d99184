#pragma once
// The kept projection index: the parsed file and the numbers the hot paths need.

#include <array>
#include <bitset>
#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"

namespace analysis_core {

inline constexpr int AXES = 36;  ///< stored axes 0, 5, …, 175
/// The largest projected area (m²), width or height (m) the index may hold: far beyond any
/// animal, and small enough that no force computed from it can overflow.
inline constexpr double LARGEST_PROJECTION = 1e6;

struct Core::IndexedModel {
    const nlohmann::json* record = nullptr;  ///< the index model record, inside Kept::index
    std::string code;                        ///< its model code, for messages
    std::array<double, AXES> areas{};        ///< `area_m2` per axis where `has_area`
    std::bitset<AXES> has_area;  ///< unset: read from `record` on use, which raises its error
    /// `bounding_dimensions_m` in stored order, when it is an object of numbers.
    std::optional<std::vector<std::pair<std::string, double>>> dimensions;
};

struct Core::Kept {
    std::filesystem::path file;  ///< where the index was read, for messages
    nlohmann::json index;
    std::unordered_map<std::string, IndexedModel> models;
    std::vector<const IndexedModel*> by_entry;      ///< parallel to the register
    const nlohmann::json* raster_pixels = nullptr;  ///< absent: raised on use
};

}  // namespace analysis_core
