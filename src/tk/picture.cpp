/*
 * Shows pictures made of 32-bit pixel words by the fastest way the display allows. A Picture
 * either uses its own Tk image type, whose words go to the X server from shared memory or through
 * XPutImage, or falls back to a Photo filled with RGB bytes. The caller gets the words from
 * prepare, writes them and calls show; on the image type Tk then calls display for the widgets
 * using it. Model holds the words and Instance one widget's use of them.
 */
#include "tk/picture.hpp"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <tk.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

#include <cstring>
#include <optional>
#include <vector>

#include "tk/photo.hpp"

namespace tk {

namespace {

// Registered with Tk and compared again in State::model before Tk's data is cast to Model.
const char* const TYPE = "picture";

// Whether x8r8g8b8 words are the display's own pixels for this visual: TrueColor
// with 8-bit channels in the low three bytes, 32 bits a pixel, in this machine's
// byte order.
bool words_fit(Display* display, const Visual* visual, int depth) {
    // With these masks the word 0x112233 is red 0x11, green 0x22, blue 0x33.
    if (visual->c_class != TrueColor || visual->red_mask != 0xff0000 ||
        visual->green_mask != 0xff00 || visual->blue_mask != 0xff) {
        return false;
    }
    int count = 0;
    XPixmapFormatValues* formats = XListPixmapFormats(display, &count);
    bool wide = false;
    // Formats are listed per depth, and the same depth may be stored in fewer than 32 bits, which
    // would not match one word a pixel.
    for (int i = 0; i < count; ++i)
        wide = wide || (formats[i].depth == depth && formats[i].bits_per_pixel == 32);
    if (formats) XFree(formats);
    const std::uint32_t probe = 1;
    // The number 1 has its 1 in the first byte only on a little-endian machine.
    const bool little = *reinterpret_cast<const unsigned char*>(&probe) == 1;
    return wide && ImageByteOrder(display) == (little ? LSBFirst : MSBFirst);
}

// The image's own data: the words and how they reach the server.
struct Model {
    Tk_ImageMaster master = nullptr;
    // Display, visual, depth and root are taken from the main window in create and stay fixed; get
    // compares each widget with the first three.
    Display* display = nullptr;
    Visual* visual = nullptr;
    int depth = 0;
    Window root = 0;
    // Whether prepare may use shared memory. The first failed attach clears it for good, so later
    // size changes do not try again.
    bool try_shared = true;
    int width = 0;
    int height = 0;
    XImage* image = nullptr;  // describes the words; owns none of them
    // The shared XImage keeps a pointer to this, so a Model must stay at one address.
    XShmSegmentInfo segment{};
    // The image uses shared memory that the server has attached; otherwise the words are in heap.
    bool attached = false;
    std::vector<std::uint32_t> heap;  // the words when not in shared memory
    // A put from shared memory is in the server's queue: the words must not
    // change until it has been done.
    bool reading = false;

    std::uint32_t* words() { return reinterpret_cast<std::uint32_t*>(image->data); }

    // Frees the image's description, never the words it points at.
    void drop_image() {
        // XDestroyImage would free the data along with the description.
        image->data = nullptr;
        XDestroyImage(image);
        image = nullptr;
    }

    void release() {
        if (!image) return;
        if (attached) {
            XShmDetach(display, &segment);
            // Waits until the server has done the queued puts and let go, before the memory is
            // unmapped.
            XSync(display, False);
            shmdt(segment.shmaddr);
            attached = false;
        }
        drop_image();
        heap = {};
        width = height = 0;
        reading = false;
    }

    static int on_error(ClientData failed, XErrorEvent*) {
        *static_cast<bool*>(failed) = true;
        // Zero tells Tk that the error has been dealt with.
        return 0;
    }

