// The worker loop in this process, over real pipes, with the real renderer on a
// tiny data root or with a job function that fails on purpose.

#include <future>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "analysis_core/core.hpp"
#include "data_root.hpp"
#include "view/cpu_viewer/viewer.hpp"
#include "view/render_async/io.hpp"
#include "view/render_async/picture_buffer.hpp"
#include "view/render_async/worker.hpp"

namespace {

using namespace render_async;
using render_fixture::key;

// Runs a loop on its own thread; the test writes keys and reads replies.
class Loop {
  public:
    // `run` gets three descriptors (keys in, replies out, stop) and returns the exit status. The
    // thread owns its three pipe ends and this object the opposite ones, so closing an end here is
    // seen by the loop.
    template <class Run>
    explicit Loop(Run run) {
        Pipe in = make_pipe();
        Pipe out = make_pipe();
        Pipe stop = make_pipe();
        to_loop_ = std::move(in.write);
        from_loop_ = std::move(out.read);
        stop_ = std::move(stop.write);
        // The lambda holds the descriptors by move and is mutable so that it can close the output
        // itself. It does not capture `this`.
        status_ =
            std::async(std::launch::async, [run, r = std::move(in.read), w = std::move(out.write),
                                            s = std::move(stop.read)]() mutable {
                const int status = run(r.get(), w.get(), s.get());
                w.reset();  // so the reading side sees the end
                return status;
            });
    }
    // Both ends are closed before the members go: the destructor of status_ waits for the thread,
    // and a loop still waiting for a key or a stop would keep it waiting.
    ~Loop() {
        to_loop_.reset();
        stop_.reset();
    }

    // A failed ASSERT in here leaves this function but not the calling test.
    void send(const std::vector<std::uint8_t>& record) {
        ASSERT_TRUE(write_all(to_loop_.get(), record));
    }
    void send(const RenderKey& k) { send(wire::encode_key(k)); }

    /// The next reply, or none when the loop closed its output or 10 s passed;
    /// pixels the loop put in a picture buffer are read from `pictures`.
    std::optional<wire::WireReply> reply(std::span<const std::uint8_t> pictures = {}) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Waiting in slices of 100 ms lets the deadline be checked even when nothing arrives.
            if (wait_readable(from_loop_.get(), -1, 100) != Wait::Ready) continue;
            const auto s = reader_.read_from(from_loop_.get());
            if (s == RecordReader::Status::End) return std::nullopt;
            if (s == RecordReader::Status::Record) {
                const std::vector<std::uint8_t> payload = reader_.take();
                // Taken before decoding, so it does not count pixels that came through the picture
                // buffer.
                last_payload = payload.size();
                // The looser decoder is needed here: the loop also answers keys that are no valid
                // render key, and decode_reply would throw on their echo.
                return wire::decode_wire_reply(payload, pictures);
            }
        }
        return std::nullopt;
    }

    void close_input() { to_loop_.reset(); }
    void signal_stop() { ASSERT_TRUE(write_all(stop_.get(), std::vector<std::uint8_t>{1})); }
    /// The loop's exit status, once it has ended (10 s at most).
    /// Bytes that the last reply's record carried on the pipe.
    std::size_t last_payload = 0;

    // Can be called once per Loop, since get() takes the result out of the future. The loop needs
    // a reason to end first, such as a closed input or the stop signal.
    int status() {
        EXPECT_EQ(status_.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        return status_.get();
    }

  private:
    Fd to_loop_;
    Fd from_loop_;
    Fd stop_;
    // Kept as a member so that the bytes of an unfinished record survive from one read to the
    // next.
    RecordReader reader_{wire::MAX_REPLY_PAYLOAD};
    // Declared last and so destroyed first: its wait for the thread happens while from_loop_ is
    // still open, and a late reply still has a reader.
    std::future<int> status_;
};

class WorkerLoop : public testing::Test {
  protected:
    // Must stand before core, which is built from its folder and has to be destroyed before that
    // folder goes.
    render_fixture::DataRoot root;
    analysis_core::Core core{root.base()};
    // Calls of the viewer factory, failed ones included. It is raised on the loop's thread, so the
    // tests look at it after a reply or the exit status.
    int made = 0;

