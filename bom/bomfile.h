#pragma once

#include "sharedtext.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

/// One BOM report in memory: its title and a fixed table with one row per reference
/// designator. The table ends at the first row whose No is 0, or after MaxParts rows.
class TBomFile {
public:
    struct PartsInfo {
        std::int32_t No = 0;   ///< item number; 0 marks the end of the table
        std::int32_t Qty = 0;  ///< the quantity the BOM states for the item, not a row count
        std::string Ref;       ///< one reference designator
        SharedText Part;       ///< the item's part text, shared by the item's rows
        SharedFields Extra{};  ///< the item's fields after its part text (extra columns)
        std::int32_t Group = 0;  ///< which item line the row came from: 1, 2, ... in the report
    };

    TBomFile();

    /// Reads the report into Title, Headings and Parts. Returns "" on success, else "File in Use...",
    /// "File Error...", "File Format Error...", "file error" or "parts count overflow"
    /// (after showing "sorry, parts count overflow..."). Throws EConvertError for an item
    /// number or quantity that is not an integer; the file is closed first.
    /// Rows behind the table keep what an earlier read left in them, but No 0.
    /// For "File Error...", detail (when given) says which file and why:
    /// "amp.BOM: No such file or directory".
    std::string ReadBom(std::string path, std::string* detail = nullptr);

    /// Writes the all-parts list (one line per row) beside the BOM: its base name followed
    /// by "All.csv" for the delimiter "," and "All.txt" for any other. Returns "" or
    /// "File in Use..." / "File Error...", with detail as ReadBom gives it
    /// ("ampAll.csv: Permission denied"). A list is replaced only once it is complete:
    /// after any failure the old list stays as it was.
    std::string WriteAllParts(std::string path, std::string delimiter, std::string* detail = nullptr) const;

    /// Writes the parts-count list beside the BOM ("Cnt.csv" / "Cnt.txt"): one line per run
    /// of neighbouring rows with the same part text, showing the first row's No, reference
    /// prefix and the sum of the Qty of the item lines it stands for. Same result texts
    /// and detail as WriteAllParts.
    std::string WritePartsCount(std::string path, std::string delimiter, std::string* detail = nullptr) const;

    /// Which sheets a workbook holds, and the code page of a report that is not UTF-8.
    struct WorkbookOptions {
        bool AllParts = true;
        bool PartsCount = true;
        std::string Encoding = "CP1252";  ///< any name iconv knows
    };

    /// Writes the workbook beside the BOM (its base name and ".xlsx"): a sheet "All Parts"
    /// and/or "Parts Count", each the title, the BOM path, the date-time text, an empty
    /// row, the column header row (bold, frozen, with an autofilter) and the same rows as
    /// the list. Every field is a text cell except the quantities and the parts-count item
    /// numbers. Texts are UTF-8: as they stand when every text of the table is UTF-8, else
    /// decoded from options.Encoding, with U+FFFD for each byte that does not decode
    /// (counted in undecoded, when given). Returns "" or "File Error..." with detail, as
    /// the lists do; a workbook that would be the BOM itself is never written.
    std::string WriteWorkbook(std::string path, const WorkbookOptions& options, std::string* detail = nullptr,
                              std::size_t* undecoded = nullptr) const;

    /// The reference without its trailing digits: "R12" -> "R", "U3-1" -> "U3-", "123" -> "".
    static std::string RefPrefix(std::string ref);

    /// The name of extra column j (0, 1, ...): the report's column heading line names it
    /// in its field 5 + j; a missing or empty name is "Column N", N the report's column.
    std::string ExtraColumnName(std::size_t j) const;

    const std::int32_t MaxParts = 10000;
    std::vector<PartsInfo> Parts;
    std::string Title;
    /// The fields of the report's column heading line ("Item", "Quantity", "Reference",
    /// "Part", ...): the last heading line with four fields or more; empty when none has.
    std::vector<std::string> Headings;
};

/// Where WriteAllParts and WritePartsCount put their lists for this BOM and delimiter.
std::string AllPartsPath(const std::string& bomPath, const std::string& delimiter);
std::string PartsCountPath(const std::string& bomPath, const std::string& delimiter);
/// Where WriteWorkbook puts the workbook for this BOM.
std::string WorkbookPath(const std::string& bomPath);

}  // namespace kelvo
