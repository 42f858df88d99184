/*
 * Turns render keys and replies into length-prefixed binary records and back. On the way out a
 * writer gathers the payload behind space kept for the prefix, which it fills in last; on the way
 * in a reader walks a payload, and every step forward passes one bounds check. A reply is decoded
 * in stages: its head first, which may be tried on a partial payload, then its pixels from the
 * record's tail or the picture buffer, then the checks that make it a render reply. Writing and
 * reading mirror each other field by field, so a change of order or tag on one side needs the same
 * change on the other.
 */
#include "view/render_async/wire.hpp"

#include <bit>
#include <limits>

namespace render_async::wire {

namespace {

constexpr std::uint8_t KEY_RECORD = 'K';
constexpr std::uint8_t REPLY_RECORD = 'R';
// Must match the list in fields_of and the indexes 0 to 9 in key_of.
constexpr std::size_t KEY_FIELDS = 10;

// These values travel as bytes, so changing one breaks exchange with a peer built with the old
// value.
enum Tag : std::uint8_t { TEXT = 1, REAL = 2, FLAG = 3, SIZE = 4 };
// The presence byte of a reply's pixels: none, in the record, in the picture buffer.
enum PixelField : std::uint8_t { NO_PIXELS = 0, RECORD_PIXELS = 1, BUFFER_PIXELS = 2 };

class Writer {
  public:
    // Room for the prefix is taken at once, so finish can fill it in without shifting the payload.
    Writer() { bytes_.resize(PREFIX); }

    void u8(std::uint8_t v) { bytes_.push_back(v); }
    // Lowest byte first, whatever the machine's own order: 300 goes out as 44, 1, 0, 0.
    void u32(std::uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes_.push_back(std::uint8_t(v >> (8 * i)));
    }
    void u64(std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes_.push_back(std::uint8_t(v >> (8 * i)));
    }
    void i32(std::int32_t v) { u32(std::bit_cast<std::uint32_t>(v)); }
    void real(double v) { u64(std::bit_cast<std::uint64_t>(v)); }
    void bytes(std::span<const std::uint8_t> data) {
        u32(length(data.size()));
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void text(const std::string& s) {
        bytes(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    }

    // The count travels in one byte, hence the limit of 255. Each field is its tag followed by its
    // value; the number ten is not required here, so a key of another shape can still be echoed in
    // a reply.
    void fields(const Fields& fields) {
        if (fields.size() > std::numeric_limits<std::uint8_t>::max())
            throw WireError("A render key has too many fields.");
        u8(std::uint8_t(fields.size()));
        for (const Field& f : fields) {
            if (const auto* s = std::get_if<std::string>(&f)) {
                u8(TEXT);
                text(*s);
            } else if (const auto* d = std::get_if<double>(&f)) {
                u8(REAL);
                real(*d);
            } else if (const auto* b = std::get_if<bool>(&f)) {
                u8(FLAG);
                u8(*b ? 1 : 0);
            } else {
                const auto& p = std::get<std::pair<std::int32_t, std::int32_t>>(f);
                u8(SIZE);
                i32(p.first);
                i32(p.second);
            }
        }
    }

    // The record with its length prefix filled in.
    std::vector<std::uint8_t> finish(std::size_t max_payload, std::size_t tail = 0) && {
        // `tail` counts bytes the caller sends after this record's own. With 60 payload bytes
        // written here and a tail of 30000, the prefix says 30060 although only 64 bytes are
        // returned.
        const std::size_t payload = bytes_.size() - PREFIX + tail;
        if (payload > max_payload) throw WireError("Record too long to send.");
        for (std::size_t i = 0; i < PREFIX; ++i) bytes_[i] = std::uint8_t(payload >> (8 * i));
        return std::move(bytes_);
    }

  private:
    static std::uint32_t length(std::size_t n) {
        if (n > std::numeric_limits<std::uint32_t>::max())
            throw WireError("Record too long to send.");
        return std::uint32_t(n);
    }

    std::vector<std::uint8_t> bytes_;
};

// A record that ends too early; a reader of a partial payload asks for more bytes.
class Truncated : public WireError {
  public:
    Truncated() : WireError("Truncated record.") {}
};

class Reader {
  public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}

    std::uint8_t u8() { return take(1)[0]; }
    std::uint32_t u32() {
        const auto b = take(4);
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= std::uint32_t(b[i]) << (8 * i);
        return v;
    }
    std::uint64_t u64() {
        const auto b = take(8);
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) v |= std::uint64_t(b[i]) << (8 * i);
        return v;
    }
    std::int32_t i32() { return std::bit_cast<std::int32_t>(u32()); }
    double real() { return std::bit_cast<double>(u64()); }
    bool flag() {
        const std::uint8_t v = u8();
        if (v > 1) throw WireError("Malformed record: a flag is neither 0 nor 1.");
        return v == 1;
    }
    // A view into the payload, not a copy, so it lasts only as long as the payload does. The
    // length is checked before anything is allocated for it.
    std::span<const std::uint8_t> bytes() { return take(u32()); }
    std::string text() {
        const auto b = bytes();
        return std::string(reinterpret_cast<const char*>(b.data()), b.size());
    }
    // Presence byte of an optional field.
    bool present() { return flag(); }

