// The page objects of the Explore view, the Compare page and the Graphs page, and
// the App hooks that forward to them. A page is built in when its library and page
// header exist (QV_HAVE_VIEW, QV_HAVE_COMPARE, QV_HAVE_CHARTS, set by the build);
// until then its hooks do nothing. The hook bodies are generic lambdas, compiled
// only where their page exists.
#include "app/app.hpp"

#if QV_HAVE_VIEW
#include "view/explore_view.hpp"
#endif
#if QV_HAVE_COMPARE
#include "compare/compare_page.hpp"
#endif
#if QV_HAVE_CHARTS && QV_HAVE_COMPARE
#include "app/compare_sources.hpp"
#include "charts/graphs_page.hpp"
// The Graphs page is constructed from the Compare page's sources, so charts without Compare leave
// it out. Where this stays undefined, the #if tests below read it as 0.
#define QV_HAVE_GRAPHS 1
#endif

namespace app {

// Owns the page objects and forwards the App's hooks to them. make_pages creates the Compare and
// Graphs pages at once, while the view waits for the first hook that goes through with_view. Each
// hook passes a lambda to with_view, with_compare or with_graphs, which runs it on the page before
// returning, or drops it when the page is not built in. The hooks dereference pages_, so
// make_pages has to run before them.
struct App::Pages {
#if QV_HAVE_VIEW
    std::unique_ptr<view::ExploreView> view;
#endif
#if QV_HAVE_COMPARE
    std::unique_ptr<compare::ComparePage> compare;
#endif
#if QV_HAVE_GRAPHS
    // Members are destroyed in reverse order, so declaring this after compare makes it go before
    // the page it was built from.
    std::unique_ptr<charts::GraphsPage> graphs;
#endif
};

// Pages is defined only in this source file, so the delete has to stand here, where the compiler
// can see the destructors of the pages.
void App::PagesDeleter::operator()(Pages* pages) const {
    delete pages;
}

// The order matters: the Graphs page dereferences compare while it is constructed. The view
// pointer stays null here.
void App::make_pages() {
    pages_.reset(new Pages());
#if QV_HAVE_COMPARE
    pages_->compare = std::make_unique<compare::ComparePage>(*this);
#endif
#if QV_HAVE_GRAPHS
    pages_->graphs = std::make_unique<charts::GraphsPage>(*this, compare_sources(*pages_->compare));
#endif
}

namespace {

// The view object needs the view area's widgets, so it is made on first use.
template <class Run>
void with_view([[maybe_unused]] App& app, [[maybe_unused]] auto& pages,
               [[maybe_unused]] Run&& run) {
#if QV_HAVE_VIEW
    if (!pages.view) pages.view = std::make_unique<view::ExploreView>(app);
    run(*pages.view);
#endif
}

template <class Run>
void with_compare([[maybe_unused]] auto& pages, [[maybe_unused]] Run&& run) {
#if QV_HAVE_COMPARE
    // There is no null check as in with_view: the page exists from make_pages on.
    run(*pages.compare);
#endif
}

template <class Run>
void with_graphs([[maybe_unused]] auto& pages, [[maybe_unused]] Run&& run) {
#if QV_HAVE_GRAPHS
    run(*pages.graphs);
#endif
}

}  // namespace

void App::build_compare() {
    with_compare(*pages_, [&](auto& page) { page.build_compare(compare_); });
}
void App::build_graphs() {
    with_graphs(*pages_, [&](auto& page) { page.build_graphs(graphs_); });
}
void App::refresh_compare() {
    with_compare(*pages_, [](auto& page) { page.refresh_compare(); });
}
void App::draw_graph() {
    with_graphs(*pages_, [](auto& page) { page.draw_graph(); });
}
void App::capture() {
    with_compare(*pages_, [](auto& page) { page.capture(); });
}
void App::clear_overrides() {
    with_compare(*pages_, [](auto& page) { page.clear_overrides(); });
}

void App::draw_view() {
    with_view(*this, *pages_, [](auto& view) { view.draw_view(); });
}
void App::draw_compass() {
    with_view(*this, *pages_, [](auto& view) { view.draw_compass(); });
}
void App::view_configured() {
    with_view(*this, *pages_, [](auto& view) { view.view_configured(); });
}
// Capturing the arguments by reference is enough here and in the hooks below, since the lambda has
// finished before the hook returns.
void App::press(int x, int y) {
    with_view(*this, *pages_, [&](auto& view) { view.press(x, y); });
}
void App::rotate(int x, int y) {
    with_view(*this, *pages_, [&](auto& view) { view.rotate(x, y); });
}
void App::zoom(double factor) {
    with_view(*this, *pages_, [&](auto& view) { view.zoom(factor); });
}
void App::wheel(int delta) {
    with_view(*this, *pages_, [&](auto& view) { view.wheel(delta); });
}
void App::wind_view() {
    with_view(*this, *pages_, [](auto& view) { view.wind_view(); });
}
void App::camera(double az, double el) {
    with_view(*this, *pages_, [&](auto& view) { view.camera(az, el); });
}
void App::reset_zoom() {
    with_view(*this, *pages_, [](auto& view) { view.reset_zoom(); });
}
void App::fullscreen() {
    with_view(*this, *pages_, [](auto& view) { view.fullscreen(); });
}
void App::exit_full() {
    with_view(*this, *pages_, [](auto& view) { view.exit_full(); });
}
void App::animate_toggle() {
    with_view(*this, *pages_, [](auto& view) { view.animate_toggle(); });
}

// Going through with_view, this creates the view if there is none yet, so the view area's widgets
// must already exist.
void App::theme_pages() {
    with_view(*this, *pages_, [](auto& view) { view.theme(); });
    with_compare(*pages_, [](auto& page) { page.theme(); });
    with_graphs(*pages_, [](auto& page) { page.theme(); });
}

void App::natural_pages(bool on) {
    with_compare(*pages_, [on](auto& page) { page.natural_columns(on); });
}

// Closing does not destroy the pages: they stay in pages_ until its deleter runs.
void App::close_pages() {
    with_compare(*pages_, [](auto& page) { page.close(); });
    with_graphs(*pages_, [](auto& page) { page.close(); });
#if QV_HAVE_VIEW
    // Tested directly, because with_view would create a view just to close it when none was ever
    // used.
    if (pages_->view) pages_->view->close();
#endif
}

// Creates the view when needed and returns null only where it is not built in. Pages keeps the
// ownership, so the caller must not delete the pointer or use it after pages_ is gone.
view::ExploreView* App::explore_view() {
    view::ExploreView* shown = nullptr;
    with_view(*this, *pages_, [&](auto& view) { shown = &view; });
    return shown;
}

// The method can be const because constness does not pass through pages_ to the page. Without a
// Compare page the result is 0, the same as for an empty comparison.
std::size_t App::comparison_rows() const {
    std::size_t rows = 0;
    with_compare(*pages_, [&](auto& page) { rows = page.comparison_rows(); });
    return rows;
}

bool App::has_chart() const {
    bool shown = false;
    with_graphs(*pages_, [&](auto& page) { shown = page.has_chart(); });
    return shown;
}

// Gives an empty text where the Graphs page is not built in, as has_chart gives false.
std::string App::graph_message() const {
    std::string text;
    with_graphs(*pages_, [&](auto& page) { text = page.graph_message(); });
    return text;
}

}  // namespace app
