#pragma once
// The window's client of the render worker: one render in flight, only the
// newest waiting key kept, replies collected without ever waiting.

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

#include <sys/types.h>

#include "view/render_async/child.hpp"
#include "view/render_async/io.hpp"
#include "view/render_async/picture_buffer.hpp"
#include "view/render_async/render_key.hpp"
#include "view/render_async/reply_queue.hpp"

namespace render_async {

/// The real path of the running executable (/proc/self/exe resolved).
std::filesystem::path own_executable();

/// Starts each worker as a fresh process of `executable`.
struct Launcher {
    std::filesystem::path executable;
    Child start(int requests, int replies, int pictures) const {
        return Child::spawn_worker(executable, requests, replies, pictures);
    }
};

/// A thread that is joined, never detached, when its owner lets it go.
class ReaderThread {
  public:
    explicit ReaderThread(std::thread t) noexcept : t_(std::move(t)) {}
    ReaderThread(ReaderThread&&) noexcept = default;
    ReaderThread& operator=(ReaderThread&&) = delete;
    ReaderThread(const ReaderThread&) = delete;
    ReaderThread& operator=(const ReaderThread&) = delete;
    ~ReaderThread() { join(); }
    void join() noexcept {
        if (t_.joinable()) t_.join();
    }

  private:
    std::thread t_;
};

/// Runs on the Tk thread only, apart from the reader thread it starts. Uses no Tcl.
class AsyncRenderer {
  public:
    using Clock = std::chrono::steady_clock;

    /// Starts no process or thread. `limit` is how long a render may take
    /// before it counts as failed.
    explicit AsyncRenderer(std::filesystem::path executable = own_executable(),
                           Clock::duration limit = std::chrono::seconds(20));
    AsyncRenderer(const AsyncRenderer&) = delete;
    AsyncRenderer& operator=(const AsyncRenderer&) = delete;
    /// Stops the worker as `close` does; never throws.
    ~AsyncRenderer();

    /// The key sent and not yet answered.
    const std::optional<RenderKey>& inflight() const { return inflight_; }
    /// The newest key asked for.
    const std::optional<RenderKey>& desired() const { return desired_; }
    /// The key whose last render failed.
    const std::optional<RenderKey>& failed() const { return failed_; }
    /// When `inflight` was sent.
    Clock::time_point started() const { return started_; }
    /// Forgets the waiting key: it is not wanted any more.
    void clear_desired() { desired_.reset(); }
    /// Forgets the failed key, so that asking for it again renders it.
    void clear_failed() { failed_.reset(); }

    /// Asks for the picture of `key`: sends it when nothing is in flight and it is
    /// not the key that failed last, else keeps it as the one waiting key. Never
    /// waits. A worker that cannot be started or written to throws std::system_error.
    void request(const RenderKey& key);

    /// The reply that ends the render in flight, or none. Never waits. A render
    /// whose worker died or that took `limit` or longer ends with STOPPED_TEXT.
    std::optional<RenderReply> poll();

    /// Ends the worker (SIGTERM, 0.3 s, SIGKILL, 0.3 s) and its reader thread and
    /// drops the pipes; clears `inflight`, keeps `desired` and `failed`.
    void stop();
    /// The same as stop; calling it again does no harm.
    void close();

    /// The current worker's process id, none without a worker.
    std::optional<pid_t> worker_pid() const;

    /// The reader thread: moves replies from the `source` pipe to `target` until
    /// `stopped` turns readable; ends `target` when the pipe ends or breaks or a
    /// reply is damaged. `pictures` is the buffer shared with the worker, if any.
    static void receive(int source, std::shared_ptr<ReplyQueue> target, int stopped,
                        std::shared_ptr<const PictureBuffer> pictures) noexcept;

  private:
    void send(const RenderKey& key);
    void start_worker();

    std::optional<RenderKey> inflight_;
    std::optional<RenderKey> desired_;
    std::optional<RenderKey> failed_;
    Clock::time_point started_{};

    Launcher ctx_;
    std::optional<Child> proc_;
    Fd requests_;
    Fd replies_;
    Clock::duration limit_;
    std::shared_ptr<ReplyQueue> local_replies_;
    std::optional<Event> reader_stop_;
    std::optional<ReaderThread> reader_;
};

}  // namespace render_async
