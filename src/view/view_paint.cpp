// Painting the view canvas: the preview with its caption and render state, and
// the finished picture with measurements, scale bar and camera line.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "view/cached_view.hpp"
#include "view/explore_view.hpp"
#include "view/view_rules.hpp"

namespace view {

namespace {

const char* const PREPARING = "Preparing CPU view • numerical results are current";
const char* const UNAVAILABLE =
    "Display unavailable • cached silhouette shown. Change view to retry.";
// Tags of the picture item, kept from paint to paint, and of what is drawn over it.
const char* const PICTURE_TAG = "picture";
const char* const OVERLAY_TAG = "overlay";

}  // namespace

void ExploreView::show_picture(const imaging::Image& picture, int w, int h) {
    tk::Interp& tk = chrome_.tk();
    if (!img_) img_.emplace(tk);
    // The picture and its canvas item stay and take the new pixels in place,
    // enlarged straight into the words the X server reads.
    const std::span<std::uint32_t> words = img_->prepare(w, h);
    imaging::resize_xrgb(picture, w, h, words.data(), w);
    img_->show();
    tk.call(widgets_.view, "delete", OVERLAY_TAG);
    if (tk.call(widgets_.view, "find", "withtag", PICTURE_TAG).list(tk.raw()).empty()) {
        tk.call(widgets_.view, "delete", "all");
        tk.call(widgets_.view, "create", "image", 0, 0, "-anchor", "nw", "-image", img_->name(),
                "-tags", PICTURE_TAG);
    }
    ++paints_;
}

std::string ExploreView::text(double x, double y, const std::string& anchor,
                              const std::string& content, const std::optional<int>& font_size) {
    tk::Interp& tk = chrome_.tk();
    const std::string& fg = chrome_.palette().fg;
    if (font_size)
        return tk.text(widgets_.view, "create", "text", x, y, "-anchor", anchor, "-fill", fg,
                       "-text", content, "-tags", OVERLAY_TAG, "-font",
                       std::vector<std::string>{"TkDefaultFont", std::to_string(*font_size)});
    return tk.text(widgets_.view, "create", "text", x, y, "-anchor", anchor, "-fill", fg, "-text",
                   content, "-tags", OVERLAY_TAG);
}

double ExploreView::backdrop(const std::string& item) {
    constexpr double PAD = 4;
    tk::Interp& tk = chrome_.tk();
    std::vector<double> box;
    for (const auto& edge : tk.call(widgets_.view, "bbox", item).list(tk.raw()))
        box.push_back(tk.to_double(edge));
    if (box.size() != 4) return 0.0;
    const std::string colour = picture_background(chrome_.palette().dark);
    const std::string rect =
        tk.text(widgets_.view, "create", "rectangle", box[0] - PAD, box[1] - PAD, box[2] + PAD,
                box[3] + PAD, "-fill", colour, "-outline", colour, "-tags", OVERLAY_TAG);
    tk.call(widgets_.view, "lower", rect, item);
    return box[3] + PAD;
}

void ExploreView::scale_bar_over(double mpp, int w, int h, const std::string& units,
                                 double clear_below) {
    tk::Interp& tk = chrome_.tk();
    const ScaleBar bar = scale_bar(mpp, w, units);
    const double label_height =
        tk.to_double(tk.call("font", "metrics", "TkDefaultFont", "-linespace"));
    const auto place = scale_bar_place(h, clear_below, label_height);
    if (!place) return;
    const double y = place->y;
    line(20, y, 20 + bar.px, y, 3);
    line(20, y - 5, 20, y + 5, 1);
    line(20 + bar.px, y - 5, 20 + bar.px, y + 5, 1);
    if (place->label_beside)
        text(20 + bar.px + 8, y, "w", bar.label, std::nullopt);
    else
        text(20, y - 8, "sw", bar.label, std::nullopt);
}

void ExploreView::line(double x0, double y0, double x1, double y1, int width) {
    chrome_.tk().call(widgets_.view, "create", "line", x0, y0, x1, y1, "-fill",
                      chrome_.palette().fg, "-width", width, "-tags", OVERLAY_TAG);
}

void ExploreView::paint_preview(const RenderKey& key, int w, int h, double el) {
    PaintKey paint = PreviewPaint{key, w, h, render_error_};
    if (paint == paint_key_) return;
    // Recorded first: a paint that fails is not tried again until something changes.
    paint_key_ = std::move(paint);
    // The render's state first: it holds even when the stored silhouette cannot be drawn.
    tk::Interp& tk = chrome_.tk();
    if (render_error_) {
        camera_line_.set_text(UNAVAILABLE);
        chrome_.set_status(*render_error_);
    } else {
        camera_line_.set_text(PREPARING);
    }
    std::optional<CachedView> preview;
    try {
        preview = cached_view(recalc_.core(), masks_, key, chrome_.palette().fg);
    } catch (...) {
        // No picture of another view stays on show.
        tk.call(widgets_.view, "delete", "all");
        throw;
    }
    show_picture(preview->image, w, h);
    text(12, 12, "nw", preview_label(el), std::nullopt);
}

void ExploreView::paint_finished(const RenderKey& key, int w, int h, bool shortcut) {
    const analysis_core::Result& r = recalc_.result()->record;
    const bool measure = inputs_.flag("measure");
    const std::string units = inputs_.v("units");
    const bool link = inputs_.flag("link");
    PaintKey paint = FinishedPaint{key, w, h, measure, units, inputs_.v("font"), r.area_m2, link};
    if (paint == paint_key_) return;
    paint_key_ = std::move(paint);

    const double mpp = render_image_->mpp * key.size.second / h;
    show_picture(render_image_->image, w, h);
    if (measure) {
        // On the canvas colour, so the model never covers the figures. A record
        // without its dimensions still shows its picture, scale bar and camera line.
        double below = 0;
        try {
            below = backdrop(text(12, 12, "nw", measurements_text(r, units), chrome_.font_size()));
        } catch (const analysis_core::KeyError& e) {
            chrome_.set_status(std::string("Measurements unavailable: ") + e.what());
        }
        scale_bar_over(mpp, w, h, units, below);
    }
    std::optional<int> snapped;
    if (shortcut) snapped = recalc_.core().preview(r.code, key.az).angle;
    const bool inspection = inputs_.v("mode") == "Silhouette" && !link;
    camera_line_.set_text(camera_line(key.az, key.el, snapped, inspection));
}

}  // namespace view
