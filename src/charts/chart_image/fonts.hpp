#pragma once
// Chart fonts: TrueType files by path with a built-in fallback, memoised.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

#include <cairo.h>

#include "charts/chart_image/cairo_owner.hpp"
#include "charts/chart_image/primitives.hpp"

namespace chart_image {

/// A font ready to draw at one em size in pixels.
class Font {
  public:
    Font(FontFace face, int size, bool builtin);
    cairo_scaled_font_t* scaled() const { return scaled_.get(); }
    int size() const { return size_; }
    /// True for the library's own fallback font (no font file loaded).
    bool builtin() const { return builtin_; }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }

  private:
    FontFace face_;
    ScaledFont scaled_;
    int size_;
    bool builtin_;
    double ascent_ = 0;
    double descent_ = 0;
};

using FontRef = std::shared_ptr<const Font>;

/// The font files tried in order for regular or bold text.
using FontCandidates = std::function<std::vector<std::filesystem::path>(bool bold)>;

/// The three system font locations: macOS Supplemental Arial, $WINDIR/Fonts Arial
/// ("C:/Windows" when WINDIR is unset), then DejaVu Sans.
std::vector<std::filesystem::path> system_font_files(bool bold);

/// `font(size, bold)`: the first candidate file that loads, else the built-in
/// font; the last 32 (size, bold) results are kept, least recently used dropped.
class Fonts {
  public:
    static constexpr std::size_t CAPACITY = 32;

    explicit Fonts(FontCandidates candidates = system_font_files);
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    FontRef font(int size, bool bold = false);
    /// How many font files have been tried so far (each attempt to open one).
    std::size_t files_tried() const { return files_tried_; }

  private:
    struct Library;
    struct Slot {
        int size;
        bool bold;
        FontRef font;
    };
    FontRef load(int size, bool bold);

    FontCandidates candidates_;
    std::shared_ptr<Library> library_;
    std::list<Slot> slots_;  // most recently used first
    std::size_t files_tried_ = 0;
};

/// Anchor codes: horizontal l (origin of the first glyph), m (middle of the
/// advance), r (end of the advance); vertical t (top of the ink), m (midway
/// between ascender and descender), s (baseline). "lt", "mm", "rm", …
struct Anchor {
    char h = 'l';
    char v = 't';
    /// Reads a two-letter code; anything else is std::invalid_argument.
    static Anchor parse(std::string_view code);
};

}  // namespace chart_image
