// The client against real worker processes: a fixture executable copied beside
// a tiny data root, and the program's own executable when it has been built.

#include "view/render_async/async_renderer.hpp"

#include <csignal>
#include <filesystem>
#include <fstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>

#include <sys/wait.h>

#include <gtest/gtest.h>

#include "analysis_core/core.hpp"
#include "data_root.hpp"
#include "view/render_async/wire.hpp"

// POSIX leaves this declaration to the program. It hands the current environment to posix_spawn
// below.
extern char** environ;

namespace {

using namespace render_async;
using namespace std::chrono_literals;
using render_fixture::key;

// Linux lists one entry per thread of the process here, so a difference between two counts shows
// whether a reader thread was started or joined.
std::size_t thread_count() {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

// Polls every 2 ms until a reply comes or `limit` passes.
std::optional<RenderReply> next_reply(AsyncRenderer& r, std::chrono::milliseconds limit = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto reply = r.poll()) return reply;
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

// Waits until the process has ended, without reaping it.
void wait_dead(pid_t pid) {
    siginfo_t info{};
    // A kill only sends the signal, so a poll right after it could run before the process has
    // died. WNOWAIT leaves the exit status in place for the renderer to collect.
    ASSERT_EQ(::waitid(P_PID, id_t(pid), &info, WEXITED | WNOWAIT), 0);
}

// True when `pid` is neither running nor a zombie of this process.
bool gone(pid_t pid) {
    int status = 0;
    // waitpid gives 0 for a child still running and its pid for a zombie, which this call would
    // then reap. Only a child already reaped elsewhere gives ECHILD.
    return ::waitpid(pid, &status, WNOHANG) < 0 && errno == ECHILD;
}

class Client : public testing::Test {
  protected:
    // The root is declared first because the renderer takes its executable path from it.
    // Destruction runs in reverse, so the renderer goes while the folder still exists.
    render_fixture::DataRoot root{QV_WORKER_FIXTURE};
    AsyncRenderer renderer{root.executable()};
};

TEST_F(Client, FirstRequestStartsAWorkerAndGetsAPictureOfTheRequestedSize) {
    EXPECT_FALSE(renderer.worker_pid());
    const RenderKey k = key("TRI", 90.0, 160, 120);
    const auto before = std::chrono::steady_clock::now();
    renderer.request(k);
    ASSERT_TRUE(renderer.worker_pid());
    EXPECT_EQ(renderer.inflight(), k);
    EXPECT_GE(renderer.started(), before);

    const auto reply = next_reply(renderer);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->has_picture()) << reply->error.value_or("");
    EXPECT_EQ(reply->key, k);
    EXPECT_EQ(*reply->size, std::pair(160, 120));
    // Three bytes per pixel without row padding: 160 × 120 × 3 = 57600.
    ASSERT_EQ(reply->pixels->size(), 160u * 120u * 3u);
    // Framing of a model 1.414 m across: half height 0.62 × span.
    EXPECT_NEAR(*reply->mpp, 2 * 0.62 * std::sqrt(2.0) / 120, 1e-9);
    const auto& px = *reply->pixels;
    // At least two byte values must differ, which rules out a buffer left blank or filled with one
    // grey.
    EXPECT_FALSE(std::all_of(px.begin(), px.end(), [&](std::uint8_t b) { return b == px[0]; }));
    EXPECT_FALSE(renderer.inflight());
    EXPECT_FALSE(renderer.failed());
    EXPECT_FALSE(renderer.poll());  // nothing in flight
}

TEST_F(Client, OnlyTheNewestWaitingKeyIsRendered) {
    const RenderKey held = key("HOLD");
    // A finished render comes first so that a worker exists and its pid is known. Pausing it then
    // keeps the next request in flight for as long as the test needs.
    renderer.request(key("TRI", 0.0));
    ASSERT_TRUE(next_reply(renderer));
    const pid_t worker = *renderer.worker_pid();
    ASSERT_TRUE(render_fixture::pause_worker(worker));
    renderer.request(held);
    renderer.request(key("TRI", 10.0));
    renderer.request(key("TRI", 20.0));
    renderer.request(key("TRI", 30.0));
    // The held key was already sent and stays in flight. Of the three that followed only the last
    // is kept, as 20 replaced 10 and 30 replaced 20.
    EXPECT_EQ(renderer.inflight(), held);
    EXPECT_EQ(renderer.desired(), key("TRI", 30.0));
    EXPECT_FALSE(renderer.poll());

    render_fixture::resume_worker(worker);
    auto reply = next_reply(renderer);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->key, held);
    EXPECT_TRUE(reply->has_picture()) << reply->error.value_or("");
    // The poll that returned the held reply has also sent the waiting key, without another call to
    // request.
    EXPECT_EQ(renderer.inflight(), key("TRI", 30.0));

