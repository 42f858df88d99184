// The page objects of the Explore view, the Compare page and the Graphs page, and
// the App hooks that forward to them. A page is built in when its library exists
// (QV_HAVE_VIEW, QV_HAVE_COMPARE, QV_HAVE_CHARTS, set by the build); until then its
// hooks do nothing.
#include "app/app.hpp"

#if QV_HAVE_VIEW
#include "view/explore_view.hpp"
#endif
#if QV_HAVE_COMPARE
#include "compare/compare_page.hpp"
#endif
#if QV_HAVE_CHARTS
#include "charts/graphs_page.hpp"
#endif

namespace app {

struct App::Pages {
#if QV_HAVE_VIEW
    std::unique_ptr<view::ExploreView> view;
#endif
#if QV_HAVE_COMPARE
    std::unique_ptr<comparison::ComparePage> compare;
#endif
#if QV_HAVE_CHARTS
    std::unique_ptr<charts::GraphsPage> graphs;
#endif
};

void App::PagesDeleter::operator()(Pages* pages) const {
    delete pages;
}

void App::make_pages() {
    pages_.reset(new Pages());
#if QV_HAVE_COMPARE
    pages_->compare = std::make_unique<comparison::ComparePage>(*this);
#endif
#if QV_HAVE_CHARTS && QV_HAVE_COMPARE
    pages_->graphs = std::make_unique<charts::GraphsPage>(*this, *pages_->compare);
#endif
}

// The view object needs the view area's widgets, so it is made once they exist.
#if QV_HAVE_VIEW
#define QV_VIEW(call)                                                                 \
    do {                                                                              \
        if (!pages_->view) pages_->view = std::make_unique<view::ExploreView>(*this); \
        pages_->view->call;                                                           \
    } while (false)
#else
#define QV_VIEW(call) \
    do {              \
    } while (false)
#endif

#if QV_HAVE_COMPARE
#define QV_COMPARE(call) pages_->compare->call
#else
#define QV_COMPARE(call) \
    do {                 \
    } while (false)
#endif

#if QV_HAVE_CHARTS && QV_HAVE_COMPARE
#define QV_GRAPHS(call) pages_->graphs->call
#else
#define QV_GRAPHS(call) \
    do {                \
    } while (false)
#endif

void App::build_compare() {
    QV_COMPARE(build_compare(compare_));
}
void App::build_graphs() {
    QV_GRAPHS(build_graphs(graphs_));
}
void App::refresh_compare() {
    QV_COMPARE(refresh_compare());
}
void App::draw_graph() {
    QV_GRAPHS(draw_graph());
}
void App::capture() {
    QV_COMPARE(capture());
}

void App::draw_view() {
    QV_VIEW(draw_view());
}
void App::draw_compass() {
    QV_VIEW(draw_compass());
}
void App::view_configured() {
    QV_VIEW(view_configured());
}
void App::press(int x, int y) {
    (void)x, (void)y;
    QV_VIEW(press(x, y));
}
void App::rotate(int x, int y) {
    (void)x, (void)y;
    QV_VIEW(rotate(x, y));
}
void App::zoom(double factor) {
    (void)factor;
    QV_VIEW(zoom(factor));
}
void App::wheel(int delta) {
    (void)delta;
    QV_VIEW(wheel(delta));
}
void App::wind_view() {
    QV_VIEW(wind_view());
}
void App::camera(double az, double el) {
    (void)az, (void)el;
    QV_VIEW(camera(az, el));
}
void App::reset_zoom() {
    QV_VIEW(reset_zoom());
}
void App::fullscreen() {
    QV_VIEW(fullscreen());
}
void App::exit_full() {
    QV_VIEW(exit_full());
}
void App::animate_toggle() {
    QV_VIEW(animate_toggle());
}

void App::theme_pages() {
    QV_VIEW(theme());
    QV_COMPARE(theme());
    QV_GRAPHS(theme());
}

void App::close_pages() {
    QV_COMPARE(close());
    QV_GRAPHS(close());
#if QV_HAVE_VIEW
    if (pages_->view) pages_->view->close();
#endif
}

void App::clear_overrides() {
    QV_COMPARE(clear_overrides());
}

std::size_t App::comparison_rows() const {
#if QV_HAVE_COMPARE
    return pages_->compare->comparison_rows();
#else
    return 0;
#endif
}

bool App::has_chart() const {
#if QV_HAVE_CHARTS && QV_HAVE_COMPARE
    return pages_->graphs->has_chart();
#else
    return false;
#endif
}

std::string App::graph_message() const {
#if QV_HAVE_CHARTS && QV_HAVE_COMPARE
    return pages_->graphs->graph_message();
#else
    return {};
#endif
}

}  // namespace app
