/*
 * Drives the client's reader of worker replies with real pipes, and checks the writing helper it
 * shares them with. Replies are encoded, joined into one byte stream and written by a second
 * thread, while the reader on the test's thread collects replies until the stream ends or a
 * WireError stops it. Pixels may travel in the record itself or lie in a shared buffer, with only
 * the head on the pipe. Cut or damaged input has to end in an error whose text starts as expected,
 * with no reply delivered.
 */
#include "view/render_async/reply_reader.hpp"

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "view/render_async/io.hpp"

namespace {

using namespace render_async;

// Outcome of one run: the replies taken before it ended, then either clean_end, when the stream
// stopped between records, or the text of the WireError that stopped it.
struct Read {
    std::vector<RenderReply> replies;
    bool clean_end = false;
    std::string error;
};

// Writes `bytes` into a pipe from another thread in slices of `slice` bytes, so
// that the reader meets records split at every kind of boundary. `pictures`
// stands for the buffer the worker shares.
Read read_replies(const std::vector<std::uint8_t>& bytes, std::size_t slice,
                  std::span<const std::uint8_t> pictures = {}) {
    Pipe p = make_pipe();
    // The thread owns the write end, so it closes when the thread is done. The reader needs that
    // to see the end of the stream; an open write end would leave it waiting in read.
    std::thread writer([&bytes, slice, fd = std::move(p.write)] {
        for (std::size_t at = 0; at < bytes.size(); at += slice) {
            const std::size_t n = std::min(slice, bytes.size() - at);
            if (!write_all(fd.get(), std::span(bytes).subspan(at, n))) return;
        }
    });
    ReplyReader reader(pictures);
    Read out;
    try {
        for (;;) {
            const auto s = reader.read_from(p.read.get());
            if (s == ReplyReader::Status::End) {
                out.clean_end = true;
                break;
            }
            // Other statuses mean that no whole reply is there yet, so the loop simply reads
            // again.
            if (s == ReplyReader::Status::Reply) out.replies.push_back(reader.take());
        }
    } catch (const wire::WireError& e) {
        out.error = e.what();
    }
    // Must come before the join. After a WireError nobody empties the pipe, and the writer may be
    // blocked on it; closing the read end makes its write_all return false, so the thread can
    // finish.
    p.read.reset();
    writer.join();
    return out;
}

// Bytes that show up a shifted or repeated block. The i / 251 term breaks the period of 256 that i
// * 7 alone would have: index 0 gives 0, but index 256 gives 1792 + 1, which is 1 in a byte.
std::vector<std::uint8_t> pattern(std::size_t n) {
    std::vector<std::uint8_t> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = std::uint8_t(i * 7 + i / 251);
    return v;
}

// A valid picture reply with three bytes per pixel: 700 × 466 makes 978600 bytes.
RenderReply picture(int w, int h) {
    RenderKey k;
    k.code = "CW";
    k.size = {w, h};
    return {k, pattern(std::size_t(w) * std::size_t(h) * 3), std::pair(w, h), 0.004, {}};
}

TEST(ReplyReader, ReadsEveryKindOfReplyWhateverTheSlicing) {
    RenderReply long_head = picture(3, 2);
    long_head.key.code = std::string(10000, 'x');  // a head longer than the first read
    const RenderReply failure{RenderKey{}, {}, {}, {}, std::string(9000, 'e')};
    const RenderReply silent{RenderKey{}, {}, {}, {}, std::string()};
    const std::vector<RenderReply> sent = {picture(700, 466), failure, long_head, silent,
                                           picture(1, 1)};
    // Byte-sized slices only after the big picture, which would take long that way.
    for (std::size_t slice : {std::size_t(1) << 30, std::size_t(4093), std::size_t(7)}) {
        const std::size_t first = slice == 7 ? 1 : 0;
        std::vector<std::uint8_t> stream;
        for (std::size_t i = first; i < sent.size(); ++i) {
            const std::vector<std::uint8_t> record = wire::encode_reply(sent[i]);
            stream.insert(stream.end(), record.begin(), record.end());
        }
        const Read got = read_replies(stream, slice);
        EXPECT_TRUE(got.clean_end) << slice << ": " << got.error;
        // With slices of 7 the stream starts at sent[1], so four replies are due and
        // got.replies[0] is compared with the failure.
        ASSERT_EQ(got.replies.size(), sent.size() - first) << slice;
        for (std::size_t i = 0; i < got.replies.size(); ++i)
            EXPECT_EQ(got.replies[i], sent[first + i]) << slice << " reply " << i;
    }
}

// The head of a reply whose pixels the worker put in the shared buffer.
std::vector<std::uint8_t> buffer_record(const RenderReply& r) {
    // The pixels are passed along for their count, which is all that this form of the head records
    // about them; a test using it has to put the bytes in the shared buffer itself. A missing size
    // stays missing.
    wire::WireReply w{wire::fields_of(r.key), r.pixels, std::nullopt, r.mpp, r.error};
    if (r.size) w.size = std::pair<std::int32_t, std::int32_t>(*r.size);
    return wire::encode_reply_head(w, wire::PixelsIn::Buffer);
}

TEST(ReplyReader, CopiesPixelsOutOfTheSharedBuffer) {
    const RenderReply big = picture(700, 466);
    std::vector<std::uint8_t> pictures = *big.pixels;
    pictures.resize(pictures.size() + 999, 0xAA);  // the buffer is larger than any picture
    const RenderReply failure{RenderKey{}, {}, {}, {}, std::string("No renderable mesh")};
    // The three records differ in where their pixels are: in the record, in the buffer, and none
    // at all. The reader has to choose the source anew for each one.
    std::vector<std::uint8_t> stream = wire::encode_reply(picture(2, 2));
    for (const auto& record : {buffer_record(big), wire::encode_reply(failure)})
        stream.insert(stream.end(), record.begin(), record.end());
    EXPECT_LT(buffer_record(big).size(), 100u);  // only the head travels on the pipe
    for (std::size_t slice : {std::size_t(1) << 20, std::size_t(3)}) {
        const Read got = read_replies(stream, slice, pictures);
        EXPECT_TRUE(got.clean_end) << slice << ": " << got.error;
        ASSERT_EQ(got.replies.size(), 3u) << slice;
        EXPECT_EQ(got.replies[0], picture(2, 2));
        EXPECT_EQ(got.replies[1], big);
        EXPECT_EQ(got.replies[2], failure);
    }
}

TEST(ReplyReader, EveryTruncationIsAnErrorNeverAReply) {
    // The code takes 5000 bytes and the pixels 50 × 40 × 3 = 6000, so the record exceeds 11000
    // bytes and the cut at 9000 falls among the pixels.
    RenderReply r = picture(50, 40);
    r.key.code = std::string(5000, 'c');
    const std::vector<std::uint8_t> record = wire::encode_reply(r);
    // Cuts in the prefix, the head, the first read, the pixels and the last byte.
    for (std::size_t n : {std::size_t(2), std::size_t(4), std::size_t(100), std::size_t(4100),
                          std::size_t(5050), std::size_t(9000), record.size() - 1}) {
        const Read got = read_replies({record.begin(), record.begin() + std::ptrdiff_t(n)}, 1000);
        EXPECT_TRUE(got.replies.empty()) << n;
        EXPECT_FALSE(got.clean_end) << n;
        // rfind with position 0 matches only at the start of the text, so this is a test for a
        // prefix.
        EXPECT_EQ(got.error.rfind("Truncated record", 0), 0u) << n << ": " << got.error;
    }
}

TEST(ReplyReader, DamagedRecordsAreErrors) {
    const std::vector<std::uint8_t> good = wire::encode_reply(picture(4, 3));
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error_start;
        // Cases that name no buffer get one with room for the 36 bytes of a 4 × 3 picture, so a
        // missing buffer cannot be the cause of their error.
        std::vector<std::uint8_t> pictures = std::vector<std::uint8_t>(1024);
    };
    // Rewrites just the length prefix, lowest byte first, and leaves the payload alone. In that
    // order the bytes ff ff ff 7f below read as 2147483647.
    auto with_length = [&](std::uint32_t length) {
        std::vector<std::uint8_t> b = good;
        for (int i = 0; i < 4; ++i) b[std::size_t(i)] = std::uint8_t(length >> (8 * i));
        return b;
    };
    const std::uint32_t payload = std::uint32_t(good.size() - wire::PREFIX);
    std::vector<std::uint8_t> key_record = wire::encode_key(RenderKey{});
    // Still carries 36 bytes of pixels, while 5 × 3 would need 45.
    RenderReply five_wide = picture(4, 3);
    five_wide.size = std::pair(5, 3);
    RenderReply no_size = picture(4, 3);
    no_size.size.reset();
    const std::vector<std::uint8_t> in_buffer = buffer_record(picture(4, 3));
    // The length prefix grows by one together with the appended byte. The record is therefore
    // framed correctly, and the extra byte is found inside the payload instead of being taken for
    // the start of another record.
    std::vector<std::uint8_t> in_buffer_and_more = in_buffer;
    in_buffer_and_more[0] += 1;
    in_buffer_and_more.push_back(0);
    std::vector<std::uint8_t> unknown_place = in_buffer;
    unknown_place[in_buffer.size() - 5] = 3;  // the place byte before the pixel count
    const std::vector<std::uint8_t> small(35);  // one byte short of the 4 × 3 picture
    const std::vector<std::uint8_t> enough(36);
    const Case cases[] = {
        {"zero length", {0, 0, 0, 0}, "Malformed record: length 0"},
        {"over the cap", {0xff, 0xff, 0xff, 0x7f}, "Malformed record: length 2147483647"},
        {"a key, not a reply", key_record, "Malformed record: unexpected record kind"},
        {"length beyond the pixels", with_length(payload + 1), "Malformed record: pixel count"},
        {"length short of the pixels", with_length(payload - 1), "Malformed record: pixel count"},
        {"pixels of another size", wire::encode_reply(five_wide),
         "Malformed record: pixels do not match"},
        {"pixels without a size", wire::encode_reply(no_size),
         "Malformed record: pixels without a picture size"},
        {"pixels in a buffer not shared", in_buffer, "Malformed record: pixels in a picture",
         {}},
        {"pixels past the buffer's end", in_buffer, "Malformed record: the pixels run past",
         small},
        {"bytes after a buffer's pixel count", in_buffer_and_more,
         "Malformed record: bytes left over", enough},
        {"unknown place of the pixels", unknown_place, "Malformed record: unknown place", enough},
    };
    for (const Case& c : cases) {
        // The padding also supplies the byte that the record with its length raised by one is
        // short of, so the end of the input cannot be what stops the reader there.
        std::vector<std::uint8_t> bytes = c.bytes;
        bytes.resize(bytes.size() + 64, 0);  // more input after the damage changes nothing
        const Read got = read_replies(bytes, 1 << 20, c.pictures);
        EXPECT_TRUE(got.replies.empty()) << c.what;
        EXPECT_EQ(got.error.rfind(c.error_start, 0), 0u) << c.what << ": " << got.error;
    }
}

TEST(Io, HeadAndTailArriveAsOneStreamThroughAFullPipe) {
    Pipe p = make_pipe();
    // A full pipe now makes write fail with EAGAIN instead of blocking, so write_all has to wait
    // for room and carry on where it stopped.
    set_nonblocking(p.write.get());
    const std::vector<std::uint8_t> head = pattern(70000);  // more than an empty pipe holds
    const std::vector<std::uint8_t> tail = pattern(300001);
    std::vector<std::uint8_t> got;
    std::thread reader([&] {
        std::uint8_t buf[5000];
        for (ssize_t n; (n = ::read(p.read.get(), buf, sizeof buf)) > 0;)
            got.insert(got.end(), buf, buf + n);
    });
    EXPECT_TRUE(write_all(p.write.get(), head, tail));
    // An empty first part must neither end the call early nor lose the second part.
    EXPECT_TRUE(write_all(p.write.get(), {}, head));
    // The reading thread loops until read returns 0, which needs the write end closed; joining
    // first would hang.
    p.write.reset();
    reader.join();
    std::vector<std::uint8_t> want = head;
    want.insert(want.end(), tail.begin(), tail.end());
    want.insert(want.end(), head.begin(), head.end());
    EXPECT_EQ(got, want);
}

}  // namespace
