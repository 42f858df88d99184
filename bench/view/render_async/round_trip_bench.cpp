// Round trip of one 700 × 466 reply (and of a small one) through the client beyond the render: key
// encoding, both pipes, the worker's reply encoding, the reader thread, the
// decoding and the queue. The worker answers at once with a canned picture.
//
// Real time includes waiting for the scheduler, which dominates on a busy
// machine; `cpu_us` is the processor time of both processes per round trip
// (the poll loop sleeps between polls, so its waiting costs nothing); `faults`
// is the client's page faults per round trip.

#include <algorithm>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "view/render_async/async_renderer.hpp"

namespace {

using render_async::AsyncRenderer;
using render_async::RenderKey;
using namespace std::chrono_literals;

RenderKey key(int i, int w, int h) {
    RenderKey k;
    k.code = "CW";
    k.mode = "Textured model";
    k.size = {w, h};
    k.az = i % 360;
    return k;
}

double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           1e-6 * double(u.ru_utime.tv_usec + u.ru_stime.tv_usec);
}

// Page faults of this process: a reply buffer that is not reused costs a fault per page.
double faults() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_minflt + u.ru_majflt);
}

// Arguments: picture width and height; 100 × 100 shows the fixed cost of a trip.
void BM_RoundTrip(benchmark::State& state) {
    const int w = int(state.range(0));
    const int h = int(state.range(1));
    const double self0 = cpu_seconds(RUSAGE_SELF);
    const double children0 = cpu_seconds(RUSAGE_CHILDREN);
    double faults0 = 0;
    std::int64_t trips = 0;
    {
        AsyncRenderer renderer(QV_ECHO_WORKER);
        int i = 0;
        renderer.request(key(i++, w, h));  // starts the worker outside the timing
        while (!renderer.poll()) std::this_thread::sleep_for(20us);
        faults0 = faults();
        for (auto _ : state) {
            renderer.request(key(i++, w, h));
            std::optional<render_async::RenderReply> reply;
            while (!(reply = renderer.poll())) std::this_thread::sleep_for(20us);
            if (!reply->has_picture()) {
                state.SkipWithError("no picture");
                break;
            }
            ++trips;
        }
        renderer.close();  // reaps the worker, so its time counts as the children's
    }
    const double cpu = cpu_seconds(RUSAGE_SELF) - self0 + cpu_seconds(RUSAGE_CHILDREN) - children0;
    state.counters["cpu_us"] = trips ? 1e6 * cpu / double(trips) : 0.0;
    state.counters["faults"] = trips ? (faults() - faults0) / double(trips) : 0.0;
}
// The machine may be shared: the minimum shows the cost of the path itself.
BENCHMARK(BM_RoundTrip)
    ->Args({700, 466})
    ->Args({100, 100})
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ComputeStatistics("min", [](const std::vector<double>& v) {
        return *std::min_element(v.begin(), v.end());
    });

}  // namespace
