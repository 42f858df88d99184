#pragma once
// The 1280 × 880 raster chart of a chart request, as PNG bytes.

#include <cstdint>
#include <vector>

#include "analysis_core/core.hpp"
#include "charts/chart_image/chart_request.hpp"
#include "charts/chart_image/fonts.hpp"
#include "imaging/image.hpp"

namespace chart_image {

inline constexpr int CHART_WIDTH = 1280;
inline constexpr int CHART_HEIGHT = 880;

/// Draws charts from the analysis core's data. Keeps nothing between charts but
/// its font memo: the same request, data and font files give the same bytes.
class ChartRenderer {
  public:
    explicit ChartRenderer(const analysis_core::Core& core,
                           FontCandidates candidates = system_font_files);

    /// `encode(draw(request))`.
    std::vector<std::uint8_t> chart(const ChartRequest& request);
    /// The finished RGB image. Errors: those of `series`, a colour that is not
    /// "#rrggbb"; nothing is caught.
    imaging::Image draw(const ChartRequest& request);

    Fonts& fonts() { return fonts_; }

  private:
    const analysis_core::Core& core_;
    Fonts fonts_;
};

}  // namespace chart_image
