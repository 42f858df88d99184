#pragma once
// The comparison table's state and its updates, written against a small table
// interface so that the rules (in-place updates, kept selection, sort order) hold
// the same for the toolkit's tree view and for a plain list in tests.

#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "compare/rows.hpp"

namespace compare {

/// The operations of a table of items with ids and cell texts, as the refresh and
/// the sort use them. Ids and texts are plain data.
class Table {
  public:
    virtual ~Table() = default;
    virtual bool exists(const std::string& id) = 0;
    virtual std::vector<std::string> values(const std::string& id) = 0;
    virtual void set_values(const std::string& id, const std::vector<std::string>& values) = 0;
    /// Appends an item at the end.
    virtual void insert(const std::string& id, const std::vector<std::string>& values) = 0;
    /// Top-level items in display order.
    virtual std::vector<std::string> children() = 0;
    virtual void remove(const std::string& id) = 0;
    /// Selected ids in display order.
    virtual std::vector<std::string> selection() = 0;
    virtual void set_selection(const std::vector<std::string>& ids) = 0;
    virtual void move(const std::string& id, std::size_t index) = 0;
};

/// Room a heading needs beside its text (the heading's border and padding), and a
/// cell (the tree view's cell padding), in pixels.
inline constexpr int HEADING_PAD = 12;
inline constexpr int CELL_PAD = 10;

/// Text width in pixels in some font.
using Measure = std::function<int(const std::string&)>;

/// The width of each column: the widest of its heading (`heading` measures in the
/// heading font) and its cells in `rows` (`cell` measures in the row font), each
/// with its padding, and never below the column's own width.
std::array<int, COLUMNS.size()> column_widths(const std::vector<std::vector<std::string>>& rows,
                                              const Measure& heading, const Measure& cell);

/// What the table was last filled from, and the sort directions of its columns.
class CompareTable {
  public:
    /// Rebuilds the rows for `key` unless it equals the last one, and brings the
    /// table up to date in place: changed texts rewritten, new rows appended, gone
    /// rows deleted, the selection kept (the first two rows after a mode change).
    /// `args_of` gives an animal's condition args; `ref_code` is the reference
    /// animal's code, if it has one. Rows are computed whole before anything
    /// changes, so an error leaves table and state as they were.
    /// Returns false when the key was unchanged and nothing was done.
    template <typename ArgsOf>
    bool refresh(const analysis_core::Core& core, const CompareKey& key,
                 const std::optional<std::string>& ref_code, ArgsOf&& args_of, Table& table) {
        if (key_ && *key_ == key) return false;
        auto rows = compute_rows(core, key.mode, key.snapshots, args_of);
        set_differences(rows, reference_force(rows, ref_code));
        update(key, std::move(rows), table);
        return true;
    }

    /// Sorts the table's items by column `col`: ascending on the first click, then
    /// flipping; numbers before texts; stable in both directions.
    void sort(const std::string& col, Table& table);

    /// The rows in computation order (what the CSV export writes).
    const std::vector<Row>& comparison() const { return comparison_; }
    /// The row shown under `id`, or null.
    const Row* row(const std::string& id) const;
    const std::vector<std::string>& ids() const { return ids_; }
    const std::optional<CompareKey>& key() const { return key_; }

  private:
    void update(const CompareKey& key, std::vector<Row> rows, Table& table);

    std::vector<Row> comparison_;
    std::vector<std::string> ids_;             // row ids in computation order
    std::map<std::string, std::size_t> rows_;  // row id to its index in comparison_
    std::optional<CompareKey> key_;
    std::optional<std::string> previous_mode_;
    std::map<std::string, bool> sort_reverse_;
};

}  // namespace compare
