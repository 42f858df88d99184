#include "view/render_async/worker.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#if QV_SIMD
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <malloc.h>
#include <sys/prctl.h>
#include <unistd.h>

#include "analysis_core/core.hpp"
#include "view/cpu_viewer/viewer.hpp"
#include "view/render_async/io.hpp"
#include "view/render_async/picture_buffer.hpp"
#include "view/render_async/worker_command.hpp"

namespace render_async {

namespace {

void report(const std::string& message) {
    std::fprintf(stderr, "quorvane render worker: %s\n", message.c_str());
}

// The answer to one job. Errors from serving never leave this function.
wire::WireReply answer(std::span<const std::uint8_t> payload, const Serve& serve) {
    wire::WireReply reply;
    try {
        reply.key = wire::decode_key(payload);
    } catch (const wire::WireError& e) {
        reply.error = std::string("Malformed render key: ") + e.what();
        return reply;
    }
    try {
        Picture p = serve(reply.key);
        reply.pixels = std::move(p.rgb);
        reply.size = std::pair<std::int32_t, std::int32_t>(p.width, p.height);
        reply.mpp = p.mpp;
        reply.note = std::move(p.note);
    } catch (const std::exception& e) {
        reply.error = analysis_core::failure_text(e, "render the view");
    } catch (...) {
        reply.error = std::string();
    }
    return reply;
}

// Copies a picture into the picture buffer with streaming stores. The client
// read the buffer's lines on another core; plain stores would first fetch each
// line back from there, which took up to three times as long. The fence orders
// the stores before the record that announces them. Without SSE2 it is a plain
// copy, ordered by a release fence.
void stream_copy(std::uint8_t* dst, const std::uint8_t* src, std::size_t n) {
#if QV_SIMD
    std::size_t i = 0;
    if (reinterpret_cast<std::uintptr_t>(dst) % 16 == 0) {
        for (; i + 64 <= n; i += 64) {
            const auto* from = reinterpret_cast<const __m128i*>(src + i);
            auto* to = reinterpret_cast<__m128i*>(dst + i);
            const __m128i a = _mm_loadu_si128(from);
            const __m128i b = _mm_loadu_si128(from + 1);
            const __m128i c = _mm_loadu_si128(from + 2);
            const __m128i d = _mm_loadu_si128(from + 3);
            _mm_stream_si128(to, a);
            _mm_stream_si128(to + 1, b);
            _mm_stream_si128(to + 2, c);
            _mm_stream_si128(to + 3, d);
        }
    }
    std::memcpy(dst + i, src + i, n - i);
    _mm_sfence();
#else
    std::memcpy(dst, src, n);
    std::atomic_thread_fence(std::memory_order_release);
#endif
}

// Sends one reply: the pixels into the picture buffer when there is one and
// they fit, else straight from the picture after the head, in one go.
bool send_reply(int fd, wire::WireReply reply, std::span<std::uint8_t> pictures, int stop_fd) {
    const bool buffered =
        reply.pixels && !reply.pixels->empty() && reply.pixels->size() <= pictures.size();
    std::vector<std::uint8_t> head;
    try {
        head = wire::encode_reply_head(reply,
                                       buffered ? wire::PixelsIn::Buffer : wire::PixelsIn::Record);
    } catch (const wire::WireError& e) {
        reply.pixels.reset();
        reply.size.reset();
        reply.mpp.reset();
        reply.note.reset();
        reply.error = e.what();
        head = wire::encode_reply_head(reply);
    }
    if (buffered && reply.pixels) {
        stream_copy(pictures.data(), reply.pixels->data(), reply.pixels->size());
        return write_all(fd, head, stop_fd);
    }
    const std::span<const std::uint8_t> pixels = reply.pixels
                                                     ? std::span<const std::uint8_t>(*reply.pixels)
                                                     : std::span<const std::uint8_t>();
    return write_all(fd, head, pixels, stop_fd);
}

// Holds the one Viewer of the worker from its first successful creation on.
class ViewerJobs {
  public:
    explicit ViewerJobs(const ViewerFactory& make) : make_(make) {}
    ViewerJobs(const ViewerJobs&) = delete;
    ViewerJobs& operator=(const ViewerJobs&) = delete;
    ~ViewerJobs() {
        if (viewer_) viewer_->close();
    }

    Picture operator()(const wire::Fields& fields) {
        if (!viewer_) viewer_ = make_();
        if (!viewer_) throw std::runtime_error("The renderer could not be created.");
        const RenderKey key = wire::key_of(fields);
        viewer_->az = key.az;
        viewer_->el = key.el;
        viewer_->zoom = key.zoom;
        viewer_->fixed = key.fixed;
        // Refuse before drawing a picture too large to send back.
        const std::int64_t w = std::max(key.size.first, 100);
        const std::int64_t h = std::max(key.size.second, 100);
        if (std::uint64_t(w * h * 3) > wire::MAX_PICTURE_BYTES)
            throw std::runtime_error("Render size " + std::to_string(w) + " × " +
                                     std::to_string(h) + " pixels is too large.");
        cpu_viewer::Rendered r =
            viewer_->render(key.code, key.mode, key.scale, key.dark, key.size, key.grid);
        const imaging::Image& img = r.image;
        if (img.channels != 3 ||
            img.pixels.size() != std::size_t(img.width) * std::size_t(img.height) * 3)
            throw std::runtime_error("The renderer returned a picture that is not RGB.");
        return {std::move(r.image.pixels), img.width, img.height, r.mpp, std::move(r.note)};
    }

