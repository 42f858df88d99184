// Projected area, silhouette lookup and the conditional force.

#include <cmath>
#include <string_view>

#include <fmt/format.h>

#include "analysis_core/core.hpp"
#include "analysis_core/detail.hpp"
#include "analysis_core/kept.hpp"

namespace analysis_core {

using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Turns a direction in degrees into a silhouette area read from the projection index, and combines
// it with wind, air density and drag coefficient into a force. Areas are stored every 5° over a
// half turn: area() interpolates between two neighbours, while preview() picks the nearest record.
// calculate() checks its inputs, finds the register entry and its index record, fills a Result and
// refuses it if a computed number is not finite. The index comes from kept(), which projection(),
// preview() and calculate() call before any lookup. to_json() and append_motion() then flatten the
// outcome into ordered JSON.
constexpr const char* INDEX_RECORD = "Projection index model record";

// Runs before any angle is cast to int, since casting NaN or an infinity is undefined behaviour.
// calculate() does not check its angle itself and relies on area() for this.
void require_finite(double angle) {
    if (!std::isfinite(angle)) throw ValueError("Angle: enter a finite number of degrees.");
}

const json& projections_of(const json& record, const std::string& code,
                           const std::filesystem::path& file) {
    const detail::Where where{"the record", code, file};
    return detail::member(record, "projections", INDEX_RECORD, &where);
}

// The projection record at `degrees` among `projections` of model `code`.
const json& projection_at(const json& projections, int degrees, const std::string& code,
                          const std::filesystem::path& file) {
    const detail::Where where{"'projections'", code, file};
    return detail::member(projections, detail::angle_key(degrees), INDEX_RECORD, &where);
}

// A result that overflowed would reach the texts, charts and exports as inf or nan.
double finite(double value, std::string_view what, const std::string& code) {
    if (!std::isfinite(value))
        throw ValueError(fmt::format("Model '{}': {} is too large to compute.", code, what));
    return value;
}

}  // namespace

// Expects `model` to come from kept(): the fallback below reads kept_ directly and does not load
// anything. The result is in m² at scale 1; calculate() applies the scale afterwards.
double Core::area(const IndexedModel& model, double angle) const {
    require_finite(angle);
    // A half turn leaves a silhouette's area unchanged, so directions fold into 0 to 180: 271
    // becomes 91 and -30 becomes 150.
    const double a = angle >= 0.0 && angle < 180.0 ? angle : floor_mod(angle, 180.0);
    // lo is 5 × ⌊a / 5⌋ exactly: the quotient is corrected where it rounded across an axis,
    // and a − 5 × lo is then exact (both lie within a factor of two).
    int lo = static_cast<int>(a / 5.0);
    if (5.0 * lo > a) {
        --lo;
    } else if (lo + 1 < AXES && 5.0 * (lo + 1) <= a) {
        ++lo;
    }
    const double rest = a - 5.0 * lo;
    // Past the last axis the neighbour is axis 0, which stands for 180° as well. At 178° the areas
    // stored for 175° and 0° are blended.
    const int hi = (lo + 1) % AXES;
    const double f = rest / 5.0;
    const auto at = [&](int axis) {
        if (model.has_area.test(static_cast<std::size_t>(axis)))
            return model.areas[static_cast<std::size_t>(axis)];
        // An area without its flag is looked up in the JSON record only now, so a faulty
        // projection affects just the angles that need it, and the lookup carries the model and
        // file for its message.
        const auto& file = kept_->file;
        const json& record = projection_at(projections_of(*model.record, model.code, file),
                                           5 * axis, model.code, file);
        const std::string name = fmt::format("projection '{}'", 5 * axis);
        const detail::Where where{name, model.code, file};
        return detail::number_member(record, "area_m2", "Projection record", &where);
    };
    // Both neighbours are read even when the angle lies exactly on an axis and the upper one has
    // weight 0, so 45° still needs the 50° record.
    const double low_area = at(lo);
    const double high_area = at(hi);
    // At 47°, lo is 9, rest is 2 and f is 0.4, giving 0.6 of the 45° area plus 0.4 of the 50°
    // area.
    return low_area * (1.0 - f) + high_area * f;
}

