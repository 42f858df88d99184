// The register and the projection index, read from a data root the way the
// window does: the register first, the index on first use, then the results,
// previews and projections of every model. Input: the register's text, a NUL
// byte, the index's text. Any fault must be an exception the window reports, with a
// message, and a result that is returned holds only finite numbers.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "analysis_core/core.hpp"
#include "fuzz_support.hpp"

namespace {

// Nothing that is not finite may reach a text, a chart or an export.
void require_finite(const analysis_core::Result& r) {
    const double values[] = {r.relative_wind_mph,
                             r.rho_kg_m3,
                             r.assumed_cd,
                             r.cd_low,
                             r.cd_high,
                             r.scale,
                             r.area_m2.value_or(0),
                             r.front_m2,
                             r.broadside_m2,
                             r.dynamic_pressure_pa,
                             r.force_n,
                             r.force_low_n,
                             r.force_high_n,
                             r.force_lbf,
                             r.withers_target_m};
    for (double v : values)
        if (!std::isfinite(v)) std::abort();
    for (const auto& [key, v] : r.dimensions_m)
        if (!std::isfinite(v)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [register_text, index_text] = fuzz::split(fuzz::as_text(data, size));
    const std::filesystem::path base = fuzz::scratch() / "data_root";
    fuzz::write_file(base / "ch12_model_work" / "model_register.json", register_text);
    fuzz::write_file(base / "ch12_model_work" / "projection_index_full.json", index_text);
    try {
        const analysis_core::Core core(base);
        try {
            (void)core.index();
        } catch (const std::exception& e) {
            // Every failed check says what failed.
            if (std::strlen(e.what()) == 0) std::abort();
            throw;
        }
        for (const analysis_core::ModelEntry& entry : core.models()) {
            for (const double angle : {0.0, 2.5, 47.0, 90.0, 179.9, 180.0, 271.0, -30.0}) {
                try {
                    // The largest inputs the checks allow, then ordinary ones.
                    require_finite(core.calculate(entry.code, 400.0, angle, 2.0, 3.0, 2.0));
                    const auto r = core.calculate(entry.code, 20.0, angle, 1.2, 0.8, 1.0, 0.6, 1.1);
                    require_finite(r);
                    (void)analysis_core::to_json(r);
                    (void)core.preview(entry.code, angle);
                    (void)core.projection(entry.code, angle);
                } catch (const std::exception&) {
                }
            }
            try {
                (void)core.calculate(entry.code, 0.0, std::nullopt, 1.2, 0.8, 1.0);
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return 0;
}
