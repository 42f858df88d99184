/*
 * Supplies scaled Cairo fonts by pixel size and weight. A request goes to the memo list first; on
 * a miss the candidate files are opened in order through FreeType, and a Cairo toy face is the
 * last resort. Ownership runs from the font to its Cairo face, then to the FreeType face and the
 * library, so the library is released last.
 */
#include "charts/chart_image/fonts.hpp"

#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace chart_image {

// One FreeType library per memo; every face made from it keeps it alive, since
// Cairo may hold a face in its own caches after the memo is gone.
struct Fonts::Library {
    FT_Library ft = nullptr;
    Library() {
        // A throw here means the destructor does not run, so FT_Done_FreeType is not called on a
        // library that never started.
        if (FT_Init_FreeType(&ft) != 0) throw std::runtime_error("FreeType could not start.");
    }
    ~Library() { FT_Done_FreeType(ft); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
};

namespace {

// Owned by the Cairo font face through its user data; freed when Cairo drops it.
struct FaceHold {
    FT_Face face;
    // Held as void because Fonts::Library is private and cannot be named here; the shared pointer
    // still runs the right destructor.
    std::shared_ptr<void> library;
};

// Cairo tells user data apart by the address of the key, so this must stay one object with static
// storage.
const cairo_user_data_key_t FACE_HOLD_KEY{};

void release_face(void* p) {
    auto* hold = static_cast<FaceHold*>(p);
    // The face must go before the hold: deleting the hold may drop the last reference to the
    // library the face belongs to.
    FT_Done_Face(hold->face);
    delete hold;
}

/// The Cairo face of a TrueType file, or none when the file does not load.
FontFace open_face(const std::shared_ptr<void>& library, FT_Library ft,
                   const std::filesystem::path& path) {
    FT_Face face = nullptr;
    const FT_Error err = FT_New_Face(ft, path.c_str(), 0, &face);
    if (err == FT_Err_Out_Of_Memory) throw std::bad_alloc();
    if (err != 0) return FontFace{};  // missing, unreadable or not a font: try the next
    FontFace cf{cairo_ft_font_face_create_for_ft_face(face, 0)};
    auto* hold = new FaceHold{face, library};
    // Once this succeeds Cairo calls release_face when the font face is destroyed. On failure
    // nothing was attached, so the Cairo face is dropped first and the hold is then released by
    // hand.
    if (cairo_font_face_set_user_data(cf.get(), &FACE_HOLD_KEY, hold, release_face) !=
        CAIRO_STATUS_SUCCESS) {
        cf.reset();
        release_face(hold);
        throw std::runtime_error("Font face could not be set up: " + path.string());
    }
    return cf;
}

}  // namespace

Font::Font(FontFace face, int size, bool builtin)
    : face_(std::move(face)), size_(size), builtin_(builtin) {
    cairo_matrix_t font_matrix;
    cairo_matrix_t ctm;
    // The matrix scales the unit em to `size` pixels, and the identity transform keeps the extents
    // read below in pixels too.
    cairo_matrix_init_scale(&font_matrix, size, size);
    cairo_matrix_init_identity(&ctm);
    // Unhinted outlines and metrics: text lands where the chart puts it, fractions kept.
    FontOptions options{cairo_font_options_create()};
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    scaled_ = ScaledFont{cairo_scaled_font_create(face_.get(), &font_matrix, &ctm, options.get())};
    // Cairo reports failure through an object in an error state, not a null pointer, so the status
    // is checked before the extents are read.
    const cairo_status_t status = cairo_scaled_font_status(scaled_.get());
    if (status != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error(std::string("Font could not be made: ") +
                                 cairo_status_to_string(status));
    }
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(scaled_.get(), &fe);
    ascent_ = fe.ascent;
    descent_ = fe.descent;
}

std::vector<std::filesystem::path> system_font_files(bool bold) {
    const char* windir = std::getenv("WINDIR");
    const std::filesystem::path win = windir ? windir : "C:/Windows";
    return {
        std::filesystem::path("/System/Library/Fonts/Supplemental") /
            (bold ? "Arial Bold.ttf" : "Arial.ttf"),
        win / "Fonts" / (bold ? "arialbd.ttf" : "arial.ttf"),
        std::filesystem::path("/usr/share/fonts/truetype/dejavu") /
            (bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf"),
    };
}

Fonts::Fonts(FontCandidates candidates)
    : candidates_(std::move(candidates)), library_(std::make_shared<Library>()) {}

Fonts::~Fonts() = default;

FontRef Fonts::font(int size, bool bold) {
    for (auto it = slots_.begin(); it != slots_.end(); ++it) {
        if (it->size == size && it->bold == bold) {
            // Splicing relinks the node at the front without copying it, and `it` stays valid for
            // the return.
            slots_.splice(slots_.begin(), slots_, it);
            return it->font;
        }
    }
    // Loading comes before the eviction, so a load that throws leaves the memo as it was. An
    // evicted font lives on while a caller still holds its FontRef.
    FontRef made = load(size, bold);
    if (slots_.size() >= CAPACITY) slots_.pop_back();
    slots_.push_front({size, bold, made});
    return made;
}

FontRef Fonts::load(int size, bool bold) {
    const std::shared_ptr<void> lib = library_;
    for (const auto& path : candidates_(bold)) {
        // Counted before opening, so files that fail to load are included.
        ++files_tried_;
        FontFace face = open_face(lib, library_->ft, path);
        if (face) return std::make_shared<const Font>(std::move(face), size, false);
    }
    FontFace builtin{
        cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL,
                                   bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL)};
    if (cairo_font_face_status(builtin.get()) != CAIRO_STATUS_SUCCESS) {
        throw std::runtime_error("The built-in font could not be made.");
    }
    return std::make_shared<const Font>(std::move(builtin), size, true);
}

Anchor Anchor::parse(std::string_view code) {
    // The length test comes first and guards both index reads. "rm" passes; "tl" fails because t
    // is not a horizontal code.
    const bool ok = code.size() == 2 && std::string_view("lmr").find(code[0]) != code.npos &&
                    std::string_view("tms").find(code[1]) != code.npos;
    if (!ok) throw std::invalid_argument("Unknown text anchor: " + std::string(code));
    return {code[0], code[1]};
}

}  // namespace chart_image
