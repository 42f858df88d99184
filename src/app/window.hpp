#pragma once
// What a page object of the window (the Explore view, the Compare page, the Graphs
// page) gets from the window controller: the named input variables, the
// recalculation, the palette, the page deck, the model names, the core, the Tk
// interpreter, the result on show and the dialogs. Pages hold a `Window&`, never
// the whole App.
//
// How a page object plugs in. Each lives in its own folder and library and is
// constructed by App once the window's variables exist, before `ui` runs:
//
//   compare/compare_page.hpp   class compare::ComparePage
//       explicit ComparePage(app::Window& window);
//       void build_compare(const std::string& frame);   // fills the Compare page frame
//       void capture();                                 // "Capture comparison condition"
//       void refresh_compare();                         // each recalculation on page 1
//       void clear_overrides();                         // reset empties the overrides
//       std::size_t comparison_rows() const;            // rows of the last refresh
//       void theme();                                   // re-colour own widgets
//       void close();                                   // cancel own timers
//
//   charts/graphs_page.hpp     class charts::GraphsPage
//       GraphsPage(app::Window& window, ChartSources sources);  // app/compare_sources.hpp
//       void build_graphs(const std::string& frame);
//       void draw_graph();                              // each recalculation on page 2
//       bool has_chart() const;                         // graph_png is set
//       std::string graph_message() const;              // text of the message label
//       void theme();
//       void close();
//
//   view/explore_view.hpp      class view::ExploreView
//       explicit ExploreView(app::Window& window);      // widgets: window.explore_widgets()
//       void draw_view(); void draw_compass();
//       void view_configured(); void press(int x, int y); void rotate(int x, int y);
//       void zoom(double factor); void wheel(int delta); void wind_view();
//       void camera(double az, double el); void reset_zoom();
//       void fullscreen(); void exit_full(); void animate_toggle();
//       void theme(); void close();
//
// App sees a folder's page once its library target (qv_compare, qv_charts, qv_view)
// exists; until then its hooks do nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis_core/core.hpp"

namespace tk {
class Interp;
}

namespace app {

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

/// The result on show: the record of `calculate` with its five motion keys.
struct ShownResult {
    analysis_core::Result record;
    analysis_core::Motion motion;
};

/// The widgets of the Explore view area, made by the window layout.
struct ExploreWidgets {
    std::string left;         ///< the controls column (full screen hides it)
    std::string right;        ///< the view area frame
    std::string view;         ///< the view canvas
    std::string camera_text;  ///< the camera text label
    std::string compass;      ///< the compass canvas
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

/// The real dialogs: tk_getSaveFile and tk_messageBox over the root window.
/// A save dialog opens in the folder of the last save of this run, else in the
/// home folder, and hides dot files (its "Show hidden files" button shows them).
class TkDialogs : public Dialogs {
  public:
    /// The home folder is $HOME, else the user's entry in the password file.
    explicit TkDialogs(tk::Interp& tk);
    TkDialogs(tk::Interp& tk, std::filesystem::path home);
    std::optional<std::filesystem::path> save_file(const std::string& title,
                                                   const std::string& default_extension,
                                                   const std::vector<FileType>& types,
                                                   const std::string& initial_file) override;
    void error(const std::string& title, const std::string& message) override;
    void info(const std::string& title, const std::string& message) override;

  private:
    void hide_dot_files();

    tk::Interp& tk_;
    std::filesystem::path home_;
    std::optional<std::filesystem::path> last_folder_;
    bool dot_files_hidden_ = false;
};

/// The window helpers every page uses. All calls run on the Tk thread.
class Window {
  public:
    /// The current text of the named string variable (Error for an unknown name).
    virtual std::string v(const std::string& name) const = 0;
    /// Stores a text; the variable's trace runs at once.
    virtual void set(const std::string& name, const std::string& text) = 0;
    void set(const std::string& name, const char* text) { set(name, std::string(text)); }
    /// Stores a number as its shortest round-trip text with a point ("1.0", "0.8").
    virtual void set(const std::string& name, double value) = 0;
    /// Stores an integer in plain decimal.
    virtual void set(const std::string& name, int value) = 0;
    /// The named boolean variable (`motion`, `sensitivity`, `link`, ...).
    virtual bool flag(const std::string& name) const = 0;
    virtual void set_flag(const std::string& name, bool value) = 0;
    /// The Tcl name of a named string or boolean variable, for -textvariable/-variable.
    virtual std::string var_name(const std::string& name) const = 0;

    /// Keeps one recalculation pending, 90 ms after the last call.
    virtual void schedule() = 0;
    /// The condition args from the Explore inputs; ValueError of the first failing check.
    virtual analysis_core::ConditionArgs conditions() = 0;
    /// Appends a line to the timing log; failures are ignored.
    virtual void log_timing(const std::string& message) = 0;
    /// The status line's text.
    virtual void set_status(const std::string& text) = 0;

    virtual const Palette& palette() const = 0;
    /// The text size setting as a whole number.
    virtual int font_size() const = 0;

    /// The page deck: the path name of the page on show.
    virtual std::string select() = 0;
    /// Shows a page (a page path name); returns its path name.
    virtual std::string select(const std::string& page) = 0;
    /// The page index (0 Explore, 1 Compare, 2 Graphs) of a page path name.
    virtual int index(const std::string& page) const = 0;
    virtual const std::string& explore_page() const = 0;
    virtual const std::string& compare_page() const = 0;
    virtual const std::string& graphs_page() const = 0;
    virtual const ExploreWidgets& explore_widgets() const = 0;

    /// Display name -> model code, in register order (a later duplicate name's code).
    virtual const std::vector<std::pair<std::string, std::string>>& names() const = 0;
    /// The code of a display name, or none.
    virtual std::optional<std::string> code_of(const std::string& name) const = 0;

    /// A read-only combo box in `parent` bound to the named string variable,
    /// returned unplaced (its path).
    virtual std::string combo(const std::string& parent, const std::string& name,
                              const std::vector<std::string>& values, int width = 16) = 0;

    virtual const analysis_core::Core& core() const = 0;
    virtual tk::Interp& tk() = 0;
    /// The result on show, or none.
    virtual const std::optional<ShownResult>& result() const = 0;
    virtual Dialogs& dialogs() = 0;

    /// Full screen: set by the view's full-screen control; while it is on, the
    /// preferences keep the geometry read at start-up.
    virtual bool full() const { return false; }
    virtual void set_full(bool on) { (void)on; }
    /// A page's need changed (wider columns): the window's least size follows.
    virtual void refit_window() {}

  protected:
    ~Window() = default;
};

}  // namespace app
