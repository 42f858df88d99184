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
    : ctx{std::move(executable)}, limit_(limit) {}

AsyncRenderer::~AsyncRenderer() {
    try {
        stop();
    } catch (...) {
    }
}

void AsyncRenderer::request(const RenderKey& key) {
    desired = key;
    if (!inflight && failed != key) _send(key);
}

std::optional<RenderReply> AsyncRenderer::poll() {
    if (!inflight) return std::nullopt;
    std::optional<RenderReply> reply = local_replies ? local_replies->try_pop() : std::nullopt;
    if (!reply) {
        const bool dead = !proc || !proc->alive() || !local_replies || local_replies->ended();
        if (!dead && Clock::now() - started < limit_) return std::nullopt;
        const RenderKey key = *inflight;
        stop();
        failed = key;
        if (desired && *desired != key) _send(RenderKey(*desired));
        return RenderReply{
            key, std::nullopt, std::nullopt, std::nullopt, std::string(STOPPED_TEXT), std::nullopt};
    }
    inflight.reset();
    // Any reply without a picture counts as failed, an error with empty text included.
    if (reply->failed())
        failed = reply->key;
    else
        failed.reset();
    if (desired && *desired != reply->key) _send(RenderKey(*desired));
    return reply;
}

void AsyncRenderer::_send(const RenderKey& key) {
    // A worker whose replies can no longer arrive is as good as dead.
    if (proc && (!proc->alive() || local_replies->ended())) stop();
    if (!proc) start_worker();
    inflight = key;
    started = Clock::now();
    // A worker that died just now shows as EPIPE here; the next poll reports it.
    write_all(requests.get(), wire::encode_key(key));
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
        ctx.start(to_worker.read.get(), from_worker.write.get(), pictures ? pictures->fd() : -1);
    // Only the child may hold these ends, so its death shows as the end of the reply pipe.
    to_worker.read.reset();
    from_worker.write.reset();
    if (pictures) pictures->close_fd();

    auto queue = std::make_shared<ReplyQueue>();
    Event stop_event;
    ReaderThread thread(std::thread(&AsyncRenderer::_receive, from_worker.read.get(), queue,
                                    stop_event.fd(), std::move(pictures)));

    proc.emplace(std::move(child));
    requests = std::move(to_worker.write);
    replies = std::move(from_worker.read);
    local_replies = std::move(queue);
    reader_stop.emplace(std::move(stop_event));
    reader.emplace(std::move(thread));
}

void AsyncRenderer::_receive(int source, std::shared_ptr<ReplyQueue> target, int stopped,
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
    if (proc) {
        if (reader_stop) reader_stop->set();
        if (proc->alive()) proc->signal(SIGTERM);
        if (!proc->wait_for(JOIN_LIMIT)) {
            proc->signal(SIGKILL);
            proc->wait_for(JOIN_LIMIT);
        }
        requests.reset();
        // The reader wakes on its stop event at once; join it before its pipe closes.
        if (reader) reader->join();
        replies.reset();
        proc.reset();
        local_replies.reset();
        reader_stop.reset();
        reader.reset();
    }
    inflight.reset();
}

void AsyncRenderer::close() {
    stop();
}

std::optional<pid_t> AsyncRenderer::worker_pid() const {
    if (!proc) return std::nullopt;
    return proc->pid();
}

}  // namespace render_async
