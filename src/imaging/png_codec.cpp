// PNG through libpng. libpng reports errors with longjmp, which must not skip a
// C++ destructor: the functions that call setjmp hold only plain data between
// setjmp and the libpng calls, and every buffer they fill is owned by the caller.

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <fmt/format.h>

#include "imaging/codecs.hpp"

namespace imaging {

namespace {

struct PngFailure {
    char message[256] = "";
};

void on_png_error(png_structp png, png_const_charp message) {
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

void on_png_warning(png_structp, png_const_charp) {}

struct PngSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void read_from_memory(png_structp png, png_bytep out, std::size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    if (src->size - src->pos < n) {
        png_error(png, "file is truncated");
    }
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// Bytes of image data (IDAT) in the chunks of a PNG file held whole, up to the
// first chunk that does not fit; libpng reports such a file itself.
std::uint64_t image_data_bytes(const std::uint8_t* data, std::size_t size) {
    std::uint64_t total = 0;
    for (std::size_t at = 8; at <= size && size - at >= 12;) {
        const std::uint64_t length = (std::uint64_t(data[at]) << 24) | (data[at + 1] << 16) |
                                     (data[at + 2] << 8) | data[at + 3];
        if (length > size - at - 12) break;
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) total += length;
        at += std::size_t(length) + 12;
    }
    return total;
}

// Deflate never packs more than 258 bytes in two bits, about 1032 to 1.
constexpr std::uint64_t MAX_INFLATE_RATIO = 1032;

// What the decoder hands back; filled in place so no C++ object lives in the setjmp frame.
struct PngDecoded {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    int channels = 0;
    bool too_large = false;  // refused for the caller's bound; width and height as stored
    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    // Reducing while decoding: one stored row and the sums of a band of rows.
    std::vector<std::uint8_t> row;
    std::vector<std::uint32_t> sums;
};

// The whole factor by which rows and columns are averaged while decoding: the
// largest that leaves the longer side at least `longest`.
std::uint32_t reduction(std::uint32_t w, std::uint32_t h, const detail::Bound& bound) {
    if (bound.oversize != Oversize::Reduce) return 1;
    return std::max<std::uint32_t>(1, std::max(w, h) / std::uint32_t(bound.longest));
}

// Adds a row of w pixels of C channels to the sums of its blocks of k columns.
template <std::size_t C>
void add_row(const std::uint8_t* row, std::uint32_t w, std::uint32_t k, std::uint32_t* sums) {
    for (std::uint32_t x0 = 0; x0 < w; x0 += k, sums += C) {
        const std::uint8_t* end = row + std::size_t(std::min(k, w - x0)) * C;
        for (; row != end; row += C) {
            for (std::size_t i = 0; i < C; ++i) sums[i] += row[i];
        }
    }
}

// Reads the rows one at a time and stores the mean of each k × k block (fewer
// at the right and bottom edges), so the full picture is never held.
void read_reduced(png_structp png, std::uint32_t k, std::uint32_t w, std::uint32_t h,
                  PngDecoded* out) {
    const std::size_t c = std::size_t(out->channels);
    const std::size_t out_w = out->width;
    for (std::uint32_t y = 0; y < h; ++y) {
        png_read_row(png, out->row.data(), nullptr);
        switch (c) {
            case 1:
                add_row<1>(out->row.data(), w, k, out->sums.data());
                break;
            case 3:
                add_row<3>(out->row.data(), w, k, out->sums.data());
                break;
            default:  // 4: decode_png_raw's expansions leave 1, 3 or 4 channels
                add_row<4>(out->row.data(), w, k, out->sums.data());
                break;
        }
        if (y % k != k - 1 && y != h - 1) continue;
        const std::uint32_t rows = y % k + 1;
        std::uint8_t* dst = out->pixels.data() + std::size_t(y / k) * out_w * c;
        for (std::size_t x = 0; x < out_w; ++x) {
            const std::uint32_t columns = std::min<std::uint32_t>(k, w - std::uint32_t(x) * k);
            const std::uint32_t n = rows * columns;
            for (std::size_t i = 0; i < c; ++i) {
                std::uint32_t& sum = out->sums[x * c + i];
                dst[x * c + i] = std::uint8_t((sum + n / 2) / n);
                sum = 0;
            }
        }
    }
}

// Returns false with `failure` filled on any error; the size limits are checked
// before the pixel buffer is allocated.
bool decode_png_raw(PngSource* src, const detail::Bound* bound, PngDecoded* out,
                    PngFailure* failure) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
    if (png == nullptr) {
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, src, read_from_memory);
    png_set_user_limits(png, detail::max_side, detail::max_side);
    png_read_info(png, info);
    if (bound->oversize == Oversize::Refuse &&
        std::max(png_get_image_width(png, info), png_get_image_height(png, info)) >
            std::uint32_t(bound->longest)) {
        out->width = png_get_image_width(png, info);
        out->height = png_get_image_height(png, info);
        out->too_large = true;
        png_error(png, "image is too large");
    }
    // A picture larger than its image data can inflate to cannot be in the
    // file: it is refused before its memory is taken.
    {
        const std::uint64_t bits = std::uint64_t(png_get_image_width(png, info)) *
                                   png_get_image_height(png, info) * png_get_bit_depth(png, info) *
                                   png_get_channels(png, info);
        if (bits / 8 > (image_data_bytes(src->data, src->size) + 1) * MAX_INFLATE_RATIO) {
            png_error(png, "image data too short for the picture's size");
        }
    }

    const int color_type = png_get_color_type(png, info);
    const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_expand(png);  // palette to RGB, low bit depths to 8, tRNS to alpha
    png_set_scale_16(png);
    if ((color_type == PNG_COLOR_TYPE_GRAY && has_trns) ||
        color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);  // grey+alpha has no layout of its own here: it becomes RGBA
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->channels = png_get_channels(png, info);
    if (static_cast<std::int64_t>(out->width) * out->height > detail::max_pixels) {
        png_error(png, "image is too large");
    }
    const std::size_t row_bytes = png_get_rowbytes(png, info);
    if (row_bytes != static_cast<std::size_t>(out->width) * out->channels) {
        png_error(png, "unsupported pixel layout");
    }
    // Interlaced rows come in several passes over the whole picture: such a
    // file is read whole and reduced afterwards.
    const std::uint32_t k = png_get_interlace_type(png, info) == PNG_INTERLACE_NONE
                                ? reduction(out->width, out->height, *bound)
                                : 1;
    const std::uint32_t width = out->width;
    const std::uint32_t height = out->height;
    if (k > 1) {
        out->width = (width + k - 1) / k;
        out->height = (height + k - 1) / k;
    }
    bool allocated = true;
    try {
        out->pixels.resize(std::size_t(out->width) * out->channels * out->height);
        if (k > 1) {
            out->row.resize(row_bytes);
            out->sums.assign(std::size_t(out->width) * out->channels, 0);
        } else {
            out->rows.resize(out->height);
        }
    } catch (const std::bad_alloc&) {
        allocated = false;
    }
    if (!allocated) {
        png_error(png, "out of memory");
    }
    if (k > 1) {
        read_reduced(png, k, width, height, out);
    } else {
        for (std::uint32_t y = 0; y < out->height; ++y) {
            out->rows[y] = out->pixels.data() + y * row_bytes;
        }
        png_read_image(png, out->rows.data());
    }
    // The trailing chunks are not read: a file whose pixels are complete is usable.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

struct PngSink {
    std::vector<std::uint8_t>* bytes;
};

void write_to_memory(png_structp png, png_bytep data, std::size_t n) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    bool ok = true;
    try {
        sink->bytes->insert(sink->bytes->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) {
        png_error(png, "out of memory");
    }
}

void flush_memory(png_structp) {}

bool encode_png_raw(const Image* image, const png_bytep* rows, int level, int filters,
                    PngSink* sink, PngFailure* failure) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, failure, on_png_error, on_png_warning);
    if (png == nullptr) {
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure->message, sizeof failure->message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    const int color_type = image->channels == 1   ? PNG_COLOR_TYPE_GRAY
                           : image->channels == 3 ? PNG_COLOR_TYPE_RGB
                                                  : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_write_fn(png, sink, write_to_memory, flush_memory);
    png_set_compression_level(png, level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    // No time stamp or text chunk: the bytes depend on the pixels and the level only.
    png_set_IHDR(png, info, static_cast<png_uint_32>(image->width),
                 static_cast<png_uint_32>(image->height), 8, color_type, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, const_cast<png_bytepp>(rows));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

Image detail::decode_png(std::span<const std::uint8_t> bytes, const std::filesystem::path& path,
                         Bound bound) {
    PngSource src{bytes.data(), bytes.size(), 0};
    PngDecoded decoded;
    PngFailure failure;
    if (!decode_png_raw(&src, &bound, &decoded, &failure)) {
        if (decoded.too_large)
            throw too_large(path, int(decoded.width), int(decoded.height), bound);
        throw ImageError(
            fmt::format("cannot read PNG file '{}': {}", path.string(), failure.message));
    }
    Image image;
    image.width = static_cast<int>(decoded.width);
    image.height = static_cast<int>(decoded.height);
    image.channels = decoded.channels;
    image.pixels = std::move(decoded.pixels);
    return image;
}

Image decode_png(std::span<const std::uint8_t> bytes, const std::string& name) {
    return detail::decode_png(bytes, name);
}

void detail::check_encodable(const Image& image, int zlib_level) {
    if (image.empty()) {
        throw ImageError(fmt::format("cannot encode an empty image ({} x {}) as PNG", image.width,
                                     image.height));
    }
    if (image.channels != 1 && image.channels != 3 && image.channels != 4) {
        throw ImageError(
            fmt::format("cannot encode an image of {} channels as PNG", image.channels));
    }
    if (zlib_level < 0 || zlib_level > 9) {
        throw ImageError(
            fmt::format("PNG compression level {} is not between 0 and 9", zlib_level));
    }
    if (image.pixels.size() !=
        static_cast<std::size_t>(image.width) * image.height * image.channels) {
        throw ImageError("cannot encode an image whose pixel buffer does not match its size");
    }
}

std::vector<std::uint8_t> encode_png(const Image& image, int zlib_level, PngFilter filter) {
    detail::check_encodable(image, zlib_level);
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        rows[static_cast<std::size_t>(y)] = const_cast<png_bytep>(image.row(y));
    }
    std::vector<std::uint8_t> bytes;
    PngSink sink{&bytes};
    PngFailure failure;
    const int filters = filter == PngFilter::Sub    ? PNG_FILTER_SUB
                        : filter == PngFilter::None ? PNG_FILTER_NONE
                                                    : PNG_ALL_FILTERS;
    if (!encode_png_raw(&image, rows.data(), zlib_level, filters, &sink, &failure)) {
        throw ImageError(fmt::format("cannot encode PNG: {}", failure.message));
    }
    return bytes;
}

}  // namespace imaging
