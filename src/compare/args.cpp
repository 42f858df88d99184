/*
 * Lays an animal's own scale and drag coefficients over the shared conditions, and checks and
 * stores those values. `check_override` turns edit texts into an entry, `apply_override` writes it
 * to the map, and `animal_args` reads it back. The last two check nothing, so the order of the
 * band rests on `check_override` running first.
 */
#include "compare/args.hpp"

#include "analysis_core/errors.hpp"

namespace compare {

using analysis_core::ConditionArgs;

ConditionArgs animal_args(const ConditionArgs& explore, const Overrides& overrides,
                          const std::string& coeff, bool sensitivity, const std::string& code) {
    ConditionArgs args = explore;
    auto found = overrides.find(code);
    if (found == overrides.end()) return args;
    const Override& entry = found->second;
    args.scale = entry.scale;
    if (coeff == INDIVIDUAL) {
        args.cd = entry.cd;
        // For an entry with cd 0.8, low 0.6 and high 1.0, sensitivity off gives 0.8 for all three,
        // a band of no width.
        args.low = sensitivity ? entry.low : entry.cd;
        args.high = sensitivity ? entry.high : entry.cd;
    }
    return args;
}

Override check_override(const std::string& mode, const std::vector<std::string>& selected,
                        const OverrideTexts& texts) {
    using analysis_core::number;
    if (mode != ALL_ANIMALS)
        throw analysis_core::ValueError("Edit captured conditions in Explore and capture again.");
    if (selected.empty()) throw analysis_core::ValueError("Select an animal first.");
    Override entry;
    entry.scale = number(texts.scale, 0.25, 2, "Scale");
    entry.cd = number(texts.cd, 0.01, 3, "Cd");
    entry.low = number(texts.low, 0.01, 3, "Low Cd");
    entry.high = number(texts.high, 0.01, 3, "High Cd");
    // Equal bounds pass.
    if (!(entry.low <= entry.cd && entry.cd <= entry.high))
        throw analysis_core::ValueError("Require low Cd ≤ Cd ≤ high Cd.");
    return entry;
}

void apply_override(Overrides& overrides, const std::vector<std::string>& selected,
                    const Override& entry) {
    for (const auto& id : selected) overrides[id] = entry;
}

}  // namespace compare