  private:
    const ViewerFactory& make_;
    std::unique_ptr<cpu_viewer::Viewer> viewer_;
};

// The write end of the worker's stop pipe, for the signal handler.
volatile std::sig_atomic_t g_stop_write = -1;

extern "C" void on_stop_signal(int) {
    const int saved = errno;
    const char byte = 's';
    [[maybe_unused]] const ssize_t n = ::write(g_stop_write, &byte, 1);
    errno = saved;
}

// A descriptor number from the command line that names an open descriptor.
int descriptor(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || v < 0 || v > 1 << 20) return -1;
    return ::fcntl(int(v), F_GETFD) < 0 ? -1 : int(v);
}

}  // namespace

void keep_freed_memory() {
    ::mallopt(M_MMAP_THRESHOLD, int(2 * wire::MAX_REPLY_PAYLOAD));
    ::mallopt(M_TRIM_THRESHOLD, int(4 * wire::MAX_REPLY_PAYLOAD));
}

bool is_worker(int argc, char** argv) {
    return argc >= 2 && argv[1] != nullptr && std::strcmp(argv[1], WORKER_MARKER) == 0;
}

int serve_keys(int requests, int replies, const Serve& serve, int stop_fd,
               std::span<std::uint8_t> pictures) {
    RecordReader reader(wire::MAX_KEY_PAYLOAD);
    try {
        // Replies wait for room together with the stop, so a stop ends a reply
        // that nobody reads.
        if (stop_fd >= 0) set_nonblocking(replies);
        for (;;) {
            const Wait w = wait_readable(requests, stop_fd, -1);
            if (w == Wait::Stopped) return 0;
            if (w == Wait::Timeout) continue;
            const RecordReader::Status s = reader.read_from(requests);
            if (s == RecordReader::Status::End) return 0;
            if (s == RecordReader::Status::More) continue;
            const std::vector<std::uint8_t> payload = reader.take();
            if (!send_reply(replies, answer(payload, serve), pictures, stop_fd)) return 0;
        }
    } catch (const std::exception& e) {
        // A damaged record or a failed read or write: the stream cannot be trusted.
        report(e.what());
        return 1;
    }
}

int worker_loop(int requests, int replies, const ViewerFactory& make_viewer, int stop_fd,
                std::span<std::uint8_t> pictures) {
    ViewerJobs jobs(make_viewer);
    return serve_keys(
        requests, replies, [&](const wire::Fields& key) { return jobs(key); }, stop_fd, pictures);
}

int run_worker(int argc, char** argv) {
    const bool shape = argc >= 4 && argc <= 6;
    const int requests = shape ? descriptor(argv[2]) : -1;
    const int replies = shape ? descriptor(argv[3]) : -1;
    const long parent = argc >= 5 ? std::strtol(argv[4], nullptr, 10) : 0;
    const bool has_buffer = argc == 6;
    const int buffer = has_buffer ? descriptor(argv[5]) : -1;
    if (requests < 0 || replies < 0 || parent < 0 || (has_buffer && buffer < 0)) {
        report(std::string("usage: ") + WORKER_MARKER +
               " <request descriptor> <reply descriptor> [<window process id> [<picture buffer "
               "descriptor>]]");
        return 2;
    }
    // Every job allocates picture-sized buffers; keeping freed memory in the heap
    // lets the next job reuse those pages instead of faulting in fresh ones.
    keep_freed_memory();
    ::fcntl(requests, F_SETFD, FD_CLOEXEC);
    ::fcntl(replies, F_SETFD, FD_CLOEXEC);

    try {
        Pipe stop = make_pipe();
        set_nonblocking(stop.write.get());
        g_stop_write = stop.write.get();
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;  // no SA_RESTART: a blocked read or write returns to look at the stop pipe
        for (int sig : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(sig, &sa, nullptr);
        std::signal(SIGPIPE, SIG_IGN);

        // A second guard beside the request pipe's end: go when the window process
        // goes, at once, even inside a job that would never return (a mesh read
        // that hangs); with the window gone there is nobody to answer.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // A window that died before that call sends no signal: look for it once.
        if (parent > 0 && ::getppid() != pid_t(parent)) return 0;

        // Without the buffer the pictures still arrive, on the reply pipe.
        std::optional<PictureBuffer> pictures;
        if (has_buffer) {
            try {
                pictures.emplace(PictureBuffer::open(Fd(buffer)));
            } catch (const std::system_error& e) {
                report(std::string("pictures go through the reply pipe: ") + e.what());
            }
        }

        const analysis_core::Core core =
            analysis_core::Core::from_executable(std::filesystem::read_symlink("/proc/self/exe"));
        const int status = worker_loop(
            requests, replies, [&] { return std::make_unique<cpu_viewer::Viewer>(core); },
            stop.read.get(), pictures ? pictures->writable() : std::span<std::uint8_t>());
        // The handlers stay: a death signal of the window may still come on the
        // way out, and must not turn a clean end into a killed one.
        g_stop_write = -1;
        return status;
    } catch (const std::exception& e) {
        report(e.what());
        return 1;
    }
}

}  // namespace render_async