    Fields fields() {
        const std::size_t count = u8();
        Fields out;
        out.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            switch (u8()) {
                case TEXT:
                    out.emplace_back(text());
                    break;
                case REAL:
                    out.emplace_back(real());
                    break;
                case FLAG:
                    out.emplace_back(flag());
                    break;
                case SIZE: {
                    // The width is read in its own statement because the order in which function
                    // arguments are evaluated is unspecified; two reads in one call could swap
                    // width and height.
                    const std::int32_t w = i32();
                    out.emplace_back(std::pair(w, i32()));
                    break;
                }
                default:
                    // A field carries no length of its own, so an unknown one cannot be skipped.
                    throw WireError("Malformed record: unknown field tag.");
            }
        }
        return out;
    }

    void kind(std::uint8_t expected) {
        if (u8() != expected) throw WireError("Malformed record: unexpected record kind.");
    }
    std::size_t pos() const { return pos_; }
    void end() const {
        if (pos_ != data_.size()) throw WireError("Malformed record: bytes left over.");
    }

  private:
    std::span<const std::uint8_t> take(std::size_t n) {
        // Since pos_ never exceeds the size, the subtraction cannot wrap, whereas pos_ + n could
        // for a huge n.
        if (n > data_.size() - pos_) throw Truncated();
        const auto out = data_.subspan(pos_, n);
        pos_ += n;
        return out;
    }

    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

// The index is not checked here, so key_of tests the count first. The result refers into `fields`.
template <class T>
const T& field(const Fields& fields, std::size_t i, const char* name, const char* kind) {
    const T* v = std::get_if<T>(&fields[i]);
    if (!v) throw WireError(std::string("Render key field ") + name + " must be " + kind + ".");
    return *v;
}

}  // namespace

// The order is the wire order that key_of reads back by index.
Fields fields_of(const RenderKey& k) {
    return {k.code, k.mode, k.scale, k.dark, std::pair<std::int32_t, std::int32_t>(k.size),
            k.grid, k.az,   k.el,    k.zoom, k.fixed};
}

// Checks the number and kinds of the fields but not their values, which pass through unchanged.
RenderKey key_of(const Fields& f) {
    if (f.size() != KEY_FIELDS)
        throw WireError("A render key has ten fields, not " + std::to_string(f.size()) + ".");
    RenderKey k;
    k.code = field<std::string>(f, 0, "code", "a text");
    k.mode = field<std::string>(f, 1, "mode", "a text");
    k.scale = field<double>(f, 2, "scale", "a number");
    k.dark = field<bool>(f, 3, "dark", "a flag");
    k.size = field<std::pair<std::int32_t, std::int32_t>>(f, 4, "size", "a width and height");
    k.grid = field<bool>(f, 5, "grid", "a flag");
    k.az = field<double>(f, 6, "az", "a number");
    k.el = field<double>(f, 7, "el", "a number");
    k.zoom = field<double>(f, 8, "zoom", "a number");
    k.fixed = field<bool>(f, 9, "fixed", "a flag");
    return k;
}

std::vector<std::uint8_t> encode_key(const Fields& fields) {
    Writer w;
    w.u8(KEY_RECORD);
    w.fields(fields);
    return std::move(w).finish(MAX_KEY_PAYLOAD);
}

std::vector<std::uint8_t> encode_key(const RenderKey& key) {
    return encode_key(fields_of(key));
}

std::vector<std::uint8_t> encode_reply_head(const WireReply& r, PixelsIn where) {
    const std::size_t picture = r.pixels ? r.pixels->size() : 0;
    // This limit also ensures that the count fits the 32 bits it is narrowed to below.
    if (picture > MAX_PICTURE_BYTES) throw WireError("Picture too large to send.");
    Writer w;
    w.u8(REPLY_RECORD);
    w.fields(r.key);
    w.u8(r.size ? 1 : 0);
    if (r.size) {
        w.i32(r.size->first);
        w.i32(r.size->second);
    }
    w.u8(r.mpp ? 1 : 0);
    if (r.mpp) w.real(*r.mpp);
    w.u8(r.error ? 1 : 0);
    if (r.error) w.text(*r.error);
    w.u8(r.note ? 1 : 0);
    if (r.note) w.text(*r.note);
    // The pixels come last, so that the reader can keep them where they landed.
    const bool in_record = where == PixelsIn::Record;
    // A reply without pixels is marked so whichever place the caller named.
    w.u8(!r.pixels ? NO_PIXELS : in_record ? RECORD_PIXELS : BUFFER_PIXELS);
    if (r.pixels) w.u32(std::uint32_t(picture));
    // Pixels in the record count towards its length though they are not in the returned bytes;
    // pixels in the buffer do not count.
    return std::move(w).finish(MAX_REPLY_PAYLOAD, in_record ? picture : 0);
}

std::vector<std::uint8_t> encode_reply(const WireReply& r) {
    // The prefix already covers the pixels, so they only need appending.
    std::vector<std::uint8_t> record = encode_reply_head(r);
    if (r.pixels) record.insert(record.end(), r.pixels->begin(), r.pixels->end());
    return record;
}

std::vector<std::uint8_t> encode_reply(const RenderReply& r) {
    WireReply out{fields_of(r.key), r.pixels, std::nullopt, r.mpp, r.error, r.note};
    if (r.size) out.size = std::pair<std::int32_t, std::int32_t>(*r.size);
    return encode_reply(out);
}

// Accepts any well-formed list of fields; whether it is a render key is left to key_of.
Fields decode_key(std::span<const std::uint8_t> payload) {
    Reader in(payload);
    in.kind(KEY_RECORD);
    Fields fields = in.fields();
    in.end();
    return fields;
}

namespace {

// Everything of a reply up to its pixels, which begin where `in` stops; the
// pixel count must fill the payload's rest exactly.
ReplyHead read_head(Reader& in, std::size_t payload_size) {
    ReplyHead h;
    WireReply& r = h.reply;
    in.kind(REPLY_RECORD);
    r.key = in.fields();
    if (in.present()) {
        const std::int32_t w = in.i32();
        r.size = std::pair(w, in.i32());
    }
    if (in.present()) r.mpp = in.real();
    if (in.present()) r.error = in.text();
    if (in.present()) r.note = in.text();
    switch (in.u8()) {
        case NO_PIXELS:
            break;
        case RECORD_PIXELS:
            h.pixels = in.u32();
            break;
        case BUFFER_PIXELS:
            h.pixels = in.u32();
            h.where = PixelsIn::Buffer;
            break;
        default:
            throw WireError("Malformed record: unknown place of the pixels.");
    }
    h.bytes = in.pos();
    // Cannot wrap: reply_head cuts its input to payload_size, so the head ends within it. The full
    // payload size is used even on partial input, so a wrong pixel count is found before the
    // pixels arrive. With a payload of 100 bytes and a head of 70, the count must be 30.
    const std::size_t rest = payload_size - h.bytes;
    const bool tail = h.pixels && h.where == PixelsIn::Record;
    if (!tail && rest != 0) throw WireError("Malformed record: bytes left over.");
    if (tail && *h.pixels != rest)
        throw WireError("Malformed record: pixel count does not match the record.");
    return h;
}

}  // namespace

// Parses from the beginning on each call and keeps nothing between calls. Faults other than
// truncation are thrown even when `start` is only part of the payload.
std::optional<ReplyHead> reply_head(std::span<const std::uint8_t> start, std::size_t payload_size) {
    if (start.size() > payload_size) start = start.first(payload_size);
    Reader in(start);
    try {
        return read_head(in, payload_size);
    } catch (const Truncated&) {
        // With 4096 of 5000 bytes at hand, running out only means the head is longer than that;
        // with all 5000 there, the record itself is damaged.
        if (start.size() < payload_size) return std::nullopt;
        throw;
    }
}

std::vector<std::uint8_t> buffer_pixels(const ReplyHead& head,
                                        std::span<const std::uint8_t> buffer) {
    const std::size_t n = head.pixels.value_or(0);
    // Tested before the count, so a record naming the buffer is refused without one even for zero
    // pixels.
    if (buffer.empty()) throw WireError("Malformed record: pixels in a picture buffer not shared.");
    if (n > buffer.size())
        throw WireError("Malformed record: the pixels run past the picture buffer.");
    return std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + std::ptrdiff_t(n));
}

