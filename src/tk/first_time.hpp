#pragma once
// Which messages have been reported already, so that each is reported once. The
// memory is bounded: when full it forgets all, so a message that changes every
// time is still reported, now and then, and the memory never grows without end.

#include <cstddef>
#include <set>
#include <string>

namespace tk {

class FirstTime {
  public:
    explicit FirstTime(std::size_t most) : most_(most) {}

    /// True the first time `message` is seen since the memory was last cleared.
    bool first(const std::string& message) {
        if (seen_.count(message)) return false;
        if (seen_.size() >= most_) seen_.clear();
        seen_.insert(message);
        return true;
    }

  private:
    std::size_t most_;
    std::set<std::string> seen_;
};

}  // namespace tk
