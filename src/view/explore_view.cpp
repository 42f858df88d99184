// The view canvas: render keys, the silhouette shortcut, requests and the poll.
#include "view/explore_view.hpp"

#include <cstddef>

#include "view/view_rules.hpp"

namespace view {

namespace {

constexpr int POLL_MS = 40;
constexpr int SMALLEST_CANVAS = 10;
// The camera line's most lines until the compass is laid out; then as many as the
// compass beside it is high, so that no camera text changes the height of the view.
constexpr int CAMERA_LINES = 5;

}  // namespace

ExploreView::ExploreView(const window::Window& window, ExploreWidgets widgets)
    : inputs_(window.inputs),
      recalc_(window.recalc),
      chrome_(window.chrome),
      widgets_(std::move(widgets)),
      camera_line_(
          chrome_.tk(), widgets_.camera_text, {CAMERA_LINES, false, false},
          chrome_.tk().to_int(chrome_.tk().call(widgets_.camera_text, "cget", "-wraplength"))),
      masks_(recalc_.core()),
      worker_executable_(render_async::own_executable()),
      render_poll_(chrome_.tk()),
      anim_job_(chrome_.tk()) {
    // Reads: the width of the row under the view, the compass's size, the camera
    // line's font. Changes: the camera line's room and most lines.
    tk::Interp& tk = chrome_.tk();
    const std::string bottom = tk.text("winfo", "parent", widgets_.camera_text);
    const auto fit = [this, bottom] {
        tk::Interp& tk = chrome_.tk();
        const auto number = [&](auto&&... words) { return tk.to_int(tk.call(words...)); };
        // The label's padding and a pixel to spare, below the lines.
        const int line =
            number("font", "metrics", tk::label_font(tk, widgets_.camera_text), "-linespace");
        const int lines = (number("winfo", "reqheight", widgets_.compass) - 4) / line;
        camera_line_.set_room(
            number("winfo", "width", bottom) - number("winfo", "reqwidth", widgets_.compass),
            lines);
    };
    camera_room_[0] = tk::Binding(tk, bottom, "<Configure>", fit);
    camera_room_[1] = tk::Binding(tk, widgets_.compass, "<Configure>", fit);
}

ExploreView::~ExploreView() = default;

void ExploreView::set_worker_executable(std::filesystem::path executable) {
    worker_executable_ = std::move(executable);
}

std::pair<int, int> ExploreView::canvas_size() {
    tk::Interp& tk = chrome_.tk();
    return {tk.to_int(tk.call("winfo", "width", widgets_.view)),
            tk.to_int(tk.call("winfo", "height", widgets_.view))};
}

std::pair<int, int> ExploreView::window_size() {
    tk::Interp& tk = chrome_.tk();
    return {tk.to_int(tk.call("winfo", "width", ".")), tk.to_int(tk.call("winfo", "height", "."))};
}

bool ExploreView::failed_before(const RenderKey& key) {
    if (failed_view_) {
        RenderKey resized = failed_view_->key;
        resized.size = key.size;
        if (resized == key && failed_view_->window == window_size()) return true;
    }
    // The view, the model, the data or the window's size has changed.
    failed_view_.reset();
    return false;
}

// Reads: the canvas size, the page on show. Changes: `view_size`; schedules a
// recalculation when the Explore canvas changed size. Reports nothing.
void ExploreView::view_configured() {
    const auto size = canvas_size();
    if (chrome_.select() == chrome_.explore_page() && size != view_size_) {
        view_size_ = size;
        recalc_.schedule();
    }
}

render_async::AsyncRenderer& ExploreView::get_viewer() {
    if (!viewer_) viewer_ = std::make_unique<render_async::AsyncRenderer>(worker_executable_);
    return *viewer_;
}

void ExploreView::arm_poll() {
    if (viewer_ && viewer_->inflight() && render_poll_.empty())
        render_poll_.arm(POLL_MS, [this] { poll_render(); });
}

// Reads: the result on show, the canvas size, the display inputs and the camera.
// Changes: the camera (follow wind), the render state, the canvas, the camera
// line and, for a failed render or a picture drawn without a texture, the status
// line; requests a render or takes the stored silhouette. Reports: errors of the
// silhouette lookup, of the mask files and of starting the worker reach the caller.
void ExploreView::draw_view() {
    const auto& shown = recalc_.result();
    if (!shown) return;
    const analysis_core::Result& r = shown->record;
    const auto [w, h] = canvas_size();
    if (w < SMALLEST_CANVAS || h < SMALLEST_CANVAS) return;

    render_async::AsyncRenderer& v = get_viewer();
    camera_.fixed = inputs_.v("framing") == "Fixed scale";
    if (inputs_.flag("link")) {
        camera_.az = r.angle_deg.value_or(0.0);
        camera_.el = 0.0;
    }
    const Camera& cam = camera_;
    const RenderKey key{r.code,
                        inputs_.v("mode"),
                        r.scale,
                        chrome_.palette().dark,
                        render_size(w, h),
                        inputs_.flag("grid"),
                        cam.az,
                        cam.el,
                        cam.zoom,
                        cam.fixed};

    const bool shortcut = takes_shortcut(key);
    const bool failed_before_here = failed_before(key);
    if (shortcut) {
        // A key still waiting in the client is not wanted any more; a render in
        // flight completes and its reply is dropped.
        v.clear_desired();
        render_requested_ = key;
        render_error_.reset();
        if (key != render_key_) {
            try {
                render_image_ = cached_view(recalc_.core(), masks_, key, chrome_.palette().fg);
            } catch (...) {
                // Neither the picture nor the camera line of another view stays on show.
                tk::Interp& tk = chrome_.tk();
                tk.call(widgets_.view, "delete", "all");
                camera_line_.set_text("");
                paint_key_.reset();
                throw;
            }
            render_key_ = key;
            render_note_.reset();
        }
    } else if (key != render_key_ && key != render_requested_ && failed_before_here) {
        // The canvas changed size by itself (a row of the layout, not the user): the
        // failure stands, or a failure that moves the layout would be asked for again
        // and again.
        render_requested_ = key;
    } else if (key != render_key_ && key != render_requested_) {
        render_requested_ = key;
        render_error_.reset();
        // A view that comes back after its render failed is tried again: the user
        // has changed the view, which is what the failure text asks for.
        if (v.failed() == key && !v.inflight()) v.clear_failed();
        ++requests_;
        v.request(key);
    }

    if (key != render_key_) {
        // Armed before the preview is painted: a preview that cannot be drawn (a
        // missing mask file) must not keep the reply from being collected.
        arm_poll();
        paint_preview(key, w, h, cam.el);
        return;
    }
    // What the picture is drawn without (a texture that could not be read), in
    // place of the recalculation's "Ready" for as long as it is on show.
    if (render_note_) chrome_.set_status(*render_note_);
    paint_finished(key, w, h, shortcut);
}

// Reads: the renderer client's reply. Changes: the held picture or the recorded
// failure of the awaited key, then redraws the Explore view when it is on show;
// re-arms itself while a render is in flight. Reports: a draw error ends the run.
void ExploreView::poll_render() {
    if (!viewer_) return;
    auto reply = viewer_->poll();
    if (reply && reply->key == render_requested_ && reply->key != render_key_) {
        const std::size_t expected =
            reply->size ? std::size_t(reply->size->first) * std::size_t(reply->size->second) * 3
                        : 0;
        std::optional<std::string> failure;
        if (reply->failed())
            failure = reply->error.value_or("");
        else if (reply->pixels->size() != expected || reply->size->first <= 0 ||
                 reply->size->second <= 0)
            failure = "The renderer sent a picture of the wrong size.";
        if (failure) {
            render_error_ = std::move(failure);
            failed_view_ = FailedView{reply->key, window_size()};
        } else {
            imaging::Image picture;
            picture.width = reply->size->first;
            picture.height = reply->size->second;
            picture.channels = 3;
            picture.pixels = std::move(*reply->pixels);
            render_error_.reset();
            render_key_ = reply->key;
            render_image_ = CachedView{std::move(picture), *reply->mpp};
            render_note_ = reply->note;
        }
        if (recalc_.result() && chrome_.shown_page() == 0) draw_view();
    }
    arm_poll();
}

void ExploreView::close() {
    anim_job_.cancel();
    render_poll_.cancel();
    if (viewer_) viewer_->close();
}

}  // namespace view
