#pragma once

// The writers of every output, each taking any table (table.h): the lists of a report
// (ListTable) and the new outputs alike.

#include "bomfile.h"
#include "failure.h"
#include "listtable.h"
#include "table.h"

#include <string>
#include <vector>

namespace kelvo {

/// Writes the table as a delimited list at path, the delimiter "," or a tab (the two both
/// programs offer): the header block's lines, an empty line,
/// the column header line, the rows, each line ended by CR LF; a text holding the
/// delimiter, a double quote, CR or LF is quoted, a line feed inside a field goes out as
/// CR LF, numbers in decimal. Nothing, or a failure naming the list (FileInUse when a
/// spreadsheet program has it open, FileError for more columns than a sheet holds). The
/// list replaces an older one only once it is complete.
Result WriteList(const Table& table, const std::string& path, const std::string& delimiter);

/// The same bytes as WriteList writes, into bytes (emptied first); for the web page,
/// which has no files. A FileError naming no file for more columns than a sheet holds.
Result FormatList(const Table& table, const std::string& delimiter, std::string& bytes);

/// A report whose texts a workbook shows: a Cell of Origin::Report with Source s is
/// decoded by the rule of sources[s]. Path names it; no output replaces a report of a
/// conversion, which Convert sees to before any writer runs.
struct WorkbookSource {
    const TBomFile* Bom = nullptr;
    std::string Path;
};

/// What a workbook could not show of one report's texts, each counted once however many
/// cells show it: each such character is U+FFFD ("\xEF\xBF\xBD") there. The lists hold
/// the report's bytes unchanged.
struct Undecoded {
    std::size_t Unreadable = 0;   ///< bytes that are no character in the code page
    std::size_t NotForCells = 0;  ///< characters no cell may hold (U+FFFE, U+FFFF)
    bool Utf8 = true;             ///< the report was taken as UTF-8 text

    bool Any() const { return Unreadable > 0 || NotForCells > 0; }
};

/// Writes a workbook at path with a sheet per table (named table.Name()), each the header
/// block, an empty row, the column header row (bold, frozen, with an autofilter) and the
/// table's rows: numbers as numbers, every text as a text cell. A report's texts are
/// UTF-8: as they stand when every text of that report is UTF-8, else decoded from
/// encoding (any name iconv knows); a byte that does not decode, or a character no cell
/// may hold, becomes U+FFFD. The workbook is read back whole before it replaces an older
/// one. Nothing, or a FileError naming the workbook (FileInUse when a spreadsheet program
/// has it open). The library's temporary files go beside the workbook; none of its own
/// diagnostics reaches stderr. Once written, undecoded holds one entry per source, in
/// order.
Result WriteWorkbook(const std::vector<const Table*>& sheets, const std::vector<WorkbookSource>& sources,
                     const std::string& path, const std::string& encoding, std::vector<Undecoded>& undecoded);

/// The warning in one line, as a front end shows it after the report's name ("warning: not
/// UTF-8 text, read as CP1252: 1 character could not be read and shows as U+FFFD in
/// amp.xlsx (REMEDY)"), or "" for none. workbook: its path. remedy: how the front end that
/// shows it lets a user choose another code page, in its own words ("" for none, and no
/// parentheses): the core names no front end's option.
std::string UndecodedWarning(const Undecoded& undecoded, const std::string& encoding, const std::string& workbook,
                             const std::string& remedy);

/// What the workbook of one report could not show, with the names a front end words it by.
struct DecodeWarning {
    std::string report;
    std::string workbook;
    std::string codePage;  ///< the code page the report was read in; "" for UTF-8 text
    Undecoded counts;

    /// The warning of a report read in encoding unless its texts were UTF-8.
    static DecodeWarning Of(std::string report, std::string workbook, const std::string& encoding, const Undecoded& counts)
    {
        return {std::move(report), std::move(workbook), counts.Utf8 ? std::string() : encoding, counts};
    }
    bool Any() const { return counts.Any(); }
    /// UndecodedWarning's line, with the front end's remedy.
    std::string Text(const std::string& remedy) const { return UndecodedWarning(counts, codePage, workbook, remedy); }
};

/// The workbook of one report (the single source 0); warning says what it could not show.
Result WriteWorkbook(const std::vector<const Table*>& sheets, const TBomFile& bom, const std::string& bomPath,
                     const std::string& path, const std::string& encoding, DecodeWarning& warning);

}  // namespace kelvo
