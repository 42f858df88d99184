#pragma once
// Per-animal condition args: the Explore conditions with an animal's own scale and
// drag coefficients laid over them. Used by the Compare table and the Graphs page.

#include <map>
#include <string>
#include <vector>

#include "analysis_core/core.hpp"

namespace compare {

/// An animal's own scale and coefficient band; always low <= cd <= high.
struct Override {
    double scale = 1.0;
    double cd = 0.8;
    double low = 0.8;
    double high = 0.8;
    bool operator==(const Override&) const = default;
};

/// Model code to its override entry. Compared by value, so any change of an
/// entry changes the comparison key.
using Overrides = std::map<std::string, Override>;

/// The texts of the Compare page's mode and coefficient choices.
inline constexpr const char* ALL_ANIMALS = "All animals";
inline constexpr const char* CAPTURED = "Captured conditions";
inline constexpr const char* COMMON = "Common";
inline constexpr const char* INDIVIDUAL = "Individual";

/// The condition args of one animal: speed, angle and air from `explore`; the
/// scale from its entry when it has one; the coefficients from its entry only when
/// `coeff` reads exactly "Individual" (low and high only with `sensitivity` on,
/// else both equal the entry's cd). Changes nothing.
analysis_core::ConditionArgs animal_args(const analysis_core::ConditionArgs& explore,
                                         const Overrides& overrides, const std::string& coeff,
                                         bool sensitivity, const std::string& code);

/// The four edit texts of the Compare page, in their order.
struct OverrideTexts {
    std::string scale;
    std::string cd;
    std::string low;
    std::string high;
};

/// The checks of "Apply", in order: the mode must be "All animals", a row must be
/// selected, the four texts must be numbers in range, and low <= cd <= high.
/// Returns the entry to store; throws ValueError with the first failure's message.
Override check_override(const std::string& mode, const std::vector<std::string>& selected,
                        const OverrideTexts& texts);

/// Stores `entry` under every selected id, replacing earlier entries whole.
void apply_override(Overrides& overrides, const std::vector<std::string>& selected,
                    const Override& entry);

}  // namespace compare
