#include "view/render_async/reply_reader.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include <unistd.h>

#include "view/render_async/io.hpp"

namespace render_async {

namespace {

// The first read of a payload: the head of a picture reply and a little more.
constexpr std::size_t HEAD_READ = 4096;
// Pixels are zeroed (std::vector has no uninitialised growth) a step at a time,
// right before the read that overwrites them, while those bytes are in the cache.
constexpr std::size_t PIXEL_STEP = 128 * 1024;

// One read() into `dst`: the bytes read, 0 at the end of the input, or none when
// nothing is there yet.
std::optional<std::size_t> read_some(int fd, std::uint8_t* dst, std::size_t want) {
    const ssize_t n = ::read(fd, dst, want);
    if (n >= 0) return std::size_t(n);
    if (errno == EINTR || errno == EAGAIN) return std::nullopt;
    throw std::system_error(errno, std::generic_category(), "read");
}

[[noreturn]] void cut_short() {
    throw wire::WireError("Truncated record: the input ended inside a record.");
}

}  // namespace

ReplyReader::Status ReplyReader::read_from(int fd) {
    if (done_) return Status::Reply;
    if (have_prefix_ < wire::PREFIX) {
        const auto n = read_some(fd, prefix_ + have_prefix_, wire::PREFIX - have_prefix_);
        if (!n) return Status::More;
        if (*n == 0) {
            if (have_prefix_ == 0) return Status::End;
            cut_short();
        }
        have_prefix_ += *n;
        if (have_prefix_ == wire::PREFIX) {
            length_ = payload_length(prefix_, max_);
            have_head_ = 0;
        }
        return Status::More;
    }
    return parsed_ ? read_pixels(fd) : read_head(fd);
}

ReplyReader::Status ReplyReader::read_head(int fd) {
    // Each further read of a head not yet complete asks for twice as much.
    const std::size_t want = std::min(length_, std::max(HEAD_READ, 2 * have_head_));
    if (head_.size() < want) head_.resize(want);
    const auto n = read_some(fd, head_.data() + have_head_, want - have_head_);
    if (!n) return Status::More;
    if (*n == 0) cut_short();
    have_head_ += *n;
    const std::span<const std::uint8_t> got(head_.data(), have_head_);
    parsed_ = wire::reply_head(got, length_);
    if (!parsed_) return Status::More;
    if (!parsed_->pixels) {
        done_ = wire::render_reply(std::move(parsed_->reply), std::nullopt);
        return Status::Reply;
    }
    if (parsed_->where == wire::PixelsIn::Buffer) {
        done_ = wire::render_reply(std::move(parsed_->reply),
                                   wire::buffer_pixels(*parsed_, pictures_));
        return Status::Reply;
    }
    // Pixel bytes that came with the head start the picture.
    pixels_.reserve(*parsed_->pixels);
    pixels_.assign(got.begin() + std::ptrdiff_t(parsed_->bytes), got.end());
    return pixels_.size() < *parsed_->pixels ? Status::More : read_pixels(fd);
}

ReplyReader::Status ReplyReader::read_pixels(int fd) {
    const std::size_t total = *parsed_->pixels;
    const std::size_t have = pixels_.size();
    if (have < total) {
        // Within the capacity reserved above: no reallocation, no copy.
        pixels_.resize(have + std::min(total - have, PIXEL_STEP));
        const auto n = read_some(fd, pixels_.data() + have, pixels_.size() - have);
        pixels_.resize(have + n.value_or(0));
        if (!n) return Status::More;
        if (*n == 0) cut_short();
        if (pixels_.size() < total) return Status::More;
    }
    done_ = wire::render_reply(std::move(parsed_->reply), std::move(pixels_));
    return Status::Reply;
}

RenderReply ReplyReader::take() {
    RenderReply out = std::move(*done_);
    done_.reset();
    parsed_.reset();
    pixels_ = {};
    have_prefix_ = 0;
    have_head_ = 0;
    length_ = 0;
    return out;
}

}  // namespace render_async
