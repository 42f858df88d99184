// The Compare page's silhouette panel: the coalescing timer and the drawing.

#include "compare/compare_page.hpp"
#include "compare/picture.hpp"

namespace comparison {

void ComparePage::queue_compare_draw() {
    if (job_.armed()) return;
    job_.arm(35, [this] { flush_compare_draw(); });
}

void ComparePage::flush_compare_draw() {
    if (window_.select() == window_.compare_page()) draw_compare();
}

void ComparePage::draw_compare() {
    const int W = tk_.to_int(tk_.call("winfo", "width", canvas_));
    const int H = tk_.to_int(tk_.call("winfo", "height", canvas_));
    if (W < 10 || H < 10) return;
    std::vector<const Row*> selected;
    for (const auto& id : selected_ids())
        if (const Row* row = table_.row(id)) selected.push_back(row);
    const auto items = panel_items(window_.core(), selected);
    const auto& palette = window_.palette();
    auto key = panel_key(W, H, palette.fg, palette.muted, selected.size(), items);
    if (draw_key_ == key) return;
    draw_key_ = std::move(key);
    tk_.call(canvas_, "delete", "all");
    images_.clear();
    for (const auto& draw : panel_layout(W, H, palette.fg, palette.muted, items, selected.size()))
        draw_item(draw);
}

void ComparePage::draw_item(const PanelDraw& draw) {
    if (const auto* line = std::get_if<PanelLine>(&draw)) {
        if (line->width > 0)
            tk_.call(canvas_, "create", "line", line->x0, line->y0, line->x1, line->y1, "-fill",
                     line->color, "-width", line->width);
        else
            tk_.call(canvas_, "create", "line", line->x0, line->y0, line->x1, line->y1, "-fill",
                     line->color);
    } else if (const auto* picture = std::get_if<PanelPicture>(&draw)) {
        const auto mask = masks_.compare_mask(picture->png);
        const imaging::Image rgba = silhouette_picture(*mask, picture->mirror, picture->sw,
                                                       picture->sh, window_.palette().fg);
        tk::Photo photo(tk_);
        photo.put_rgba(rgba.pixels.data(), rgba.width, rgba.height);
        images_.push_back(std::move(photo));
        tk_.call(canvas_, "create", "image", picture->x, picture->y, "-image",
                 images_.back().name(), "-anchor", "s");
    } else if (const auto* text = std::get_if<PanelText>(&draw)) {
        if (text->wrap != 0)
            tk_.call(canvas_, "create", "text", text->x, text->y, "-text", text->text, "-anchor",
                     text->anchor, "-fill", text->color, "-width", text->wrap);
        else
            tk_.call(canvas_, "create", "text", text->x, text->y, "-text", text->text, "-anchor",
                     text->anchor, "-fill", text->color);
    }
}

}  // namespace comparison
