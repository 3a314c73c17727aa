#pragma once

// The writers of a report's outputs, each from the list tables built once for it.

#include "bomfile.h"
#include "failure.h"
#include "listtable.h"

#include <string>
#include <vector>

namespace kelvo {

/// Writes the list at path, the delimiter between columns; nothing, or a failure naming
/// the list (FileInUse when a spreadsheet program has it open, FileError for more columns
/// than a sheet holds). The list replaces an older one only once it is complete.
Result WriteList(const ListTable& table, const std::string& path, const std::string& delimiter);

/// What a workbook could not show of its report's texts: each such character is U+FFFD
/// ("\xEF\xBF\xBD") there. The lists hold the report's bytes unchanged.
struct DecodeWarning {
    std::string report;
    std::string workbook;
    std::string codePage;         ///< the code page the report was read in; "" for UTF-8 text
    std::size_t unreadable = 0;   ///< bytes that are no character in that code page
    std::size_t notForCells = 0;  ///< characters no cell may hold (U+FFFE, U+FFFF)

    bool Any() const { return unreadable > 0 || notForCells > 0; }
    /// The warning in one line, as kelvo-convert prints it after the report's name.
    std::string Text() const;
};

/// Writes a workbook at path with a sheet per table, each the header block, an empty row,
/// the column header row (bold, frozen, with an autofilter) and the table's rows. Texts
/// are UTF-8: as they stand when every text of the report is UTF-8, else decoded from
/// encoding (any name iconv knows); a byte that does not decode, or a character no cell
/// may hold, becomes U+FFFD, and warning then counts them (each byte of the report counted
/// once; report and workbook are the caller's). The workbook is read back whole before
/// it replaces an older one.
/// Nothing, or a FileError naming the workbook (FileInUse when a spreadsheet program has
/// it open); a workbook that would be the report itself is never written.
Result WriteWorkbook(const std::vector<const ListTable*>& sheets, const TBomFile& bom, const std::string& bomPath,
                     const std::string& path, const std::string& encoding, DecodeWarning& warning);

}  // namespace kelvo
