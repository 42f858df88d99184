#pragma once
// The Graphs page: chart kind, animal list, the chart on show, its cache, the
// scaled repaint and saving the PNG. Owned by App; talks to the window through
// the `window::Window` parts only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "analysis_core/core.hpp"
#include "charts/chart_cache.hpp"
#include "charts/chart_image/chart_request.hpp"
#include "tk/callback.hpp"
#include "tk/handlers.hpp"
#include "tk/photo.hpp"
#include "tk/scrollbar.hpp"
#include "window/window.hpp"

namespace charts {

/// What the page reads of the Compare page (app/ joins the two).
struct ChartSources {
    /// An animal's condition args with its overrides; the settings error when an
    /// input is invalid.
    std::function<analysis_core::ConditionArgs(const std::string& code)> animal_args;
    /// The captures in capture order, as records (result keys, motion keys, label).
    std::function<std::vector<nlohmann::ordered_json>()> snapshots;
};

/// Draws a chart request to PNG bytes; errors carry the user's message.
using ChartDraw = std::function<std::vector<std::uint8_t>(const chart_image::ChartRequest&)>;

class GraphsPage {
  public:
    /// Reads the animals' args and the captures through `sources`.
    GraphsPage(const window::Window& window, ChartSources sources);
    ~GraphsPage();
    GraphsPage(const GraphsPage&) = delete;
    GraphsPage& operator=(const GraphsPage&) = delete;

    /// Fills the Graphs page frame; called once while the window is built.
    void build_graphs(const std::string& frame);

    /// The request of the chart the page asks for now: kind, the chosen animals'
    /// args, palette, font size, sensitivity, captures. Errors of the inputs escape.
    chart_image::ChartRequest chart_request();
    /// Each recalculation while the page is on show: repaint, a cached chart, or a
    /// new drawing. A failed drawing shows "Chart failed: …" and logs it; errors
    /// while building the request or repainting reach the caller.
    void draw_graph();
    /// Puts a chart on show and paints it.
    void show_graph(const std::string& key, Png png);
    /// The canvas's <Configure>: repaint 100 ms after the last size change.
    void graph_configured();
    /// Fits the chart on show into the canvas (never enlarged) unless already shown at
    /// this size; nothing while the page is hidden or the canvas is under 20 pixels.
    void paint_graph();
    /// "Retry chart": forget the key last asked for and recalculate.
    void retry_graph();
    /// "Save chart PNG": the renderer's bytes, unchanged, to the chosen file.
    void save_graph();

    bool has_chart() const { return static_cast<bool>(png_); }
    std::string graph_message() const;
    /// Re-colours the list and the canvas from the window's palette.
    void theme();
    /// Cancels the resize timer.
    void close();

    /// Replaces the chart renderer (tests); by default the first drawing makes one.
    void set_renderer(ChartDraw draw) { draw_ = std::move(draw); }

    // State, for the window's self-test and for tests.
    struct PaintKey {
        std::string key;
        int width = 0;
        int height = 0;
        bool operator==(const PaintKey&) const = default;
    };
    const std::optional<std::string>& graph_requested() const { return requested_; }
    const std::optional<std::string>& graph_key() const { return key_; }
    const Png& graph_png() const { return png_; }
    const ChartCache& graph_cache() const { return cache_; }
    const std::optional<PaintKey>& graph_paint_key() const { return paint_key_; }
    bool resize_pending() const { return resize_.armed(); }
    const std::string& graph_list() const { return list_; }
    const std::string& graph_canvas() const { return canvas_; }
    const std::string& graph_save() const { return save_; }
    const std::string& plot_frame() const { return plot_; }
    const std::string& graph_message_label() const { return message_; }
    const std::string& graph_list_scroll() const { return list_scroll_; }

  private:
    bool on_show();
    /// The list's view moved (its first and last fractions in `args`): the scroll
    /// bar follows, shown only while rows are hidden.
    void list_view(const tk::Args& args);
    /// The list changed size: a selected row stays in view.
    void keep_selection_in_view();
    std::vector<std::string> chosen_codes();
    void set_message(const std::string& text);
    void set_save_enabled(bool enabled);
    std::vector<std::uint8_t> draw(const chart_image::ChartRequest& request);

    window::Inputs& inputs_;
    window::Recalc& recalc_;
    window::Chrome& chrome_;
    ChartSources sources_;
    ChartDraw draw_;

    std::string list_, list_scroll_, canvas_, save_, plot_, message_;
    tk::Handlers handlers_;
    std::optional<tk::SideScrollbar> list_side_;
    tk::After resize_;

    std::optional<std::string> requested_;
    std::optional<std::string> key_;
    Png png_;
    ChartCache cache_;
    std::optional<PaintKey> paint_key_;
    std::optional<tk::Photo> photo_;
};

}  // namespace charts
