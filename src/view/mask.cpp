/*
 * Turns mask files into small greyscale images and keeps recent ones in a list ordered by use,
 * with a map from name to list node. Both lookups go through entry(), which moves a known node to
 * the front or loads the file. A mirror image hangs on its mask's node, so the two are evicted
 * together.
 */
#include "view/mask.hpp"

#include "fileio/fileio.hpp"

namespace view {

imaging::Image load_mask(const std::filesystem::path& file) {
    imaging::Image mask = imaging::to_gray(imaging::read_image(file));
    if (const auto box = imaging::bbox(mask)) {
        mask = imaging::crop(mask, *box);
    }
    return imaging::thumbnail(mask, MaskCache::max_side, MaskCache::max_side,
                              imaging::Filter::Bilinear);
}

MaskCache::MaskCache(std::filesystem::path work)
    : work_(std::move(work)), projections_(work_ / "projections") {}

MaskCache::Entry& MaskCache::entry(const std::string& filename) {
    if (const auto found = by_name_.find(filename); found != by_name_.end()) {
        // Relinks the node without copying it, so the iterator in by_name_ stays valid.
        order_.splice(order_.begin(), order_, found->second);
        return *found->second;
    }
    // Loads before either container changes, so an exception leaves the cache as it was.
    auto mask = std::make_shared<const imaging::Image>(
        load_mask(fileio::inside(work_, projections_, filename)));
    order_.push_front(Entry{filename, std::move(mask), nullptr});
    by_name_[filename] = order_.begin();
    if (order_.size() > capacity) {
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
