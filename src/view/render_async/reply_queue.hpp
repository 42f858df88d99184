#pragma once
// The queue on which the reader thread hands replies to the Tk thread.

#include <deque>
#include <mutex>
#include <optional>

#include "view/render_async/render_key.hpp"

namespace render_async {

/// Thread-safe and unbounded; `end` marks that no further reply can come
/// (the worker's reply pipe ended or broke), which the client takes as a dead worker.
class ReplyQueue {
  public:
    void push(RenderReply reply) {
        std::lock_guard lock(mutex_);
        replies_.push_back(std::move(reply));
    }
    /// The oldest reply, without waiting.
    std::optional<RenderReply> try_pop() {
        std::lock_guard lock(mutex_);
        if (replies_.empty()) return std::nullopt;
        RenderReply r = std::move(replies_.front());
        replies_.pop_front();
        return r;
    }
    void end() {
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    bool ended() const {
        std::lock_guard lock(mutex_);
        return ended_;
    }

  private:
    mutable std::mutex mutex_;
    std::deque<RenderReply> replies_;
    bool ended_ = false;
};

}  // namespace render_async
