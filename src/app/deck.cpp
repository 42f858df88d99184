/*
 * Keeps parallel lists, pages_, buttons_ and commands_, in which one position stands for one tab.
 * The constructor builds the frame, bar and body; add appends a tab, and its button's command
 * leads back to select. select looks the page up through index, swaps the placed page and restyles
 * the buttons.
 */
#include "app/deck.hpp"

#include "tk/path.hpp"

namespace app {

TabDeck::TabDeck(tk::Interp& tk, std::string path)
    : tk_(tk),
      path_(std::move(path)),
      bar_(tk::child(path_, "bar")),
      body_(tk::child(path_, "body")) {
    tk_.call("ttk::frame", path_);
    tk_.call("ttk::frame", bar_);
    tk_.call("ttk::frame", body_);
    tk_.call("pack", bar_, "-side", "top", "-fill", "x");
    tk_.call("pack", body_, "-side", "top", "-fill", "both", "-expand", 1);
}

void TabDeck::add(const std::string& page, const std::string& text) {
    pages_.push_back(page);
    const std::string button = tk::child(bar_, "tab" + std::to_string(buttons_.size()));
    commands_.emplace_back(tk_, std::function<void()>([this, page] { select(page); }), "tab");
    tk_.call("ttk::button", button, "-text", text, "-style", "TButton", "-command",
             commands_.back().name());
    tk_.call("pack", button, "-side", "left", "-padx", std::vector<std::string>{"0", "3"});
    buttons_.push_back(button);
    // The button must already be in buttons_ here, because select restyles buttons_[i] for each
    // entry of pages_.
    if (!current_) select(page);
}

int TabDeck::index(const std::string& page) const {
    for (std::size_t i = 0; i < pages_.size(); ++i)
        if (pages_[i] == page) return static_cast<int>(i);
    throw tk::Error("no page " + page + " in the deck");
}

std::string TabDeck::select(const std::string& page) {
    const std::string& target = pages_[static_cast<std::size_t>(index(page))];
    if (current_ == target) return target;
    // Without this the old page would stay placed in the body together with the new one.
    if (current_) tk_.call("place", "forget", *current_);
    current_ = target;
    tk_.call("place", target, "-in", body_, "-x", 0, "-y", 0, "-relwidth", 1, "-relheight", 1);
    for (std::size_t i = 0; i < pages_.size(); ++i)
        tk_.call(buttons_[i], "configure", "-style",
                 pages_[i] == target ? "ActiveTab.TButton" : "TButton");
    // Runs last, so the callback finds current_ and the button styles already on the new page.
    if (on_change) on_change();
    return target;
}

}  // namespace app