    // Runs the real worker loop; the first `fail_first` attempts to make a viewer throw. The loop
    // uses `this`, so it must end before the fixture does, as a local of the test body will.
    Loop viewer_loop(int fail_first = 0, std::span<std::uint8_t> pictures = {}) {
        return Loop([this, fail_first, pictures](int in, int out, int stop) {
            const ViewerFactory make = [this, fail_first] {
                // With fail_first 1, the first call compares 1 <= 1 and throws; the second
                // compares 2 <= 1 and goes on to make the viewer.
                if (++made <= fail_first) throw std::runtime_error("no renderer today");
                return std::make_unique<cpu_viewer::Viewer>(core, 1);
            };
            return worker_loop(in, out, make, stop, pictures);
        });
    }
};

TEST_F(WorkerLoop, PicturesGoThroughTheSharedBufferWhenTheyFit) {
    // Two pictures, the second of a size that is not a whole number of 64-byte lines.
    const RenderKey keys[] = {key("TRI", 90.0, 160, 120), key("TRI", 30.0, 161, 121)};
    // 57600 and 58443 bytes: the first is exactly 900 lines of 64 bytes, the second 913 lines and
    // 11 bytes.
    const std::size_t sizes[] = {160u * 120u * 3u, 161u * 121u * 3u};
    std::map<std::size_t, std::vector<std::uint8_t>> on_the_pipe;  // the first case's pictures
    // The four buffers are: none, one byte too small for the first picture, an exact fit for the
    // second, and ample room for both.
    for (const std::size_t buffer :
         {std::size_t(0), sizes[0] - 1, sizes[1], std::size_t(1) << 20}) {
        // Declared before the loop so that they outlive its thread, which writes into the worker's
        // buffer.
        std::optional<PictureBuffer> client, worker;
        if (buffer) {
            client.emplace(PictureBuffer::create(buffer));
            // The duplicated descriptor refers to the same memory, so what the worker's side
            // writes shows up in the client's bytes.
            worker.emplace(PictureBuffer::open(Fd(::dup(client->fd()))));
        }
        const auto pictures = client ? client->bytes() : std::span<const std::uint8_t>();
        Loop loop = viewer_loop(0, worker ? worker->writable() : std::span<std::uint8_t>());
        for (std::size_t i = 0; i < 2; ++i) {  // the second picture replaces the first
            loop.send(keys[i]);
            const auto r = loop.reply(pictures);
            ASSERT_TRUE(r && r->pixels) << buffer;
            // A record below 1000 bytes cannot hold either picture, so its pixels must have gone
            // through the buffer. That has to be the case exactly when the picture fits.
            EXPECT_EQ(loop.last_payload < 1000, sizes[i] <= buffer)
                << buffer << ": " << loop.last_payload;
            // emplace stores a picture in the first round, where there is no buffer. In later
            // rounds it finds that entry, and the pixels from the buffer must equal those from the
            // pipe.
            const auto [first, fresh] = on_the_pipe.emplace(i, *r->pixels);
            if (!fresh) {
                EXPECT_EQ(*r->pixels, first->second) << buffer << ", picture " << i;
            }
        }
        // Errors carry no pixels, buffer or not.
        loop.send(key("NOPE"));
        const auto e = loop.reply(pictures);
        ASSERT_TRUE(e && e->error) << buffer;
        EXPECT_FALSE(e->pixels) << buffer;
    }
}

