#pragma once
// A row of widgets that wraps: Tk has no flow layout, so the row places its
// widgets itself, on one line while it has the width for them and on as many
// lines as it needs when it has not.

#include <string>
#include <vector>

#include "tk/callback.hpp"
#include "tk/interp.hpp"

namespace tk {

/// One widget of a row, with the room it keeps before and after it, in pixels.
struct FlowItem {
    std::string path;
    int before = 0;
    int after = 0;
};

/// The children of a frame `row`, in groups that stay together on one line. With
/// the width for all of them, the left groups stand at the row's left end and the
/// right groups at its right end, as packing them to either side would; with less,
/// the groups fill lines in their order, the right groups of a line at its right
/// end. The row asks for the one-line width (what the window's least size counts
/// with) and the height of the lines it has. It lays itself out again when it or
/// one of its widgets changes size.
class FlowRow {
  public:
    FlowRow(Interp& tk, std::string row);
    FlowRow(const FlowRow&) = delete;
    FlowRow& operator=(const FlowRow&) = delete;
    ~FlowRow();

    /// Appends a group; groups are given in the order the eye reads them, the
    /// right ones after the left ones.
    void add(std::vector<FlowItem> group, bool right = false);
    /// Places the widgets for the row's present width.
    void layout();

    /// Lays out every row of `tk` at once, so that their requests are up to date
    /// before a window measures its need (a font change reaches a row only with
    /// the next size events).
    static void layout_all(Interp& tk);

  private:
    struct Group {
        std::vector<FlowItem> items;
        bool right = false;
    };
    Interp& tk_;
    std::string row_;
    std::vector<Group> groups_;
    std::vector<Binding> bindings_;
    bool busy_ = false;
};

}  // namespace tk
