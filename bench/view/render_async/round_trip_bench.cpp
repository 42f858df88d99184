// Round trip of one 700 × 466 reply through the client beyond the render: key
// encoding, both pipes, the worker's reply encoding, the reader thread, the
// decoding and the queue. The worker answers at once with a canned picture.

#include <thread>

#include <benchmark/benchmark.h>

#include "view/render_async/async_renderer.hpp"

namespace {

using render_async::AsyncRenderer;
using render_async::RenderKey;

RenderKey key(int i) {
    RenderKey k;
    k.code = "CW";
    k.mode = "Textured model";
    k.size = {700, 466};
    k.az = i % 360;
    return k;
}

void BM_RoundTrip700x466(benchmark::State& state) {
    AsyncRenderer renderer(QV_ECHO_WORKER);
    int i = 0;
    renderer.request(key(i++));  // starts the worker outside the timing
    while (!renderer.poll()) std::this_thread::yield();
    std::size_t bytes = 0;
    for (auto _ : state) {
        renderer.request(key(i++));
        std::optional<render_async::RenderReply> reply;
        while (!(reply = renderer.poll())) {
        }
        if (!reply->has_picture()) {
            state.SkipWithError("no picture");
            break;
        }
        bytes += reply->pixels->size();
    }
    state.SetBytesProcessed(std::int64_t(bytes));
    renderer.close();
}
BENCHMARK(BM_RoundTrip700x466)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
