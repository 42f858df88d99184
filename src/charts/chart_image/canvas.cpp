#include "charts/chart_image/canvas.hpp"

#include <array>
#include <cmath>
#include <span>
#include <stdexcept>
#include <string>

#include <fmt/format.h>

#include "analysis_core/errors.hpp"

namespace chart_image {

namespace {

void set_source(cairo_t* cr, Rgb c) {
    cairo_set_source_rgb(cr, c.r / 255.0, c.g / 255.0, c.b / 255.0);
}

void check(cairo_status_t status, const char* what) {
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string(what) + ": " + cairo_status_to_string(status));
    }
}

// Cairo takes any double, but an infinite or huge radius makes cairo_arc split the circle
// into endless segments, and a coordinate that is not finite draws nothing useful: refuse
// both before Cairo sees them.
constexpr double LARGEST_COORDINATE = 1e6;

void require_drawable(std::span<const double> values, const char* what) {
    for (double v : values)
        if (!(std::abs(v) <= LARGEST_COORDINATE))
            throw analysis_core::ValueError(
                fmt::format("{} cannot be drawn: a coordinate is {}.", what, v));
}

}  // namespace

Canvas::Canvas(int width, int height, Rgb background) : width_(width), height_(height) {
    // The surface draws into pixels that start out as the background: one pass over
    // the memory instead of a cleared surface painted over.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, width);
    if (width > 0 && height > 0 && stride > 0) {
        const std::uint32_t bg = 0xff000000u | static_cast<std::uint32_t>(background.r) << 16 |
                                 static_cast<std::uint32_t>(background.g) << 8 |
                                 static_cast<std::uint32_t>(background.b);
        pixels_.assign(static_cast<std::size_t>(stride / 4) * static_cast<std::size_t>(height), bg);
    }
    surface_ = Surface{
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels_.data()),
                                            CAIRO_FORMAT_RGB24, width, height, stride)};
    check(cairo_surface_status(surface_.get()), "Chart image could not be made");
    cr_ = Context{cairo_create(surface_.get())};
    check(cairo_status(cr_.get()), "Chart drawing could not start");
    // Pixel centres at whole coordinates.
    cairo_translate(cr(), 0.5, 0.5);
    cairo_set_line_cap(cr(), CAIRO_LINE_CAP_BUTT);
}

void Canvas::box(double x0, double y0, double x1, double y1, Rgb fill) {
    require_drawable(std::array{x0, y0, x1, y1}, "A box");
    cairo_rectangle(cr(), x0 - 0.5, y0 - 0.5, x1 - x0 + 1, y1 - y0 + 1);
    set_source(cr(), fill);
    cairo_fill(cr());
}

void Canvas::framed_box(double x0, double y0, double x1, double y1, Rgb fill, Rgb outline) {
    box(x0, y0, x1, y1, fill);
    cairo_rectangle(cr(), x0, y0, x1 - x0, y1 - y0);
    set_source(cr(), outline);
    cairo_set_line_width(cr(), 1);
    cairo_set_line_join(cr(), CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr());
}

void Canvas::circle(double cx, double cy, double r, const Rgb* fill, Rgb outline, double width) {
    require_drawable(std::array{cx, cy, r}, "A circle");
    const double outer = r + 0.5;
    if (fill) {
        cairo_new_sub_path(cr());
        cairo_arc(cr(), cx, cy, outer, 0, 2 * M_PI);
        set_source(cr(), *fill);
        cairo_fill(cr());
    }
    cairo_new_sub_path(cr());
    cairo_arc(cr(), cx, cy, std::max(0.0, outer - width / 2), 0, 2 * M_PI);
    set_source(cr(), outline);
    cairo_set_line_width(cr(), width);
    cairo_stroke(cr());
}

void Canvas::path(const std::vector<double>& xy) {
    require_drawable(xy, "A line");
    for (std::size_t k = 0; k + 1 < xy.size(); k += 2) {
        if (k == 0) {
            cairo_move_to(cr(), xy[0], xy[1]);
        } else {
            cairo_line_to(cr(), xy[k], xy[k + 1]);
        }
    }
}

void Canvas::line(const std::vector<double>& xy, Rgb color, double width, bool round) {
    path(xy);
    set_source(cr(), color);
    cairo_set_line_width(cr(), width);
    cairo_set_line_join(cr(), round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_stroke(cr());
}

void Canvas::segment(double x0, double y0, double x1, double y1, Rgb color, double width) {
    // Reach half a pixel past each end, so the end pixels are covered whole.
    const double len = std::hypot(x1 - x0, y1 - y0);
    const double ex = len > 0 ? (x1 - x0) / len * 0.5 : 0;
    const double ey = len > 0 ? (y1 - y0) / len * 0.5 : 0;
    line({x0 - ex, y0 - ey, x1 + ex, y1 + ey}, color, width);
}

void Canvas::tint(const std::vector<double>& xy, Rgb color, int alpha) {
    path(xy);
    cairo_close_path(cr());
    cairo_set_source_rgba(cr(), color.r / 255.0, color.g / 255.0, color.b / 255.0, alpha / 255.0);
    cairo_fill(cr());
}

void Canvas::text(double x, double y, std::string_view s, const Font& font, Rgb fill,
                  std::string_view anchor) {
    require_drawable(std::array{x, y}, "A text");
    const Anchor a = Anchor::parse(anchor);
    const std::string str(s);
    cairo_text_extents_t te;
    cairo_scaled_font_text_extents(font.scaled(), str.c_str(), &te);
    double ox = x;
    if (a.h == 'm') ox -= te.x_advance / 2;
    if (a.h == 'r') ox -= te.x_advance;
    double baseline = y;
    if (a.v == 't') baseline -= te.y_bearing;  // y_bearing: baseline to ink top, negative
    if (a.v == 'm') baseline += (font.ascent() - font.descent()) / 2;
    cairo_set_scaled_font(cr(), font.scaled());
    set_source(cr(), fill);
    cairo_move_to(cr(), ox, baseline);
    cairo_show_text(cr(), str.c_str());
    cairo_new_path(cr());
}

imaging::Image Canvas::to_rgb() const {
    // A drawing call that failed leaves the context in error and draws nothing more:
    // report it rather than hand out a half-drawn chart.
    check(cairo_status(cr_.get()), "Chart drawing failed");
    cairo_surface_flush(surface_.get());
    check(cairo_surface_status(surface_.get()), "Chart image failed");
    const unsigned char* data = cairo_image_surface_get_data(surface_.get());
    const int stride = cairo_image_surface_get_stride(surface_.get());
    imaging::Image out(width_, height_, 3);
    for (int y = 0; y < height_; ++y) {
        const auto* src = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{y} * stride);
        std::uint8_t* dst = out.row(y);
        for (int x = 0; x < width_; ++x) {
            const std::uint32_t px = src[x];  // native-endian xRGB
            dst[3 * x] = static_cast<std::uint8_t>(px >> 16);
            dst[3 * x + 1] = static_cast<std::uint8_t>(px >> 8);
            dst[3 * x + 2] = static_cast<std::uint8_t>(px);
        }
    }
    return out;
}

std::vector<std::uint8_t> encode(const imaging::Image& image) {
    // Unfiltered rows: a flat-coloured chart compresses about as well, and the
    // per-row filter search would cost more than the drawing itself. Deflating in
    // pieces on several threads keeps the encoding well below the drawing's time.
    return imaging::encode_png_parallel(image, 2);
}

}  // namespace chart_image