TEST_F(WorkerLoop, EveryKeyGetsOneReplyAndErrorsDoNotEndTheLoop) {
    Loop loop = viewer_loop();
    wire::Fields nine = wire::fields_of(key("TRI"));
    nine.pop_back();
    wire::Fields wrong_kind = wire::fields_of(key("TRI"));
    wrong_kind[0] = 3.0;
    std::vector<std::uint8_t> bad_tag = wire::encode_key(key("TRI"));
    // Offset 2 skips the record kind and the field count and hits the tag of the first field. The
    // framing stays intact, so the loop can answer and go on.
    bad_tag[wire::PREFIX + 2] = 77;

    struct Job {
        const char* what;
        std::vector<std::uint8_t> record;
        std::optional<std::string> error;  // none: a picture
    };
    RenderKey big = key("TRI");
    // Ten thousand million pixels, more than a 32-bit int can count, so the size check must not
    // overflow either.
    big.size = {100000, 100000};
    // A picture at both ends of the list shows that the errors between them leave the loop and its
    // viewer usable.
    const Job jobs[] = {
        {"picture", wire::encode_key(key("TRI")), std::nullopt},
        {"unknown code", wire::encode_key(key("NOPE")), "NOPE"},
        {"nine fields", wire::encode_key(nine), "A render key has ten fields, not 9."},
        {"field of the wrong kind", wire::encode_key(wrong_kind),
         "Render key field code must be a text."},
        {"damaged payload", bad_tag, "Malformed render key: Malformed record: unknown field tag."},
        {"no faces", wire::encode_key(key("EMPTY")), "No renderable mesh"},
        {"too large", wire::encode_key(big), "Render size 100000 × 100000 pixels is too large."},
        {"picture after errors", wire::encode_key(key("TRI", 45.0)), std::nullopt},
    };
    for (const Job& job : jobs) {
        loop.send(job.record);
        const std::optional<wire::WireReply> r = loop.reply();
        ASSERT_TRUE(r) << job.what;
        if (!job.error) {
            EXPECT_FALSE(r->error) << job.what << ": " << r->error.value_or("");
            ASSERT_TRUE(r->pixels && r->size && r->mpp) << job.what;
            EXPECT_EQ(*r->size, std::pair(160, 120));
            EXPECT_EQ(r->pixels->size(), 160u * 120u * 3u);
        } else {
            ASSERT_TRUE(r->error) << job.what;
            // The expected text may be just a part of the message, as with the unknown code.
            EXPECT_NE(r->error->find(*job.error), std::string::npos)
                << job.what << ": " << *r->error;
            EXPECT_FALSE(r->pixels || r->size || r->mpp) << job.what;
        }
    }
    EXPECT_EQ(made, 1);  // one Viewer, kept through the errors
    // Input that ends between two records is the normal way to finish and gives status 0; damaged
    // framing gives 1.
    loop.close_input();
    EXPECT_EQ(loop.status(), 0);
}

TEST_F(WorkerLoop, ReplyEchoesTheKeyAsReceived) {
    Loop loop = viewer_loop();
    RenderKey k = key("TRI", 12.5);
    k.el = -0.0;
    k.zoom = 1.0 / 3.0;
    k.grid = true;
    loop.send(k);
    const auto r = loop.reply();
    ASSERT_TRUE(r);
    // Comparing the encoded bytes also tells -0.0 from 0.0, which comparing the numbers would not.
    EXPECT_EQ(wire::encode_key(r->key), wire::encode_key(k));
}

TEST_F(WorkerLoop, RendererThatCannotBeMadeIsTriedAgainOnTheNextJob) {
    Loop loop = viewer_loop(1);
    loop.send(key("TRI"));
    auto r = loop.reply();
    ASSERT_TRUE(r && r->error);
    EXPECT_EQ(*r->error, "no renderer today");
    loop.send(key("TRI"));
    r = loop.reply();
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->error);
    // One failed attempt and one that worked: the failure was not remembered.
    EXPECT_EQ(made, 2);
}

TEST_F(WorkerLoop, ErrorWithoutTextStillGivesAFailureReply) {
    // Calls serve_keys directly with a job that throws, so no viewer is involved. The return type
    // is spelled out because a body that just throws would be deduced as void.
    Loop loop([](int in, int out, int stop) {
        return serve_keys(
            in, out, [](const wire::Fields&) -> Picture { throw std::runtime_error(""); }, stop);
    });
    loop.send(key("TRI"));
    const auto r = loop.reply();
    ASSERT_TRUE(r);
    ASSERT_TRUE(r->error);
    EXPECT_EQ(*r->error, "");
    EXPECT_FALSE(r->pixels);
}

TEST_F(WorkerLoop, EndsOnStopWithoutServingMore) {
    Loop loop = viewer_loop();
    // No key is sent and the input stays open, so the stop pipe alone must end the loop.
    loop.signal_stop();
    EXPECT_EQ(loop.status(), 0);
    EXPECT_EQ(made, 0);
}

TEST_F(WorkerLoop, DamagedFramingEndsTheLoopWithoutAReply) {
    const std::vector<std::uint8_t> good = wire::encode_key(key("TRI"));
    const std::vector<std::vector<std::uint8_t>> streams = {
        {good.begin(), good.end() - 3},  // cut short, then the input ends
        {0xff, 0xff, 0xff, 0x00},        // longer than any key
        {0, 0, 0, 0},
    };
    for (const auto& bytes : streams) {
        Loop loop = viewer_loop();
        loop.send(bytes);
        loop.close_input();
        // The loop closes its output when it ends, which reply() reports as none; the status below
        // shows that it ended because of the error.
        EXPECT_FALSE(loop.reply());
        EXPECT_EQ(loop.status(), 1);
    }
}

}  // namespace
