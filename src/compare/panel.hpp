#pragma once
// The common-scale silhouette panel as data: which rows it shows, its draw key,
// and the canvas items of one drawing, in creation order.

#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "compare/rows.hpp"

namespace comparison {

/// The panel shows at most this many of the selected rows.
inline constexpr std::size_t PANEL_ROWS = 4;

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
    bool operator==(const PanelKey&) const = default;
};
PanelKey panel_key(int width, int height, const std::string& fg, const std::string& muted,
                   std::size_t selected, const std::vector<PanelItem>& items);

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
/// label. Nothing without panel items. A largest extent of zero is an error.
std::vector<PanelDraw> panel_layout(int width, int height, const std::string& fg,
                                    const std::string& muted, const std::vector<PanelItem>& items,
                                    std::size_t selected);

/// The common scale in pixels per metre of a drawing.
double panel_scale(int width, int height, const std::vector<PanelItem>& items);

}  // namespace comparison
