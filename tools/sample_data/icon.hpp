#pragma once
// The window icon: a cow's head facing the viewer, with wind lines beside it.

#include "imaging/image.hpp"

namespace sample_data {

/// A `size` × `size` RGBA icon, anti-aliased by supersampling.
imaging::Image app_icon(int size = 256);

}  // namespace sample_data
