#include <system_error>

#include "app/dialogs.hpp"
#include "app/prefs.hpp"
#include "tk/interp.hpp"

namespace app {

namespace {

bool is_folder(const std::filesystem::path& path) {
    // With the error code overload, a path that cannot be examined gives false instead of an
    // exception.
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

TkDialogs::TkDialogs(tk::Interp& tk) : TkDialogs(tk, home_folder()) {}

TkDialogs::TkDialogs(tk::Interp& tk, std::filesystem::path home)
    : tk_(tk), home_(std::move(home)) {}

// Tk's file dialog keeps its hidden-files setting in variables of its own
// namespace, made when its code is loaded; loading it first lets us set them.
// Done once, so that the dialog's "Show hidden files" choice lasts the run.
void TkDialogs::hide_dot_files() {
    if (dot_files_hidden_) return;
    dot_files_hidden_ = true;
    // An empty answer means the dialog's code is not loaded yet. Loading it after the variables
    // were set could put its defaults over them.
    if (tk_.text("info", "commands", "::tk::dialog::file::").empty())
        tk_.call("auto_load", "::tk::dialog::file::");
    // The first variable hides dot files, the second shows the check button that brings them back.
    for (const auto& [name, value] : {std::pair{"::tk::dialog::file::showHiddenVar", 0},
                                      std::pair{"::tk::dialog::file::showHiddenBtn", 1}}) {
        if (!Tcl_SetVar2Ex(tk_.raw(), name, nullptr, Tcl_NewIntObj(value),
                           TCL_GLOBAL_ONLY | TCL_LEAVE_ERR_MSG))
            throw tk::Error(Tcl_GetStringResult(tk_.raw()));
    }
}

std::optional<std::filesystem::path> TkDialogs::save_file(const std::string& title,
                                                          const std::string& default_extension,
                                                          const std::vector<FileType>& types,
                                                          const std::string& initial_file) {
    // Tk wants a list of label and pattern pairs, such as {JSON *.json}, so each type becomes a
    // nested list.
    tk::Obj list(Tcl_NewListObj(0, nullptr));
    for (const auto& type : types) {
        tk::Obj pair(tk::to_obj(std::vector<std::string>{type.label, type.pattern}));
        Tcl_ListObjAppendElement(nullptr, list.get(), pair.get());
    }
    hide_dot_files();
    // Never the working folder: started from a checkout, that is the source tree.
    const std::filesystem::path folder =
        last_folder_ && is_folder(*last_folder_) ? *last_folder_ : home_;
    const std::string chosen = tk_.text(
        "tk_getSaveFile", "-parent", ".", "-title", title, "-defaultextension", default_extension,
        "-filetypes", list, "-initialfile", initial_file, "-initialdir", folder.string());
    // Tk returns an empty name when the user cancels; last_folder_ then stays as it was.
    if (chosen.empty()) return std::nullopt;
    const std::filesystem::path path(chosen);
    last_folder_ = path.parent_path();
    return path;
}

void TkDialogs::error(const std::string& title, const std::string& message) {
    tk_.call("tk_messageBox", "-parent", ".", "-icon", "error", "-type", "ok", "-title", title,
             "-message", message);
}

void TkDialogs::info(const std::string& title, const std::string& message) {
    tk_.call("tk_messageBox", "-parent", ".", "-icon", "info", "-type", "ok", "-title", title,
             "-message", message);
}

}  // namespace app
