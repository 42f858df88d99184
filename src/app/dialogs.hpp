#pragma once
// The real save-file dialog and message boxes.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "window/chrome.hpp"

namespace tk {
class Interp;
}

namespace app {

/// The real dialogs: tk_getSaveFile and tk_messageBox over the root window.
/// A save dialog opens in the folder of the last save of this run, else in the
/// home folder, and hides dot files (its "Show hidden files" button shows them).
class TkDialogs : public window::Dialogs {
  public:
    /// The home folder is $HOME, else the user's entry in the password file.
    explicit TkDialogs(tk::Interp& tk);
    TkDialogs(tk::Interp& tk, std::filesystem::path home);
    std::optional<std::filesystem::path> save_file(const std::string& title,
                                                   const std::string& default_extension,
                                                   const std::vector<FileType>& types,
                                                   const std::string& initial_file) override;
    void error(const std::string& title, const std::string& message) override;
    void info(const std::string& title, const std::string& message) override;

  private:
    void hide_dot_files();

    tk::Interp& tk_;
    std::filesystem::path home_;
    std::optional<std::filesystem::path> last_folder_;
    bool dot_files_hidden_ = false;
};

}  // namespace app
