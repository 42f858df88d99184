#pragma once
// The page deck: a bar of tab buttons over a body in which exactly one page is
// placed at a time, filling the body, so the body's size never follows a page.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tk/callback.hpp"
#include "tk/interp.hpp"

namespace app {

class TabDeck {
  public:
    /// A themed frame `path` with its bar (packed on top) and body (filling the
    /// rest); the caller places the deck itself.
    TabDeck(tk::Interp& tk, std::string path);

    const std::string& path() const { return path_; }
    const std::string& bar() const { return bar_; }
    const std::string& body() const { return body_; }
    const std::vector<std::string>& pages() const { return pages_; }
    const std::vector<std::string>& buttons() const { return buttons_; }

    /// Adds a page (a child of `body`) with its tab button; the first page added
    /// is shown at once.
    void add(const std::string& page, const std::string& text);
    /// The page index of a page path name; Error when the deck has no such page.
    int index(const std::string& page) const;
    /// The path name of the page on show (empty before the first `add`).
    std::string select() const { return current_.value_or(""); }
    /// Shows `page` unless it is on show already; restyles the tab buttons and runs
    /// `on_change` after a change. Returns the page's path name.
    std::string select(const std::string& page);

    /// Run after a different page has been shown.
    std::function<void()> on_change;

  private:
    tk::Interp& tk_;
    std::string path_;
    std::string bar_;
    std::string body_;
    std::vector<std::string> pages_;
    std::vector<std::string> buttons_;
    std::vector<tk::Command> commands_;
    std::optional<std::string> current_;
};

}  // namespace app
