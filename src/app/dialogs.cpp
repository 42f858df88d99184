#include "app/window.hpp"
#include "tk/interp.hpp"

namespace app {

std::optional<std::filesystem::path> TkDialogs::save_file(const std::string& title,
                                                          const std::string& default_extension,
                                                          const std::vector<FileType>& types,
                                                          const std::string& initial_file) {
    tk::Obj list(Tcl_NewListObj(0, nullptr));
    for (const auto& type : types) {
        tk::Obj pair(tk::to_obj(std::vector<std::string>{type.label, type.pattern}));
        Tcl_ListObjAppendElement(nullptr, list.get(), pair.get());
    }
    const std::string chosen =
        tk_.text("tk_getSaveFile", "-parent", ".", "-title", title, "-defaultextension",
                 default_extension, "-filetypes", list, "-initialfile", initial_file);
    if (chosen.empty()) return std::nullopt;
    return std::filesystem::path(chosen);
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
