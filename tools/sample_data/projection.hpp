#pragma once
// Projected areas and silhouette masks of a loaded mesh for level cameras.

#include <vector>

#include "imaging/image.hpp"
#include "view/cpu_viewer/mesh.hpp"

namespace sample_data {

struct Projection {
    double area_m2 = 0;   ///< covered pixel centres × mpp²
    double width_m = 0;   ///< width of the covered pixels' bounding box
    double height_m = 0;  ///< height of that box
    imaging::Image mask;  ///< greyscale, cropped to the box: 255 inside, 0 outside
};

/// The orthographic silhouette of every triangle seen from azimuth `angle_deg`
/// (elevation 0), `mpp` metres per pixel, centred on the bounding box.
Projection project_silhouette(const std::vector<cpu_viewer::MeshPart>& parts,
                              const cpu_viewer::Bounds& bounds, double angle_deg, double mpp);

}  // namespace sample_data
