/*
 * Brings a displayed table in line with freshly computed rows and sorts it on request. `update`
 * first changes the items in the `Table`, then replaces the stored rows, ids and key together, and
 * last restores the selection, which needs the new ids. Sorting only moves displayed items, so the
 * stored rows keep their computation order.
 */
#include "compare/table.hpp"

#include <algorithm>

namespace compare {

std::array<int, COLUMNS.size()> column_widths(const std::vector<std::vector<std::string>>& rows,
                                              const Measure& heading, const Measure& cell) {
    std::array<int, COLUMNS.size()> widths{};
    for (std::size_t c = 0; c < COLUMNS.size(); ++c) {
        int width = std::max(COLUMNS[c].width, heading(COLUMNS[c].heading) + HEADING_PAD);
        for (const auto& texts : rows)
            if (c < texts.size()) width = std::max(width, cell(texts[c]) + CELL_PAD);
        widths[c] = width;
    }
    return widths;
}

// The pointer leads into `comparison_` and is valid only until the next `update` replaces the
// rows.
const Row* CompareTable::row(const std::string& id) const {
    auto found = rows_.find(id);
    return found == rows_.end() ? nullptr : &comparison_[found->second];
}

void CompareTable::update(const CompareKey& key, std::vector<Row> rows, Table& table) {
    // Read before any item is removed, since a removed item also leaves the selection.
    const std::vector<std::string> remembered = table.selection();

    std::map<std::string, std::size_t> map;
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::string id = row_id(key.mode, i, rows[i]);
        // For a repeated id the later row wins in the map and in the shown texts, while the id is
        // listed once.
        if (map.insert_or_assign(id, i).second) ids.push_back(id);
        auto texts = cells(rows[i]);
        if (!table.exists(id))
            table.insert(id, texts);
        else if (table.values(id) != texts)
            table.set_values(id, texts);
    }
    for (const auto& id : table.children())
        if (!map.contains(id)) table.remove(id);

    // Before the first refresh `previous_mode_` is empty and so differs from any mode, which
    // selects the first two rows.
    const bool mode_changed = previous_mode_ != key.mode;
    comparison_ = std::move(rows);
    rows_ = std::move(map);
    ids_ = std::move(ids);
    key_ = key;
    previous_mode_ = key.mode;

    std::vector<std::string> kept;
    if (mode_changed) {
        kept.assign(ids_.begin(), ids_.begin() + std::min<std::size_t>(2, ids_.size()));
    } else {
        for (const auto& id : remembered)
            if (rows_.contains(id)) kept.push_back(id);
    }
    if (table.selection() != kept) table.set_selection(kept);
}

void CompareTable::sort(const std::string& col, Table& table) {
    auto previous = sort_reverse_.find(col);
    // The first sort of a column is ascending, the second descending, the third ascending again;
    // each column remembers its own direction.
    const bool descending = previous == sort_reverse_.end() ? false : !previous->second;
    sort_reverse_[col] = descending;

    std::size_t column = 0;
    while (column < COLUMNS.size() && col != COLUMNS[column].id) ++column;
    std::vector<std::pair<SortKey, std::string>> items;
    for (auto& id : table.children()) {
        auto values = table.values(id);
        items.emplace_back(sort_key(column < values.size() ? values[column] : std::string()), id);
    }
    // Descending swaps the operands instead of negating the result, which keeps a strict ordering
    // and leaves equal cells in their present order.
    std::stable_sort(items.begin(), items.end(), [descending](const auto& a, const auto& b) {
        return descending ? b.first < a.first : a.first < b.first;
    });
    // Going up from index 0, each move leaves the items already placed before it where they are.
    for (std::size_t i = 0; i < items.size(); ++i) table.move(items[i].second, i);
}

}  // namespace compare
