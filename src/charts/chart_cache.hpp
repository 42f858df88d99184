#pragma once
// The Graphs page's cache of recent charts, keyed by chart key.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace charts {

/// PNG bytes as the chart renderer returned them; shared, never changed.
using Png = std::shared_ptr<const std::vector<std::uint8_t>>;

/// The last 8 charts drawn. Eviction is by order of insertion: a look-up does not
/// move an entry.
class ChartCache {
  public:
    static constexpr std::size_t CAPACITY = 8;

    /// The bytes stored under `key`, or null.
    Png find(const std::string& key) const;
    /// Stores the bytes under `key` (replacing an entry with that key in place), then
    /// drops the oldest entries while more than CAPACITY are held.
    void insert(const std::string& key, Png png);
    /// The keys held, oldest first.
    std::vector<std::string> keys() const;
    std::size_t size() const { return entries_.size(); }

  private:
    std::deque<std::pair<std::string, Png>> entries_;
};

}  // namespace charts
