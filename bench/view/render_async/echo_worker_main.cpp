// A worker that answers every key at once with a canned picture of the key's
// size, so a benchmark can time the way a reply travels without the render itself.

#include <cstring>
#include <optional>

#include "view/render_async/picture_buffer.hpp"
#include "view/render_async/worker.hpp"
#include "view/render_async/worker_command.hpp"

int main(int argc, char** argv) {
    if (!render_async::is_worker(argc, argv)) return 2;
    render_async::keep_freed_memory();
    // The client names its picture buffer last, when it has one.
    std::optional<render_async::PictureBuffer> pictures;
    if (argc == 6)
        pictures.emplace(
            render_async::PictureBuffer::open(render_async::Fd(render_async::WORKER_PICTURES_FD)));
    render_async::Picture canned;
    return render_async::serve_keys(
        render_async::WORKER_REQUESTS_FD, render_async::WORKER_REPLIES_FD,
        [&](const render_async::wire::Fields& fields) {
            const auto [w, h] = render_async::wire::key_of(fields).size;
            if (canned.width != w || canned.height != h) {
                canned.width = w;
                canned.height = h;
                canned.mpp = 0.004;
                canned.rgb.resize(std::size_t(w) * std::size_t(h) * 3);
                for (std::size_t i = 0; i < canned.rgb.size(); ++i)
                    canned.rgb[i] = std::uint8_t(i * 7);
            }
            return canned;
        },
        -1, pictures ? pictures->writable() : std::span<std::uint8_t>());
}
