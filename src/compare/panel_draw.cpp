// The Compare page's silhouette panel: the coalescing timer and the drawing.

#include "compare/compare_page.hpp"
#include "compare/picture.hpp"

namespace compare {

// Only the first request of a burst arms the timer. Later ones return at once and don't push it
// back, so the burst ends in one drawing made from the state found when the timer fires.
void ComparePage::queue_compare_draw() {
    if (job_.armed()) return;
    job_.arm(35, [this] { flush_compare_draw(); });
}

void ComparePage::flush_compare_draw() {
    // The page is checked when the timer fires, not when the drawing was asked for; a request that
    // comes due while another page is selected is dropped, not kept.
    if (chrome_.select() == chrome_.compare_page()) draw_compare();
}

void ComparePage::draw_compare() {
    const int W = tk_.to_int(tk_.call("winfo", "width", canvas_));
    const int H = tk_.to_int(tk_.call("winfo", "height", canvas_));
    // Tk reports a width and height of 1 for a window not laid out yet. Leaving before the key is
    // stored lets the next request draw.
    if (W < 10 || H < 10) return;
    std::vector<const Row*> selected;
    for (const auto& id : selected_ids())
        if (const Row* row = table_.row(id)) selected.push_back(row);
    const auto items = panel_items(recalc_.core(), selected);
    const auto& palette = chrome_.palette();
    const PanelMargins margins = this->margins(W, items);
    auto key = panel_key(W, H, palette.fg, palette.muted, selected.size(), items, margins);
    // With an equal key the canvas already shows this drawing, so its items and `placed_` stay as
    // they are.
    if (draw_key_ == key) return;
    draw_key_ = std::move(key);
    tk_.call(canvas_, "delete", "all");
    placed_ = 0;
    // The last drawing's photos wait in `pictures_` while `draw_item` moves those still wanted
    // back to `drawn_`. What is left after the loop is freed. The `clear` matters because a
    // moved-from container has no promised content.
    pictures_ = std::move(drawn_);
    drawn_.clear();
    for (const auto& draw :
         panel_layout(W, H, palette.fg, palette.muted, items, selected.size(), margins))
        draw_item(draw);
    pictures_.clear();
}

PanelMargins ComparePage::margins(int width, const std::vector<PanelItem>& items) {
    const int line = line_height();
    int name_lines = 1;
    if (!items.empty()) {
        // Each item gets an equal share of the width less 8 px: 800 px and four items give 800 / 4
        // - 8 = 192. The name that wraps to the most lines sets the bottom margin for all.
        const int wrap = static_cast<int>(width / static_cast<double>(items.size()) - 8);
        const auto width_of = [this](const std::string& text) {
            return measure("TkDefaultFont", text);
        };
        for (const auto& item : items)
            name_lines = std::max(name_lines, wrapped_lines(row_name(*item.row), wrap, width_of));
    }
    return panel_margins(line, name_lines);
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
        // The text colour is part of the key because it is baked into the pixels, so a palette
        // change makes new photos.
        PictureKey key{picture->png, picture->mirror, picture->sw, picture->sh,
                       chrome_.palette().fg};
        auto found = drawn_.find(key);
        if (found == drawn_.end()) {
            // `extract` hands over the map node itself, so the photo is neither copied nor made
            // again.
            if (auto kept = pictures_.extract(key)) {
                found = drawn_.insert(std::move(kept)).position;
            } else {
                const auto mask = masks_.compare_mask(picture->png);
                const imaging::Image rgba =
                    silhouette_picture(*mask, key.mirror, key.sw, key.sh, key.colour);
                tk::Photo photo(tk_);
                photo.put_rgba(rgba.pixels.data(), rgba.width, rgba.height);
                // The key is moved only here, after its fields have served to build the picture.
                found = drawn_.emplace(std::move(key), std::move(photo)).first;
            }
        }
        // Counts placed pictures, not photos: two items with equal keys share one photo but add
        // two.
        ++placed_;
        tk_.call(canvas_, "create", "image", picture->x, picture->y, "-image", found->second.name(),
                 "-anchor", "s");
    } else if (const auto* text = std::get_if<PanelText>(&draw)) {
        if (text->wrap != 0)
            tk_.call(canvas_, "create", "text", text->x, text->y, "-text", text->text, "-anchor",
                     text->anchor, "-fill", text->color, "-width", text->wrap);
        else
            tk_.call(canvas_, "create", "text", text->x, text->y, "-text", text->text, "-anchor",
                     text->anchor, "-fill", text->color);
    }
}

}  // namespace compare
