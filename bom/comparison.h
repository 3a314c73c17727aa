#pragma once

// Two revisions of a board compared: which references were added, removed or got another
// part, and which parts are needed in another quantity. Both are tables (table.h) that
// the delimited writer and the workbook writer take as they take the lists.

#include "bomfile.h"
#include "codepage.h"
#include "failure.h"
#include "table.h"
#include "writers.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// The by-reference table: the header block and the columns as a FilledTable holds them,
/// each row made from its change when a writer asks for it, so that the cells of tens of
/// thousands of rows are never all held at once.
class ChangesTable : public FilledTable {
public:
    /// A reference that differs, with the item that states it in each report (none where
    /// the report lacks it).
    struct Change {
        std::string_view Ref;
        const Item* Old;
        const Item* New;
    };

    ChangesTable() : FilledTable("Changes") {}

    std::vector<Change> Changes;
    /// For each extra field of the old report and of the new one, the cell of a row that
    /// shows it: a row costs the fields its items have, however many columns it spans.
    std::vector<std::size_t> OldCell;
    std::vector<std::size_t> NewCell;
    /// The cells of the old value of each extra column both reports have, in rising order
    /// (the new value is the next cell).
    std::vector<std::size_t> SharedCell;

    std::size_t RowCount() const override { return Changes.size(); }
    /// The cells up to the last that is not empty: a list pads the row to its columns. An
    /// added reference's cells are marked Added, a removed one's Removed (through the new
    /// cell of its last old column); in a changed row the old and new cells of the part and
    /// of each shared column that differ Changed.
    void Row(std::size_t i, std::vector<Cell>& cells) const override;
    bool Padded() const override { return true; }
    bool FitsEveryText() const override { return true; }
};

/// The comparison of an old and a new report, as data: the two tables, the counts the
/// summary gives and the warnings about what was compared.
struct Comparison {
    /// By reference: one row per reference that differs, in natural order (NaturalLess):
    /// Reference, Change ("added", "removed", "changed"), Old part, New part, then
    /// Old <name> and New <name> for every extra column either report has (a name that
    /// would repeat one of the table's own headings told apart by ReportColumnNames).
    ChangesTable Changes;
    /// By part (part text and the extra columns both reports have, told apart as the
    /// parts-count list tells parts apart): one row per part whose total stated quantity
    /// differs, in natural order of the part text with letter case ignored, then of those
    /// extra fields likewise (then of the exact texts), so that the old and new spellings
    /// of a part stand together: Part, those extra
    /// columns (named apart from the others by ReportColumnNames), Old qty, New qty,
    /// Difference, Added, Removed.
    FilledTable Quantities{"Quantities"};
    std::size_t Added = 0;
    std::size_t Removed = 0;
    std::size_t Changed = 0;
    std::size_t Parts = 0;  ///< rows of Quantities
    /// What the user must know of the comparison itself (a report without the column of
    /// part numbers); a reference listed twice is compared by its first, and warned about
    /// by the job.
    std::vector<std::string> Warnings;
    /// For a workbook: one per Added or Removed cell cut as ReferencesCell cuts it.
    std::vector<std::string> Cut;

    /// "N added, N removed, N changed; N parts with another quantity", and that nothing
    /// differs when nothing does.
    std::string Summary() const;
};

/// Compares the report read from oldPath with the one read from newPath. The header
/// block of both tables is "Comparison", "Old" with the old report's path and title,
/// "New" with the new one's, and date. A reference is changed when its part text or an extra column both reports
/// have differs; a column only one report has is shown but changes nothing. The tables
/// view the reports' texts, the paths and date: they must outlive the result. In the
/// tables, report texts are of source 0 (old) and 1 (new). forWorkbook cuts an Added or
/// Removed cell longer than a workbook cell holds (ReferencesCell), saying so in Cut.
/// Quantities are summed as stated: a caller refuses negative ones first, as
/// CompareReports does. partNumber names a column (letter case ignored) of part numbers
/// that both reports have: an item with one is then of the part of that number (one
/// by-part row per number, whatever its texts), and a reference whose items both have one
/// is changed exactly when the numbers differ; where either item has none, the texts
/// decide as without it, that column aside. A report without that column is warned about
/// and the parts are matched by their texts.
Comparison Compare(const TBomFile& oldBom, std::string_view oldPath, const TBomFile& newBom, std::string_view newPath,
                   std::string_view date, bool forWorkbook = false, std::string_view partNumber = {});

/// Where the comparison of two reports goes: beside the new report, its path without the
/// extension of its file name, then "Diff.csv" / "Diff.txt" (by reference),
/// "DiffCnt.csv" / "DiffCnt.txt" (by part), or "Diff.xlsx" (both, as two sheets).
std::string ChangesPath(const std::string& newPath, const std::string& delimiter);
std::string QuantitiesPath(const std::string& newPath, const std::string& delimiter);
std::string ComparisonWorkbookPath(const std::string& newPath);

}  // namespace kelvo
