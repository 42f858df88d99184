#include "view/render_async/worker.hpp"

#include <cstring>

namespace render_async {

bool is_worker(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr && std::strcmp(argv[i], "--render-worker") == 0) return true;
    }
    return false;
}

int run_worker(int /*argc*/, char** /*argv*/) {
    return 2;
}

}  // namespace render_async
