#pragma once
// The silhouette mask loader: stored masks read from the work folder's
// `projections`, refused when far larger than the index's rasters need, cropped
// to the silhouette, reduced to at most 512 × 512 and kept for the most
// recently used file names.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "analysis_core/core.hpp"
#include "imaging/image.hpp"

namespace view {

/// The longest side a stored mask may have when the index's rasters have
/// `raster_pixels` along a model's longest axis: twice that (a silhouette seen
/// across the diagonal of its box is wider than the longest axis) and 64.
int mask_side_limit(int raster_pixels);

/// The index's `longest_axis_raster_pixels` as a whole number of at least 1;
/// none when it is absent or not such a number.
std::optional<int> raster_pixels(const analysis_core::Core& core);

/// A stored mask as the view uses it: greyscale, cropped to the bounding box of
/// its non-zero pixels (left whole when it has none), reduced with bilinear
/// resampling to fit within 512 × 512, never enlarged. imaging::ImageError when
/// the file is missing or not an image, or, given the index's `raster_pixels`,
/// when it is larger than mask_side_limit (told before it is decoded).
imaging::Image load_mask(const std::filesystem::path& file,
                         std::optional<int> raster_pixels = std::nullopt);

/// The loaded masks of one window, by file name, each with its mirror image once
/// asked for; the least recently used name goes when a 49th is loaded. Every caller
/// gets the same read-only image for a name: resizing makes new images. Not
/// thread-safe (Tk thread only).
class MaskCache {
  public:
    static constexpr std::size_t capacity = 48;
    static constexpr int max_side = 512;

    /// Masks are read from `work`/projections; `raster_pixels`, asked at each
    /// load, bounds their size as load_mask says (none: no bound of its own).
    explicit MaskCache(std::filesystem::path work,
                       std::function<std::optional<int>()> raster_pixels = {});
    /// The masks of `core`'s work folder, bounded by its index.
    explicit MaskCache(const analysis_core::Core& core);

    /// The mask of `filename` (a projection record's `png`). A failed load keeps
    /// nothing, so the next call reads the file again; a name that leads out of
    /// the projections folder is a fileio::PathError naming it.
    std::shared_ptr<const imaging::Image> compare_mask(const std::string& filename);
    /// The same mask mirrored left to right, made once and kept with it: a view
    /// turning past 180° needs it on every paint.
    std::shared_ptr<const imaging::Image> mirrored_mask(const std::string& filename);

    std::size_t size() const { return order_.size(); }

  private:
    struct Entry {
        std::string name;
        std::shared_ptr<const imaging::Image> mask;
        std::shared_ptr<const imaging::Image> mirrored;  // none until asked for
    };
    Entry& entry(const std::string& filename);

    std::filesystem::path projections_;  // a mask's name must not lead out of it
    std::function<std::optional<int>()> raster_pixels_;
    std::list<Entry> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> by_name_;
};

}  // namespace view
