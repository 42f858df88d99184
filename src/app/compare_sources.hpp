#pragma once
// What the Graphs page reads of the Compare page, joined here so that neither
// page's library links the other.

#include "charts/graphs_page.hpp"

namespace compare {
class ComparePage;
}

namespace app {

/// The animals' args and the captures, read from `page` at each call; `page`
/// outlives the sources.
charts::ChartSources compare_sources(compare::ComparePage& page);

}  // namespace app