    reply = next_reply(renderer);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->key, key("TRI", 30.0));
    EXPECT_FALSE(renderer.inflight());
}

TEST_F(Client, WorkerInheritsOnlyItsPipesAndMapsThePictureBuffer) {
    // A descriptor this process left inheritable must not reach the worker.
    const std::filesystem::path leaked = root.base() / "leaked.txt";
    // Opened without O_CLOEXEC on purpose: such a descriptor normally survives into a spawned
    // program.
    const int fd = ::open(leaked.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    renderer.request(key("TRI"));
    ASSERT_TRUE(next_reply(renderer));
    const std::filesystem::path fds = "/proc/" + std::to_string(*renderer.worker_pid()) + "/fd";
    for (const auto& e : std::filesystem::directory_iterator(fds)) {
        const std::string target = std::filesystem::read_symlink(e.path()).string();
        EXPECT_EQ(target.find("leaked.txt"), std::string::npos) << e.path();
        // Mapped and its descriptor closed: the mapping is all the worker keeps.
        EXPECT_EQ(target.find("quorvane-render-pictures"), std::string::npos) << e.path();
        const std::string n = e.path().filename().string();
        if (n == "3" || n == "4") {
            EXPECT_EQ(target.rfind("pipe:", 0), 0u) << n << " " << target;
        }
    }
    EXPECT_EQ(std::filesystem::read_symlink(fds / "0"), "/dev/null");
    // A mapping outlives the descriptor it was made from and stays listed under the memfd's name,
    // so the buffer is looked for here rather than among the descriptors.
    std::ifstream maps("/proc/" + std::to_string(*renderer.worker_pid()) + "/maps");
    const std::string all((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
    EXPECT_NE(all.find("/memfd:quorvane-render-pictures"), std::string::npos);
    ::close(fd);
}

TEST_F(Client, RequestEqualToTheKeyInFlightSendsNothingMore) {
    renderer.request(key("TRI"));
    renderer.request(key("TRI"));
    ASSERT_TRUE(next_reply(renderer));
    // Had the second request been queued, the poll that returned the first reply would have sent
    // it, and a key would still be in flight.
    EXPECT_FALSE(renderer.inflight());
}

TEST_F(Client, FailedKeyIsNotResentUntilAnotherKeySucceeds) {
    const RenderKey bad = key("NOPE");
    renderer.request(bad);
    auto reply = next_reply(renderer);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->error);
    EXPECT_NE(reply->error->find("NOPE"), std::string::npos) << *reply->error;
    EXPECT_EQ(renderer.failed(), bad);
    const pid_t worker = *renderer.worker_pid();

    // Asking again for the failed key records it as desired but sends nothing. This keeps a caller
    // that repeats its request from rendering the same failure over and over.
    renderer.request(bad);
    EXPECT_FALSE(renderer.inflight());
    EXPECT_EQ(renderer.desired(), bad);

    renderer.request(key("TRI"));
    EXPECT_EQ(renderer.inflight(), key("TRI"));
    reply = next_reply(renderer);
    ASSERT_TRUE(reply && reply->has_picture());
    EXPECT_FALSE(renderer.failed());
    EXPECT_EQ(renderer.worker_pid(), worker);  // the error did not end the worker

    // The success in between cleared the failed key, so the same key is now sent as if it were
    // new.
    renderer.request(bad);
    EXPECT_EQ(renderer.inflight(), bad);
}

TEST_F(Client, MeshWithoutFacesFailsWithItsText) {
    renderer.request(key("EMPTY"));
    const auto reply = next_reply(renderer);
    ASSERT_TRUE(reply && reply->error);
    EXPECT_EQ(*reply->error, "No renderable mesh");
}

TEST_F(Client, WorkerKilledDuringARenderFailsAtTheNextPoll) {
    const RenderKey held = key("HOLD");
    renderer.request(key("TRI", 0.0));
    ASSERT_TRUE(next_reply(renderer));
    const pid_t worker = *renderer.worker_pid();
    ASSERT_TRUE(render_fixture::pause_worker(worker));
    renderer.request(held);
    // Counted while the worker's reader thread is running, so one thread fewer at the end means
    // that thread was joined.
    const std::size_t threads = thread_count();
    ASSERT_EQ(::kill(worker, SIGKILL), 0);
    wait_dead(worker);

    // A single poll has to be enough, as the worker is known to be dead by now. The same call
    // reports the failure, reaps the process and ends the reader.
    const auto reply = renderer.poll();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->key, held);
    EXPECT_EQ(reply->error, std::string(STOPPED_TEXT));
    EXPECT_FALSE(reply->pixels || reply->size || reply->mpp);
    EXPECT_EQ(renderer.failed(), held);
    EXPECT_FALSE(renderer.inflight());
    EXPECT_FALSE(renderer.worker_pid());
    EXPECT_TRUE(gone(worker));
    EXPECT_EQ(thread_count(), threads - 1);
}

TEST_F(Client, WorkerKilledWhileIdleIsReplacedAtTheNextSend) {
    renderer.request(key("TRI"));
    ASSERT_TRUE(next_reply(renderer));
    const pid_t first = *renderer.worker_pid();
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    wait_dead(first);

    // No poll runs between the death and this call, so request itself must notice that the worker
    // is gone, reap it and start another.
    renderer.request(key("TRI", 0.0));
    ASSERT_TRUE(renderer.worker_pid());
    EXPECT_NE(*renderer.worker_pid(), first);
    EXPECT_TRUE(gone(first));
    const auto reply = next_reply(renderer);
    ASSERT_TRUE(reply && reply->has_picture());
}

TEST_F(Client, TerminationSignalEndsTheWorkerCleanly) {
    renderer.request(key("TRI"));
    ASSERT_TRUE(next_reply(renderer));
    const pid_t worker = *renderer.worker_pid();
    ASSERT_EQ(::kill(worker, SIGTERM), 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(worker), &info, WEXITED | WNOWAIT), 0);
    // CLD_EXITED with status 0 means the worker caught the signal and left by itself. The default
    // action of SIGTERM would show as CLD_KILLED.
    EXPECT_EQ(info.si_code, CLD_EXITED);
    EXPECT_EQ(info.si_status, 0);
}

