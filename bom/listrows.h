#pragma once

// What the delimited lists and the workbook share: the table's size, its extra columns,
// the columns of each list and the runs of rows that one parts-count line stands for.

#include "bomfile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

/// How many rows the table holds (it ends at the first row whose No is 0), and how many
/// extra columns both lists carry: as many as the row with the most extra fields has.
struct TableShape {
    std::int32_t rows = 0;
    std::size_t extraColumns = 0;
};
TableShape ShapeOf(const TBomFile& bom);

/// The column header of each list: its own columns, then the names of the extra columns.
std::vector<std::string> AllPartsColumns(const TBomFile& bom, const TableShape& shape);
std::vector<std::string> PartsCountColumns(const TBomFile& bom, const TableShape& shape);

/// The rows from row i on that share one parts-count line (neighbours with the same part
/// text and extra fields), and the sum of the quantities of the item lines among them,
/// each item line counted once.
struct CountRun {
    std::int32_t rows = 0;
    std::int64_t qty = 0;
};
CountRun CountRunAt(const TBomFile& bom, std::int32_t i, std::int32_t tableRows);

}  // namespace kelvo
