// The window's side of the render wire: reply records from the worker's pipe,
// their pixels in the record or in the picture buffer. The client's reader,
// which takes the pipe a piece at a time, must agree with the whole-record
// decoder on every record, and a decoded reply reads back to itself.
//
// Input: one byte giving the picture buffer's size (0: no buffer), that many
// bytes of buffer content, then the bytes of the pipe.

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "fuzz_support.hpp"
#include "view/render_async/io.hpp"
#include "view/render_async/reply_reader.hpp"
#include "view/render_async/wire.hpp"

namespace wire = render_async::wire;

namespace {

// One outcome per record: the reply's bytes re-encoded, or none for a failure (the last).
using Outcomes = std::vector<std::optional<std::vector<std::uint8_t>>>;

void check_reply(const render_async::RenderReply& reply) {
    if (reply.pixels && !reply.size) std::abort();
    if (reply.pixels && reply.pixels->size() !=
                            std::size_t(reply.size->first) * std::size_t(reply.size->second) * 3)
        std::abort();
    const std::vector<std::uint8_t> bytes = wire::encode_reply(reply);
    const render_async::RenderReply back =
        wire::decode_reply(std::span(bytes).subspan(wire::PREFIX));
    if (wire::encode_reply(back) != bytes) std::abort();
}

Outcomes by_reader(std::span<const std::uint8_t> pipe, std::span<const std::uint8_t> buffer) {
    Outcomes out;
    render_async::Fd fd(fuzz::reading_fd(pipe));
    render_async::ReplyReader reader(buffer);
    try {
        for (;;) {
            const auto status = reader.read_from(fd.get());
            if (status == render_async::ReplyReader::Status::End) break;
            if (status == render_async::ReplyReader::Status::Reply) {
                const render_async::RenderReply reply = reader.take();
                check_reply(reply);
                out.emplace_back(wire::encode_reply(reply));
            }
        }
    } catch (const wire::WireError&) {
        out.emplace_back();
    }
    return out;
}

Outcomes by_records(std::span<const std::uint8_t> pipe, std::span<const std::uint8_t> buffer) {
    Outcomes out;
    render_async::Fd fd(fuzz::reading_fd(pipe));
    render_async::RecordReader records(wire::MAX_REPLY_PAYLOAD);
    try {
        for (;;) {
            const auto status = records.read_from(fd.get());
            if (status == render_async::RecordReader::Status::End) break;
            if (status == render_async::RecordReader::Status::Record)
                out.emplace_back(wire::encode_reply(wire::decode_reply(records.take(), buffer)));
        }
    } catch (const wire::WireError&) {
        out.emplace_back();
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::size_t buffer_size = data[0];
    std::vector<std::uint8_t> buffer(buffer_size, 0);
    const std::size_t given = std::min(buffer_size, size - 1);
    std::copy(data + 1, data + 1 + given, buffer.begin());
    const std::span<const std::uint8_t> pipe(data + 1 + given, size - 1 - given);
    if (by_reader(pipe, buffer) != by_records(pipe, buffer)) std::abort();
    return 0;
}
