#pragma once
// A scroll bar that stands just outside a packed widget, shown only while the
// widget has something it cannot show.

#include <string>
#include <utility>

#include "tk/interp.hpp"

namespace tk {

/// The scroll bar `bar` at one edge of the packed widget `widget`: right of it
/// when vertical, under it when horizontal, placed in the room the widget's
/// packing leaves after it (its -padx or -pady), which is none while it is hidden.
class SideScrollbar {
  public:
    enum class Edge { right, bottom };
    SideScrollbar(Interp& tk, std::string widget, std::string bar, Edge edge)
        : tk_(tk), widget_(std::move(widget)), bar_(std::move(bar)), edge_(edge) {}

    /// Shows or hides the bar; nothing when it is so already.
    void show(bool shown);
    bool shown() const { return shown_; }

  private:
    Interp& tk_;
    std::string widget_;
    std::string bar_;
    Edge edge_;
    bool shown_ = false;
};

}  // namespace tk
