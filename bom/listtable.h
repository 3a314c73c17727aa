#pragma once

// The two lists as tables of typed cells, built once from a report and written by both
// the delimited writer and the workbook writer. Cells view the report's texts: a part
// text is held once, however many rows show it.

#include "bomfile.h"
#include "table.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// The extra fields of two items are the same when they are equal once the shorter has
/// been padded with empty fields: a missing field counts as empty. Bytes compare exactly.
bool SameExtraFields(const std::vector<std::string>& a, const std::vector<std::string>& b);

/// One part as the parts-count list tells parts apart: the same part text and extra
/// fields (SameExtraFields). Every output that merges items by part uses this.
bool SamePart(const Item& a, const Item& b);

class ListTable : public Table {
public:
    enum class Kind { AllParts, PartsCount };

    static_assert(MaxColumns == TBomFile::MaxColumns, "a list is as wide as a sheet may be");

    /// The list of the report: the all-parts list has a row per reference; the
    /// parts-count list a row per run of neighbouring items with the same part text and
    /// extra fields, items without references included. The header block is the title,
    /// bomPath and date; bom, bomPath and date must outlive the table.
    ListTable(Kind kind, const TBomFile& bom, std::string_view bomPath, std::string_view date);

    Kind kind() const { return kind_; }
    /// "All Parts" or "Parts Count", the sheet's name in a workbook.
    std::string Name() const override { return kind_ == Kind::AllParts ? "All Parts" : "Parts Count"; }
    /// The header block's three lines: the title, the report's path, the date-time line.
    std::size_t BlockLines() const override { return 3; }
    void Block(std::size_t line, std::vector<Cell>& cells) const override;
    /// The column names: the list's own columns, then the names of the extra columns
    /// (all of them texts of the report, source 0).
    const std::vector<std::string>& Columns() const { return columns_; }
    std::size_t ColumnCount() const override { return columns_.size(); }
    Cell Column(std::size_t c) const override { return Cell::OfReport(columns_[c], 0); }
    std::size_t RowCount() const override { return rows_.size(); }
    /// The cells of row i, one per column: empty texts where an item has fewer extra
    /// fields than the table has columns; every text of the report, source 0.
    void Row(std::size_t i, std::vector<Cell>& cells) const override;

private:
    // Eight bytes a row, a list of 10,000 rows in 80 KB: every page a list holds is a
    // page the system must hand the process first.
    struct RowOf {
        std::uint32_t item;  // its index in the report's items
        std::uint32_t ref;   // which reference of the item; none when it has none
    };

    Kind kind_;
    std::string_view block_[3];
    std::vector<std::string> columns_;
    std::size_t extraColumns_;
    const std::vector<Item>& items_;
    std::vector<RowOf> rows_;
    std::vector<std::int64_t> quantities_;  // the parts-count lines' quantities, a row each
};

}  // namespace kelvo