TEST_F(Client, TerminationSignalEndsAWorkerBlockedOnAReplyNobodyReads) {
    // The pipes and the process are set up by hand, without an AsyncRenderer, because its reader
    // thread would drain the reply and the worker would never block.
    Pipe to_worker = make_pipe();
    Pipe from_worker = make_pipe();
    Child worker =
        Child::spawn_worker(root.executable(), to_worker.read.get(), from_worker.write.get());
    // Drops this process's copies of the worker's ends, so that each pipe closes when the worker
    // lets go of it.
    to_worker.read.reset();
    from_worker.write.reset();
    ASSERT_TRUE(write_all(to_worker.write.get(), wire::encode_key(key("TRI", 90.0, 2000, 2000))));
    // The 12 MB reply cannot fit the pipe: once its first bytes are there, the worker
    // is writing and will block.
    ASSERT_EQ(wait_readable(from_worker.read.get(), -1, 10000), Wait::Ready);
    worker.signal(SIGTERM);
    EXPECT_TRUE(worker.wait_for(5s));
}

TEST_F(Client, RenderThatTakesTooLongFailsAndTheWaitingKeyGoesToANewWorker) {
    AsyncRenderer quick(root.executable(), 300ms);
    const RenderKey held = key("HOLD");
    quick.request(key("TRI", 0.0));
    ASSERT_TRUE(next_reply(quick));
    const pid_t first = *quick.worker_pid();
    ASSERT_TRUE(render_fixture::pause_worker(first));
    quick.request(held);
    quick.request(key("TRI"));
    // Straight after the send the 300 ms have not passed, so there is neither a reply nor a
    // failure yet.
    EXPECT_FALSE(quick.poll());

    const auto reply = next_reply(quick);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->key, held);
    EXPECT_EQ(reply->error, std::string(STOPPED_TEXT));
    EXPECT_EQ(quick.failed(), held);
    // By the time the failure is reported the stuck worker has been ended and reaped, and the same
    // poll has given the waiting key to a new one.
    EXPECT_TRUE(gone(first));
    EXPECT_EQ(quick.inflight(), key("TRI"));
    ASSERT_TRUE(quick.worker_pid());
    EXPECT_NE(*quick.worker_pid(), first);
    const auto next = next_reply(quick);
    ASSERT_TRUE(next && next->has_picture());
}

