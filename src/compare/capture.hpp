#pragma once
// Captured conditions: the Explore calculation frozen with its motion inputs.

#include <string>

#include "analysis_core/core.hpp"
#include "compare/rows.hpp"

namespace compare {

/// The Explore page's motion texts, as typed.
struct MotionTexts {
    std::string wind;
    bool motion = false;
    std::string walking;
    std::string heading;
    std::string bearing;
};

/// The five motion keys from the texts; the texts must already have passed the
/// window's checks of its conditions (only then is every one a number).
analysis_core::Motion motion_keys(const MotionTexts& texts);

/// A new snapshot: `calculate` for `code` with the Explore `args` (never an
/// override), the motion keys, and the label numbered `held` + 1.
Snapshot capture(const analysis_core::Core& core, const std::string& code,
                 const analysis_core::ConditionArgs& args, const MotionTexts& texts,
                 std::size_t held);

}  // namespace compare
