#pragma once
// Files in and out at the lowest level: reading a file named by outside data
// without hanging on a FIFO or filling memory from a device, keeping such a
// name inside its folder, and replacing a file so that it is complete or left
// as it was, with its mode, owner and links kept.

#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace fileio {

/// A file that cannot be read or written. what() names the file and the
/// reason; reason() is the reason alone, for a caller that words its own
/// message; code() is the errno behind it (ENOENT for a missing file, 0 for a
/// refusal of the file's kind or size).
class FileError : public std::runtime_error {
  public:
    FileError(const std::string& what, std::string reason, int code)
        : std::runtime_error(what), reason_(std::move(reason)), code_(code) {}
    const std::string& reason() const { return reason_; }
    int code() const { return code_; }

  private:
    std::string reason_;
    int code_;
};

/// A name from a data file that leads outside the folder it must stay in.
class PathError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Size caps, each far above the largest real file of its kind: the book's
// projection index and register are a few megabytes, its meshes tens, its
// textures and masks a few. A cap only keeps a device or a runaway file from
// filling memory.
inline constexpr std::uint64_t MiB = std::uint64_t{1} << 20;
inline constexpr std::uint64_t json_cap = 64 * MiB;
inline constexpr std::uint64_t mesh_cap = 1024 * MiB;
/// The image decoders accept at most 2^28 pixels; a compressed file of such an
/// image stays well below this.
inline constexpr std::uint64_t image_cap = 256 * MiB;

/// The whole content of the regular file at `path`. The file is opened without
/// blocking (a FIFO cannot hold the open), checked on the opened descriptor to
/// be a regular file of at most `cap` bytes, then read to its end. FileError
/// otherwise.
std::string read_file(const std::filesystem::path& path, std::uint64_t cap);

/// The file `name`, taken from a data file, joined to `folder` (which lies in
/// `root`) and lexically normalised, when that lies inside `root`. An absolute
/// name, or one whose ".." climbs above the root, is a PathError that names it.
/// Links are not looked at: the data set is the user's own, and one that points
/// elsewhere (a folder on another disk) is followed when the file is opened;
/// read_file refuses what is not a regular file. A missing file is returned as
/// it is: opening it reports it missing.
std::filesystem::path inside(const std::filesystem::path& root, const std::filesystem::path& folder,
                             const std::string& name);

/// Replaces the file at `path` with `bytes`: written beside it under a
/// temporary name, flushed to disk and renamed over it, so that a reader sees
/// the old content or the new one. The new file keeps the old one's mode (and
/// owner and group where the process may set them). A symbolic link is
/// followed and its target replaced in the target's own folder. A file with
/// other hard links, or one in a folder where no temporary file can be made,
/// is written in place (created or truncated) so that every name sees the new
/// content. An existing file the process may not write (a read-only mode, an
/// ACL) is refused, although the folder would allow the rename. FileError on
/// failure, naming `path`; a failed replace leaves the old file as it was and
/// no temporary file behind.
void replace_file(const std::filesystem::path& path, std::string_view bytes);

}  // namespace fileio
