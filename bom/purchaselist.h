#pragma once

// The purchase list of a build: several reports, each for a number of boards, merged into
// one line per part with the quantities to order, spares included and parts marked as not
// fitted kept apart. One table both writers take, built here for both programs.

#include "bomfile.h"
#include "failure.h"
#include "table.h"
#include "warning.h"
#include "writers.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// The bounds of a purchase list: with them no total can pass 64 bits unnoticed.
struct PurchaseLimits {
    static constexpr std::size_t MaxReports = 100;
    static constexpr std::int64_t MinBoards = 1;
    static constexpr std::int64_t MaxBoards = 1000000;
    static constexpr std::int64_t MaxSparesExtra = 1000000;
    static constexpr std::int64_t MaxSparesHundredths = 100000;  ///< 1,000 %
    static constexpr std::size_t MaxReportBytes = 256u << 20;     ///< all reports together
    static constexpr std::size_t MaxCellCharacters = ReferencesCell::MaxCharacters;
};

struct PurchaseSettings {
    std::int64_t SparesHundredths = 0;  ///< the spares percent in hundredths (2.5 % is 250)
    std::int64_t SparesExtra = 0;       ///< spares added to every part that is needed
    bool FitAll = false;                ///< no part counts as not fitted
    /// An order file: the column header row first, no header block, parts not fitted left
    /// out (a warning says how many).
    bool Plain = false;
    /// The heading name (letter case of A-Z ignored) of the column that holds the
    /// manufacturer part number; empty for none. Items that state a number are one part per
    /// number across the reports.
    std::string PartNumberColumn;
};

/// A report already read, with its boards; Bom and Path outlive the table.
struct PurchaseSource {
    const TBomFile* Bom = nullptr;
    std::string Path;
    std::int64_t Boards = 1;
};

/// The purchase list of the reports: the header block (title, a line per report with its
/// path, title and boards, the date-time line; none when settings.Plain), the columns Part,
/// the extra columns by name (told apart from the list's own by ReportColumnNames), a
/// quantity per board for each report ("amp.BOM x3"), Needed, Spares, Order, References
/// (each prefixed with its report's name where there are several, every report's prefix
/// its own), and a line per part in the order parts first appear. Parts not fitted come
/// last under a line "Not fitted", or, given notFitted, as the rows of that table (the
/// same columns, no header block); settings.Plain leaves them out. Parts are told apart as
/// the parts-count list tells them, or, with settings.PartNumberColumn, by the number
/// where an item states one. forWorkbook cuts a References cell longer than a workbook
/// cell holds at the last whole reference that fits, then "...", with a warning naming the
/// part. Warnings of the reports (a stated quantity that is not the count of references,
/// a reference twice, no part number column) and of the list (a number stated with
/// different part texts, a value spelt two ways, parts left out) go to warnings. Fails
/// with NegativeQuantity (TBomFile::NegativeQuantity, the report named) for the first
/// report that states a quantity below 0, else only with Overflow where a total would pass
/// 64 bits. The tables view texts of the reports and of date.
Result MakePurchaseList(const std::vector<PurchaseSource>& sources, const PurchaseSettings& settings,
                        std::string_view date, bool forWorkbook, FilledTable& table,
                        std::vector<Warning>& warnings, FilledTable* notFitted = nullptr);

/// Which file a purchase list path makes: a workbook for ".xlsx", a tab-separated list for
/// ".txt", a comma-separated list for ".csv" (letter case ignored); none for any other
/// ending, so that a slipped name (a report's, "x.pdf") is refused, not replaced.
enum class PurchaseFormat { Comma, Tab, Workbook };
std::optional<PurchaseFormat> PurchaseFormatOf(const std::string& path);

}  // namespace kelvo
