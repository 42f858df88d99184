#pragma once
// The orthographic camera and the view framing of one render, and `project`.

#include <span>
#include <vector>

#include "view/cpu_viewer/mesh.hpp"

namespace cpu_viewer {

/// Camera axes in model space, single precision: `d` points from the model toward the
/// camera, `right` × `up` = `d`.
struct Camera {
    Vec3f d{};
    Vec3f right{};
    Vec3f up{};
};

/// Camera for azimuth and elevation in degrees; reference up (0, 0, 1) below 89.9°
/// absolute elevation, (1, 0, 0) from there on.
Camera camera(double az_deg, double el_deg);

/// Everything `project` reads, fixed once per render.
struct View {
    int w = 100;
    int h = 100;
    double scale = 1.0;
    Vec3 center{};  ///< centre of the scaled bounding box, shown at the image centre
    Camera cam;
    double mpp = 0.01;  ///< metres per pixel on both axes
};

/// Image side raised to the smallest allowed, 100 pixels.
int image_side(int pixels);

/// Half the visible image height in metres: 2.5 with fixed framing, else
/// max(0.1, 0.62 × span) × max(1, h / w); divided by `zoom` in both cases.
double framing_half(double span, int w, int h, double zoom, bool fixed);

/// The view of a render from the model's bounds (unscaled) and the camera settings.
View make_view(const Vec3& lo, const Vec3& hi, double scale, int width, int height, double az_deg,
               double el_deg, double zoom, bool fixed);

/// Pixel x, pixel y (downward) and depth (toward the camera) of each point:
/// p = v × scale − center; (w/2 + p·right/mpp, h/2 − p·up/mpp, p·d).
std::vector<Vec3f> project(const View& view, std::span<const Vec3f> v);
/// The same into `out`, which holds as many points as `v`.
void project(const View& view, std::span<const Vec3f> v, std::span<Vec3f> out);

}  // namespace cpu_viewer
