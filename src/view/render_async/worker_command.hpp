#pragma once
// How the window starts the render worker: the argument that marks the worker
// role and the descriptor numbers its pipes arrive on. The client and the worker
// read both from here, so neither needs the other's code.

namespace render_async {

/// The argument that starts the executable as the render worker (first argument).
inline constexpr const char* WORKER_MARKER = "--render-worker";

/// Descriptor numbers the worker finds its pipes on.
inline constexpr int WORKER_REQUESTS_FD = 3;
inline constexpr int WORKER_REPLIES_FD = 4;
inline constexpr int WORKER_PICTURES_FD = 5;

}  // namespace render_async
