/*
 * Gives tests one shared, read-only list of key names whose order is part of what it states. The
 * list is built on the first call and every later call returns the same object, so a test can
 * compare a whole export with it or walk it by position.
 */
#pragma once
// The keys of an exported result, in the order they are written.

#include <string>
#include <vector>

namespace qv_testing {

// Inline lets several test sources include the header and still share one list. The reference
// stays valid until the program's static objects are destroyed.
inline const std::vector<std::string>& export_keys() {
    // Initialised once, even if threads make the first call together. A key added, removed or
    // moved here changes what every comparison with the list expects, so keep it in step with the
    // exporter.
    static const std::vector<std::string> keys{"code",
                                               "subject",
                                               "obj_path",
                                               "sha256_obj",
                                               "angle_deg",
                                               "relative_wind_mph",
                                               "rho_kg_m3",
                                               "assumed_cd",
                                               "cd_low",
                                               "cd_high",
                                               "scale",
                                               "area_m2",
                                               "front_m2",
                                               "broadside_m2",
                                               "dynamic_pressure_pa",
                                               "force_n",
                                               "force_low_n",
                                               "force_high_n",
                                               "force_lbf",
                                               "withers_target_m",
                                               "dimensions_m",
                                               "raster_pixels",
                                               "method",
                                               "caution",
                                               "ambient_wind_mph",
                                               "motion_enabled",
                                               "animal_speed_mph",
                                               "animal_heading_deg",
                                               "ambient_from_deg"};
    return keys;
}

}  // namespace qv_testing
