// The self-test of --smoke-test: drives the three pages through the ordinary
// recalculation and prints the pass line once a chart is on show.
#include <iostream>
#include <stdexcept>

#include "app/app.hpp"
#include "charts/graphs_page.hpp"
#include "compare/compare_page.hpp"

namespace app {

namespace {

constexpr std::size_t SELF_TEST_ROWS = 11;
constexpr const char* PASS_LINE = "GUI smoke PASS";

}  // namespace

void App::arm_self_test() {
    self_test_.arm(500, [this] { test(); });
}

// Reads: the result, the status line, the comparison rows. Changes: the page on
// show (Compare, then Graphs); arms `check_graph` 100 ms ahead. Reports: a failed
// check as an error escaping the timer, which the event loop prints on standard
// error; the window stays open.
void App::test() {
    update();
    if (!result_) throw std::runtime_error(frame_->status());
    frame_->select(frame_->compare_page());
    update();
    if (compare_->comparison_rows() != SELF_TEST_ROWS) throw std::runtime_error("");
    frame_->select(frame_->graphs_page());
    update();
    self_test_.arm(100, [this] { check_graph(); });
}

// Reads: the chart on show and the Graphs message. Changes: polls again in 100 ms
// while the chart is neither drawn nor failed; on a chart writes the pass line,
// flushed, and closes the window. Reports: a failed chart as an escaping error.
void App::check_graph() {
    if (!graphs_->has_chart()) {
        const std::string message = graphs_->graph_message();
        if (message.rfind("Chart failed", 0) == 0) throw std::runtime_error(message);
        self_test_.arm(100, [this] { check_graph(); });
        return;
    }
    std::cout << PASS_LINE << std::endl;
    close();
}

}  // namespace app
