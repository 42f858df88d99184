// A worker that answers every key with the same 700 × 466 picture at once, so a
// benchmark can time the way a reply travels without the render itself.

#include <cstring>

#include "view/render_async/child.hpp"
#include "view/render_async/worker.hpp"

int main(int argc, char** argv) {
    if (!render_async::is_worker(argc, argv)) return 2;
    render_async::keep_freed_memory();
    render_async::Picture canned;
    canned.width = 700;
    canned.height = 466;
    canned.mpp = 0.004;
    canned.rgb.assign(std::size_t(700) * 466 * 3, 0);
    for (std::size_t i = 0; i < canned.rgb.size(); ++i) canned.rgb[i] = std::uint8_t(i * 7);
    return render_async::serve_keys(render_async::WORKER_REQUESTS_FD,
                                    render_async::WORKER_REPLIES_FD,
                                    [&](const render_async::wire::Fields&) { return canned; });
}
