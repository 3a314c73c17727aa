#pragma once

// The writers of a report's outputs, each from the list tables built once for it.

#include "bomfile.h"
#include "failure.h"
#include "listtable.h"

#include <string>
#include <vector>

namespace kelvo {

/// Writes the list at path, the delimiter ("," or a tab) between columns; nothing, or a failure naming
/// the list (FileInUse when a spreadsheet program has it open, FileError for more columns
/// than a sheet holds). The list replaces an older one only once it is complete.
Result WriteList(const ListTable& table, const std::string& path, const std::string& delimiter);

/// Writes a workbook at path with a sheet per table, each the header block, an empty row,
/// the column header row (bold, frozen, with an autofilter) and the table's rows. Texts
/// are UTF-8: as they stand when every text of the report is UTF-8, else decoded from
/// encoding (any name iconv knows); a byte that does not decode, or a character no cell
/// may hold, becomes U+FFFD, and warning then says how many (each byte of the report
/// counted once). The workbook is read back whole before it replaces an older one.
/// Nothing, or a FileError naming the workbook (FileInUse when a spreadsheet program has
/// it open). The library's temporary files go beside it; none of its own diagnostics
/// reaches stderr.
Result WriteWorkbook(const std::vector<const ListTable*>& sheets, const TBomFile& bom, const std::string& path,
                     const std::string& encoding, std::string& warning);

}  // namespace kelvo
