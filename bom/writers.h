#pragma once

// The writers of a report's outputs, each from the list tables built once for it.

#include "bomfile.h"
#include "failure.h"
#include "listtable.h"

#include <string>
#include <vector>

namespace kelvo {

/// Writes the list at path, the delimiter between columns; nothing, or a failure naming
/// the list. The list replaces an older one only once it is complete.
Result WriteList(const ListTable& table, const std::string& path, const std::string& delimiter);

/// Writes a workbook at path with a sheet per table, each the header block, an empty row,
/// the column header row (bold, frozen, with an autofilter) and the table's rows. Texts
/// are UTF-8: as they stand when every text of the report is UTF-8, else decoded from
/// encoding (any name iconv knows), each byte that does not decode a U+FFFD counted in
/// undecoded. Nothing, or a FileError naming the workbook; a workbook that would be the
/// report itself is never written.
Result WriteWorkbook(const std::vector<const ListTable*>& sheets, const TBomFile& bom, const std::string& bomPath,
                     const std::string& path, const std::string& encoding, std::size_t& undecoded);

}  // namespace kelvo
