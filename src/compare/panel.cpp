#include "compare/panel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

// Not fmt/format.h: its unqualified compare() calls would find this namespace.
#include <fmt/core.h>

#include "analysis_core/errors.hpp"
#include "analysis_core/numtext.hpp"

namespace compare {

std::vector<PanelItem> panel_items(const analysis_core::Core& core,
                                   const std::vector<const Row*>& selected) {
    std::vector<PanelItem> items;
    for (std::size_t i = 0; i < selected.size() && i < PANEL_ROWS; ++i) {
        const Row* row = selected[i];
        auto preview = core.preview(row->result.code, row->result.angle_deg.value_or(0.0));
        // The item keeps the bare row pointer, so items must not outlive the rows they were made
        // from.
        items.push_back(PanelItem{row, std::move(preview.record), preview.mirror, preview.angle});
    }
    return items;
}

PanelKey panel_key(int width, int height, const std::string& fg, const std::string& muted,
                   std::size_t selected, const std::vector<PanelItem>& items,
                   const PanelMargins& margins) {
    PanelKey key{width, height, fg, muted, selected, {}, margins};
    // The snapped angle goes into the key, not the row's own, so two angles that snap to the same
    // silhouette do not cause a redraw.
    for (const auto& item : items)
        key.shown.push_back(
            {item.row->result.code, row_name(*item.row), item.row->result.scale, item.angle});
    return key;
}

namespace {

double metres(const nlohmann::json& record, const char* key) {
    auto found = record.find(key);
    // A missing extent is an error rather than 0, which would quietly distort the common scale.
    if (found == record.end()) throw analysis_core::KeyError(key);
    return found->get<double>();
}

double width_m(const PanelItem& item) {
    return metres(item.record, "projection_width_m") * item.row->result.scale;
}
double height_m(const PanelItem& item) {
    return metres(item.record, "projection_height_m") * item.row->result.scale;
}

// Whole pixels, an exact half going to the even neighbour, never below 1. A size
// beyond any int (an absurd extent at the floor scale) stays absurd instead of
// wrapping, so the resize refuses it.
int pixels(double value) {
    const double rounded = std::nearbyint(value);
    // Written as a negation so that NaN, which fails every comparison, also becomes 1.
    if (!(rounded >= 1)) return 1;
    // Converting a double beyond the int range is undefined behaviour, so the limit is tested
    // before the cast.
    if (!(rounded < static_cast<double>(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return static_cast<int>(rounded);
}

}  // namespace

PanelMargins panel_margins(int line, int name_lines) {
    PanelMargins m;
    m.line = line;
    // Without a known line height the least margins stand as they are.
    if (line <= 0) return m;
    // Rounded up so that an odd height gets its larger half. For a line of 15 and two name lines,
    // half is 8, top 43, bar 10 and bottom 5 + 30 + 2 + 8 + 10 = 55. The bar margin has to be
    // settled before the bottom one, which includes it.
    const int half = (line + 1) / 2;
    // Header at y 6, a gap of 2, the caption, 5 px to the silhouette it names.
    m.top = std::max(m.top, 6 + line + 2 + line + 5);
    // The scale bar's label is centred on the bar, so it needs half a line below.
    m.bar = std::max(m.bar, half + 2);
    // Names start 5 px under the ground, then a gap of 2 above the bar's label.
    m.bottom = std::max(m.bottom, 5 + std::max(1, name_lines) * line + 2 + half + m.bar);
    return m;
}

int wrapped_lines(const std::string& text, int width,
                  const std::function<int(const std::string&)>& measure) {
    int lines = 1;
    std::string current;
    std::size_t start = 0;
    // The test includes the end position, so an empty text still passes once through the loop and
    // counts as one line.
    while (start <= text.size()) {
        std::size_t end = text.find(' ', start);
        if (end == std::string::npos) end = text.size();
        const std::string word = text.substr(start, end - start);
        const std::string joined = current.empty() ? word : current + " " + word;
        if (current.empty() || measure(joined) <= width) {
            current = joined;
        } else {
            ++lines;
            current = word;
        }
        // A word wider than the line is broken across lines of its own.
        if (width > 0) {
            const int over = measure(current);
            if (over > width) {
                // The word's first line is already counted, so only the extra ones are added: 250
                // px in a width of 100 adds 249 / 100 = 2, and exactly 200 px adds 1.
                lines += (over - 1) / width;
                current.clear();
            }
        }
        start = end + 1;
    }
    return lines;
}

double panel_scale(int width, int height, const std::vector<PanelItem>& items,
                   const PanelMargins& margins) {
    const double col = static_cast<double>(width) / static_cast<double>(items.size());
    double max_w = 0, max_h = 0;
    for (const auto& item : items) {
        max_w = std::max(max_w, width_m(item));
        max_h = std::max(max_h, height_m(item));
    }
    // An empty item list ends here too, because both maxima stay 0.
    if (max_w == 0 || max_h == 0)
        throw std::runtime_error("Silhouettes without extent: nothing to scale.");
    // The tighter direction decides. With 800 px for four items a column is 200 px and 178 remain
    // for the picture, so a widest silhouette of 2 m allows 89 px per metre; the height may lower
    // that. The floor of 1 keeps the scale positive on a canvas smaller than its margins.
    return std::max(1.0,
                    std::min((col - 22) / max_w, (height - margins.top - margins.bottom) / max_h));
}

std::vector<PanelDraw> panel_layout(int width, int height, const std::string& fg,
                                    const std::string& muted, const std::vector<PanelItem>& items,
                                    std::size_t selected, const PanelMargins& margins) {
    std::vector<PanelDraw> draws;
    if (items.empty()) return draws;
    const std::string header = fmt::format(
        "Common scale · {} of {} selected · silhouettes nearest 5°", items.size(), selected);
    // A canvas without room for one line of silhouettes between its margins says so
    // under its header, rather than printing names and captions over each other.
    if (margins.line > 0 && height - margins.top - margins.bottom < margins.line) {
        draws.push_back(PanelText{6, 6, "nw", muted, header, 0});
        draws.push_back(PanelText{6, 8.0 + margins.line, "nw", muted, TOO_SMALL, 0});
        return draws;
    }
    const double W = width, H = height;
    const double col = W / static_cast<double>(items.size());
    const double ppm = panel_scale(width, height, items, margins);
    const double ground = H - margins.bottom;
    draws.push_back(PanelLine{0, ground, W, ground, muted, 0});
    for (std::size_t i = 0; i < items.size(); ++i) {
        const auto& item = items[i];
        const double x = col * (static_cast<double>(i) + 0.5);
        const int sw = pixels(width_m(item) * ppm);
        const int sh = pixels(height_m(item) * ppm);
        auto png = item.record.find("png");
        if (png == item.record.end()) throw analysis_core::KeyError("png");
        draws.push_back(PanelPicture{x, ground, sw, sh, i, png->get<std::string>(), item.mirror});
        draws.push_back(
            PanelText{x, ground + 5, "n", fg, row_name(*item.row), static_cast<int>(col - 8)});
        // On a canvas too low for its margins the caption still stays under the header.
        const double caption =
            margins.line > 0 ? std::max(ground - sh - 5, 8.0 + 2 * margins.line) : ground - sh - 5;
        draws.push_back(PanelText{x, caption, "s", muted,
                                  fmt::format("{}° view · {}×", item.angle,
                                              analysis_core::fixed(item.row->result.scale, 2)),
                                  0});
    }
    draws.push_back(PanelText{6, 6, "nw", muted, header, 0});
    const double bar = H - margins.bar;
    draws.push_back(PanelLine{12, bar, 12 + ppm, bar, fg, 2});
    draws.push_back(PanelText{14 + ppm, bar, "w", fg, "1 m", 0});
    return draws;
}

}  // namespace compare
