#pragma once
// The common-scale silhouette panel as data: which rows it shows, its draw key,
// and the canvas items of one drawing, in creation order.

#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "compare/rows.hpp"

namespace compare {

/// The panel shows at most this many of the selected rows.
inline constexpr std::size_t PANEL_ROWS = 4;
/// The line under the header of a panel with no room for silhouettes.
inline constexpr const char* TOO_SMALL = "Window too small for silhouettes";

/// One drawn row with its stored silhouette, as `preview` gives it.
struct PanelItem {
    const Row* row = nullptr;
    nlohmann::json record;  ///< projection record: png, projection_width_m, projection_height_m
    bool mirror = false;
    int angle = 0;  ///< snapped, 0..355
};

/// The panel items of the first four `selected` rows, from their 0° silhouette in
/// calm air.
std::vector<PanelItem> panel_items(const analysis_core::Core& core,
                                   const std::vector<const Row*>& selected);

/// Room for the panel's texts, in pixels. The least margins suit small fonts;
/// `panel_margins` widens them for the line height of the canvas font in use.
struct PanelMargins {
    int top = 27;     ///< top edge to the tallest silhouette: header and view captions
    int bottom = 43;  ///< ground line to the bottom edge: names and the scale bar
    int bar = 9;      ///< scale bar to the bottom edge
    int line = 0;     ///< the line height the margins were made for
    bool operator==(const PanelMargins&) const = default;
};
/// Margins where the header, the view captions above the tallest silhouette, the
/// names below the ground (up to `name_lines` lines each) and the scale bar's
/// label, each `line` px high, keep clear of one another; never below the least.
PanelMargins panel_margins(int line, int name_lines);
/// The lines `text` takes wrapped at `width` px, breaking at blanks as the canvas
/// does; a word wider than the width takes lines of its own.
int wrapped_lines(const std::string& text, int width,
                  const std::function<int(const std::string&)>& measure);
/// The least canvas height on which silhouettes `silhouette` px high still fit.
inline int panel_min_height(const PanelMargins& m, int silhouette) {
    return m.top + m.bottom + silhouette;
}
/// The least canvas height that shows a drawing too low for silhouettes whole:
/// the header, and under it the note that says so (at 8 + `line`, one line high),
/// with a little room below.
inline int panel_note_height(int line) {
    return 2 * line + 10;
}

/// What one drawing shows; a drawing with an equal key is skipped.
struct PanelKey {
    struct Shown {
        std::string code;
        std::string name;
        double scale = 0;
        int angle = 0;
        bool operator==(const Shown&) const = default;
    };
    int width = 0;
    int height = 0;
    std::string fg;
    std::string muted;
    std::size_t selected = 0;
    std::vector<Shown> shown;
    PanelMargins margins;  ///< a new text size redraws
    bool operator==(const PanelKey&) const = default;
};
PanelKey panel_key(int width, int height, const std::string& fg, const std::string& muted,
                   std::size_t selected, const std::vector<PanelItem>& items,
                   const PanelMargins& margins = {});

/// A line; width 0 keeps the canvas's default.
struct PanelLine {
    double x0, y0, x1, y1;
    std::string color;
    int width = 0;
};
/// A silhouette of `sw` × `sh` px standing with its bottom centre at (x, y).
struct PanelPicture {
    double x, y;
    int sw, sh;
    std::size_t item;  ///< index into the panel items
    std::string png;
    bool mirror;
};
/// A text; `wrap` 0 leaves it unwrapped.
struct PanelText {
    double x, y;
    std::string anchor;
    std::string color;
    std::string text;
    int wrap = 0;
};
using PanelDraw = std::variant<PanelLine, PanelPicture, PanelText>;

/// The items of one drawing on a `width` × `height` canvas, in creation order:
/// ground line; per row its picture, name and caption; header; scale bar; its
/// label. Nothing without panel items. With margins made for a line height and no
/// room for one line of silhouettes between them: the header and `TOO_SMALL` under
/// it alone. A largest extent of zero is an error.
std::vector<PanelDraw> panel_layout(int width, int height, const std::string& fg,
                                    const std::string& muted, const std::vector<PanelItem>& items,
                                    std::size_t selected, const PanelMargins& margins = {});

/// The common scale in pixels per metre of a drawing.
double panel_scale(int width, int height, const std::vector<PanelItem>& items,
                   const PanelMargins& margins = {});

}  // namespace compare
