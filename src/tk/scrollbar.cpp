#include "tk/scrollbar.hpp"

#include <vector>

namespace tk {

// Reads: the bar's requested size. Changes: the widget's packing pad after it
// and the bar's placing.
void SideScrollbar::show(bool shown) {
    if (shown == shown_) return;
    shown_ = shown;
    const bool right = edge_ == Edge::right;
    const int room =
        shown ? tk_.to_int(tk_.call("winfo", right ? "reqwidth" : "reqheight", bar_)) : 0;
    tk_.call("pack", "configure", widget_, right ? "-padx" : "-pady",
             std::vector<std::string>{"0", std::to_string(room)});
    if (!shown)
        tk_.call("place", "forget", bar_);
    else if (right)
        tk_.call("place", bar_, "-in", widget_, "-relx", 1, "-relheight", 1, "-anchor", "nw");
    else
        tk_.call("place", bar_, "-in", widget_, "-rely", 1, "-relwidth", 1, "-anchor", "nw");
}

}  // namespace tk