    // Whether the server reads this segment: one in another IPC namespace (a
    // sandbox) may attach a different segment of the same number without an error.
    bool server_sees_segment() {
        constexpr std::uint32_t mark = 0x5ac3a5;
        words()[0] = mark;
        const Pixmap probe = XCreatePixmap(display, root, 1, 1, static_cast<unsigned>(depth));
        GC gc = XCreateGC(display, probe, 0, nullptr);
        XShmPutImage(display, probe, gc, image, 0, 0, 0, 0, 1, 1, False);
        XImage* back = XGetImage(display, probe, 0, 0, 1, 1, AllPlanes, ZPixmap);
        // The top byte belongs to no colour channel and may come back different, so it is masked
        // off.
        const bool seen = back && (XGetPixel(back, 0, 0) & 0xffffff) == mark;
        if (back) XDestroyImage(back);
        XFreeGC(display, gc);
        XFreePixmap(display, probe);
        return seen;
    }

    // A segment the server has attached, or none: a remote server, one without
    // the extension, or a system out of segments all leave the plain path.
    bool attach(int w, int h) {
        if (!XShmQueryExtension(display)) return false;
        // Created without data, since the row size chosen by Xlib must be known before memory is
        // allocated.
        image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
                                &segment, static_cast<unsigned>(w), static_cast<unsigned>(h));
        if (!image) return false;
        // Rows must be w words without padding, because prepare hands out one flat run of w * h
        // words: 3 pixels need exactly 12 bytes a row.
        if (image->bytes_per_line == w * 4 && image->bits_per_pixel == 32) {
            segment.shmid = shmget(IPC_PRIVATE, static_cast<std::size_t>(w) * h * 4, IPC_CREAT | 0600);
            if (segment.shmid >= 0) {
                void* at = shmat(segment.shmid, nullptr, 0);
                if (at != reinterpret_cast<void*>(-1)) {
                    segment.shmaddr = image->data = static_cast<char*>(at);
                    // The server only reads the words; this side does the writing.
                    segment.readOnly = True;
                    bool failed = false;
                    Tk_ErrorHandler trap =
                        Tk_CreateErrorHandler(display, -1, -1, -1, on_error, &failed);
                    const Status status = XShmAttach(display, &segment);
                    // X errors arrive later than the call that caused them; the round trip brings
                    // a refused attach in before failed is read.
                    XSync(display, False);
                    const bool joined = status && !failed;
                    attached = joined && server_sees_segment() && !failed;
                    if (joined && !attached) {
                        XShmDetach(display, &segment);
                        // Brings in errors of the detach while the trap is still set.
                        XSync(display, False);
                    }
                    Tk_DeleteErrorHandler(trap);
                    if (!attached) shmdt(at);
                }
                // Freed by the system once both sides have let go, even after a crash.
                shmctl(segment.shmid, IPC_RMID, nullptr);
            }
        }
        // Leaves image null on failure, which lets prepare build a plain one.
        if (!attached) drop_image();
        return attached;
    }

    // Returns w * h words, row by row. At an unchanged size they still hold the previous picture,
    // so the caller must write whatever should differ. The span is valid until a call with another
    // size or the image's deletion.
    std::span<std::uint32_t> prepare(int w, int h) {
        if (reading) {
            // Once this returns, the server has finished reading, and overwriting the words cannot
            // tear the picture on its way.
            XSync(display, False);
            reading = false;
        }
        if (!image || w != width || h != height) {
            release();
            if (!try_shared || !attach(w, h)) {
                try_shared = false;
                // The XImage below points into this vector, so it must not be resized while that
                // image exists.
                heap.assign(static_cast<std::size_t>(w) * h, 0);
                image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0,
                                     reinterpret_cast<char*>(heap.data()), static_cast<unsigned>(w),
                                     static_cast<unsigned>(h), 32, w * 4);
                if (!image) {
                    heap = {};
                    throw Error("cannot describe a picture of " + std::to_string(w) + " x " +
                                std::to_string(h) + " pixels");
                }
            }
            width = w;
            height = h;
        }
        return {words(), static_cast<std::size_t>(w) * h};
    }
};