TEST_F(Client, TimeOutIsNotReportedBeforeTheLimit) {
    AsyncRenderer quick(root.executable(), 300ms);
    quick.request(key("TRI", 0.0));
    ASSERT_TRUE(next_reply(quick));
    ASSERT_TRUE(render_fixture::pause_worker(*quick.worker_pid()));
    quick.request(key("HOLD"));
    std::optional<RenderReply> reply;
    while (!(reply = quick.poll())) std::this_thread::sleep_for(2ms);
    // The start time stays readable after the failure. Measured from it, a report that came too
    // early would show as less than 300 ms.
    EXPECT_GE(std::chrono::steady_clock::now() - quick.started(), 300ms);
    EXPECT_EQ(reply->error, std::string(STOPPED_TEXT));
    EXPECT_FALSE(quick.inflight());  // the desired key was the one that failed
    EXPECT_FALSE(quick.worker_pid());
}

TEST_F(Client, CloseLeavesNoProcessOrThreadAndMayBeCalledTwice) {
    // Taken before any request, so the count holds no reader thread; one more is expected while a
    // worker runs and none after close.
    const std::size_t threads = thread_count();
    renderer.close();  // nothing started yet
    renderer.request(key("NOPE"));
    ASSERT_TRUE(next_reply(renderer));
    const pid_t worker = *renderer.worker_pid();
    ASSERT_TRUE(render_fixture::pause_worker(worker));
    renderer.request(key("HOLD"));  // in flight, the worker paused
    EXPECT_EQ(thread_count(), threads + 1);

    renderer.close();
    EXPECT_TRUE(gone(worker));
    EXPECT_EQ(thread_count(), threads);
    EXPECT_FALSE(renderer.inflight());
    EXPECT_FALSE(renderer.worker_pid());
    // Closing clears what is in flight but keeps the desired and the failed key.
    EXPECT_EQ(renderer.desired(), key("HOLD"));
    EXPECT_EQ(renderer.failed(), key("NOPE"));
    renderer.close();
    EXPECT_FALSE(renderer.poll());
}

