// A stand-in for the program's executable: the worker role, and a window role
// cut down to one request, which then dies abruptly as a killed window would.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "view/render_async/async_renderer.hpp"
#include "view/render_async/worker.hpp"

namespace {

// Starts a worker on `code`, prints its pid, waits for the picture when `idle`,
// then kills itself without stopping the worker.
int orphan_worker(const char* code, bool idle) {
    render_async::AsyncRenderer renderer;
    render_async::RenderKey key;
    key.code = code;
    key.mode = "Shaded model";
    renderer.request(key);
    std::printf("%d\n", int(*renderer.worker_pid()));
    std::fflush(stdout);
    while (idle && !renderer.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    std::raise(SIGKILL);
    return 3;
}

}  // namespace

int main(int argc, char** argv) {
    if (render_async::is_worker(argc, argv)) return render_async::run_worker(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--orphan-worker") == 0)
        return orphan_worker(argv[2], std::strcmp(argv[3], "idle") == 0);
    return 2;
}
