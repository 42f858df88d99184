#pragma once
// Orthographic coverage of a model for a level camera: the renderer's silhouette mode
// without colours, for measuring projected areas.

#include <vector>

#include "imaging/image.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace cpu_viewer {

/// Coverage mask (1 channel, 255 where any triangle covers the pixel centre, else 0) of
/// all triangles of `parts` seen from azimuth `az_deg` at elevation 0, `mpp` metres per
/// pixel, `width` × `height` pixels, model point `center` (metres) at the image centre.
/// Alpha is ignored, so hair cards count as opaque. `threads` as for `rasterise`.
imaging::Image silhouette_mask(const std::vector<MeshPart>& parts, double az_deg, double mpp,
                               int width, int height, const Vec3& center, int threads = 0);

}  // namespace cpu_viewer
