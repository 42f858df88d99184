#include "tk/flow.hpp"

#include <algorithm>

namespace tk {

namespace {

// Room between two wrapped lines, in pixels.
constexpr int LINE_GAP = 4;

// The rows alive, for `layout_all`; only the Tk thread touches them.
std::vector<FlowRow*>& rows() {
    static std::vector<FlowRow*> all;
    return all;
}

}  // namespace

FlowRow::FlowRow(Interp& tk, std::string row) : tk_(tk), row_(std::move(row)) {
    bindings_.emplace_back(tk_, row_, "<Configure>", [this] { layout(); });
    rows().push_back(this);
}

FlowRow::~FlowRow() {
    auto& all = rows();
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void FlowRow::add(std::vector<FlowItem> group, bool right) {
    for (const auto& item : group)
        bindings_.emplace_back(tk_, item.path, "<Configure>", [this] { layout(); });
    groups_.push_back({std::move(group), right});
    layout();
}

void FlowRow::layout_all(Interp& tk) {
    for (FlowRow* row : rows())
        if (&row->tk_ == &tk) row->layout();
}

// Reads: the requested sizes of the widgets and the row's width. Changes: the
// row's requested size and the places of its widgets.
void FlowRow::layout() {
    if (busy_ || !tk_.to_bool(tk_.call("winfo", "exists", row_))) return;
    busy_ = true;
    struct Done {
        bool& busy;
        ~Done() { busy = false; }
    } done{busy_};
    struct Size {
        int width = 0;
        int height = 0;
    };
    const auto size_of = [&](const std::string& path) {
        return Size{tk_.to_int(tk_.call("winfo", "reqwidth", path)),
                    tk_.to_int(tk_.call("winfo", "reqheight", path))};
    };
    std::vector<Size> groups;
    std::vector<std::vector<Size>> items;
    int natural = 0;
    for (const auto& group : groups_) {
        Size whole;
        auto& sizes = items.emplace_back();
        for (const auto& item : group.items) {
            const Size size = size_of(item.path);
            sizes.push_back(size);
            whole.width += item.before + size.width + item.after;
            whole.height = std::max(whole.height, size.height);
        }
        groups.push_back(whole);
        natural += whole.width;
    }
    int width = tk_.to_int(tk_.call("winfo", "width", row_));
    if (width <= 1) width = natural;  // not laid out yet

    // Groups fill lines in their order; a group wider than the row has a line alone.
    // The right groups go on together where they fit on a line of their own.
    int rights = 0;
    for (std::size_t g = 0; g < groups.size(); ++g)
        if (groups_[g].right) rights += groups[g].width;
    std::vector<std::vector<std::size_t>> lines(1);
    int used = 0;
    bool first_right = true;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const bool block = groups_[g].right && first_right && rights <= width;
        if (groups_[g].right) first_right = false;
        if (!lines.back().empty() && used + (block ? rights : groups[g].width) > width) {
            lines.emplace_back();
            used = 0;
        }
        lines.back().push_back(g);
        used += groups[g].width;
    }
    int height = 0;
    std::vector<int> line_heights;
    for (const auto& line : lines) {
        int tallest = 0;
        for (const std::size_t g : line) tallest = std::max(tallest, groups[g].height);
        line_heights.push_back(tallest);
        height += tallest;
    }
    height += LINE_GAP * static_cast<int>(lines.size() - 1);
    if (tk_.to_int(tk_.call(row_, "cget", "-width")) != natural ||
        tk_.to_int(tk_.call(row_, "cget", "-height")) != height)
        tk_.call(row_, "configure", "-width", natural, "-height", height);

    int top = 0;
    for (std::size_t l = 0; l < lines.size(); ++l) {
        int right = 0;
        for (const std::size_t g : lines[l])
            if (groups_[g].right) right += groups[g].width;
        int left_x = 0;
        int right_x = std::max(0, width - right);
        for (const std::size_t g : lines[l]) {
            int& x = groups_[g].right ? right_x : left_x;
            for (std::size_t i = 0; i < groups_[g].items.size(); ++i) {
                const FlowItem& item = groups_[g].items[i];
                const Size& size = items[g][i];
                x += item.before;
                tk_.call("place", item.path, "-x", x, "-y",
                         top + (line_heights[l] - size.height) / 2);
                x += size.width + item.after;
            }
        }
        top += line_heights[l] + LINE_GAP;
    }
}

}  // namespace tk
