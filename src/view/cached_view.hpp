#pragma once
// The stored-silhouette picture of a render key: the mask of the stored axis
// nearest the key's azimuth, framed like a render of the same key, drawn in the
// window process without the render worker.

#include <string>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "imaging/image.hpp"
#include "view/mask.hpp"
#include "view/render_async/render_key.hpp"

namespace view {

/// An RGB picture and the metres one of its pixels spans on both axes.
struct CachedView {
    imaging::Image image;
    double mpp = 0.0;
};

/// Metres per pixel of the view framing for an index model record: the image
/// height spans 5 m / zoom with fixed framing, else 2 × max(0.1, 0.62 × the
/// scaled diagonal of the record's bounds) × max(1, h / w) / zoom.
double framing_mpp(const nlohmann::json& model_record, double scale, int w, int h, double zoom,
                   bool fixed);

/// The background of the view's pictures, stored or rendered, as "#rrggbb": what
/// the user sees as the view's colour.
std::string picture_background(bool dark);

/// The stored silhouette for `key` (its code, scale, dark flag, size, azimuth,
/// zoom and framing flag) in the colour `fg` ("#rrggbb") on the background of
/// the key's dark flag. Errors of the index lookup and of the mask loader pass on.
CachedView cached_view(const analysis_core::Core& core, MaskCache& masks,
                       const render_async::RenderKey& key, const std::string& fg);

}  // namespace view