// Looks the code up in the index alone, not in the register, and returns the unscaled area.
double Core::projection(const std::string& code, double angle) const {
    const Kept& k = kept();
    const auto it = k.models.find(code);
    if (it == k.models.end()) throw KeyError(code, detail::Where{"'models'", "", k.file}.text());
    return area(it->second, angle);
}

Preview Core::preview(const std::string& code, double angle) const {
    require_finite(angle);
    const Kept& k = kept();
    const json& models = detail::member(k.index, "models", "Projection index");
    const detail::Where in_models{"'models'", "", k.file};
    const json& record = detail::member(models, code, "Projection index 'models'", &in_models);
    // Adding half a step before rounding down gives the nearest multiple of 5, with halves going
    // up: 47 gives 45 and 47.5 gives 50. The last % 360 is needed because 358 rounds to 360, which
    // must become 0.
    const double turned = floor_mod(angle, 360.0) + 2.5;
    const int snapped = static_cast<int>(5.0 * std::floor(turned / 5.0)) % 360;
    const json& projection =
        projection_at(projections_of(record, code, k.file), snapped % 180, code, k.file);
    // Records exist for the half turn only, so the flag tells the caller that the direction was in
    // the other half: -30 snaps to 330, uses the record at 150 and sets the flag.
    return Preview{projection, snapped >= 180, snapped};
}

Result Core::calculate(const std::string& code, double speed, std::optional<double> angle,
                       double rho, double cd, double scale, std::optional<double> low,
                       std::optional<double> high) const {
    // Inputs are checked before the code is looked up or the index is needed, so a bad number is
    // reported first.
    speed = number(speed, 0, 400, "Relative speed");
    rho = number(rho, 0.5, 2, "Air density");
    cd = number(cd, 0.01, 3, "Assumed Cd");
    scale = number(scale, 0.25, 2, "Scale");
    // A missing bound falls back to the assumed Cd, so with neither given the three forces are
    // equal.
    const double cd_low = number(low.value_or(cd), 0.01, 3, "Low Cd");
    const double cd_high = number(high.value_or(cd), 0.01, 3, "High Cd");
    if (!(cd_low <= cd && cd <= cd_high))
        throw ValueError("Require low Cd ≤ assumed Cd ≤ high Cd.");

    const auto found = by_code_.find(code);
    if (found == by_code_.end()) throw unknown_code(code);
    const ModelEntry& entry = models_[found->second];
    const EntryFacts& facts = facts_[found->second];
    const Kept& k = kept();
    // by_entry, facts_ and models_ share one position per model; reordering one alone would mix up
    // models.
    const IndexedModel& model = *k.by_entry[found->second];

    const double scale2 = scale * scale;
    // Areas grow with the square of the scale, lengths with the scale itself: at scale 2, areas
    // are multiplied by 4 and lengths by 2. Without an angle the force uses the frontal area at
    // 0°.
    const double area_m2 = area(model, angle.value_or(0.0)) * scale2;
    const double v = speed * MPS;
    // At 20 mph, about 8.94 m/s, and 1.2 kg/m³, q is about 48 Pa; with Cd 0.8 and 1 m² the force
    // is about 38 N.
    const double q = 0.5 * rho * (v * v);

    Result r;
    r.code = code;
    r.subject = facts.id ? *facts.id : entry.id();
    r.obj_path = facts.obj ? *facts.obj : entry.obj();
    r.sha256_obj = facts.sha256_obj ? *facts.sha256_obj : entry.sha256_obj();
    r.angle_deg = angle;
    r.relative_wind_mph = speed;
    r.rho_kg_m3 = rho;
    r.assumed_cd = cd;
    r.cd_low = cd_low;
    r.cd_high = cd_high;
    r.scale = scale;
    // Left empty without an angle, although the forces are still filled from the frontal area.
    if (angle) r.area_m2 = area_m2;
    r.front_m2 = area(model, 0.0) * scale2;
    r.broadside_m2 = area(model, 90.0) * scale2;
    r.dynamic_pressure_pa = q;
    r.force_n = q * cd * area_m2;
    r.force_low_n = q * cd_low * area_m2;
    r.force_high_n = q * cd_high * area_m2;
    r.force_lbf = q * cd * area_m2 * N_TO_LBF;
    r.withers_target_m =
        (facts.withers_target_m ? *facts.withers_target_m : entry.withers_target_m()) * scale;
    if (model.dimensions) {
        // Copied, because the scaling below must change this result only and not the dimensions
        // kept for later calls.
        r.dimensions_m = *model.dimensions;
    } else {
        const detail::Where where{"the record", code, k.file};
        const json& dims =
            detail::member(*model.record, "bounding_dimensions_m", INDEX_RECORD, &where);
        for (auto it = dims.begin(); it != dims.end(); ++it)
            r.dimensions_m.emplace_back(
                it.key(), detail::number_member(dims, it.key(), "bounding_dimensions_m"));
    }
    for (auto& [key, value] : r.dimensions_m) value *= scale;
    if (!k.raster_pixels)
        throw KeyError("longest_axis_raster_pixels",
                       detail::Where{"the top level", "", k.file}.text());
    r.raster_pixels = *k.raster_pixels;
    r.method = METHOD;
    r.caution = facts.caution ? *facts.caution : entry.caution();

    // The checked inputs and the checked stored areas keep the forces finite; the lengths of
    // the register and the index have no bound, so a huge one overflows once scaled.
    const std::pair<double, const char*> values[] = {
        {area_m2, "the projected area"},
        {r.front_m2, "the frontal area"},
        {r.broadside_m2, "the broadside area"},
        {q, "the dynamic pressure"},
        {r.force_n, "the force"},
        {r.force_low_n, "the low force"},
        {r.force_high_n, "the high force"},
        {r.force_lbf, "the force in lbf"},
        {r.withers_target_m, "'withers_target_m' × scale"},
    };
    // Areas and pressure come before the forces made from them, so the message names the cause and
    // not a force that overflowed as a consequence.
    for (const auto& [value, what] : values) finite(value, what, code);
    for (const auto& [key, value] : r.dimensions_m)
        if (!std::isfinite(value)) finite(value, fmt::format("'{}' × scale", key), code);
    // The outer test avoids formatting a message for each dimension that is fine.
    return r;
}

