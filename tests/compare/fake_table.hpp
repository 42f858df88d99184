/*
 * Rows sit in one vector whose order is the display order, and the selection is a separate list of
 * ids. Lookups go through find, a linear search by id, and the calls that change the table raise
 * the counter, apart from move. A test can therefore tell whether a refresh touched the table at
 * all.
 */
#pragma once
// The table interface over a plain list, with a count of the writes, for the
// refresh and sort rules without a window.

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "compare/table.hpp"

class FakeTable : public compare::Table {
  public:
    struct Item {
        std::string id;
        std::vector<std::string> values;
    };
    std::vector<Item> items;
    std::vector<std::string> selected;
    int writes = 0;  // inserts, rewrites, deletions and selection changes

    bool exists(const std::string& id) override { return find(id) != items.end(); }
    // The id must be present: find returns the end iterator for an unknown one, and it is
    // dereferenced here without a check.
    std::vector<std::string> values(const std::string& id) override { return find(id)->values; }
    void set_values(const std::string& id, const std::vector<std::string>& v) override {
        find(id)->values = v;
        ++writes;
    }
    void insert(const std::string& id, const std::vector<std::string>& v) override {
        items.push_back({id, v});
        ++writes;
    }
    std::vector<std::string> children() override {
        std::vector<std::string> ids;
        for (const auto& i : items) ids.push_back(i.id);
        return ids;
    }
    void remove(const std::string& id) override {
        items.erase(find(id));
        // The id leaves the selection together with its row.
        std::erase(selected, id);
        ++writes;
    }
    std::vector<std::string> selection() override {
        // In display order, as the tree view reports it.
        std::vector<std::string> ids;
        for (const auto& i : items)
            if (std::find(selected.begin(), selected.end(), i.id) != selected.end())
                ids.push_back(i.id);
        return ids;
    }
    void set_selection(const std::vector<std::string>& ids) override {
        selected = ids;
        ++writes;
    }
    void move(const std::string& id, std::size_t index) override {
        auto it = find(id);
        // Copied first, because erase invalidates the iterator. The index counts positions after
        // the removal: moving the first of three rows to 2 puts it last, and larger values are
        // clamped to the end.
        Item item = *it;
        items.erase(it);
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(std::min(index, items.size())),
                     item);
    }
    std::vector<std::string> column(std::size_t c) {
        std::vector<std::string> texts;
        for (const auto& i : items) texts.push_back(i.values.at(c));
        return texts;
    }

  private:
    std::vector<Item>::iterator find(const std::string& id) {
        return std::find_if(items.begin(), items.end(), [&](const Item& i) { return i.id == id; });
    }
};
