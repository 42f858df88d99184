// The worker's side of the render wire: key records as they arrive on its
// request pipe. Each record either fails to decode or reads back to exactly
// its own bytes, and the worker loop answers every one without faulting.

#include <fcntl.h>
#include <cstdlib>
#include <optional>

#include "fuzz_support.hpp"
#include "view/render_async/io.hpp"
#include "view/render_async/wire.hpp"
#include "view/render_async/worker.hpp"

namespace wire = render_async::wire;

namespace {

void check_record(const std::vector<std::uint8_t>& payload) {
    wire::Fields fields;
    try {
        fields = wire::decode_key(payload);
    } catch (const wire::WireError&) {
        return;
    }
    const std::vector<std::uint8_t> again = wire::encode_key(fields);
    if (!std::equal(again.begin() + wire::PREFIX, again.end(), payload.begin(), payload.end()))
        std::abort();
    std::optional<render_async::RenderKey> key;
    try {
        key = wire::key_of(fields);
    } catch (const wire::WireError&) {
        return;
    }
    if (wire::encode_key(*key) != again) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);
    {
        render_async::Fd in(fuzz::reading_fd(input));
        render_async::RecordReader reader(wire::MAX_KEY_PAYLOAD);
        try {
            for (;;) {
                const auto status = reader.read_from(in.get());
                if (status == render_async::RecordReader::Status::End) break;
                if (status == render_async::RecordReader::Status::Record)
                    check_record(reader.take());
            }
        } catch (const wire::WireError&) {
        }
    }

    // The loop itself, with a job that takes the key apart and answers with a
    // small picture, into a picture buffer that it fits.
    static std::uint8_t pictures[64];
    render_async::Fd in(fuzz::reading_fd(input));
    render_async::Fd out(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!out) std::abort();
    const render_async::Serve serve = [](const wire::Fields& fields) {
        const render_async::RenderKey key = wire::key_of(fields);
        const int w = key.dark ? 4 : 2;
        return render_async::Picture{std::vector<std::uint8_t>(std::size_t(w) * 2 * 3, 7), w, 2,
                                     key.scale, std::nullopt};
    };
    (void)render_async::serve_keys(in.get(), out.get(), serve, -1, pictures);
    return 0;
}
