/*
 * Freezes one calculation and its motion inputs into a Snapshot; the calculation runs first, then
 * the texts are parsed, and a throw from either yields no snapshot.
 */
#include "compare/capture.hpp"

#include <limits>

namespace compare {

namespace {

double read(const std::string& text) {
    constexpr double big = std::numeric_limits<double>::max();
    return analysis_core::number(text, -big, big, "Value");
}

}  // namespace

analysis_core::Motion motion_keys(const MotionTexts& texts) {
    analysis_core::Motion motion;
    motion.ambient_wind_mph = read(texts.wind);
    motion.motion_enabled = texts.motion;
    // With motion off, these three texts are not parsed and the fields keep Motion's defaults; the
    // wind is read either way.
    if (texts.motion) {
        motion.animal_speed_mph = read(texts.walking);
        motion.animal_heading_deg = read(texts.heading);
        motion.ambient_from_deg = read(texts.bearing);
    }
    return motion;
}

Snapshot capture(const analysis_core::Core& core, const std::string& code,
                 const analysis_core::ConditionArgs& args, const MotionTexts& texts,
                 std::size_t held) {
    Snapshot snapshot;
    snapshot.result = core.calculate(code, args);
    snapshot.motion = motion_keys(texts);
    // `held` counts from zero: with 2 snapshots held, the label ends in "condition 3".
    snapshot.label = snapshot.result.subject + " / condition " + std::to_string(held + 1);
    return snapshot;
}

}  // namespace compare
