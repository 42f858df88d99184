// The Graphs page's sources on the Compare page's args and captures.
#include "app/compare_sources.hpp"

#include "compare/compare_page.hpp"

namespace app {

// Joins the two pages through a pair of lambdas that hold `page` by reference: one forwards an
// animal code, the other converts the snapshots to JSON into a fresh vector, so later captures
// leave a returned list unchanged.
charts::ChartSources compare_sources(compare::ComparePage& page) {
    return charts::ChartSources{[&page](const std::string& code) { return page.animal_args(code); },
                                [&page] {
                                    std::vector<nlohmann::ordered_json> out;
                                    for (const auto& s : page.snapshots()) {
                                        out.push_back(compare::to_json(s));
                                    }
                                    return out;
                                }};
}

}  // namespace app
