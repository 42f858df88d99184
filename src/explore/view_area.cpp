// The Explore page's view area: three rows of controls over the model view, and
// the camera text beside the compass below it.
#include "explore/explore_page.hpp"
#include "tk/path.hpp"

namespace explore {

namespace {

// The camera text's wrap length until the view area is first laid out.
constexpr int CAMERA_WRAP = 650;

}  // namespace

void ExplorePage::ui_view_area(const std::string& frame) {
    const std::string right = tk::child(frame, "right");
    tk_.call("ttk::frame", right);
    tk_.call("pack", right, "-side", "left", "-fill", "both", "-expand", 1);
    widgets_.right = right;
    // Each row keeps its buttons on one line while it has the width, and wraps them
    // when the screen is too narrow for the window's least size.
    ui_view_choices(right);
    ui_camera_row(right);
    ui_overlay_row(right);
    ui_view_canvas(right);
    bind_view();
}

// The display mode, the framing and full screen.
void ExplorePage::ui_view_choices(const std::string& right) {
    const std::string tb = tk::child(right, "tb");
    tk_.call("ttk::frame", tb);
    auto& row = handlers_.flow(tb);
    row.add({{inputs_.combo(tb, "mode",
                            {"Silhouette", "Textured model", "Shaded model", "Wireframe"}, 17)}});
    row.add({{inputs_.combo(tb, "framing", {"Fit to window", "Fixed scale"}, 15)}});
    tk_.call("ttk::button", tk::child(tb, "full"), "-text", "Full screen", "-command",
             handlers_.command([this] { view_->fullscreen(); }));
    row.add({{tk::child(tb, "full")}}, true);
}

// Follow wind, the camera presets and the wind view.
void ExplorePage::ui_camera_row(const std::string& right) {
    const std::string cam = tk::child(right, "cam");
    tk_.call("ttk::frame", cam);
    tk_.call("ttk::checkbutton", tk::child(cam, "link"), "-text", "Follow wind", "-variable",
             inputs_.var_name("link"));
    auto& row = handlers_.flow(cam);
    row.add({{tk::child(cam, "link")}});
    const std::pair<const char*, std::pair<double, double>> presets[] = {{"Front", {0, 0}},
                                                                         {"Right", {90, 0}},
                                                                         {"Rear", {180, 0}},
                                                                         {"Left", {270, 0}},
                                                                         {"Top", {0, 90}}};
    for (const auto& [text, angles] : presets) {
        const std::string button = tk::child(cam, fresh("preset"));
        const auto [az, el] = angles;
        tk_.call("ttk::button", button, "-text", text, "-width", 6, "-command",
                 handlers_.command([this, az = az, el = el] { view_->camera(az, el); }));
        row.add({{button}});
    }
    tk_.call("ttk::button", tk::child(cam, "wind_view"), "-text", "Wind view", "-command",
             handlers_.command([this] { view_->wind_view(); }));
    row.add({{tk::child(cam, "wind_view")}}, true);
}

// The ground grid, the measurements, the wind animation and the zoom's reset.
void ExplorePage::ui_overlay_row(const std::string& right) {
    const std::string overlays = tk::child(right, "overlays");
    tk_.call("ttk::frame", overlays);
    auto& row = handlers_.flow(overlays);
    const std::pair<const char*, const char*> checks[] = {
        {"Ground grid (1 m)", "grid"}, {"Measurements", "measure"}, {"Animate wind", "animate"}};
    for (const auto& [text, name] : checks) {
        const std::string check = tk::child(overlays, name);
        if (std::string(name) == "animate")
            tk_.call("ttk::checkbutton", check, "-text", text, "-variable", inputs_.var_name(name),
                     "-command", handlers_.command([this] { view_->animate_toggle(); }));
        else
            tk_.call("ttk::checkbutton", check, "-text", text, "-variable", inputs_.var_name(name));
        row.add({{check}});
    }
    tk_.call("ttk::button", tk::child(overlays, "reset_zoom"), "-text", "Reset zoom", "-command",
             handlers_.command([this] { view_->reset_zoom(); }));
    row.add({{tk::child(overlays, "reset_zoom")}}, true);
}

// The view canvas, and below it the camera text and the compass.
void ExplorePage::ui_view_canvas(const std::string& right) {
    const std::string view = tk::child(right, "view");
    tk_.call("canvas", view, "-highlightthickness", 0);
    const std::string bottom = tk::child(right, "bottom");
    tk_.call("ttk::frame", bottom);
    widgets_.view = view;
    widgets_.camera_text = tk::child(bottom, "camera_text");
    widgets_.compass = tk::child(bottom, "compass");
    tk_.call("ttk::label", widgets_.camera_text, "-text", "", "-style", "Muted.TLabel",
             "-wraplength", CAMERA_WRAP);
    tk_.call("canvas", widgets_.compass, "-width", 100, "-height", 100, "-highlightthickness", 0);
    // The compass is packed first, so a narrow window narrows the camera text, which
    // wraps in what the compass leaves (the view sees to that), instead of squeezing
    // the compass out.
    tk_.call("pack", widgets_.compass, "-side", "right");
    tk_.call("pack", widgets_.camera_text, "-side", "left", "-fill", "x", "-expand", 1);

    for (const char* row : {"tb", "cam", "overlays"})
        tk_.call("pack", tk::child(right, row), "-side", "top", "-fill", "x");
    // The bottom row is packed before the canvas so a short window never clips it.
    tk_.call("pack", bottom, "-side", "bottom", "-fill", "x");
    tk_.call("pack", view, "-side", "top", "-fill", "both", "-expand", 1);
}

// The mouse on the view: drag to turn, wheel to zoom, double-click for the wind view.
void ExplorePage::bind_view() {
    const std::string& view = widgets_.view;
    handlers_.bind(view, "<Configure>", [this] { view_->view_configured(); });
    handlers_.bind(view, "<ButtonPress-1>",
                   [this](const tk::Args& a) { view_->press(a.integer(0), a.integer(1)); },
                   {"%x", "%y"});
    handlers_.bind(view, "<B1-Motion>",
                   [this](const tk::Args& a) { view_->rotate(a.integer(0), a.integer(1)); },
                   {"%x", "%y"});
    handlers_.bind(view, "<MouseWheel>", [this](const tk::Args& a) { view_->wheel(a.integer(0)); },
                   {"%D"});
    handlers_.bind(view, "<Button-4>", [this] { view_->zoom(1.12); });
    handlers_.bind(view, "<Button-5>", [this] { view_->zoom(0.8928571428571428); });
    handlers_.bind(view, "<Double-Button-1>", [this] { view_->wind_view(); });
}

}  // namespace explore
