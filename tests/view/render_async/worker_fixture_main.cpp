// A stand-in for the program's executable: the worker role, and a window role
// cut down to one request, which then dies abruptly as a killed window would.

#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include <sys/wait.h>

#include "view/render_async/async_renderer.hpp"
#include "view/render_async/worker.hpp"

namespace {

void wait_for_reply(render_async::AsyncRenderer& renderer) {
    while (!renderer.poll()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Starts a worker on `code`, prints its pid, then kills itself without stopping
// the worker: when `idle`, after the picture came; otherwise with the job in
// flight and the worker paused, as one stuck in a job that never returns.
int orphan_worker(const char* code, bool idle) {
    render_async::AsyncRenderer renderer;
    render_async::RenderKey key;
    key.code = code;
    key.mode = "Shaded model";
    if (!idle) {
        render_async::RenderKey first = key;
        first.code = "TRI";
        renderer.request(first);
        wait_for_reply(renderer);
        const pid_t worker = *renderer.worker_pid();
        int status = 0;
        if (::kill(worker, SIGSTOP) != 0 || ::waitpid(worker, &status, WUNTRACED) != worker)
            return 4;
    }
    renderer.request(key);
    std::printf("%d\n", int(*renderer.worker_pid()));
    std::fflush(stdout);
    if (idle) wait_for_reply(renderer);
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
