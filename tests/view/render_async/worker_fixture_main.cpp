// A stand-in for the program's executable that has only the worker role.

#include "view/render_async/worker.hpp"

int main(int argc, char** argv) {
    if (render_async::is_worker(argc, argv)) return render_async::run_worker(argc, argv);
    return 2;
}
