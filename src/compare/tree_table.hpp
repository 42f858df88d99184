#pragma once
// The table interface over a ttk::treeview of top-level items.

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compare/table.hpp"
#include "tk/interp.hpp"

namespace compare {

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

    /// The first column shows `shorten` of its text (the full texts stay the
    /// items' values for the table's rules); every item is shown anew.
    void shorten_first(std::function<std::string(const std::string&)> shorten);

  private:
    std::vector<std::string> texts(const tk::Obj& list);
    std::vector<std::string> shown(std::vector<std::string> values) const;
    tk::Interp& tk_;
    std::string path_;
    std::function<std::string(const std::string&)> shorten_;
    std::map<std::string, std::vector<std::string>> full_;  // by item id
};

}  // namespace compare
