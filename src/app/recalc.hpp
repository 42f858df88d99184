#pragma once
// The parts of the recalculation that need no window: the result key and the
// slow-run message.

#include <optional>
#include <string>

#include "analysis_core/core.hpp"

namespace app {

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

/// The timing log message of a slow run, or none when it took 0.3 s or less.
std::optional<std::string> slow_run_message(int page, double seconds);

inline constexpr const char* READY = "Ready • area interpolated between 5° mesh projections.";
inline constexpr const char* CHECK_SETTINGS = "Check settings or rendering: ";

}  // namespace app
