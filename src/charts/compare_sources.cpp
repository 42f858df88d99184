// The Graphs page on the Compare page's args and captures.
#include "charts/graphs_page.hpp"
#include "compare/compare_page.hpp"

namespace charts {

// Delegates to the constructor that takes ChartSources. Both callbacks keep a reference to the
// compare page, so it must outlive this page's use of them. They read it when called, so a request
// sees the args and captures of that moment.
GraphsPage::GraphsPage(app::Window& window, comparison::ComparePage& compare)
    : GraphsPage(window, ChartSources{[&compare](const std::string& code) {
                                          return compare.animal_args(code);
                                      },
                                      [&compare] {
                                          std::vector<nlohmann::ordered_json> out;
                                          for (const auto& s : compare.snapshots()) {
                                              out.push_back(comparison::to_json(s));
                                          }
                                          return out;
                                      }}) {}

}  // namespace charts
