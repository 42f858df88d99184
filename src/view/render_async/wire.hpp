#pragma once
// The wire format of keys and replies: length-prefixed binary records.
//
// A record is a 32-bit little-endian payload length and the payload. Keys travel
// as a list of tagged fields, so a worker can tell a key of the wrong shape from
// a damaged record and answer it; reals travel as their IEEE-754 bits, texts as
// their UTF-8 bytes, pixels raw, either at the end of the reply's record or in
// the worker's picture buffer (see PictureBuffer), the record then giving only
// their count. Decoders check every length against what is left of the payload
// (or of the buffer) and reject anything left over.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "view/render_async/render_key.hpp"

namespace render_async::wire {

/// Largest key payload: a key is two short texts and a few numbers.
inline constexpr std::size_t MAX_KEY_PAYLOAD = 64 * 1024;
/// Largest picture a reply may carry (about 4700 × 4700 RGB pixels).
inline constexpr std::size_t MAX_PICTURE_BYTES = 64u << 20;
/// Largest reply payload: a picture and its key and error text.
inline constexpr std::size_t MAX_REPLY_PAYLOAD = MAX_PICTURE_BYTES + 2 * MAX_KEY_PAYLOAD;
/// Bytes of the length prefix.
inline constexpr std::size_t PREFIX = 4;

/// A record that cannot be read: truncated, too long, or with bad contents.
class WireError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// One field of a key as it travels: a text, a real, a flag or a (width, height) pair.
using Field = std::variant<std::string, double, bool, std::pair<std::int32_t, std::int32_t>>;
using Fields = std::vector<Field>;

Fields fields_of(const RenderKey& key);
/// The key of exactly ten fields of the right kinds; WireError otherwise.
RenderKey key_of(const Fields& fields);

/// A reply as it travels, with the key's fields exactly as the worker received them.
struct WireReply {
    Fields key;
    std::optional<std::vector<std::uint8_t>> pixels;
    std::optional<std::pair<std::int32_t, std::int32_t>> size;
    std::optional<double> mpp;
    std::optional<std::string> error;
    std::optional<std::string> note{};
};

/// Where a reply's pixels travel: at the end of its record, or at the start of
/// the picture buffer that the worker shares with its client.
enum class PixelsIn { Record, Buffer };

/// Whole records, length prefix included, ready to write. WireError when too long.
std::vector<std::uint8_t> encode_key(const Fields& fields);
std::vector<std::uint8_t> encode_key(const RenderKey& key);
std::vector<std::uint8_t> encode_reply(const WireReply& reply);
std::vector<std::uint8_t> encode_reply(const RenderReply& reply);
/// A reply record without its pixel bytes: with PixelsIn::Record the writer
/// sends them right after it (the pixels are the record's last field), so they
/// are never copied; with PixelsIn::Buffer the record is whole and the writer
/// has put the pixels in the picture buffer.
std::vector<std::uint8_t> encode_reply_head(const WireReply& reply,
                                            PixelsIn where = PixelsIn::Record);

/// The part of a reply payload before its pixels.
struct ReplyHead {
    WireReply reply;                    ///< every field but the pixels
    std::size_t bytes = 0;              ///< payload bytes before the pixels
    std::optional<std::size_t> pixels;  ///< pixel bytes, if the reply has any
    PixelsIn where = PixelsIn::Record;  ///< where those bytes are
};

/// The head of a reply payload of `payload_size` bytes, from the payload's first
/// bytes `start`; none while `start` ends before the head does, so a reader can
/// place the pixels before it has them. WireError on any fault.
std::optional<ReplyHead> reply_head(std::span<const std::uint8_t> start, std::size_t payload_size);
/// A copy of the pixels that `head` places in the picture `buffer` (empty when
/// the reader has none); WireError when they do not lie inside it.
std::vector<std::uint8_t> buffer_pixels(const ReplyHead& head,
                                        std::span<const std::uint8_t> buffer);
/// The render reply of a decoded head and its pixels; WireError unless the key
/// is a render key and any pixels come with a size they match.
RenderReply render_reply(WireReply head, std::optional<std::vector<std::uint8_t>> pixels);

/// Payloads (without the prefix) back into records, with the picture buffer
/// that replies may place their pixels in; WireError on any fault.
Fields decode_key(std::span<const std::uint8_t> payload);
WireReply decode_wire_reply(std::span<const std::uint8_t> payload,
                            std::span<const std::uint8_t> buffer = {});
/// As above, and the key must be a render key and the pixels must match the
/// size (the client's reader does the same from the pipe, see ReplyReader).
RenderReply decode_reply(std::span<const std::uint8_t> payload,
                         std::span<const std::uint8_t> buffer = {});

}  // namespace render_async::wire
