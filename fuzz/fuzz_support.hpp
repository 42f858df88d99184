#pragma once
// Helpers shared by the fuzz targets: the input as text, split in two, and a
// private temporary folder where inputs become files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace fuzz {

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// The text before the first NUL byte and the text after it (empty when there is none).
inline std::pair<std::string_view, std::string_view> split(std::string_view input) {
    const std::size_t cut = input.find('\0');
    if (cut == std::string_view::npos) return {input, {}};
    return {input.substr(0, cut), input.substr(cut + 1)};
}

/// A folder of this process, made once and removed at exit.
inline const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        std::string name = (std::filesystem::temp_directory_path() / "qv-fuzz-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        static const std::filesystem::path kept = name;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(kept, ignored);
        });
        return kept;
    }();
    return folder;
}

/// Writes `bytes` to `path` whole, making its folder first.
inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    if (!out) std::abort();
}

/// A descriptor that reads `bytes` and then its end, as a pipe whose writer
/// wrote them and closed it would; the caller closes it.
inline int reading_fd(std::span<const std::uint8_t> bytes) {
    const int fd = ::memfd_create("qv-fuzz", MFD_CLOEXEC);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) std::abort();
        done += std::size_t(n);
    }
    if (::lseek(fd, 0, SEEK_SET) != 0) std::abort();
    return fd;
}

}  // namespace fuzz
