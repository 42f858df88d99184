// JPEG through libjpeg. Its error exit longjmps back here; as with PNG, the
// function that calls setjmp keeps only plain data and caller-owned buffers.

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>
// jerror.h needs jpeglib.h first.
#include <jerror.h>

#include <fmt/format.h>

#include "imaging/codecs.hpp"

namespace imaging {

namespace {

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
    bool truncated = false;
};

void on_jpeg_error(j_common_ptr info) {
    auto* errors = reinterpret_cast<JpegErrors*>(info->err);
    info->err->format_message(info, errors->message);
    std::longjmp(errors->jump, 1);
}

// libjpeg only warns about a file, or the image data of a scan, that ends
// early, and pads the rest with grey; a picture with a grey band is not what
// the file holds, so it counts as an error.
void on_jpeg_message(j_common_ptr info, int level) {
    if (level < 0 &&
        (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) {
        reinterpret_cast<JpegErrors*>(info->err)->truncated = true;
    }
}

struct JpegDecoded {
    int width = 0;
    int height = 0;
    int channels = 0;
    bool too_large = false;  // refused for the caller's bound; width and height as stored
    std::vector<std::uint8_t> pixels;
};

// Picks the DCT scaling of n/8 with the smallest n that leaves the longer side
// at least the bound, so the decoder does most of a reduction at no cost.
void choose_scale(jpeg_decompress_struct* info, const detail::Bound& bound) {
    if (bound.oversize != Oversize::Reduce) return;
    if (std::max(info->image_width, info->image_height) <= JDIMENSION(bound.longest)) return;
    info->scale_denom = 8;
    for (unsigned n = 1; n <= 8; ++n) {
        info->scale_num = n;
        jpeg_calc_output_dimensions(info);
        if (std::max(info->output_width, info->output_height) >= JDIMENSION(bound.longest)) return;
    }
}

bool decode_jpeg_raw(const std::uint8_t* data, std::size_t size, const detail::Bound* bound,
                     JpegDecoded* out, JpegErrors* errors) {
    jpeg_decompress_struct info;
    info.err = jpeg_std_error(&errors->manager);
    errors->manager.error_exit = on_jpeg_error;
    errors->manager.emit_message = on_jpeg_message;
    if (setjmp(errors->jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const int stored_w = static_cast<int>(info.image_width);
    const int stored_h = static_cast<int>(info.image_height);
    if (stored_w > detail::max_side || stored_h > detail::max_side ||
        static_cast<std::int64_t>(stored_w) * stored_h > detail::max_pixels) {
        std::snprintf(errors->message, sizeof errors->message, "image is too large");
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (bound->oversize == Oversize::Refuse && std::max(stored_w, stored_h) > bound->longest) {
        out->width = stored_w;
        out->height = stored_h;
        out->too_large = true;
        jpeg_destroy_decompress(&info);
        return false;
    }
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
    } else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        std::snprintf(errors->message, sizeof errors->message, "CMYK images are not supported");
        jpeg_destroy_decompress(&info);
        return false;
    } else {
        info.out_color_space = JCS_RGB;
    }
    choose_scale(&info, *bound);
    jpeg_start_decompress(&info);
    out->width = static_cast<int>(info.output_width);
    out->height = static_cast<int>(info.output_height);
    out->channels = info.output_components;
    // The rows are stored as they come, and the decoding stops where the data
    // ends early, so a few bytes claiming a huge picture cost neither the
    // picture's memory nor its decoding time.
    const std::size_t row_bytes = static_cast<std::size_t>(out->width) * out->channels;
    const std::size_t total = row_bytes * out->height;
    bool allocated = true;
    while (!errors->truncated && info.output_scanline < info.output_height) {
        const std::size_t end = (info.output_scanline + 1) * row_bytes;
        if (end > out->pixels.size()) {
            try {
                out->pixels.resize(std::min(total, std::max(end, 2 * out->pixels.size())));
            } catch (const std::bad_alloc&) {
                allocated = false;
                break;
            }
        }
        JSAMPROW row = out->pixels.data() + info.output_scanline * row_bytes;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (allocated && !errors->truncated) jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    if (!allocated) {
        std::snprintf(errors->message, sizeof errors->message, "out of memory");
        return false;
    }
    if (errors->truncated) {
        std::snprintf(errors->message, sizeof errors->message, "file is truncated");
        return false;
    }
    return true;
}

}  // namespace

Image detail::decode_jpeg(std::span<const std::uint8_t> bytes, const std::filesystem::path& path,
                          Bound bound) {
    JpegDecoded decoded;
    JpegErrors errors;
    if (!decode_jpeg_raw(bytes.data(), bytes.size(), &bound, &decoded, &errors)) {
        if (decoded.too_large) throw too_large(path, decoded.width, decoded.height, bound);
        throw ImageError(
            fmt::format("cannot read JPEG file '{}': {}", path.string(), errors.message));
    }
    Image image;
    image.width = decoded.width;
    image.height = decoded.height;
    image.channels = decoded.channels;
    image.pixels = std::move(decoded.pixels);
    return image;
}

}  // namespace imaging