// One widget's use of the image.
struct Instance {
    Model* model = nullptr;
    GC gc = nullptr;
    bool usable = false;  // the widget's display and visual are the model's
};

// Tk calls this for "image create picture". The Model then belongs to Tk, which gives it back to
// delete_model.
int create(Tcl_Interp* interp, const char*, int objc, Tcl_Obj* const[], const Tk_ImageType*,
           Tk_ImageMaster master, ClientData* data) {
    Tk_Window main = Tk_MainWindow(interp);
    if (objc != 0 || !main) {
        Tcl_SetObjResult(interp, Tcl_NewStringObj(main ? "picture images take no options"
                                                       : "a picture needs a main window",
                                                  -1));
        return TCL_ERROR;
    }
    auto* model = new Model;
    model->master = master;
    model->display = Tk_Display(main);
    model->visual = Tk_Visual(main);
    model->depth = Tk_Depth(main);
    model->root = RootWindowOfScreen(Tk_Screen(main));
    *data = model;
    return TCL_OK;
}

// Tk calls this when a widget starts using the image. A widget with another visual or depth still
// gets an Instance, but display draws nothing for it.
ClientData get(Tk_Window tkwin, ClientData data) {
    auto* model = static_cast<Model*>(data);
    auto* instance = new Instance;
    instance->model = model;
    instance->gc = Tk_GetGC(tkwin, 0, nullptr);
    instance->usable = Tk_Display(tkwin) == model->display && Tk_Visual(tkwin) == model->visual &&
                       Tk_Depth(tkwin) == model->depth;
    return instance;
}

void display(ClientData data, Display* display, Drawable drawable, int x, int y, int width,
             int height, int to_x, int to_y) {
    auto* instance = static_cast<Instance*>(data);
    Model* model = instance->model;
    // Before the first prepare there is nothing to draw.
    if (!instance->usable || !model->image) return;
    // Tk may ask for an area of an earlier size, as prepare can shrink the picture before show
    // reports it. With a width of 100, x 80 and 50 columns asked, 20 are drawn.
    width = std::min(width, model->width - x);
    height = std::min(height, model->height - y);
    if (x < 0 || y < 0 || width <= 0 || height <= 0) return;
    if (model->attached) {
        XShmPutImage(display, drawable, instance->gc, model->image, x, y, to_x, to_y,
                     static_cast<unsigned>(width), static_cast<unsigned>(height), False);
        // The request carries no pixels and asks for no completion event, so prepare has to wait
        // for the server itself. XPutImage below copies the words into the request and needs no
        // such wait.
        model->reading = true;
    } else {
        XPutImage(display, drawable, instance->gc, model->image, x, y, to_x, to_y,
                  static_cast<unsigned>(width), static_cast<unsigned>(height));
    }
}

void free_instance(ClientData data, Display* display) {
    auto* instance = static_cast<Instance*>(data);
    if (instance->gc) Tk_FreeGC(display, instance->gc);
    delete instance;
}

// Tk calls this after the last Instance has been freed.
void delete_model(ClientData data) {
    auto* model = static_cast<Model*>(data);
    model->release();
    delete model;
}

// Tk keeps image types per thread.
void register_type() {
    thread_local bool registered = false;
    if (registered) return;
    static Tk_ImageType type{const_cast<char*>(TYPE), create, get, display, free_instance,
                             delete_model, nullptr, nullptr, nullptr};
    Tk_CreateImageType(&type);
    registered = true;
}

}  // namespace

struct Picture::State {
    // The photo path: the words kept here, sent to the photo as RGB.
    std::optional<Photo> photo;
    std::vector<std::uint32_t> words;
    std::vector<std::uint8_t> rgb;
    int width = 0;
    int height = 0;

