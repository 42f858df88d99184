/*
 * Builds an orthographic view from model bounds and camera settings, then maps points through it
 * to pixels and depth. make_view() does the work that is the same for every point: the camera
 * axes, the scaled centre and the metres per pixel. project() then needs only a subtraction and
 * three dot products a point.
 */
#include "view/cpu_viewer/camera.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cpu_viewer {

namespace {

Vec3f cross(const Vec3f& a, const Vec3f& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// Needs a vector of non-zero length, which the choice of reference in camera() provides.
Vec3f normalised(const Vec3f& v) {
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    return {v[0] / length, v[1] / length, v[2] / length};
}

}  // namespace

Camera camera(double az_deg, double el_deg) {
    const double a = az_deg * std::numbers::pi / 180.0;
    const double e = el_deg * std::numbers::pi / 180.0;
    Camera cam;
    // Azimuth 0 and elevation 0 give d = (1, 0, 0), right = (0, 1, 0) and up = (0, 0, 1); azimuth
    // 90 turns d to (0, -1, 0).
    cam.d = {float(std::cos(a) * std::cos(e)), float(-std::sin(a) * std::cos(e)),
             float(std::sin(e))};
    // Near the vertical the world's up is nearly parallel to d, so +x stands in for it.
    const Vec3f reference =
        std::abs(el_deg) < 89.9 ? Vec3f{0.0f, 0.0f, 1.0f} : Vec3f{1.0f, 0.0f, 0.0f};
    cam.right = normalised(cross(reference, cam.d));
    // Already of unit length, because d and right are perpendicular unit vectors.
    cam.up = cross(cam.d, cam.right);
    return cam;
}

int image_side(int pixels) {
    return std::max(pixels, 100);
}

double framing_half(double span, int w, int h, double zoom, bool fixed) {
    // A portrait image gets a taller view so that its width still spans 2 × 0.62 × span. With a
    // span of 2 m, 800 × 400 gives 1.24 and 400 × 800 gives 2.48; zoom 2 halves either.
    const double half =
        fixed ? 2.5 : std::max(0.1, 0.62 * span) * std::max(1.0, double(h) / double(w));
    return half / zoom;
}

View make_view(const Vec3& lo, const Vec3& hi, double scale, int width, int height, double az_deg,
               double el_deg, double zoom, bool fixed) {
    View view;
    // The raised sides, not the requested ones, must feed the framing below, or the pixel size
    // would not fit the image drawn.
    view.w = image_side(width);
    view.h = image_side(height);
    view.scale = scale;
    double diagonal = 0.0;
    for (int i = 0; i < 3; ++i) {
        view.center[i] = (lo[i] + hi[i]) * 0.5 * scale;
        diagonal += (hi[i] - lo[i]) * (hi[i] - lo[i]);
    }
    view.cam = camera(az_deg, el_deg);
    const double span = std::sqrt(diagonal) * scale;
    view.mpp = 2.0 * framing_half(span, view.w, view.h, zoom, fixed) / view.h;
    return view;
}

void project(const View& view, std::span<const Vec3f> v, std::span<Vec3f> out) {
    // Locals, so that the loop keeps them in registers: the float stores to `out` could
    // otherwise alias the camera's floats.
    const float scale = float(view.scale);
    const double r0 = view.cam.right[0], r1 = view.cam.right[1], r2 = view.cam.right[2];
    const double u0 = view.cam.up[0], u1 = view.cam.up[1], u2 = view.cam.up[2];
    const double d0 = view.cam.d[0], d1 = view.cam.d[1], d2 = view.cam.d[2];
    const double c0 = view.center[0], c1 = view.center[1], c2 = view.center[2];
    const double mpp = view.mpp;
    const double cx = view.w / 2.0;
    const double cy = view.h / 2.0;
    // The shorter span sets the count; further elements of a longer `out` keep their values.
    const std::size_t n = std::min(v.size(), out.size());
    const Vec3f* in = v.data();
    Vec3f* to = out.data();
    for (std::size_t i = 0; i < n; ++i) {
        // The scaling stays in the input's single precision; the rest is double.
        const double p0 = double(in[i][0] * scale) - c0;
        const double p1 = double(in[i][1] * scale) - c1;
        const double p2 = double(in[i][2] * scale) - c2;
        // In a 400 × 300 image at 0.01 m a pixel, a point 1 m right of the centre and 0.5 m above
        // it lands at (300, 100).
        to[i] = {float(cx + (p0 * r0 + p1 * r1 + p2 * r2) / mpp),
                 float(cy - (p0 * u0 + p1 * u1 + p2 * u2) / mpp),
                 float(p0 * d0 + p1 * d1 + p2 * d2)};
    }
}

std::vector<Vec3f> project(const View& view, std::span<const Vec3f> v) {
    std::vector<Vec3f> out(v.size());
    project(view, v, out);
    return out;
}

}  // namespace cpu_viewer
