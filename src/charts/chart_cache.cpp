/*
 * Keeps charts in a short deque searched from front to back, where the front holds the oldest
 * insertion and is dropped first.
 */
#include "charts/chart_cache.hpp"

namespace charts {

Png ChartCache::find(const std::string& key) const {
    for (const auto& [k, png] : entries_) {
        if (k == key) return png;
    }
    return nullptr;
}

void ChartCache::insert(const std::string& key, Png png) {
    for (auto& entry : entries_) {
        if (entry.first == key) {
            // The entry keeps its place, so new bytes do not delay its eviction.
            entry.second = std::move(png);
            return;
        }
    }
    entries_.emplace_back(key, std::move(png));
    while (entries_.size() > CAPACITY) entries_.pop_front();
}

std::vector<std::string> ChartCache::keys() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_) out.push_back(entry.first);
    return out;
}

}  // namespace charts
