#pragma once
// The window's chrome: the header with the manual button, the toolbar, the footer
// with its status line and the book link, and the page deck with the three page
// frames. The pages reach it as `window::Chrome`.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/deck.hpp"
#include "tk/handlers.hpp"
#include "tk/interp.hpp"
#include "tk/text_fit.hpp"
#include "tk/variable.hpp"
#include "window/chrome.hpp"
#include "window/inputs.hpp"

namespace app {

/// What the chrome's buttons, link and deck ask of the window.
struct FrameActions {
    std::function<void()> open_manual;
    std::function<void()> reset;
    std::function<void()> help;
    std::function<void()> export_result;
    std::function<void()> open_book;
    std::function<void()> tab_changed;
    /// The window's least size is measured again.
    std::function<void()> refit;
};

class Frame final : public window::Chrome {
  public:
    Frame(tk::Interp& tk, window::Inputs& inputs, std::unique_ptr<window::Dialogs> dialogs,
          FrameActions actions);

    /// Lays out `.outer`: header, toolbar, footer and the deck with its page frames,
    /// which the pages fill.
    void build();

    tk::Interp& tk() override { return tk_; }
    const window::Palette& palette() const override { return palette_; }
    int font_size() const override;
    std::string select() override { return tabs_->select(); }
    std::string select(const std::string& page) override { return tabs_->select(page); }
    int index(const std::string& page) const override { return tabs_->index(page); }
    const std::string& explore_page() const override { return explore_; }
    const std::string& compare_page() const override { return compare_; }
    const std::string& graphs_page() const override { return graphs_; }
    void set_status(const std::string& text) override;
    window::Dialogs& dialogs() override { return *dialogs_; }
    bool full() const override { return full_; }
    void set_full(bool on) override { full_ = on; }
    void refit_window() override { actions_.refit(); }

    void set_palette(const window::Palette& palette) { palette_ = palette; }
    /// The book link's colours and font at the text size.
    void theme_link(int size, const std::string& link);
    /// On a screen too short for the window's need the status line keeps to one
    /// line, so the pages keep that room; the count follows the screen and the text
    /// size, never the text.
    void status_line_lines(bool short_screen);

    const TabDeck& tabs() const { return *tabs_; }
    const std::string& status_var() const { return status_->name(); }
    std::string status() const { return status_->str(); }
    const std::string& book_link() const { return book_link_; }
    /// The footer's fixed lines below the status line, top first.
    const std::vector<std::string>& footer_lines() const { return footer_lines_; }

  private:
    void ui_header(const std::string& outer);
    void ui_toolbar(const std::string& outer);
    void ui_footer(const std::string& outer);
    void ui_status_line(const std::string& path);
    /// `first` runs before the room is measured, on every change of the footer.
    void fit_status_line_to(const std::string& footer, std::function<void()> first);
    void ui_deck(const std::string& outer);

    tk::Interp& tk_;
    window::Inputs& inputs_;
    std::unique_ptr<window::Dialogs> dialogs_;
    FrameActions actions_;
    tk::Handlers handlers_;
    window::Palette palette_;
    bool full_ = false;
    std::unique_ptr<tk::StringVar> status_;
    std::unique_ptr<tk::FittedLabel> status_line_;
    std::unique_ptr<TabDeck> tabs_;
    std::string explore_, compare_, graphs_;
    std::string manual_button_, book_link_;
    std::vector<std::string> footer_lines_;
};

}  // namespace app
