#pragma once
// The client's reader of reply records: the pixels land straight in the
// reply's own buffer, with no payload-sized staging copy, from the pipe or from
// the worker's picture buffer.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "view/render_async/render_key.hpp"
#include "view/render_async/wire.hpp"

namespace render_async {

/// Assembles replies from a descriptor, one read() per call, so that a call
/// after the descriptor polled readable never blocks.
class ReplyReader {
  public:
    /// `pictures`: the picture buffer shared with the worker, if there is one; it
    /// must outlive the reader.
    explicit ReplyReader(std::span<const std::uint8_t> pictures = {},
                         std::size_t max_payload = wire::MAX_REPLY_PAYLOAD)
        : pictures_(pictures), max_(max_payload) {}

    enum class Status { Reply, More, End };
    /// Reply: a whole reply is ready for `take`. More: call again when readable.
    /// End: the input ended between records. WireError for a truncated or
    /// malformed record; std::system_error for a read failure.
    Status read_from(int fd);
    /// The reply that `read_from` completed.
    RenderReply take();

  private:
    Status read_head(int fd);
    Status read_pixels(int fd);

    std::span<const std::uint8_t> pictures_;
    std::size_t max_;
    std::uint8_t prefix_[wire::PREFIX]{};
    std::size_t have_prefix_ = 0;
    std::size_t length_ = 0;          // payload bytes of the record under way
    std::vector<std::uint8_t> head_;  // payload bytes read before the head was known
    std::size_t have_head_ = 0;
    std::optional<wire::ReplyHead> parsed_;
    std::vector<std::uint8_t> pixels_;
    std::optional<RenderReply> done_;
};

}  // namespace render_async
