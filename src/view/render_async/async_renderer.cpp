#include "view/render_async/async_renderer.hpp"

#include <csignal>
#include <cstdio>
#include <system_error>

#include <fcntl.h>

#include "view/render_async/reply_reader.hpp"
#include "view/render_async/wire.hpp"

namespace render_async {

namespace {

constexpr auto JOIN_LIMIT = std::chrono::milliseconds(300);
constexpr int READER_WAIT_MS = 150;
// When pictures come on the reply pipe, one that holds a whole 700 × 466 picture
// saves the reader many wake-ups.
constexpr int REPLY_PIPE_BYTES = 1 << 20;

}  // namespace

std::filesystem::path own_executable() {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path("/proc/self/exe") : p;
}

AsyncRenderer::AsyncRenderer(std::filesystem::path executable, Clock::duration limit)
    : ctx_{std::move(executable)}, limit_(limit) {}

AsyncRenderer::~AsyncRenderer() {
    try {
        stop();
    } catch (...) {
    }
}

void AsyncRenderer::request(const RenderKey& key) {
    desired_ = key;
    if (!inflight_ && failed_ != key) send(key);
}

std::optional<RenderReply> AsyncRenderer::poll() {
    if (!inflight_) return std::nullopt;
    std::optional<RenderReply> reply = local_replies_ ? local_replies_->try_pop() : std::nullopt;
    if (!reply) {
        const bool dead = !proc_ || !proc_->alive() || !local_replies_ || local_replies_->ended();
        if (!dead && Clock::now() - started_ < limit_) return std::nullopt;
        const RenderKey key = *inflight_;
        stop();
        failed_ = key;
        if (desired_ && *desired_ != key) send(RenderKey(*desired_));
        return RenderReply{
            key, std::nullopt, std::nullopt, std::nullopt, std::string(STOPPED_TEXT), std::nullopt};
    }
    inflight_.reset();
    // Any reply without a picture counts as failed, an error with empty text included.
    if (reply->failed())
        failed_ = reply->key;
    else
        failed_.reset();
    if (desired_ && *desired_ != reply->key) send(RenderKey(*desired_));
    return reply;
}

void AsyncRenderer::send(const RenderKey& key) {
    // A worker whose replies can no longer arrive is as good as dead.
    if (proc_ && (!proc_->alive() || local_replies_->ended())) stop();
    if (!proc_) start_worker();
    inflight_ = key;
    started_ = Clock::now();
    // A worker that died just now shows as EPIPE here; the next poll reports it.
    write_all(requests_.get(), wire::encode_key(key));
}

void AsyncRenderer::start_worker() {
    Pipe to_worker = make_pipe();
    Pipe from_worker = make_pipe();
    set_nonblocking(from_worker.read.get());
    ::fcntl(from_worker.read.get(), F_SETPIPE_SZ, REPLY_PIPE_BYTES);  // best effort

    // Pictures come through shared memory; without it they come on the reply pipe.
    std::shared_ptr<PictureBuffer> pictures;
    try {
        pictures = std::make_shared<PictureBuffer>(PictureBuffer::create(wire::MAX_PICTURE_BYTES));
    } catch (const std::system_error& e) {
        std::fprintf(stderr, "quorvane: render pictures go through the reply pipe: %s\n", e.what());
    }

    Child child =
        ctx_.start(to_worker.read.get(), from_worker.write.get(), pictures ? pictures->fd() : -1);
    // Only the child may hold these ends, so its death shows as the end of the reply pipe.
    to_worker.read.reset();
    from_worker.write.reset();
    if (pictures) pictures->close_fd();

    auto queue = std::make_shared<ReplyQueue>();
    Event stop_event;
    ReaderThread thread(std::thread(&AsyncRenderer::receive, from_worker.read.get(), queue,
                                    stop_event.fd(), std::move(pictures)));

    proc_.emplace(std::move(child));
    requests_ = std::move(to_worker.write);
    replies_ = std::move(from_worker.read);
    local_replies_ = std::move(queue);
    reader_stop_.emplace(std::move(stop_event));
    reader_.emplace(std::move(thread));
}

void AsyncRenderer::receive(int source, std::shared_ptr<ReplyQueue> target, int stopped,
                            std::shared_ptr<const PictureBuffer> pictures) noexcept {
    try {
        ReplyReader replies(pictures ? pictures->bytes() : std::span<const std::uint8_t>());
        for (;;) {
            const Wait w = wait_readable(source, stopped, READER_WAIT_MS);
            if (w == Wait::Stopped) return;
            if (w == Wait::Timeout) continue;
            const ReplyReader::Status s = replies.read_from(source);
            if (s == ReplyReader::Status::End) break;
            if (s == ReplyReader::Status::Reply) target->push(replies.take());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quorvane: render worker reply unreadable: %s\n", e.what());
    } catch (...) {
    }
    target->end();
}

void AsyncRenderer::stop() {
    if (proc_) {
        if (reader_stop_) reader_stop_->set();
        if (proc_->alive()) proc_->signal(SIGTERM);
        if (!proc_->wait_for(JOIN_LIMIT)) {
            proc_->signal(SIGKILL);
            proc_->wait_for(JOIN_LIMIT);
        }
        requests_.reset();
        // The reader wakes on its stop event at once; join it before its pipe closes.
        if (reader_) reader_->join();
        replies_.reset();
        proc_.reset();
        local_replies_.reset();
        reader_stop_.reset();
        reader_.reset();
    }
    inflight_.reset();
}

void AsyncRenderer::close() {
    stop();
}

std::optional<pid_t> AsyncRenderer::worker_pid() const {
    if (!proc_) return std::nullopt;
    return proc_->pid();
}

}  // namespace render_async
