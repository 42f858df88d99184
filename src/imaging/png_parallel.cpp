// PNG writing without libpng: the chunks are written here and the image data is
// deflated in pieces of whole rows on several threads, as pigz does. Each piece is
// a raw deflate stream of its own, ended on a byte boundary (a sync flush), the
// last one finished; in order they make one zlib stream. The pieces are cut by
// the image alone, so the bytes never depend on how many threads did the work.

#include <zlib.h>

#include <algorithm>
#include <new>
#include <vector>

#include <fmt/format.h>

#include "imaging/codecs.hpp"
#include "threads/pool.hpp"

namespace imaging {

namespace {

// Raw bytes per piece: large enough that the pieces' seams cost nothing in size,
// small enough that a chart splits into more pieces than there are threads.
constexpr std::size_t PIECE_BYTES = std::size_t{1} << 18;
// IDAT chunks of at most this many bytes keep every chunk far below the format's limit.
constexpr std::size_t IDAT_BYTES = std::size_t{1} << 20;
constexpr int MAX_THREADS = 8;
// zlib counts in 32 bits: input and output go to it in slices of at most 1 GiB.
constexpr std::size_t SLICE = std::size_t{1} << 30;

struct Piece {
    int y0 = 0;
    int y1 = 0;
    std::vector<std::uint8_t> deflated;
    uLong adler = 1;  ///< of the piece's raw bytes alone
    std::size_t raw_size = 0;
};

/// A raw deflate stream into a growing buffer.
class RawDeflate {
  public:
    RawDeflate(int level, std::vector<std::uint8_t>& out, std::size_t expected) : out_(out) {
        if (deflateInit2(&zs_, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
            throw std::bad_alloc();
        }
        // The bound covers a finished stream; a sync flush adds a few bytes more.
        try {
            out_.resize(deflateBound(&zs_, expected) + 16);
        } catch (...) {
            deflateEnd(&zs_);  // no destructor runs for a constructor that throws
            throw;
        }
    }
    ~RawDeflate() { deflateEnd(&zs_); }
    RawDeflate(const RawDeflate&) = delete;
    RawDeflate& operator=(const RawDeflate&) = delete;

    /// Deflates `size` bytes; `flush` applies once the last of them is in.
    void put(const std::uint8_t* data, std::size_t size, int flush) {
        std::size_t left = size;
        for (;;) {
            if (zs_.avail_in == 0 && left > 0) {
                const std::size_t n = std::min(left, SLICE);
                zs_.next_in = const_cast<std::uint8_t*>(data + (size - left));
                zs_.avail_in = static_cast<uInt>(n);
                left -= n;
            }
            if (zs_.total_out == out_.size()) out_.resize(2 * out_.size());
            zs_.next_out = out_.data() + zs_.total_out;
            zs_.avail_out = static_cast<uInt>(std::min(SLICE, out_.size() - zs_.total_out));
            const int mode = left > 0 ? Z_NO_FLUSH : flush;
            const int status = deflate(&zs_, mode);
            if (status == Z_STREAM_END) return;
            if (status != Z_OK && status != Z_BUF_ERROR) {
                throw ImageError(fmt::format("cannot encode PNG: deflate failed ({})", status));
            }
            const bool taken = left == 0 && zs_.avail_in == 0;
            if (taken && (mode == Z_NO_FLUSH || (mode == Z_SYNC_FLUSH && zs_.avail_out > 0))) {
                return;
            }
        }
    }
    /// Cuts the buffer to what was written.
    void close() { out_.resize(zs_.total_out); }

  private:
    z_stream zs_{};
    std::vector<std::uint8_t>& out_;
};

/// Deflates the piece's rows, each behind its filter byte 0, straight from the image;
/// a piece other than the last ends on a byte boundary, the last ends the stream.
void deflate_piece(const Image& image, int level, bool last, Piece& piece) {
    static constexpr std::uint8_t NO_FILTER = 0;
    const std::size_t row = static_cast<std::size_t>(image.width) * image.channels;
    piece.raw_size = static_cast<std::size_t>(piece.y1 - piece.y0) * (row + 1);
    RawDeflate stream(level, piece.deflated, piece.raw_size);
    for (int y = piece.y0; y < piece.y1; ++y) {
        const int flush = y + 1 < piece.y1 ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH;
        stream.put(&NO_FILTER, 1, Z_NO_FLUSH);
        stream.put(image.row(y), row, flush);
        piece.adler = adler32_z(adler32_z(piece.adler, &NO_FILTER, 1), image.row(y), row);
    }
    stream.close();
}

/// Deflates every piece, on up to `threads` of the process's threads taking pieces in
/// turn; the first failure leaves the pieces not yet begun alone.
void deflate_pieces(const Image& image, int level, int threads, std::vector<Piece>& pieces) {
    const int n = static_cast<int>(pieces.size());
    threads::shared_pool().run(n, threads, [&](int i) {
        deflate_piece(image, level, i + 1 == n, pieces[static_cast<std::size_t>(i)]);
    });
}

void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v >> 24),
                               static_cast<std::uint8_t>(v >> 16),
                               static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
    out.insert(out.end(), b, b + 4);
}

void put_chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data,
               std::size_t size) {
    put_u32(out, static_cast<std::uint32_t>(size));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    put_u32(out, static_cast<std::uint32_t>(
                     crc32_z(0, out.data() + start, static_cast<z_size_t>(size + 4))));
}

