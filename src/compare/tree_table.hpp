/*
 * Declares a Table whose rows live in a Tk widget: the object itself holds just the interpreter
 * and the widget's path, and its overrides pass ids and cell texts between the caller and that
 * widget.
 */
#pragma once
// The table interface over a ttk::treeview of top-level items.

#include <string>
#include <vector>

#include "compare/table.hpp"
#include "tk/interp.hpp"

namespace comparison {

class TreeTable : public Table {
  public:
    TreeTable(tk::Interp& tk, std::string path) : tk_(tk), path_(std::move(path)) {}

    bool exists(const std::string& id) override;
    std::vector<std::string> values(const std::string& id) override;
    void set_values(const std::string& id, const std::vector<std::string>& values) override;
    void insert(const std::string& id, const std::vector<std::string>& values) override;
    std::vector<std::string> children() override;
    void remove(const std::string& id) override;
    std::vector<std::string> selection() override;
    void set_selection(const std::vector<std::string>& ids) override;
    void move(const std::string& id, std::size_t index) override;

  private:
    std::vector<std::string> texts(const tk::Obj& list);
    // Held by reference, so the interpreter must outlive this object.
    tk::Interp& tk_;
    // Used as the command name that starts each widget call.
    std::string path_;
};

}  // namespace comparison
