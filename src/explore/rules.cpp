// The Explore inputs read into condition args and motion keys, the result text and
// the slider's snapping.
#include "explore/rules.hpp"

#include <cfloat>
#include <cmath>

#include "analysis_core/numtext.hpp"

namespace explore {

using analysis_core::fixed;
using analysis_core::number;

// Turns the typed inputs into numbers for the calculation and turns its result back into display
// text. condition_args() applies the range checks and settles which wind and angle count;
// motion_values() then reads the same strings again without those limits, so it relies on the
// first having succeeded. format_result() and snap_angle() depend on their arguments alone and
// keep no state.
analysis_core::ConditionArgs condition_args(const ExploreInputs& in) {
    analysis_core::ConditionArgs args;
    const double ambient = number(in.wind, 0, 300, "Wind speed");
    args.rho = number(in.rho, 0.5, 2, "Density");
    args.cd = number(in.cd, 0.01, 3, "Cd");
    args.scale = number(in.scale, 0.25, 2, "Scale");
    // Checked even with motion on, so a typed "400" fails although the angle would be replaced
    // below. The modulo folds 360 onto 0, leaving a value from 0 up to but not including 360.
    const double angle = analysis_core::floor_mod(number(in.angle, 0, 360, "Angle"), 360.0);
    if (in.motion) {
        const double bearing = number(in.bearing, 0, 360, "Wind bearing");
        const double walking = number(in.walking, 0, 100, "Animal speed");
        const double heading = number(in.heading, 0, 360, "Animal heading");
        const auto relative = analysis_core::wind(ambient, bearing, walking, heading);
        args.speed = relative.speed;
        args.angle = relative.angle;
    } else {
        args.speed = ambient;
        // In calm air there is no incoming direction, so the angle keeps its default instead of
        // the typed value.
        if (ambient > 0) args.angle = angle;
    }
    if (in.sensitivity) {
        args.low = number(in.low, 0.01, 3, "Low Cd");
        args.high = number(in.high, 0.01, 3, "High Cd");
    } else {
        // With sensitivity off the range shrinks to the single Cd, so low and high still hold
        // usable values.
        args.low = args.cd;
        args.high = args.cd;
    }
    return args;
}

namespace {

double read(const std::string& text, const char* label) {
    // The bounds span the finite doubles, so this converts the text without imposing a practical
    // range.
    return number(text, -DBL_MAX, DBL_MAX, label);
}

}  // namespace

analysis_core::Motion motion_values(const ExploreInputs& in) {
    analysis_core::Motion motion;
    motion.ambient_wind_mph = read(in.wind, "Wind speed");
    motion.motion_enabled = in.motion;
    // With motion off the three animal and bearing fields keep their defaults, and bad text in
    // them cannot raise an error.
    if (in.motion) {
        motion.animal_speed_mph = read(in.walking, "Animal speed");
        motion.animal_heading_deg = read(in.heading, "Animal heading");
        motion.ambient_from_deg = read(in.bearing, "Wind bearing");
    }
    return motion;
}

std::string format_result(const analysis_core::Result& r, const std::string& units,
                          bool sensitivity) {
    const bool both = units == "Both";
    const bool metric = units == "Metric";
    const std::string s = fixed(r.relative_wind_mph, 2);
    const std::string m = fixed(r.relative_wind_mph * analysis_core::MPS, 2);
    std::string text = "Relative wind: ";
    // "Both" is tested before "Metric" here and below. This line puts mph first in the pair, while
    // area and force put the metric value first.
    text += both ? s + " mph / " + m + " m/s" : metric ? m + " m/s" : s + " mph";
    text += "\nIncoming angle: ";
    text += r.angle_deg ? fixed(*r.angle_deg, 1) + "°" : std::string("undefined (calm)");
    text += "\nProjected area: ";
    if (!r.area_m2) {
        text += "—";
    } else {
        const std::string p = fixed(*r.area_m2, 3) + " m²";
        // Converted from the unrounded area, not from the text above: 0.5 m² shows as "0.500 m² /
        // 5.38 ft²".
        const std::string f = fixed(*r.area_m2 * 10.7639, 2) + " ft²";
        text += both ? p + " / " + f : metric ? p : f;
    }
    // Pressure stays in Pa, and the Cd range in N, whatever the units choice.
    text += "\nDynamic pressure: " + fixed(r.dynamic_pressure_pa, 2) + " Pa";
    const std::string n = fixed(r.force_n, 2) + " N";
    const std::string l = fixed(r.force_lbf, 2) + " lbf";
    text += "\nConditional force: ";
    text += both ? n + " / " + l : metric ? n : l;
    if (sensitivity)
        text += "\nCd range: " + fixed(r.force_low_n, 2) + "–" + fixed(r.force_high_n, 2) +
                " N (hypothetical)";
    return text;
}

std::string snap_angle(double position) {
    // nearbyint rounds an exact half to the even integer in the default mode.
    return std::to_string(static_cast<long long>(std::nearbyint(position / 5.0)) * 5);
}

}  // namespace explore
