/*
 * Wraps a raw Cairo pointer so that one owner releases it: a move empties its source, and move
 * assignment and the destructor both release through reset.
 */
#pragma once
// Move-only owners of Cairo objects; each destructor drops one reference.

#include <utility>

#include <cairo.h>

namespace chart_image {

template <typename T, void (*Destroy)(T*)>
class CairoOwner {
  public:
    CairoOwner() = default;
    // Takes over the caller's reference without adding one, so the caller must not destroy p as
    // well.
    explicit CairoOwner(T* p) : p_(p) {}
    CairoOwner(CairoOwner&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    CairoOwner& operator=(CairoOwner&& o) noexcept {
        if (this != &o) {
            reset();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    CairoOwner(const CairoOwner&) = delete;
    CairoOwner& operator=(const CairoOwner&) = delete;
    ~CairoOwner() { reset(); }

    T* get() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    void reset() {
        // The member is nulled before Destroy runs, so a second reset or the destructor finds
        // nothing left to drop.
        if (p_) Destroy(std::exchange(p_, nullptr));
    }

  private:
    T* p_ = nullptr;
};

using Surface = CairoOwner<cairo_surface_t, cairo_surface_destroy>;
using Context = CairoOwner<cairo_t, cairo_destroy>;
using FontFace = CairoOwner<cairo_font_face_t, cairo_font_face_destroy>;
using ScaledFont = CairoOwner<cairo_scaled_font_t, cairo_scaled_font_destroy>;
using FontOptions = CairoOwner<cairo_font_options_t, cairo_font_options_destroy>;

}  // namespace chart_image
