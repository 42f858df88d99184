/*
 * Creates Tk photo images under fresh names, fills them from pixel buffers and deletes them with
 * their owner. The image itself lives in Tk, and the object holds its name and a pointer to the
 * interpreter, which must outlive it. A null interpreter pointer marks a moved-from object.
 */
#include "tk/photo.hpp"

#include <tk.h>

namespace tk {

Photo::Photo(Interp& interp) : interp_(&interp) {
    name_ = interp.text("image", "create", "photo", interp.unique_name("photo"));
}

Photo Photo::from_file(Interp& interp, const std::filesystem::path& file) {
    return Photo(interp, interp.text("image", "create", "photo", interp.unique_name("photo"),
                                     "-file", file.string()));
}

Photo::Photo(Photo&& other) noexcept : interp_(other.interp_), name_(std::move(other.name_)) {
    other.interp_ = nullptr;
}

Photo& Photo::operator=(Photo&& other) noexcept {
    if (this != &other) {
        // Takes over the old image, which is deleted when this block ends.
        Photo dead(std::move(*this));
        interp_ = other.interp_;
        name_ = std::move(other.name_);
        other.interp_ = nullptr;
    }
    return *this;
}

Photo::~Photo() {
    if (!interp_ || Tcl_InterpDeleted(interp_->raw())) return;
    try {
        interp_->call("image", "delete", name_);
    } catch (...) {
        // Already deleted by a script: nothing left to free.
    }
}

int Photo::width() const {
    return interp_->to_int(interp_->call("image", "width", name_));
}
int Photo::height() const {
    return interp_->to_int(interp_->call("image", "height", name_));
}

void Photo::put_rgb(const std::uint8_t* pixels, int width, int height) {
    put(pixels, width, height, 3);
}
void Photo::put_rgba(const std::uint8_t* pixels, int width, int height) {
    put(pixels, width, height, 4);
}

// Both formats end here; the caller's buffer must hold width * height * channels bytes. Tk copies
// them, so the buffer may be reused afterwards.
void Photo::put(const std::uint8_t* pixels, int width, int height, int channels) {
    if (width <= 0 || height <= 0) throw Error("photo " + name_ + ": empty picture");
    Tk_PhotoHandle handle = Tk_FindPhoto(interp_->raw(), name_.c_str());
    if (!handle) throw Error("photo " + name_ + " does not exist");
    Tk_PhotoImageBlock block{};
    block.pixelPtr = const_cast<unsigned char*>(pixels);
    block.width = width;
    block.height = height;
    // Bytes from one row to the next, with no padding: 10 RGB pixels give 30.
    block.pitch = width * channels;
    block.pixelSize = channels;
    block.offset[0] = 0;
    block.offset[1] = 1;
    block.offset[2] = 2;
    // RGB has no alpha byte; repeating red's offset makes Tk treat the pixels as opaque.
    block.offset[3] = channels == 4 ? 3 : 0;
    // Sized first, because putting a block can enlarge a photo but does not shrink it.
    if (Tk_PhotoSetSize(interp_->raw(), handle, width, height) != TCL_OK)
        throw Error(Tcl_GetStringResult(interp_->raw()));
    if (Tk_PhotoPutBlock(interp_->raw(), handle, &block, 0, 0, width, height,
                         TK_PHOTO_COMPOSITE_SET) != TCL_OK)
        throw Error(Tcl_GetStringResult(interp_->raw()));
}

}  // namespace tk
