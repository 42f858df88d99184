#pragma once
// What a page object of the window (the Explore page and its view, the Compare
// page, the Graphs page) gets from the window: three interfaces, each served by
// the part of the window that owns it. Pages hold these, never the App.
//
// How a page object plugs in. Each lives in its own folder and library, is given
// a `window::Window` by App once the window's variables exist, and fills its page
// frame when App lays the window out:
//
//   explore/explore_page.hpp   class explore::ExplorePage   (owns view::ExploreView)
//   compare/compare_page.hpp   class compare::ComparePage
//   charts/graphs_page.hpp     class charts::GraphsPage     (reads the Compare page
//                                                          through sources App makes)
//
// Each has a build call for its frame, a redraw for each recalculation while it is
// on show, `theme()` for a new palette and `close()` to stop its timers; App calls
// them directly.

#include "window/chrome.hpp"
#include "window/inputs.hpp"
#include "window/recalc.hpp"

namespace window {

/// The parts of the window a page talks to.
struct Window {
    Inputs& inputs;
    Recalc& recalc;
    Chrome& chrome;
};

}  // namespace window
