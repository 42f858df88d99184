/*
 * Carries out the table operations as commands of a Tk tree view. The first column may show a
 * shortened text, so `full_` keeps the full texts by item id and `values` answers from there.
 * Every write must therefore change both the widget and `full_`; otherwise a refresh would compare
 * new cells with outdated or shortened ones.
 */
#include "compare/tree_table.hpp"

namespace compare {

std::vector<std::string> TreeTable::texts(const tk::Obj& list) {
    std::vector<std::string> out;
    for (const auto& item : list.list(tk_.raw())) out.push_back(item.str());
    return out;
}

// Works on its own copy of the values, so the caller's full texts stay whole; without a `shorten_`
// function they pass unchanged.
std::vector<std::string> TreeTable::shown(std::vector<std::string> values) const {
    if (shorten_ && !values.empty()) values.front() = shorten_(values.front());
    return values;
}

bool TreeTable::exists(const std::string& id) {
    return tk_.to_bool(tk_.call(path_, "exists", id));
}

std::vector<std::string> TreeTable::values(const std::string& id) {
    if (auto found = full_.find(id); found != full_.end()) return found->second;
    return texts(tk_.call(path_, "item", id, "-values"));
}

void TreeTable::set_values(const std::string& id, const std::vector<std::string>& values) {
    tk_.call(path_, "item", id, "-values", shown(values));
    full_[id] = values;
}

void TreeTable::insert(const std::string& id, const std::vector<std::string>& values) {
    tk_.call(path_, "insert", "", "end", "-id", id, "-values", shown(values));
    full_[id] = values;
}

void TreeTable::shorten_first(std::function<std::string(const std::string&)> shorten) {
    shorten_ = std::move(shorten);
    // Always shortens from the full texts, so a new function never works on a text that was
    // already cut.
    for (const auto& [id, values] : full_) tk_.call(path_, "item", id, "-values", shown(values));
}

std::vector<std::string> TreeTable::children() {
    return texts(tk_.call(path_, "children", ""));
}

// `delete` takes a list of items: one element, so an id with blanks stays whole.
void TreeTable::remove(const std::string& id) {
    tk_.call(path_, "delete", std::vector<std::string>{id});
    full_.erase(id);
}

std::vector<std::string> TreeTable::selection() {
    return texts(tk_.call(path_, "selection"));
}

void TreeTable::set_selection(const std::vector<std::string>& ids) {
    tk_.call(path_, "selection", "set", ids);
}

void TreeTable::move(const std::string& id, std::size_t index) {
    // The empty parent is the tree's root, so the item stays at top level.
    tk_.call(path_, "move", id, "", index);
}

}  // namespace compare
