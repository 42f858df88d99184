/*
 * Checks the shared memory through which a worker hands pixels to the client. The first test maps
 * one buffer twice, once as client and once as worker, and expects bytes written through the
 * worker's mapping to appear in the client's. The second hands over descriptors that each lack
 * something a usable buffer has and expects a std::system_error for each.
 */
#include "view/render_async/picture_buffer.hpp"

#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using namespace render_async;

TEST(PictureBuffer, WorkerWritesWhatTheClientReadsAndNeitherCanResizeIt) {
    PictureBuffer client = PictureBuffer::create(1 << 20);
    ASSERT_EQ(client.bytes().size(), std::size_t(1) << 20);
    EXPECT_TRUE(client.writable().empty());  // the client's mapping is read-only

    // The duplicate is given away to open, so the client keeps its own descriptor. Both
    // descriptors refer to the same memory, while each side has its own mapping of it.
    PictureBuffer worker = PictureBuffer::open(Fd(::fcntl(client.fd(), F_DUPFD_CLOEXEC, 0)));
    ASSERT_EQ(worker.writable().size(), client.bytes().size());
    worker.writable()[0] = 17;
    worker.writable()[(1 << 20) - 1] = 42;
    EXPECT_EQ(client.bytes()[0], 17);
    EXPECT_EQ(client.bytes()[(1 << 20) - 1], 42);

    // Sealed: a worker that shrank it would make the client's reads fault.
    for (off_t size : {off_t(4096), off_t(2 << 20)})
        EXPECT_EQ(::ftruncate(client.fd(), size), -1) << size;
    EXPECT_EQ(::fcntl(client.fd(), F_ADD_SEALS, F_SEAL_WRITE), -1);  // no further seals either
    EXPECT_GE(::fcntl(client.fd(), F_GETFD) & FD_CLOEXEC, 1);

    client.close_fd();
    EXPECT_EQ(client.fd(), -1);
    worker.writable()[5] = 9;  // the mappings outlive the descriptor
    EXPECT_EQ(client.bytes()[5], 9);
}

TEST(PictureBuffer, OpenRefusesWhatIsNotASealedBuffer) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    Fd pipe_write(p[1]);
    Fd unsealed(::memfd_create("unsealed", MFD_CLOEXEC));
    ASSERT_TRUE(unsealed);
    ASSERT_EQ(::ftruncate(unsealed.get(), 4096), 0);
    // Has both resize seals but was never given a length, so it holds zero bytes. The one above
    // has a length but lacks these seals.
    Fd empty(::memfd_create("empty", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    ASSERT_TRUE(empty);
    ASSERT_EQ(::fcntl(empty.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW), 0);
    struct Case {
        const char* what;
        Fd fd;
    };
    Case cases[] = {{"a pipe", Fd(p[0])}, {"unsealed", std::move(unsealed)},
                    {"empty", std::move(empty)}, {"closed", Fd()}};
    for (Case& c : cases)
        EXPECT_THROW(PictureBuffer::open(std::move(c.fd)), std::system_error) << c.what;
}

}  // namespace
