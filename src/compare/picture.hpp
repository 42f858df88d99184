#pragma once
// A silhouette picture of the comparison panel, without the toolkit.

#include <string>

#include "imaging/image.hpp"

namespace compare {

/// The mask, mirrored left to right when `mirror`, resized to exactly `sw` × `sh`
/// with bilinear resampling, as an RGBA picture in `colour` ("#rrggbb") whose
/// opacity is the resized mask. The mask itself is never changed.
imaging::Image silhouette_picture(const imaging::Image& mask, bool mirror, int sw, int sh,
                                  const std::string& colour);

}  // namespace compare
