/*
 * Measures the outline of a mesh from one azimuth. It sizes a picture that holds every vertex, has
 * silhouette_mask draw the parts into it, then takes the area from the count of 255 pixels and the
 * width, height and mask from their bounding box.
 */
#include "projection.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "view/cpu_viewer/silhouette.hpp"

namespace sample_data {

Projection project_silhouette(const std::vector<cpu_viewer::MeshPart>& parts,
                              const cpu_viewer::Bounds& bounds, double angle_deg, double mpp) {
    const cpu_viewer::Vec3 centre{0.5 * (bounds.lo[0] + bounds.hi[0]),
                                  0.5 * (bounds.lo[1] + bounds.hi[1]),
                                  0.5 * (bounds.lo[2] + bounds.hi[2])};
    // Screen right of a level camera at this azimuth; the picture must hold the
    // farthest vertex on either side, with a margin of a few pixels.
    const double a = angle_deg * std::numbers::pi / 180.0;
    const double rx = std::sin(a), ry = std::cos(a);
    double half_w = 0, half_h = 0;
    for (const auto& part : parts) {
        for (const auto& v : part.vertices) {
            half_w = std::max(half_w, std::abs((v[0] - centre[0]) * rx + (v[1] - centre[1]) * ry));
            half_h = std::max(half_h, std::abs(v[2] - centre[2]));
        }
    }
    // Doubling a whole half-size keeps the count even, with equal room on both sides of the
    // centre. A half width of 1.234 m at 0.01 m per pixel gives 124 + 4, so 256 pixels; mpp must
    // be above zero.
    const int w = 2 * (static_cast<int>(std::ceil(half_w / mpp)) + 4);
    const int h = 2 * (static_cast<int>(std::ceil(half_h / mpp)) + 4);
    imaging::Image full = cpu_viewer::silhouette_mask(parts, angle_deg, mpp, w, h, centre, 1);

    Projection out;
    std::size_t covered = std::count(full.pixels.begin(), full.pixels.end(), std::uint8_t{255});
    out.area_m2 = static_cast<double>(covered) * mpp * mpp;
    if (auto box = imaging::bbox(full)) {
        out.mask = imaging::crop(full, *box);
        out.width_m = (box->x1 - box->x0) * mpp;
        out.height_m = (box->y1 - box->y0) * mpp;
    } else {
        // When nothing is covered the sizes stay 0 and the mask is a single black pixel.
        out.mask = imaging::Image(1, 1, 1, 0);
    }
    return out;
}

}  // namespace sample_data
