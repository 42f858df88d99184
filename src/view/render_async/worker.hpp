#pragma once

// The render worker role of the one executable. The window's main asks
// is_worker first thing; when it is true it hands over to run_worker and
// exits with its status, before anything of the window exists.

namespace render_async {

// True when the worker marker argument is on the command line.
bool is_worker(int argc, char** argv);

// Runs the worker role: loads its own analysis_core::Core from the
// executable's real path, serves render keys on the two inherited pipe
// descriptors named on the command line, returns the exit status.
int run_worker(int argc, char** argv);

}  // namespace render_async
