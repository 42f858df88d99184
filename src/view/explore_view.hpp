#pragma once
// The Explore page's model view: the view canvas with stored silhouettes and
// rendered pictures, the render requests to the worker, the wind compass and its
// animation, the camera controls and full screen. Owned by the Explore page; all
// of it runs on the Tk thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "tk/callback.hpp"
#include "tk/picture.hpp"
#include "tk/text_fit.hpp"
#include "view/cached_view.hpp"
#include "view/mask.hpp"
#include "view/render_async/async_renderer.hpp"
#include "view/render_async/render_key.hpp"
#include "window/window.hpp"

namespace view {

using render_async::RenderKey;

/// What a preview on the canvas shows.
struct PreviewPaint {
    RenderKey key;
    int w = 0, h = 0;
    std::optional<std::string> error;
    bool operator==(const PreviewPaint&) const = default;
};

/// What a finished picture on the canvas shows.
struct FinishedPaint {
    RenderKey key;
    int w = 0, h = 0;
    bool measure = false;
    std::string units;
    std::string font;
    std::optional<double> area;
    bool link = false;
    bool operator==(const FinishedPaint&) const = default;
};

using PaintKey = std::variant<PreviewPaint, FinishedPaint>;

/// The widgets of the Explore view area, made by the Explore page.
struct ExploreWidgets {
    std::string left;         ///< the controls column (full screen hides it)
    std::string right;        ///< the view area frame
    std::string view;         ///< the view canvas
    std::string camera_text;  ///< the camera text label
    std::string compass;      ///< the compass canvas
};

class ExploreView {
  public:
    /// Draws into the view area's `widgets`; creates no renderer client yet.
    ExploreView(const window::Window& window, ExploreWidgets widgets);
    ExploreView(const ExploreView&) = delete;
    ExploreView& operator=(const ExploreView&) = delete;
    ~ExploreView();

    /// The executable the renderer client starts as its worker (the program's
    /// own by default). Takes effect when the client is created.
    void set_worker_executable(std::filesystem::path executable);

    // The view canvas.
    void view_configured();
    render_async::AsyncRenderer& get_viewer();
    void draw_view();
    void poll_render();

    // The wind compass.
    void draw_compass();
    void animate_toggle();
    void animate_tick();

    /// The view's camera, copied into each render key.
    struct Camera {
        double az = 90.0;
        double el = 0.0;
        double zoom = 1.0;
        bool fixed = false;
    };
    const Camera& camera() const { return camera_; }
    /// Sets the camera without asking for a recalculation, for a benchmark's paints.
    void set_camera(const Camera& camera) { camera_ = camera; }

    // Camera controls and full screen.
    void camera(double az, double el);
    void wind_view();
    void reset_zoom();
    void press(int x, int y);
    void rotate(int x, int y);
    void zoom(double factor);
    void wheel(int delta);
    void fullscreen();
    void exit_full();

    /// Cancels the animation and the render poll and stops the renderer.
    void close();

    // State read by tests.
    render_async::AsyncRenderer* viewer() { return viewer_.get(); }
    const std::optional<RenderKey>& render_key() const { return render_key_; }
    const std::optional<RenderKey>& render_requested() const { return render_requested_; }
    const std::optional<std::string>& render_error() const { return render_error_; }
    const std::optional<PaintKey>& paint_key() const { return paint_key_; }
    bool polling() const { return render_poll_.armed(); }
    bool animating() const { return anim_job_.armed(); }
    int phase() const { return phase_; }
    /// Pictures put on the canvas so far.
    int paints() const { return paints_; }
    /// Requests handed to the renderer client so far.
    int requests() const { return requests_; }

  private:
    std::pair<int, int> canvas_size();
    std::pair<int, int> window_size();
    /// True when `key` is the view whose render failed last, at most at another
    /// canvas size that the user did not choose (the window kept its size); else
    /// forgets that failure.
    bool failed_before(const RenderKey& key);
    void arm_poll();
    void paint_preview(const RenderKey& key, int w, int h, double el);
    void paint_finished(const RenderKey& key, int w, int h, bool shortcut);
    /// Shows `picture` stretched to w × h as the canvas's picture, under nothing else.
    void show_picture(const imaging::Image& picture, int w, int h);
    /// Draws a text over the picture; returns its canvas item.
    std::string text(double x, double y, const std::string& anchor, const std::string& text,
                     const std::optional<int>& font_size);
    /// Puts a rectangle of the pictures' background under `item`; returns its bottom.
    double backdrop(const std::string& item);
    void scale_bar_over(double mpp, int w, int h, const std::string& units, double clear_below);
    void line(double x0, double y0, double x1, double y1, int width);

    window::Inputs& inputs_;
    window::Recalc& recalc_;
    window::Chrome& chrome_;
    ExploreWidgets widgets_;
    /// The camera line, in the room the compass leaves it.
    tk::FittedLabel camera_line_;
    tk::Binding camera_room_[2];
    MaskCache masks_;
    std::filesystem::path worker_executable_;

    Camera camera_;
    std::unique_ptr<render_async::AsyncRenderer> viewer_;
    std::optional<RenderKey> render_key_;
    std::optional<CachedView> render_image_;
    std::optional<std::string> render_note_;  // the reply's note of render_image_
    std::optional<RenderKey> render_requested_;
    std::optional<std::string> render_error_;
    /// The key of the last failed render and the window's size then.
    struct FailedView {
        RenderKey key;
        std::pair<int, int> window;
    };
    std::optional<FailedView> failed_view_;
    tk::After render_poll_;
    std::optional<PaintKey> paint_key_;
    std::optional<tk::Picture> img_;
    std::optional<std::pair<int, int>> view_size_;
    int requests_ = 0;
    int paints_ = 0;

    int phase_ = 0;
    tk::After anim_job_;
    std::optional<std::pair<int, int>> drag_;
};

}  // namespace view
