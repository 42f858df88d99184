#pragma once
// The render worker role of the one executable. The window's main asks
// is_worker first thing; when it is true it hands over to run_worker and
// exits with its status, before anything of the window exists.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "view/render_async/wire.hpp"

namespace cpu_viewer {
class Viewer;
}

namespace render_async {

/// True when the worker marker argument is on the command line.
bool is_worker(int argc, char** argv);

/// Runs the worker role: loads its own analysis_core::Core from the
/// executable's real path, serves render keys on the two inherited pipe
/// descriptors named on the command line (then, optionally, the window
/// process's id, which it must not outlive, and the descriptor of the picture
/// buffer it shares with the window), returns the exit status (0 when its
/// input ended or it was asked to terminate, 1 when the core cannot be loaded
/// or a record is damaged, 2 for a command line that does not name open descriptors).
/// Never creates a Tcl interpreter and never touches the preferences.
int run_worker(int argc, char** argv);

/// Tunes the worker process's allocator to keep freed picture buffers for reuse.
void keep_freed_memory();

/// One rendered picture as the worker sends it.
struct Picture {
    std::vector<std::uint8_t> rgb;
    int width = 0;
    int height = 0;
    double mpp = 0.0;
    std::optional<std::string> note;  ///< what the picture was drawn without
};

/// Makes the worker's renderer; called on the first job, and again on the
/// next job after a call that failed.
using ViewerFactory = std::function<std::unique_ptr<cpu_viewer::Viewer>()>;

/// The worker loop: reads keys from `requests`, answers each with exactly one
/// reply on `replies`. A failing job (wrong key shape, unknown model, "No
/// renderable mesh", a renderer that cannot be made, an error without text)
/// is answered with its error text and the loop goes on. Ends when the input
/// ends, the reply pipe breaks or `stop_fd` (may be -1) turns readable, and
/// then closes its viewer. Returns the exit status as run_worker does.
/// Pictures go into `pictures`, the buffer shared with the client, when it is
/// given and they fit; otherwise they follow their reply's head on the pipe.
int worker_loop(int requests, int replies, const ViewerFactory& make_viewer, int stop_fd = -1,
                std::span<std::uint8_t> pictures = {});

/// The same loop with any job function: `serve` gets the key's fields as they
/// arrived and returns a picture or throws.
using Serve = std::function<Picture(const wire::Fields& key)>;
int serve_keys(int requests, int replies, const Serve& serve, int stop_fd = -1,
               std::span<std::uint8_t> pictures = {});

}  // namespace render_async
