#pragma once
// The timing log: one line per slow recalculation, chart failure or event-loop
// stall, appended to performance.log beside the preferences file.

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace app {

/// One log line: the local time as "%Y-%m-%d %H:%M:%S", the version, the message
/// and a line feed.
std::string timing_line(std::time_t when, const std::string& message);

/// Appends `line` to `file`, creating the folder and the file when missing. The
/// file is opened and closed for this line alone; any error loses the line,
/// and a line that only partly fits (a full disk, a file-size limit) is taken
/// back rather than left cut.
void append_line(const std::filesystem::path& file, const std::string& line) noexcept;

/// The heartbeat's message for a gap of `seconds` between two ticks while page
/// `page` is on show, or none when the gap is 1.0 s or less.
std::optional<std::string> heartbeat_message(double seconds, int page);

}  // namespace app
