// The Graphs page on the Compare page's args and captures.
#include "charts/graphs_page.hpp"
#include "compare/compare_page.hpp"

namespace charts {

// Both lambdas hold `page` by reference, so it must outlive this object. They ask the page again
// at each call, so a chart request sees its state at that moment, not at construction.
GraphsPage::GraphsPage(const window::Window& window, compare::ComparePage& page)
    : GraphsPage(window,
                 ChartSources{[&page](const std::string& code) { return page.animal_args(code); },
                              [&page] {
                                  std::vector<nlohmann::ordered_json> out;
                                  for (const auto& s : page.snapshots()) {
                                      out.push_back(compare::to_json(s));
                                  }
                                  return out;
                              }}) {}

}  // namespace charts
