#include "view/cached_view.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include <fmt/format.h>

#include "analysis_core/errors.hpp"
#include "imaging/colour.hpp"

namespace view {

namespace {

using imaging::Rgb;

constexpr Rgb dark_background{19, 26, 33};
constexpr Rgb light_background{240, 242, 245};

}  // namespace

std::string picture_background(bool dark) {
    const Rgb& c = dark ? dark_background : light_background;
    return fmt::format("#{:02x}{:02x}{:02x}", c.r, c.g, c.b);
}

namespace {

const nlohmann::json& member(const nlohmann::json& record, const std::string& key) {
    if (!record.is_object()) throw analysis_core::KeyError(key);
    const auto found = record.find(key);
    if (found == record.end()) throw analysis_core::KeyError(key);
    return *found;
}

double number_member(const nlohmann::json& record, const std::string& key) {
    const nlohmann::json& value = member(record, key);
    if (!value.is_number()) throw analysis_core::ValueError("'" + key + "' is not a number");
    return value.get<double>();
}

std::string text_member(const nlohmann::json& record, const std::string& key) {
    const nlohmann::json& value = member(record, key);
    if (!value.is_string()) throw analysis_core::ValueError("'" + key + "' is not a text");
    return value.get<std::string>();
}

Rgb parse_colour(const std::string& text) {
    const auto rgb = imaging::parse_hex_colour(text);
    if (!rgb) throw analysis_core::ValueError("unknown colour '" + text + "'");
    return *rgb;
}

// A side of the drawn silhouette: the nearest whole number of pixels, a half
// going to the even one, at least 1.
int silhouette_side(double pixels) {
    // Far beyond any zoom the camera allows: a corrupt record fails plainly.
    if (!(pixels <= imaging::max_resize_side)) {
        throw analysis_core::ValueError("silhouette too large to draw");
    }
    return std::max(1, static_cast<int>(std::nearbyint(pixels)));
}

// Half of `difference` rounded down, also below zero, so a silhouette wider than the image starts
// left of it.
int floor_half(int difference) {
    return difference >= 0 ? difference / 2 : -((-difference + 1) / 2);
}

// Paints `colour` through `mask` onto `image` with the mask's top-left at (x0, y0).
void paint_through(imaging::Image& image, const imaging::Image& mask, int x0, int y0,
                   const Rgb& colour) {
    const std::uint8_t ink[3] = {colour.r, colour.g, colour.b};
    for (int y = 0; y < mask.height; ++y) {
        const std::uint8_t* m = mask.row(y);
        std::uint8_t* p = image.row(y0 + y) + static_cast<std::size_t>(x0) * 3;
        for (int x = 0; x < mask.width; ++x, p += 3) {
            const unsigned a = m[x];
            if (a == 0) continue;
            for (int k = 0; k < 3; ++k) {
                p[k] = static_cast<std::uint8_t>((ink[k] * a + p[k] * (255 - a) + 127) / 255);
            }
        }
    }
}

}  // namespace

double framing_mpp(const nlohmann::json& model_record, double scale, int w, int h, double zoom,
                   bool fixed) {
    const auto lo = analysis_core::corner(model_record, "bounds_min_m");
    const auto hi = analysis_core::corner(model_record, "bounds_max_m");
    double diagonal = 0.0;
    for (int i = 0; i < 3; ++i) diagonal += (hi[i] - lo[i]) * (hi[i] - lo[i]);
    const double span = std::sqrt(diagonal) * scale;
    // The same arithmetic as the renderer's framing, so a preview and its render match.
    const double half =
        fixed ? 2.5 : std::max(0.1, 0.62 * span) * std::max(1.0, double(h) / double(w));
    return 2.0 * (half / zoom) / h;
}

CachedView cached_view(const analysis_core::Core& core, MaskCache& masks,
                       const render_async::RenderKey& key, const std::string& fg) {
    const auto [w, h] = key.size;
    const analysis_core::Preview preview = core.preview(key.code, key.az);
    const nlohmann::json& model_record = member(member(core.index(), "models"), key.code);
    const double mpp = framing_mpp(model_record, key.scale, w, h, key.zoom, key.fixed);

    const std::string png = text_member(preview.record, "png");
    const auto stored = preview.mirror ? masks.mirrored_mask(png) : masks.compare_mask(png);
    const int sw =
        silhouette_side(number_member(preview.record, "projection_width_m") * key.scale / mpp);
    const int sh =
        silhouette_side(number_member(preview.record, "projection_height_m") * key.scale / mpp);
    // Centred; what falls outside the image is cut off, so only the part that
    // shows is resampled, however far the zoom enlarges the silhouette.
    const int x0 = floor_half(w - sw);
    const int y0 = floor_half(h - sh);
    const imaging::Box shown{std::max(0, -x0), std::max(0, -y0), std::min(sw, w - x0),
                             std::min(sh, h - y0)};

    const Rgb colour = parse_colour(fg);
    const Rgb& bg = key.dark ? dark_background : light_background;
    CachedView view{imaging::Image(w, h, 3), mpp};
    // The background: one row filled, then copied down.
    std::uint8_t* first = view.image.row(0);
    const std::uint8_t fill[3] = {bg.r, bg.g, bg.b};
    for (int x = 0; x < w; ++x) std::copy(fill, fill + 3, first + std::size_t(x) * 3);
    for (int y = 1; y < h; ++y) std::copy_n(first, std::size_t(w) * 3, view.image.row(y));
    if (shown.x1 > shown.x0 && shown.y1 > shown.y0) {
        const imaging::Image mask =
            imaging::resize_window(*stored, sw, sh, shown, imaging::Filter::Bilinear);
        paint_through(view.image, mask, x0 + shown.x0, y0 + shown.y0, colour);
    }
    return view;
}

}  // namespace view
