#pragma once
// Shared memory that carries reply pictures from a worker to its client, so
// that the pixels do not pass twice through the kernel as pipe data would.
//
// The client makes one buffer per worker, sized for the largest picture a reply
// may carry and sealed against any change of size: no mapping of it can lose
// pages, so neither side can be made to fault by the other. Pages are taken only
// as pictures touch them. The worker writes a picture at the buffer's start and
// then sends the reply's record, which says the pixels are there; the client
// copies them out before the reply is handed on. The buffer is never written
// while the client reads it, because the client keeps one key in flight: the
// worker draws its next picture only for the next key, which the client sends
// only once the previous reply, pixels copied, has been taken off its queue.

#include <cstddef>
#include <cstdint>
#include <span>

#include "view/render_async/io.hpp"

namespace render_async {

class PictureBuffer {
  public:
    /// The client's new buffer of `size` bytes, mapped read-only, with its
    /// descriptor (close-on-exec) to hand to the worker. std::system_error on failure.
    static PictureBuffer create(std::size_t size);
    /// The worker's mapping, writable, of an inherited buffer descriptor; the
    /// descriptor is closed. std::system_error unless it is a buffer whose size is
    /// sealed.
    static PictureBuffer open(Fd fd);

    PictureBuffer(PictureBuffer&& other) noexcept;
    PictureBuffer& operator=(PictureBuffer&&) = delete;
    PictureBuffer(const PictureBuffer&) = delete;
    PictureBuffer& operator=(const PictureBuffer&) = delete;
    ~PictureBuffer();

    /// The whole buffer.
    std::span<const std::uint8_t> bytes() const noexcept { return {data_, size_}; }
    /// The whole buffer, to write; empty on the client's read-only mapping.
    std::span<std::uint8_t> writable() noexcept;

    /// The buffer's descriptor, -1 once given up.
    int fd() const noexcept { return fd_.get(); }
    /// Closes the descriptor; the mapping stays.
    void close_fd() noexcept { fd_.reset(); }

  private:
    PictureBuffer(Fd fd, std::uint8_t* data, std::size_t size, bool writable) noexcept
        : fd_(std::move(fd)), data_(data), size_(size), writable_(writable) {}

    Fd fd_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    bool writable_ = false;
};

}  // namespace render_async
