// The register and the projection index, read from a data root the way the
// window does: the register first, the index on first use, then the results,
// previews and projections of every model. Input: the register's text, a NUL
// byte, the index's text. Any fault must be an exception the window reports.

#include <exception>
#include <string>

#include "analysis_core/core.hpp"
#include "fuzz_support.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [register_text, index_text] = fuzz::split(fuzz::as_text(data, size));
    const std::filesystem::path base = fuzz::scratch() / "data_root";
    fuzz::write_file(base / "ch12_model_work" / "model_register.json", register_text);
    fuzz::write_file(base / "ch12_model_work" / "projection_index_full.json", index_text);
    try {
        const analysis_core::Core core(base);
        (void)core.index();
        for (const analysis_core::ModelEntry& entry : core.models()) {
            for (const double angle : {0.0, 2.5, 47.0, 90.0, 179.9, 180.0, 271.0, -30.0}) {
                try {
                    (void)analysis_core::to_json(
                        core.calculate(entry.code, 20.0, angle, 1.2, 0.8, 1.0, 0.6, 1.1));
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