/// The two header bytes zlib writes for a 32 KiB window at this level.
std::uint16_t zlib_header(int level) {
    const unsigned flags = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned header = (Z_DEFLATED + (7 << 4)) << 8 | flags << 6;
    header += 31 - header % 31;
    return static_cast<std::uint16_t>(header);
}

}  // namespace

std::vector<std::uint8_t> encode_png_parallel(const Image& image, int zlib_level, int threads) {
    detail::check_encodable(image, zlib_level);
    const std::size_t row = static_cast<std::size_t>(image.width) * image.channels + 1;
    const int rows_per_piece =
        static_cast<int>(std::max<std::size_t>(1, (PIECE_BYTES + row - 1) / row));
    std::vector<Piece> pieces;
    for (int y = 0; y < image.height; y += rows_per_piece) {
        Piece& p = pieces.emplace_back();
        p.y0 = y;
        p.y1 = std::min(image.height, y + rows_per_piece);
    }
    if (threads <= 0) threads = std::min(threads::usable_cpus(), MAX_THREADS);
    deflate_pieces(image, zlib_level, threads, pieces);

    std::vector<std::uint8_t> stream;
    std::size_t deflated = 0;
    for (const Piece& p : pieces) deflated += p.deflated.size();
    stream.reserve(deflated + 6);
    const std::uint16_t header = zlib_header(zlib_level);
    stream.push_back(static_cast<std::uint8_t>(header >> 8));
    stream.push_back(static_cast<std::uint8_t>(header));
    uLong adler = 1;
    for (const Piece& p : pieces) {
        stream.insert(stream.end(), p.deflated.begin(), p.deflated.end());
        adler = adler32_combine(adler, p.adler, static_cast<z_off_t>(p.raw_size));
    }
    put_u32(stream, static_cast<std::uint32_t>(adler));

    static constexpr std::uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    const std::uint8_t color_type = image.channels == 1 ? 0 : image.channels == 3 ? 2 : 6;
    std::vector<std::uint8_t> ihdr;
    put_u32(ihdr, static_cast<std::uint32_t>(image.width));
    put_u32(ihdr, static_cast<std::uint32_t>(image.height));
    // Bit depth, colour type, deflate, adaptive filter method, no interlace.
    ihdr.insert(ihdr.end(), {8, color_type, 0, 0, 0});

    std::vector<std::uint8_t> out(std::begin(SIGNATURE), std::end(SIGNATURE));
    out.reserve(stream.size() + 64 + 12 * (stream.size() / IDAT_BYTES));
    put_chunk(out, "IHDR", ihdr.data(), ihdr.size());
    for (std::size_t at = 0; at < stream.size(); at += IDAT_BYTES) {
        put_chunk(out, "IDAT", stream.data() + at, std::min(IDAT_BYTES, stream.size() - at));
    }
    put_chunk(out, "IEND", nullptr, 0);
    return out;
}

}  // namespace imaging
