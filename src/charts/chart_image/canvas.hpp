#pragma once
// The chart's drawing surface: an RGB raster with anti-aliased Cairo drawing.

#include <cstdint>
#include <string_view>
#include <vector>

#include "charts/chart_image/cairo_owner.hpp"
#include "charts/chart_image/fonts.hpp"
#include "charts/chart_image/primitives.hpp"
#include "imaging/image.hpp"

namespace chart_image {

/// Coordinates name pixels as the chart lays them out: (x, y) is the centre of
/// pixel column x, row y; a filled box (x0, y0, x1, y1) covers x0..x1 and y0..y1
/// inclusive. Real numbers are drawn as they are, never rounded.
class Canvas {
  public:
    Canvas(int width, int height, Rgb background);
    Canvas(Canvas&&) = default;
    // The surface keeps pointing at the pixels: a canvas is moved whole, never assigned.
    Canvas& operator=(Canvas&&) = delete;

    cairo_t* cr() const { return cr_.get(); }
    int width() const { return width_; }
    int height() const { return height_; }

    /// Filled box, no outline.
    void box(double x0, double y0, double x1, double y1, Rgb fill);
    /// Filled box with a one-pixel outline on its edge pixels.
    void framed_box(double x0, double y0, double x1, double y1, Rgb fill, Rgb outline);
    /// Circle inscribed in the box (cx ± r), optionally filled, outline `width` wide
    /// drawn inside the box.
    void circle(double cx, double cy, double r, const Rgb* fill, Rgb outline, double width);
    /// A polyline; `round` joins its segments with curves.
    void line(const std::vector<double>& xy, Rgb color, double width, bool round = false);
    /// A straight line covering both end pixels.
    void segment(double x0, double y0, double x1, double y1, Rgb color, double width);
    /// A filled polygon laid over what is drawn, with the colour weighted alpha / 255.
    void tint(const std::vector<double>& xy, Rgb color, int alpha);
    void text(double x, double y, std::string_view s, const Font& font, Rgb fill,
              std::string_view anchor);

    /// The pixels drawn so far, as an RGB image; an error when a drawing call failed.
    imaging::Image to_rgb() const;

  private:
    void path(const std::vector<double>& xy);
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;  // native-endian xRGB rows; outlives the surface
    Surface surface_;
    Context cr_;
};

/// PNG bytes of an RGB chart image, zlib level 2.
std::vector<std::uint8_t> encode(const imaging::Image& image);

}  // namespace chart_image