TEST_F(Client, IndexCheckFailureIsNamedAndIsNotResent) {
    // This root's digests do not match its index. The worker reports that as the error of a normal
    // reply, so the key counts as failed like one that could not be rendered.
    render_fixture::DataRoot broken(QV_WORKER_FIXTURE, /*digests_match=*/false);
    AsyncRenderer r(broken.executable());
    r.request(key("TRI"));
    const auto reply = next_reply(r);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->failed());
    ASSERT_TRUE(reply->error);
    EXPECT_TRUE(reply->error->starts_with("The projection index ")) << *reply->error;
    EXPECT_NE(reply->error->find("model 'TRI' has 'sha256_obj' \"other\""), std::string::npos)
        << *reply->error;
    EXPECT_EQ(r.failed(), key("TRI"));
    r.request(key("TRI"));
    EXPECT_FALSE(r.inflight());
}

TEST(ClientStart, MissingExecutableIsReportedToTheCaller) {
    AsyncRenderer r("/nonexistent/quorvane");
    try {
        // A failed start is thrown from request itself instead of arriving as a reply. The checks
        // below make sure that it leaves no worker and no key in flight behind.
        r.request(key("TRI"));
        FAIL() << "no error";
    } catch (const std::system_error& e) {
        EXPECT_NE(std::string(e.what()).find("/nonexistent/quorvane"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(r.worker_pid());
    EXPECT_FALSE(r.inflight());
}

// A reader thread given a stream that is not a series of good replies.
TEST(ReaderThread, DamagedRepliesEndTheQueue) {
    const std::vector<std::uint8_t> good =
        wire::encode_reply(RenderReply{key("TRI"), {}, {}, {}, "x"});
    wire::WireReply nine{wire::fields_of(key("TRI")), {}, {}, {}, std::string("x")};
    // The message stays well formed but its key is one field short, so it must be turned down for
    // its content and not for its framing.
    nine.key.pop_back();
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::size_t replies;
    };
    std::vector<std::uint8_t> good_then_cut = good;
    // A whole reply is followed by the same one without its last byte. The second length then
    // promises one byte more than the stream holds, and only the first reply may be queued.
    good_then_cut.insert(good_then_cut.end(), good.begin(), good.end() - 1);
    const Case cases[] = {
        {"one good reply, then the end", good, 1},
        {"good, then cut short", good_then_cut, 1},
        {"nine-field key", wire::encode_reply(nine), 0},
        {"zero length", {0, 0, 0, 0}, 0},
        {"length over the cap", {0xff, 0xff, 0xff, 0xff}, 0},
    };
    for (const Case& c : cases) {
        Pipe p = make_pipe();
        set_nonblocking(p.read.get());
        // Everything is written before a reader exists, so the bytes have to fit the pipe's
        // buffer. Closing the write end then gives the reader an end of stream.
        ASSERT_TRUE(write_all(p.write.get(), c.bytes));
        p.write.reset();
        auto queue = std::make_shared<ReplyQueue>();
        Event stop;
        std::thread t(&AsyncRenderer::receive, p.read.get(), queue, stop.fd(), nullptr);
        t.join();  // ends by itself: the stream ended or broke
        EXPECT_TRUE(queue->ended()) << c.what;
        // Replies queued before the damage can still be taken after the queue has ended, so they
        // are counted by draining it.
        std::size_t n = 0;
        while (queue->try_pop()) ++n;
        EXPECT_EQ(n, c.replies) << c.what;
    }
}

TEST(ReaderThread, StopEventEndsItWhileTheWorkerIsSilent) {
    // The write end stays open and unused, so the reader sees neither data nor an end of stream
    // and only the stop event can end it.
    Pipe p = make_pipe();
    set_nonblocking(p.read.get());
    auto queue = std::make_shared<ReplyQueue>();
    Event stop;
    std::thread t(&AsyncRenderer::receive, p.read.get(), queue, stop.fd(), nullptr);
    // This may run before the thread has begun to wait or after it; the join returns only if the
    // reader notices the event in both orders.
    stop.set();
    t.join();
    EXPECT_FALSE(queue->try_pop());
}

// A window process that dies without stopping its worker, while the worker is
// busy on a render and while it waits for a key: the worker ends either way.
TEST(WorkerLifetime, EndsWhenTheWindowProcessDies) {
    render_fixture::DataRoot root{QV_WORKER_FIXTURE};
    // Orphans come to this process, which can then see how the worker ended and reap it.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    for (const char* state : {"busy", "idle"}) {
        Pipe out = make_pipe();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The window process's standard output goes to this pipe, on which it prints its worker's
        // pid.
        posix_spawn_file_actions_adddup2(&actions, out.write.get(), 1);
        std::string exe = root.executable().string();
        std::string mode = "--orphan-worker", code = std::string(state) == "busy" ? "HOLD" : "TRI";
        std::string s = state;
        std::vector<char*> argv = {exe.data(), mode.data(), code.data(), s.data(), nullptr};
        pid_t window = -1;
        ASSERT_EQ(posix_spawn(&window, exe.c_str(), &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // With this copy left open, the read below would never see the end of the stream if the
        // window process died without printing a line.
        out.write.reset();

        std::string line;
        char c;
        while (::read(out.read.get(), &c, 1) == 1 && c != '\n') line += c;
        int status = 0;
        // Waiting for the window process comes first: only after its death does the worker become
        // a child of this process, and before that waitpid would fail for it. SIGKILL gave the
        // window no chance to stop its worker.
        ASSERT_EQ(::waitpid(window, &status, 0), window);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << state;
        ASSERT_FALSE(line.empty()) << state;
        const pid_t worker = pid_t(std::stol(line));

        const auto deadline = std::chrono::steady_clock::now() + 10s;
        pid_t reaped = 0;
        while ((reaped = ::waitpid(worker, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        // A worker that outlived the deadline is ended here so that the test leaves no process
        // behind. The value 0 stays in reaped and fails the check that follows.
        if (reaped == 0) {
            ::kill(worker, SIGKILL);
            ::waitpid(worker, &status, 0);
        }
        EXPECT_EQ(reaped, worker) << state;
        // Either the end of its input or the death signal ended it.
        EXPECT_TRUE((WIFEXITED(status) && WEXITSTATUS(status) == 0) ||
                    (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
            << state << " " << status;
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

// The program's own executable, with the sample data beside it, once both are built.
TEST(RealExecutable, RendersTheFirstSampleModel) {
    const std::filesystem::path exe = std::filesystem::path(QV_TEST_OUTPUT_DIR) / "quorvane";
    const std::filesystem::path work =
        std::filesystem::path(QV_TEST_OUTPUT_DIR) / "ch12_model_work";
    if (!std::filesystem::exists(exe) || !std::filesystem::exists(work / "model_register.json"))
        GTEST_SKIP() << "the program or its sample data is not built";
    const analysis_core::Core core(QV_TEST_OUTPUT_DIR);
    ASSERT_FALSE(core.models().empty());
    // No window and no preferences: the worker runs without a display and must
    // leave a fresh home folder untouched.
    render_fixture::TempFolder home;
    const char* old_home = std::getenv("HOME");
    // Copied before setenv runs, because changing the variable may invalidate the pointer that
    // getenv returned.
    const std::string saved_home = old_home ? old_home : "";
    ::setenv("HOME", home.path().c_str(), 1);
    ::unsetenv("DISPLAY");
    AsyncRenderer r(exe);
    RenderKey k = key(core.models().front().code, 90.0, 700, 466);
    k.mode = "Textured model";
    // The worker is started by this call and takes its environment then, so HOME and DISPLAY had
    // to be changed earlier.
    r.request(k);
    const auto reply = next_reply(r, 60s);
    ASSERT_TRUE(reply);
    ASSERT_TRUE(reply->has_picture()) << reply->error.value_or("");
    EXPECT_EQ(*reply->size, std::pair(700, 466));
    // Closed before the folder is examined, so that the worker has ended and can add no file after
    // the check.
    r.close();
    EXPECT_TRUE(std::filesystem::is_empty(home.path()));
    ::setenv("HOME", saved_home.c_str(), 1);
}

}  // namespace
