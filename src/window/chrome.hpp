#pragma once
// The window around the pages: the Tk interpreter, the palette and fonts, the page
// deck, the status line, the dialogs, full screen and the window's least size.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tk {
class Interp;
}

namespace window {

/// The program's named fonts, sized by the theme from the text size: the product
/// title, the section headings and the compass caption.
inline constexpr const char* TITLE_FONT = "QvTitleFont";
inline constexpr const char* HEADING_FONT = "QvHeadingFont";
inline constexpr const char* COMPASS_FONT = "QvCompassFont";

/// The colours of the current appearance, set by the theme before the first
/// recalculation.
struct Palette {
    std::string bg;
    std::string panel;
    std::string fg;
    std::string muted;
    std::string accent;
    bool dark = false;
};

/// The save-file dialog and the message boxes, behind one interface so that a
/// test can answer them.
class Dialogs {
  public:
    virtual ~Dialogs() = default;
    struct FileType {
        std::string label;    ///< e.g. "JSON"
        std::string pattern;  ///< e.g. "*.json"
    };
    /// The chosen path, or none when the user cancelled.
    virtual std::optional<std::filesystem::path> save_file(const std::string& title,
                                                           const std::string& default_extension,
                                                           const std::vector<FileType>& types,
                                                           const std::string& initial_file) = 0;
    virtual void error(const std::string& title, const std::string& message) = 0;
    virtual void info(const std::string& title, const std::string& message) = 0;
};

/// All calls run on the Tk thread.
class Chrome {
  public:
    virtual tk::Interp& tk() = 0;
    virtual const Palette& palette() const = 0;
    /// The text size setting as a whole number.
    virtual int font_size() const = 0;

    /// The page deck: the path name of the page on show.
    virtual std::string select() = 0;
    /// Shows a page (a page path name); returns its path name.
    virtual std::string select(const std::string& page) = 0;
    /// The page index (0 Explore, 1 Compare, 2 Graphs) of a page path name.
    virtual int index(const std::string& page) const = 0;
    /// The page index of the page on show.
    int shown_page() { return index(select()); }
    virtual const std::string& explore_page() const = 0;
    virtual const std::string& compare_page() const = 0;
    virtual const std::string& graphs_page() const = 0;

    /// The status line's text.
    virtual void set_status(const std::string& text) = 0;
    virtual Dialogs& dialogs() = 0;

    /// Full screen: set by the view's full-screen control; while it is on, the
    /// preferences keep the geometry read at start-up.
    virtual bool full() const { return false; }
    virtual void set_full(bool on) { (void)on; }
    /// A page's need changed (wider columns): the window's least size follows.
    virtual void refit_window() {}

  protected:
    ~Chrome() = default;
};

}  // namespace window