    // Looks the image up by name on each use instead of keeping a pointer, which would dangle once
    // a script deletes the image. The type check catches an image of another kind created under
    // the same name.
    Model* model(Interp& interp, const std::string& name) const {
        const Tk_ImageType* type = nullptr;
        void* data = Tk_GetImageMasterData(interp.raw(), name.c_str(), &type);
        if (!data || !type || std::strcmp(type->name, TYPE) != 0)
            throw Error("picture " + name + " does not exist");
        return static_cast<Model*>(data);
    }
};

Picture::Picture(Interp& interp, Path fastest)
    : interp_(&interp), state_(std::make_unique<State>()) {
    Tk_Window main = Tk_MainWindow(interp.raw());
    if (!main) throw Error("a picture needs a main window");
    // A display whose pixels differ from the words gets the photo path, whatever was asked for.
    if (fastest == Path::Photo || !words_fit(Tk_Display(main), Tk_Visual(main), Tk_Depth(main))) {
        state_->photo.emplace(interp);
        name_ = state_->photo->name();
        return;
    }
    register_type();
    name_ = interp.text("image", "create", TYPE, interp.unique_name("picture"));
    // Path::Plain rules out shared memory from the start; Path::Shared permits it, and the first
    // prepare finds out whether it works.
    state_->model(interp, name_)->try_shared = fastest == Path::Shared;
}

Picture::Picture(Picture&& other) noexcept
    : interp_(other.interp_), name_(std::move(other.name_)), state_(std::move(other.state_)) {
    other.interp_ = nullptr;
}

Picture& Picture::operator=(Picture&& other) noexcept {
    if (this != &other) {
        // Takes over the old image and deletes it at the end of this block.
        Picture dead(std::move(*this));
        interp_ = other.interp_;
        name_ = std::move(other.name_);
        state_ = std::move(other.state_);
        other.interp_ = nullptr;
    }
    return *this;
}

Picture::~Picture() {
    // On the photo path the Photo inside state_ deletes its own image; a moved-from Picture has
    // nothing to delete.
    if (!interp_ || !state_ || state_->photo || Tcl_InterpDeleted(interp_->raw())) return;
    try {
        interp_->call("image", "delete", name_);
    } catch (...) {
        // Already deleted by a script: nothing left to free.
    }
}

// Shared may turn into Plain after a prepare that could not attach a segment.
Picture::Path Picture::path() const {
    if (state_->photo) return Path::Photo;
    return state_->model(*interp_, name_)->try_shared ? Path::Shared : Path::Plain;
}

std::span<std::uint32_t> Picture::prepare(int width, int height) {
    if (width <= 0 || height <= 0) throw Error("picture " + name_ + ": empty picture");
    if (!state_->photo) return state_->model(*interp_, name_)->prepare(width, height);
    // May move the words, so a span from an earlier call must not be used afterwards.
    state_->words.resize(static_cast<std::size_t>(width) * height);
    state_->width = width;
    state_->height = height;
    return state_->words;
}

// On the image type this just tells Tk that the whole area changed; the drawing comes later
// through display, with the words as they are then.
void Picture::show() {
    if (!state_->photo) {
        Model* model = state_->model(*interp_, name_);
        if (!model->image) return;
        Tk_ImageChanged(model->master, 0, 0, model->width, model->height, model->width,
                        model->height);
        return;
    }
    if (state_->words.empty()) return;
    // Three bytes a word: 0x00112233 becomes 0x11, 0x22, 0x33. The shifts make this independent of
    // the machine's byte order, and the top byte is dropped.
    state_->rgb.resize(state_->words.size() * 3);
    std::uint8_t* out = state_->rgb.data();
    for (const std::uint32_t word : state_->words) {
        *out++ = static_cast<std::uint8_t>(word >> 16);
        *out++ = static_cast<std::uint8_t>(word >> 8);
        *out++ = static_cast<std::uint8_t>(word);
    }
    state_->photo->put_rgb(state_->rgb.data(), state_->width, state_->height);
}

}  // namespace tk
