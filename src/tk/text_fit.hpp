#pragma once
// Breaking a label's text into lines at the room it has, by the program rather
// than by Tk, so that the number of lines is known and can be bounded.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tk/callback.hpp"
#include "tk/interp.hpp"

namespace tk {

/// A text broken into lines; `shortened` when lines were left out and the last
/// one ends with "…".
struct FittedText {
    std::vector<std::string> lines;
    bool shortened = false;
    /// The lines joined by line feeds.
    std::string joined() const;
};

/// The width in pixels of a text on one line.
using Measure = std::function<int(std::string_view)>;

/// Breaks `text` at blanks and line feeds into lines no wider than `room` as Tk
/// does (a word wider than the room is broken between characters). With `glue`, a
/// number and the unit after it ("134.11 m/s") stay on one line wherever the room
/// allows. With `most` > 0 at most that many lines are kept, the last ending with
/// "…" when some are left out.
FittedText fit_text(std::string_view text, int room, int most, bool glue, const Measure& measure);

/// The longest start of `line` (whole characters, no blanks at its end) that
/// fits `room` with "…" after it, and the "…"; "…" alone when no start fits.
std::string with_ellipsis(const std::string& line, int room, const Measure& measure);

/// The font `label` draws its text in: its -font, else its style's, else
/// TkDefaultFont.
std::string label_font(Interp& tk, const std::string& label);

/// `fit_text` measured in `font`.
FittedText fit_text(Interp& tk, const std::string& font, std::string_view text, int room, int most,
                    bool glue);

/// How `wrap_at_own_width` wraps.
struct WrapOptions {
    /// The wrap length is narrowed until the label asks for no more than its
    /// width, as Tk may let a wrapped line run a pixel or two past the wrap length.
    bool within_width = false;
};

/// Keeps `label`'s wrap length at its own width, so it wraps in whatever room
/// the layout gives it; the binding lasts as long as the returned handle.
Binding wrap_at_own_width(Interp& tk, const std::string& label, WrapOptions options = {});

/// A label that shows a text in the room it is given, in the label's font.
class FittedLabel {
  public:
    struct Options {
        int most = 0;               ///< most lines, 0 for any number
        bool glue = false;          ///< numbers keep their units on their line
        bool fixed_height = false;  ///< always `most` lines high, empty ones at the end
    };
    FittedLabel(Interp& tk, std::string path, Options options, int room);

    /// Shows `text`, broken at the room.
    void set_text(std::string text);
    /// Breaks the text again at `room` pixels (also the label's -wraplength), in
    /// at most `most` lines when given.
    void set_room(int room, std::optional<int> most = std::nullopt);
    /// Breaks the text again, as the fonts may have changed.
    void refit();

    const std::string& text() const { return text_; }
    const std::string& path() const { return path_; }
    int room() const { return room_; }
    /// Runs with the whole text whenever it had to be shortened to show.
    std::function<void(const std::string& whole)> on_shortened;

  private:
    Interp& tk_;
    std::string path_;
    Options options_;
    int room_;
    std::string text_;
};

}  // namespace tk
