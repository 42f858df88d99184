// The number reader of typed values: any text either fails with ValueError or
// gives a finite number inside the range, whose shortest text reads back to it.

#include <cmath>
#include <cstdlib>
#include <string>

#include "analysis_core/core.hpp"
#include "analysis_core/numtext.hpp"
#include "fuzz_support.hpp"

namespace {

struct Range {
    double low, high;
};
constexpr Range RANGES[] = {
    {-1.7976931348623157e308, 1.7976931348623157e308}, {0.0, 200.0}, {-360.0, 360.0}, {1e-9, 1e-3}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto [first, second] = fuzz::split(fuzz::as_text(data, size));
    const std::string text(first);
    for (const Range& r : RANGES) {
        double value = 0.0;
        try {
            value = analysis_core::number(text, r.low, r.high, "Value");
        } catch (const analysis_core::ValueError&) {
            continue;
        }
        if (!std::isfinite(value) || value < r.low || value > r.high) std::abort();
        const std::string again = analysis_core::shortest(value);
        if (analysis_core::number(again, r.low, r.high, "Value") != value) std::abort();
        (void)analysis_core::fixed(value, 2);
        (void)analysis_core::general(value);
        (void)analysis_core::csv_number(value);
    }
    // The relative wind reads two such texts.
    try {
        (void)analysis_core::wind(text, 45.0, std::string(second), 200.0);
    } catch (const analysis_core::ValueError&) {
    }
    return 0;
}
