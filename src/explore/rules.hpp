#pragma once
// The parts of the Explore page that need no window: reading its inputs into
// condition args and motion keys, the result text and the slider's snapping.

#include <string>

#include "analysis_core/core.hpp"

namespace explore {

/// The Explore inputs as typed, and the two switches that decide which are read.
struct ExploreInputs {
    std::string wind;
    std::string angle;
    std::string rho;
    std::string cd;
    std::string scale;
    std::string low;
    std::string high;
    std::string walking;
    std::string heading;
    std::string bearing;
    bool motion = false;
    bool sensitivity = false;
};

/// The condition args: the checks in their order (inputs of a switched-off
/// feature are not read); ValueError of the first failing check.
analysis_core::ConditionArgs condition_args(const ExploreInputs& inputs);

/// The five motion keys; the inputs must have passed `condition_args`.
analysis_core::Motion motion_values(const ExploreInputs& inputs);

/// The result text in the units choice ("Both", "Metric", anything else US
/// customary), with the "Cd range" line when `sensitivity` is on.
std::string format_result(const analysis_core::Result& result, const std::string& units,
                          bool sensitivity);

/// The angle text the slider writes for its position: the nearest multiple of 5,
/// an exact half going to the even multiple ("10" for 12.5, "20" for 17.5).
std::string snap_angle(double position);

inline constexpr const char* UNAVAILABLE = "Results unavailable until settings are valid.";

}  // namespace explore
