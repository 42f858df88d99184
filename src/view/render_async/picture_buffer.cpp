/*
 * Creates and maps a shared memory file whose size is sealed before it is mapped. `create` sizes,
 * seals and maps it read-only and keeps the descriptor, while `open` checks the seals of a
 * descriptor it is given, maps the same pages writable and keeps the mapping alone. The destructor
 * unmaps whatever mapping the object still holds.
 */
#include "view/render_async/picture_buffer.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace render_async {

namespace {

constexpr int SIZE_SEALS = F_SEAL_SHRINK | F_SEAL_GROW;

[[noreturn]] void fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

std::uint8_t* map(int fd, std::size_t size, int protection) {
    void* p = ::mmap(nullptr, size, protection, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) fail("picture buffer mmap");
    return static_cast<std::uint8_t*>(p);
}

}  // namespace

PictureBuffer PictureBuffer::create(std::size_t size) {
    Fd fd(::memfd_create("quorvane-render-pictures", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd) fail("memfd_create");
    if (::ftruncate(fd.get(), off_t(size)) != 0) fail("picture buffer ftruncate");
    // Sealing has to follow ftruncate, because F_SEAL_GROW would refuse the growth from zero to
    // `size`. F_SEAL_SEAL bars later seals, such as one against writing.
    if (::fcntl(fd.get(), F_ADD_SEALS, SIZE_SEALS | F_SEAL_SEAL) != 0) fail("picture buffer seal");
    std::uint8_t* data = map(fd.get(), size, PROT_READ);
    return PictureBuffer(std::move(fd), data, size, false);
}

PictureBuffer PictureBuffer::open(Fd fd) {
    const int seals = ::fcntl(fd.get(), F_GET_SEALS);
    if (seals < 0) fail("picture buffer seals");
    if ((seals & SIZE_SEALS) != SIZE_SEALS) {
        // No system call has failed here, so errno is set by hand for `fail` to report.
        errno = EINVAL;
        fail("picture buffer whose size is not sealed");
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) fail("picture buffer fstat");
    if (st.st_size <= 0) {
        errno = EINVAL;
        fail("empty picture buffer");
    }
    const std::size_t size = std::size_t(st.st_size);
    std::uint8_t* data = map(fd.get(), size, PROT_READ | PROT_WRITE);
    fd.reset();
    return PictureBuffer(Fd(), data, size, true);
}

PictureBuffer::PictureBuffer(PictureBuffer&& other) noexcept
    : fd_(std::move(other.fd_)), data_(other.data_), size_(other.size_), writable_(other.writable_) {
    // A null `data_` stops the moved-from object's destructor from unmapping pages the new object
    // now owns.
    other.data_ = nullptr;
    other.size_ = 0;
}

PictureBuffer::~PictureBuffer() {
    if (data_) ::munmap(data_, size_);
}

std::span<std::uint8_t> PictureBuffer::writable() noexcept {
    if (!writable_) return {};
    return {data_, size_};
}

}  // namespace render_async