Result Core::calculate(const std::string& code, const ConditionArgs& args) const {
    return calculate(code, args.speed, args.angle, args.rho, args.cd, args.scale, args.low,
                     args.high);
}

namespace {

// An absent value is written as null, so its key stays in the record.
ordered_json or_null(const std::optional<double>& value) {
    return value ? ordered_json(*value) : ordered_json();
}

}  // namespace

// Keys come out in the order they are assigned here, so moving a line changes the output's layout.
ordered_json to_json(const Result& r) {
    ordered_json dims = ordered_json::object();
    for (const auto& [key, value] : r.dimensions_m) dims[key] = value;
    ordered_json out = ordered_json::object();
    out["code"] = r.code;
    out["subject"] = r.subject;
    out["obj_path"] = r.obj_path;
    out["sha256_obj"] = r.sha256_obj;
    out["angle_deg"] = or_null(r.angle_deg);
    out["relative_wind_mph"] = r.relative_wind_mph;
    out["rho_kg_m3"] = r.rho_kg_m3;
    out["assumed_cd"] = r.assumed_cd;
    out["cd_low"] = r.cd_low;
    out["cd_high"] = r.cd_high;
    out["scale"] = r.scale;
    out["area_m2"] = or_null(r.area_m2);
    out["front_m2"] = r.front_m2;
    out["broadside_m2"] = r.broadside_m2;
    out["dynamic_pressure_pa"] = r.dynamic_pressure_pa;
    out["force_n"] = r.force_n;
    out["force_low_n"] = r.force_low_n;
    out["force_high_n"] = r.force_high_n;
    out["force_lbf"] = r.force_lbf;
    out["withers_target_m"] = r.withers_target_m;
    out["dimensions_m"] = std::move(dims);
    out["raster_pixels"] = ordered_json(r.raster_pixels);
    out["method"] = r.method;
    out["caution"] = r.caution;
    return out;
}

// Adds to a record the caller already has: new keys go at the end, and a key already present is
// overwritten in place.
void append_motion(ordered_json& record, const Motion& m) {
    record["ambient_wind_mph"] = m.ambient_wind_mph;
    record["motion_enabled"] = m.motion_enabled;
    record["animal_speed_mph"] = m.animal_speed_mph;
    record["animal_heading_deg"] = or_null(m.animal_heading_deg);
    record["ambient_from_deg"] = or_null(m.ambient_from_deg);
}

}  // namespace analysis_core
