/*
 * Checks how render keys and replies are turned into byte records and back, and how a byte stream
 * is cut into records. The codec tests encode a value, strip the prefix with payload_of and decode
 * the rest; damaged, shortened or inconsistent payloads must end in a WireError. The framing test
 * sends raw bytes through a real pipe with feed, which collects what RecordReader yields until the
 * input ends or an error is thrown.
 */
#include "view/render_async/wire.hpp"

#include <bit>
#include <cmath>
#include <limits>

#include <unistd.h>

#include <gtest/gtest.h>

#include "view/render_async/io.hpp"

namespace {

using namespace render_async;
using wire::WireError;

// The result is a view into `record`, not a copy, so the callers keep the record in a named vector
// while they use it.
std::span<const std::uint8_t> payload_of(const std::vector<std::uint8_t>& record) {
    return std::span(record).subspan(wire::PREFIX);
}

// Lets doubles be compared by representation: == would call a NaN unequal to itself and -0.0 equal
// to 0.0.
std::uint64_t bits(double d) {
    return std::bit_cast<std::uint64_t>(d);
}

RenderKey tricky_key() {
    RenderKey k;
    k.code = "Zwergziege \xE2\x80\x93 \xC3\x9C";  // UTF-8 dash and umlaut
    k.mode = "";
    k.scale = std::bit_cast<double>(std::uint64_t(0x7ff8dead0000beefULL));  // NaN with a payload
    k.dark = true;
    // A key's size is carried without a range check, so the largest int and a negative number must
    // both come back unchanged.
    k.size = {std::numeric_limits<int>::max(), -7};
    k.grid = true;
    k.az = -0.0;
    // The smallest subnormal would turn into zero on any path that rounds or flushes small values.
    k.el = std::numeric_limits<double>::denorm_min();
    k.zoom = -std::numeric_limits<double>::infinity();
    k.fixed = true;
    return k;
}

TEST(Wire, KeyCarriesEveryFieldBitForBit) {
    const RenderKey k = tricky_key();
    const std::vector<std::uint8_t> record = wire::encode_key(k);
    // Decoding takes two stages: decode_key gives a list of loosely typed fields, and key_of
    // checks their number and kinds before it fills a RenderKey.
    const RenderKey back = wire::key_of(wire::decode_key(payload_of(record)));
    EXPECT_EQ(back.code, k.code);
    EXPECT_EQ(back.mode, k.mode);
    EXPECT_EQ(bits(back.scale), bits(k.scale));
    EXPECT_EQ(back.size, k.size);
    EXPECT_EQ(bits(back.az), bits(k.az));
    EXPECT_EQ(bits(back.el), bits(k.el));
    EXPECT_EQ(bits(back.zoom), bits(k.zoom));
    EXPECT_TRUE(back.dark && back.grid && back.fixed);
}

TEST(Wire, RepliesRoundTrip) {
    // Six bytes are 2 x 1 pixels at three bytes each; decode_reply refuses pixels that do not
    // match the size.
    RenderReply picture{
        tricky_key(), std::vector<std::uint8_t>{0, 255, 7, 1, 2, 3}, std::pair(2, 1), 0.1, {}};
    picture.key.scale = 1.0;  // NaN would make the whole-record comparison fail
    RenderReply failure{picture.key, {}, {}, {}, std::string("No renderable mesh")};
    RenderReply silent{picture.key, {}, {}, {}, std::string()};
    // A picture drawn without a texture says so; the note may be empty too.
    RenderReply noted = picture;
    noted.note = "Texture left out: cannot read image file 'coat.png'";
    RenderReply empty_note = picture;
    empty_note.note = "";
    for (const RenderReply& r : {picture, failure, silent, noted, empty_note}) {
        const std::vector<std::uint8_t> record = wire::encode_reply(r);
        EXPECT_EQ(wire::decode_reply(payload_of(record)), r);
    }
    EXPECT_TRUE(picture.has_picture());
    EXPECT_TRUE(noted.has_picture());
    EXPECT_TRUE(failure.failed());
    // An error without text is still a failure, told by its error being present.
    EXPECT_TRUE(silent.failed());
    EXPECT_TRUE(silent.error.has_value());
}

TEST(Wire, EveryTruncationOfARecordIsRejected) {
    const std::vector<std::uint8_t> key = wire::encode_key(tricky_key());
    // The 300 bytes fit 10 x 10 pixels exactly, so the whole reply is valid and the cut alone can
    // cause a rejection.
    RenderReply r{RenderKey{}, std::vector<std::uint8_t>(300, 9), std::pair(10, 10), 0.5, {}};
    const std::vector<std::uint8_t> reply = wire::encode_reply(r);
    // The loop stops one byte short of the full payload, which would decode. Starting at 0 covers
    // the empty payload too.
    for (std::size_t n = 0; n < key.size() - wire::PREFIX; ++n)
        EXPECT_THROW(wire::decode_key(payload_of(key).first(n)), WireError) << n;
    for (std::size_t n = 0; n < reply.size() - wire::PREFIX; ++n)
        EXPECT_THROW(wire::decode_reply(payload_of(reply).first(n)), WireError) << n;
}

TEST(Wire, DamagedRecordsAreRejected) {
    const std::vector<std::uint8_t> good = wire::encode_key(RenderKey{});
    const std::vector<std::uint8_t> base(good.begin() + wire::PREFIX, good.end());
    struct Case {
        const char* what;
        std::size_t at;  // byte of the payload to change; SIZE_MAX appends one
        std::uint8_t value;
    };
    // Payload layout: kind, field count, then tag + value per field ("code" text first).
    const std::size_t first_flag = 2 + (1 + 4) * 2 + (1 + 8) + 1;  // dark's value byte
    // first_flag comes to 22: 2 bytes of header, 5 for each of two texts, 9 for the scale and 1
    // for the tag of dark. The sum counts no text bytes, so it holds only while both texts of the
    // key are empty. Offset 3 is the first byte of the length of "code", which then claims more
    // bytes than the payload has.
    const Case cases[] = {
        {"wrong record kind", 0, 'R'},           {"unknown field tag", 2, 99},
        {"flag neither 0 nor 1", first_flag, 2}, {"bytes left over", SIZE_MAX, 0},
        {"text length past the end", 3, 200},
    };
    for (const Case& c : cases) {
        // A fresh copy per case keeps the damage to one byte.
        std::vector<std::uint8_t> p = base;
        if (c.at == SIZE_MAX)
            p.push_back(c.value);
        else
            p[c.at] = c.value;
        EXPECT_THROW(wire::decode_key(p), WireError) << c.what;
    }
}

TEST(Wire, ReplyMustHoldARenderKeyAndMatchingPixels) {
    wire::WireReply nine{wire::fields_of(RenderKey{}), {}, {}, {}, std::string("x")};
    // A WireReply holds its key as plain fields, so a key that is one field short can still be
    // encoded. decode_wire_reply lets it pass, while decode_reply insists on a full render key.
    nine.key.pop_back();
    std::vector<std::uint8_t> record = wire::encode_reply(nine);
    EXPECT_EQ(wire::decode_wire_reply(payload_of(record)).key.size(), 9u);
    EXPECT_THROW(wire::decode_reply(payload_of(record)), WireError);

    // Twelve bytes fit none of these sizes, nor a reply that gives none.
    const std::optional<std::pair<int, int>> sizes[] = {std::pair(2, 3), std::pair(0, 0),
                                                        std::pair(-1, -4), std::nullopt};
    // The sizes call for 18, 0 and 12 bytes. The last, -1 x -4, gives the right product from two
    // negative sides, so comparing the byte count alone would accept it.
    for (const auto& size : sizes) {
        RenderReply bad{RenderKey{}, std::vector<std::uint8_t>(12, 0), size, 1.0, {}};
        record = wire::encode_reply(bad);
        EXPECT_THROW(wire::decode_reply(payload_of(record)), WireError)
            << (size ? size->first : -99);
    }
}

TEST(Wire, KeyOfNamesTheFault) {
    wire::Fields f = wire::fields_of(RenderKey{});
    f.pop_back();
    // A try block is used because the message is checked as well as the type. FAIL() leaves the
    // test by returning, so the handler does not catch it.
    try {
        wire::key_of(f);
        FAIL();
    } catch (const WireError& e) {
        EXPECT_STREQ(e.what(), "A render key has ten fields, not 9.");
    }
    f = wire::fields_of(RenderKey{});
    // Field 2 is the scale. A text that reads like a number is still the wrong kind: key_of does
    // not parse it.
    f[2] = std::string("1.0");
    try {
        wire::key_of(f);
        FAIL();
    } catch (const WireError& e) {
        EXPECT_STREQ(e.what(), "Render key field scale must be a number.");
    }
}

// Feeds raw bytes through a pipe to a RecordReader and reports how reading ends.
struct Fed {
    // Payloads in order of arrival, without their length prefix.
    std::vector<std::vector<std::uint8_t>> records;
    // True when the input ended between two records; stays false when reading ended in a
    // WireError.
    bool clean_end = false;
    std::string error;
};

Fed feed(const std::vector<std::uint8_t>& bytes, std::size_t max_payload) {
    Pipe p = make_pipe();
    // Everything is written before anything is read, so the bytes must fit in the pipe's own
    // buffer.
    EXPECT_TRUE(write_all(p.write.get(), bytes));
    // Closing the write end is what gives the reader an end of input; without it the loop below
    // would have no end to see.
    p.write.reset();
    RecordReader reader(max_payload);
    Fed out;
    try {
        for (;;) {
            const auto s = reader.read_from(p.read.get());
            if (s == RecordReader::Status::End) {
                out.clean_end = true;
                break;
            }
            // Any other status means that the record is not complete yet, and the loop reads on.
            if (s == RecordReader::Status::Record) out.records.push_back(reader.take());
        }
    } catch (const WireError& e) {
        out.error = e.what();
    }
    return out;
}

TEST(RecordReader, FramesRecordsAndRejectsBadLengths) {
    std::vector<std::uint8_t> two = wire::encode_key(RenderKey{});
    const std::vector<std::uint8_t> one = two;
    // The source is a separate copy because a vector may not insert a range of its own elements.
    two.insert(two.end(), one.begin(), one.end());
    const Fed ok = feed(two, wire::MAX_KEY_PAYLOAD);
    EXPECT_TRUE(ok.clean_end);
    ASSERT_EQ(ok.records.size(), 2u);
    EXPECT_EQ(ok.records[1], std::vector<std::uint8_t>(one.begin() + wire::PREFIX, one.end()));

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error_start;
    };
    const std::vector<std::uint8_t> cut(one.begin(), one.end() - 1);
    // The length prefix is four bytes, lowest first, so ff ff ff 7f reads as 2147483647. No
    // payload follows it: the length itself must be refused, before the reader waits for data or
    // meets the end of the input.
    const Case cases[] = {
        {"zero length", {0, 0, 0, 0}, "Malformed record: length 0"},
        {"over the cap", {0xff, 0xff, 0xff, 0x7f}, "Malformed record: length 2147483647"},
        {"cut in the prefix", {5, 0}, "Truncated record"},
        {"cut in the payload", cut, "Truncated record"},
    };
    for (const Case& c : cases) {
        const Fed f = feed(c.bytes, wire::MAX_KEY_PAYLOAD);
        EXPECT_FALSE(f.clean_end) << c.what;
        EXPECT_TRUE(f.records.empty()) << c.what;
        // rfind with position 0 tests for a prefix, so the rest of the message is free to change.
        EXPECT_EQ(f.error.rfind(c.error_start, 0), 0u) << c.what << ": " << f.error;
    }
}

TEST(Io, WriteToAPipeWithoutReaderReportsFalseAndRaisesNoSignal) {
    Pipe p = make_pipe();
    // With the read end closed, a write would by default raise SIGPIPE and end the whole test
    // program.
    p.read.reset();
    const std::vector<std::uint8_t> bytes(10, 1);
    EXPECT_FALSE(write_all(p.write.get(), bytes));
}

}  // namespace