// Takes the pixels from the second argument; any in `head` are ignored. A size without pixels is
// accepted.
RenderReply render_reply(WireReply head, std::optional<std::vector<std::uint8_t>> pixels) {
    RenderReply r{key_of(head.key), std::move(pixels),     std::nullopt,
                  head.mpp,         std::move(head.error), std::move(head.note)};
    if (head.size) r.size = std::pair<int, int>(*head.size);
    if (r.pixels) {
        if (!r.size) throw WireError("Malformed record: pixels without a picture size.");
        const auto [width, height] = *r.size;
        // The signs are tested first because a negative side would turn into a huge unsigned
        // number. Three bytes per pixel: 100 by 100 needs exactly 30000.
        if (width < 1 || height < 1 ||
            r.pixels->size() != std::size_t(width) * std::size_t(height) * 3)
            throw WireError("Malformed record: pixels do not match the picture size.");
    }
    return r;
}

WireReply decode_wire_reply(std::span<const std::uint8_t> payload,
                            std::span<const std::uint8_t> buffer) {
    // The dereference holds because the whole payload is given: reply_head returns none only for a
    // shorter start, and throws otherwise.
    ReplyHead h = *reply_head(payload, payload.size());
    if (h.pixels && h.where == PixelsIn::Buffer) {
        h.reply.pixels = buffer_pixels(h, buffer);
    } else if (h.pixels) {
        const auto pixels = payload.subspan(h.bytes);
        h.reply.pixels.emplace(pixels.begin(), pixels.end());
    }
    // A member of a local is not moved implicitly; without std::move the pixels would be copied.
    return std::move(h.reply);
}

RenderReply decode_reply(std::span<const std::uint8_t> payload,
                         std::span<const std::uint8_t> buffer) {
    WireReply w = decode_wire_reply(payload, buffer);
    // Taken out in a separate step, since moving `w` as a whole in the call below could carry the
    // pixels off before they were read.
    std::optional<std::vector<std::uint8_t>> pixels = std::move(w.pixels);
    return render_reply(std::move(w), std::move(pixels));
}

}  // namespace render_async::wire
