// The image library's name for the one writer that replaces a file.

#include "fileio/fileio.hpp"
#include "imaging/image.hpp"

namespace imaging {

void write_file_atomic(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    try {
        fileio::replace_file(
            path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    } catch (const fileio::FileError& e) {
        throw ImageError(e.what());
    }
}

}  // namespace imaging
