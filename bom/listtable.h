#pragma once

// The two lists as tables of typed cells, built once from a report and written by both
// the delimited writer and the workbook writer. Cells view the report's texts: a part
// text is held once, however many rows show it.

#include "bomfile.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// A text (of the report, or of the list itself) or a whole number a spreadsheet can sum.
struct Cell {
    std::string_view Text;
    std::int64_t Number = 0;
    bool IsNumber = false;
};

class ListTable {
public:
    enum class Kind { AllParts, PartsCount };

    static constexpr std::size_t MaxColumns = TBomFile::MaxColumns;
    static std::string TooManyColumns() { return "more than 16384 columns, the most a spreadsheet holds"; }

    /// The list of the report: the all-parts list has a row per reference; the
    /// parts-count list a row per run of neighbouring items with the same part text and
    /// extra fields, items without references included. The header block is the title,
    /// bomPath and date; bom, bomPath and date must outlive the table.
    ListTable(Kind kind, const TBomFile& bom, std::string_view bomPath, std::string_view date);

    Kind kind() const { return kind_; }
    /// "All Parts" or "Parts Count", the sheet's name in a workbook.
    const char* Name() const { return kind_ == Kind::AllParts ? "All Parts" : "Parts Count"; }
    /// The header block's three lines: the title, the report's path, the date-time line.
    std::string_view Block(int line) const { return block_[line]; }
    /// The column names: the list's own columns, then the names of the extra columns.
    const std::vector<std::string>& Columns() const { return columns_; }
    std::size_t RowCount() const { return rows_.size(); }
    /// The cells of row i, one per column: empty texts where an item has fewer extra
    /// fields than the table has columns. Fills cells anew, reusing its storage.
    void Row(std::size_t i, std::vector<Cell>& cells) const;

private:
    struct RowOf {
        const Item* item;
        std::size_t ref;   // which reference of the item; none when it has none
        std::int64_t qty;  // the parts-count line's quantity
    };

    Kind kind_;
    std::string_view block_[3];
    std::vector<std::string> columns_;
    std::size_t extraColumns_;
    std::vector<RowOf> rows_;
};

}  // namespace kelvo
