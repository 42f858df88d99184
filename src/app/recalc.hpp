#pragma once
// The parts of the recalculation that need no window: reading the Explore inputs
// into condition args and motion keys, the result key, and the result text.

#include <optional>
#include <string>

#include "analysis_core/core.hpp"

namespace app {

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

/// What a result was made for; numbers compare by value.
struct ResultKey {
    std::string code;
    analysis_core::ConditionArgs args;
    analysis_core::Motion motion;
    std::string units;
    bool sensitivity = false;
    bool dark = false;
    std::string font;
    bool operator==(const ResultKey&) const = default;
};

/// The result text in the units choice ("Both", "Metric", anything else US
/// customary), with the "Cd range" line when `sensitivity` is on.
std::string format_result(const analysis_core::Result& result, const std::string& units,
                          bool sensitivity);

/// The angle text the slider writes for its position: the nearest multiple of 5,
/// an exact half going to the even multiple ("10" for 12.5, "20" for 17.5).
std::string snap_angle(double position);

/// The timing log message of a slow run, or none when it took 0.3 s or less.
std::optional<std::string> slow_run_message(int page, double seconds);

inline constexpr const char* READY = "Ready • area interpolated between 5° mesh projections.";
inline constexpr const char* UNAVAILABLE = "Results unavailable until settings are valid.";
inline constexpr const char* CHECK_SETTINGS = "Check settings or rendering: ";

}  // namespace app
