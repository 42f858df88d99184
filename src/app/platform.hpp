#pragma once
// Child processes of the window: the appearance probe and the document and web
// openers. Always posix_spawnp with an argument vector, never a shell.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace app {

/// Runs `argv` and returns its standard output once it has ended, or none when it
/// cannot be started or runs longer than `limit` (it is then killed).
std::optional<std::string> run_capture(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds limit);

/// Starts `argv` without waiting for it; false when it cannot be started. A
/// detached thread reaps the child when it ends, so no zombie stays.
bool spawn_detached(const std::vector<std::string>& argv);
/// As `spawn_detached`, giving the error number of a failed start (0 when started).
int start_detached(const std::vector<std::string>& argv);

/// True when `program` is found on PATH (or is an executable path).
bool on_path(const std::string& program);

/// The opener of documents and web addresses: `open` on macOS, `xdg-open` elsewhere
/// (`open` only when xdg-open is missing).
std::string opener();

/// The desktop's dark-mode setting: `defaults read -g AppleInterfaceStyle` giving
/// "Dark", else the desktop's colour scheme giving 'prefer-dark'; each with a 2 s
/// limit; false on any failure.
bool system_dark();

/// The answer of the probes' outputs (trimmed "Dark"; a colour scheme 'prefer-dark').
bool dark_answer(const std::optional<std::string>& defaults_output,
                 const std::optional<std::string>& scheme_output);

}  // namespace app
