#pragma once
// The Compare page: the comparison table of all animals or of the captured
// conditions, per-animal overrides, the common-scale silhouette panel and the CSV
// export. Owned by App; talks to the window through the `window::Window` parts.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis_core/core.hpp"
#include "compare/args.hpp"
#include "compare/panel.hpp"
#include "compare/rows.hpp"
#include "compare/table.hpp"
#include "tk/callback.hpp"
#include "tk/handlers.hpp"
#include "tk/photo.hpp"
#include "tk/scrollbar.hpp"
#include "view/mask.hpp"
#include "window/window.hpp"

namespace compare {

class TreeTable;

class ComparePage {
  public:
    explicit ComparePage(const window::Window& window);
    ComparePage(const ComparePage&) = delete;
    ComparePage& operator=(const ComparePage&) = delete;
    ~ComparePage();

    /// Fills the page frame `frame` once: selectors, buttons, the table with its
    /// nine columns, the edit row, the note and the silhouette canvas, with their
    /// bindings.
    void build_compare(const std::string& frame);

    /// Each recalculation while the page is on show: rebuilds the rows when their
    /// inputs changed and updates the table in place, then refills the edit fields;
    /// in every case asks for a panel redraw. Raises what the conditions or
    /// `calculate` raise, before anything has changed.
    void refresh_compare();
    /// The table's selection changed: the edit fields take the topmost selected
    /// row's scale and coefficients; asks for a panel redraw.
    void selection();
    /// A heading was clicked: sorts the items by that column.
    void sort(const std::string& col);

    /// "Apply": stores the edit fields as the override of every selected animal;
    /// a failure shows "Invalid settings" and changes nothing.
    void apply_override();
    /// "Clear overrides" (and the window's reset): empties the overrides.
    void clear_overrides();
    /// "Capture comparison condition": stores the Explore condition as a snapshot
    /// and shows the captures; a failure shows "Invalid settings".
    void capture();
    /// "Clear captures".
    void clear_captures();
    /// "Export CSV": asks for a file and writes the rows of the last refresh.
    void export_compare();

    /// Asks for a panel redraw 35 ms ahead; requests while one is pending add nothing.
    void queue_compare_draw();
    /// The redraw timer: draws when the Compare page is on show.
    void flush_compare_draw();
    /// Draws the panel unless its draw key is unchanged.
    void draw_compare();

    /// The condition args of one animal with its override (the Graphs page's entries).
    analysis_core::ConditionArgs animal_args(const std::string& code);
    const Overrides& overrides() const { return overrides_; }
    const std::vector<Snapshot>& snapshots() const { return snapshots_; }
    const CompareTable& table() const { return table_; }
    std::size_t comparison_rows() const { return table_.comparison().size(); }

    /// Theme change: the canvas takes the panel colour.
    void theme();
    /// Window close: cancels the panel's timer.
    void close();
    /// On: every column at the width its texts need and none stretching, so that
    /// the table asks for its whole width (the window's least size is measured
    /// with it); off: the name column stretches and gives way again.
    void natural_columns(bool on);

    // Widgets and panel state, for tests.
    const std::string& tree() const { return tree_; }
    const std::string& canvas() const { return canvas_; }
    bool draw_pending() const { return job_.armed(); }
    const std::optional<PanelKey>& draw_key() const { return draw_key_; }
    std::size_t panel_images() const { return placed_; }

  private:
    // The parts of build_compare, top to bottom.
    void build_top_row(const std::string& frame);
    void build_reference_row(const std::string& frame);
    void build_table(const std::string& frame);
    void build_edit_row(const std::string& frame);
    /// The note under the edit row and the silhouette canvas.
    void build_panel(const std::string& frame);

    std::vector<std::string> selected_ids();
    /// Text width in pixels of `text` in `font`.
    int measure(const std::string& font, const std::string& text);
    /// The line height of the fonts of the table's rows and the panel.
    int line_height();
    /// Every column as wide as its widest heading or cell needs.
    void fit_columns();
    /// As many table rows as leave the panel room for silhouettes, at most the
    /// table's own 11, with a scroll bar while rows or columns are hidden.
    void fit_rows();
    /// The names shortened to what the name column has at the table's `width`.
    void fit_names(int width);
    /// The panel's margins for the canvas font and the names of `items`.
    PanelMargins margins(int width, const std::vector<PanelItem>& items);
    void draw_item(const PanelDraw& draw);

    window::Inputs& inputs_;
    window::Recalc& recalc_;
    window::Chrome& chrome_;
    tk::Interp& tk_;
    std::unique_ptr<TreeTable> tree_table_;
    CompareTable table_;
    Overrides overrides_;
    std::vector<Snapshot> snapshots_;
    view::MaskCache masks_;

    tk::After job_;
    std::optional<PanelKey> draw_key_;
    std::size_t placed_ = 0;  // images the last drawing placed
    // The photos of the last drawing and of this one by what they show, so that a
    // drawing reuses the photo of a silhouette shown before rather than making it
    // anew; photos no drawing shows any more are let go.
    struct PictureKey {
        std::string png;
        bool mirror;
        int sw, sh;
        std::string colour;
        auto operator<=>(const PictureKey&) const = default;
    };
    std::map<PictureKey, tk::Photo> pictures_;
    std::map<PictureKey, tk::Photo> drawn_;

    std::array<int, COLUMNS.size()> widths_{};
    int least_name_ = 0;  // the name column never narrower: its heading's width
    int name_room_ = -1;  // the room the names were last shortened to; -1 whole
    std::string frame_;
    // Beside and under the table.
    std::optional<tk::SideScrollbar> scroll_;
    std::optional<tk::SideScrollbar> xscroll_;

    std::string tree_;
    std::string canvas_;
    tk::Handlers handlers_;
};

}  // namespace compare
