/*
 * Turns stored silhouette files into small grey pictures and keeps the recently used ones in
 * memory. Both public lookups go through one private step that returns a kept picture, or checks
 * the name against the projections folder, asks for the current raster size and loads the file. A
 * list in order of use and a map of iterators into it hold the cache and must change together.
 */
#include "view/mask.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "fileio/fileio.hpp"

namespace view {

int mask_side_limit(int raster_pixels) {
    constexpr int largest = 1 << 15;  // the decoders' own bound
    // The input is capped before doubling so the sum cannot overflow an int. 700 gives 1464, 20000
    // gives 40064 and is cut to 32768, and a negative input ends at 1.
    return std::clamp(2 * std::min(raster_pixels, largest) + 64, 1, largest);
}

std::optional<int> raster_pixels(const analysis_core::Core& core) {
    const nlohmann::json& index = core.index();
    const auto found = index.find("longest_axis_raster_pixels");
    if (found == index.end() || !found->is_number()) return std::nullopt;
    const double pixels = found->get<double>();
    // Written as a negation so that NaN is refused too.
    if (!(pixels >= 1.0) || !std::isfinite(pixels)) return std::nullopt;
    // Rounds up, so 2.3 becomes 3; the cap keeps the cast within int.
    return int(std::min(std::ceil(pixels), 1e9));
}

imaging::Image load_mask(const std::filesystem::path& file, std::optional<int> raster_pixels) {
    imaging::Image stored;
    if (raster_pixels) {
        // Refused before decoding: a few bytes can hold a flat picture of a
        // quarter of a gigapixel, seconds of work for the window's thread.
        const int limit = mask_side_limit(*raster_pixels);
        try {
            stored = imaging::read_image(file, limit, imaging::Oversize::Refuse);
        } catch (const imaging::ImageTooLarge& e) {
            throw imaging::ImageError(
                fmt::format("The mask {} is {} × {} pixels; masks made at {} pixels along the "
                            "longest axis are at most {} on a side",
                            file.string(), e.width, e.height, *raster_pixels, limit));
        }
    } else {
        stored = imaging::read_image(file);
    }
    imaging::Image mask = imaging::to_gray(stored);
    // Cropping comes before the reduction, so empty margins take no share of the 512 pixels.
    if (const auto box = imaging::bbox(mask)) {
        mask = imaging::crop(mask, *box);
    }
    return imaging::thumbnail(mask, MaskCache::max_side, MaskCache::max_side,
                              imaging::Filter::Bilinear);
}

MaskCache::MaskCache(std::filesystem::path work, std::function<std::optional<int>()> pixels)
    : projections_(std::move(work) / "projections"), raster_pixels_(std::move(pixels)) {}

// The lambda holds a reference, so `core` must outlive the cache.
MaskCache::MaskCache(const analysis_core::Core& core)
    : MaskCache(core.work(), [&core] { return raster_pixels(core); }) {}

MaskCache::Entry& MaskCache::entry(const std::string& filename) {
    if (const auto found = by_name_.find(filename); found != by_name_.end()) {
        // splice relinks the node without copying it, so the iterators in `by_name_` stay valid.
        order_.splice(order_.begin(), order_, found->second);
        return *found->second;
    }
    const std::filesystem::path file = fileio::inside(projections_, projections_, filename);
    auto mask = std::make_shared<const imaging::Image>(
        load_mask(file, raster_pixels_ ? raster_pixels_() : std::nullopt));
    order_.push_front(Entry{filename, std::move(mask), nullptr});
    by_name_[filename] = order_.begin();
    if (order_.size() > capacity) {
        // The map entry goes first, because its key is read from the node about to be destroyed.
        // Callers still holding the evicted picture keep it alive through their shared_ptr.
        by_name_.erase(order_.back().name);
        order_.pop_back();
    }
    return order_.front();
}

std::shared_ptr<const imaging::Image> MaskCache::compare_mask(const std::string& filename) {
    return entry(filename).mask;
}

std::shared_ptr<const imaging::Image> MaskCache::mirrored_mask(const std::string& filename) {
    Entry& found = entry(filename);
    if (!found.mirrored)
        found.mirrored = std::make_shared<const imaging::Image>(imaging::mirror(*found.mask));
    return found.mirrored;
}

}  // namespace view
