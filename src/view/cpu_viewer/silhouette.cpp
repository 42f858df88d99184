/*
 * Projects the vertices of each part once through a level camera, then marks the pixels whose
 * centres a face covers. The projected vertices are shared by the row bands, which only read them.
 * A band boxes each face, passes over those that miss its rows or are degenerate, and writes the
 * covered pixels.
 */
#include "view/cpu_viewer/silhouette.hpp"

#include <algorithm>

#include "view/cpu_viewer/camera.hpp"
#include "view/cpu_viewer/scan.hpp"

namespace cpu_viewer {

imaging::Image silhouette_mask(const std::vector<MeshPart>& parts, double az_deg, double mpp,
                               int width, int height, const Vec3& center, int threads) {
    View view;
    view.w = width;
    view.h = height;
    view.center = center;
    view.cam = camera(az_deg, 0.0);
    view.mpp = mpp;
    imaging::Image mask(std::max(width, 0), std::max(height, 0), 1, 0);
    // Negative sizes were clamped to 0 above, so they end here as an empty mask before anything is
    // projected.
    if (mask.empty()) return mask;

    std::vector<std::vector<Vec3f>> projected;
    projected.reserve(parts.size());
    for (const MeshPart& part : parts) projected.push_back(project(view, part.vertices));

    // Coverage is a union, so neither depth nor order matters: every band walks all faces.
    scan::in_bands(scan::band_count(threads, height), height, [&](int y_lo, int y_hi) {
        for (std::size_t p = 0; p < parts.size(); ++p) {
            const std::vector<Vec3f>& v = projected[p];
            for (const Face& f : parts[p].faces) {
                const scan::Box box = scan::box_of(v[f[0]], v[f[1]], v[f[2]], width, height);
                if (!box.meets(y_lo, y_hi)) continue;
                const scan::Weights wt(v[f[0]], v[f[1]], v[f[2]]);
                if (wt.degenerate()) continue;
                scan::for_each_inside(box, wt, y_lo, y_hi,
                                      [&](int x, int y, double, double, double) {
                                          // Bands own separate rows, so two threads never write
                                          // the same pixel; overlapping faces just store 255
                                          // again.
                                          mask.pixels[std::size_t(y) * width + x] = 255;
                                      });
            }
        }
    });
    return mask;
}

}  // namespace cpu_viewer
