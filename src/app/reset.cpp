// Reset: the Explore inputs and view toggles back to their defaults.
#include <utility>

#include "app/app.hpp"
#include "compare/compare_page.hpp"
#include "explore/explore_page.hpp"

namespace app {

namespace {

// The texts a reset writes, in the order it writes them. Cd, low and high read
// "0.8", "0.6" and "1": the same numbers as the start texts ".80", ".60", "1.00".
constexpr std::pair<const char*, const char*> RESET_DEFAULTS[] = {
    {"wind", "15"},      {"angle", "90"},   {"rho", "1.225"},       {"cd", "0.8"},
    {"scale", "1"},      {"low", "0.6"},    {"high", "1"},          {"walking", "0"},
    {"heading", "0"},    {"bearing", "90"}, {"mode", "Silhouette"}, {"framing", "Fit to window"},
    {"coeff", "Common"},
};

}  // namespace

// Reads: nothing. Changes: the 13 inputs, the angle slider, the motion,
// sensitivity and follow-wind flags, the overrides (emptied in place) and the
// zoom. Every write schedules, so one recalculation follows, 90 ms after the last.
// Leaves the animal, reference, units, appearance, captures and other toggles.
void App::reset() {
    for (const auto& [name, text] : RESET_DEFAULTS) variables_->set(name, text);
    explore_->reset();
    variables_->set_flag("sensitivity", false);
    variables_->set_flag("link", true);
    compare_->clear_overrides();
    explore_->view().reset_zoom();
    schedule();
}

}  // namespace app
