#pragma once

#include "bomline.h"
#include "failure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// One BOM report in memory: its title, its column headings and its items as read.
class TBomFile {
public:
    /// At most MaxParts - 1 rows are read: a row is a reference, or an item line that
    /// stores none (it keeps its parts-count line). The MaxParts-th row is the overflow.
    static constexpr std::int32_t MaxParts = 10000;
    /// Reports larger than this are a File Error: real ones are a few hundred KiB.
    static constexpr std::size_t MaxReportBytes = 64u << 20;
    /// The most columns a spreadsheet's sheet holds. No list is written wider, and an item
    /// keeps no more extra fields than it takes to tell that it would be.
    static constexpr std::size_t MaxColumns = 16384;

    /// One row of the all-parts list: a reference with its item's texts.
    struct PartsInfo {
        std::int32_t No = 0;
        std::int32_t Qty = 0;  ///< the quantity the report states for the item
        std::string_view Ref;
        std::string_view Part;
        const std::vector<std::string>* Extra = nullptr;
    };

    /// Reads the report at path (whole, at most MaxReportBytes) into Title, Headings and
    /// Items. Nothing, or a failure of kind FileError (file and reason), FileFormat (no
    /// line), NoItems (no line after the title starts with a number and a tab), Overflow,
    /// or ConversionError for an item number or quantity that is not an integer (its
    /// line number set; the items before that line stay). A failed open leaves everything
    /// as it was.
    Result ReadBom(const std::string& path);
    /// The same for a report's bytes held in memory; failures name no file.
    Result Parse(std::string_view text);

    /// The rows of the all-parts list, one per reference, in the report's order.
    std::vector<PartsInfo> Parts() const;
    /// How many rows the items take: their references, and one for an item without any.
    std::int32_t RowCount() const;
    /// As many extra columns as the item with the most extra fields has.
    std::size_t ExtraColumns() const;
    /// The first item that states a quantity below 0, as a NegativeQuantity failure with its
    /// line and "negative quantity -14"; nothing where none does. The lists write such a
    /// quantity as it stands; a sum over several items must refuse it, as it would
    /// silently cancel the parts of others.
    Result NegativeQuantity() const;
    /// True when the title, the column headings and every text of the items are UTF-8.
    bool TextsAreUtf8() const;
    /// The name of extra column j (0, 1, ...): the report's column heading line names it
    /// in its field 5 + j; a missing or empty name is "Column N", N the report's column.
    std::string ExtraColumnName(std::size_t j) const;

    /// Writes the all-parts list of the report read from bomPath beside it (base name +
    /// "All.csv" for the delimiter ",", "All.txt" for a tab), date the header block's
    /// date-time line; nothing, or a FileError / FileInUse failure naming the list. A list
    /// is replaced only once it is complete. Convert writes every list through these two.
    Result WriteAllParts(const std::string& bomPath, const std::string& delimiter, std::string_view date) const;
    /// The same for the parts-count list ("Cnt.csv" / "Cnt.txt").
    Result WritePartsCount(const std::string& bomPath, const std::string& delimiter, std::string_view date) const;

    /// The reference without its trailing digits: "R12" -> "R", "U3-1" -> "U3-", "123" -> "".
    static std::string_view RefPrefix(std::string_view ref);

    std::string Title;
    /// The fields of the report's column heading line ("Item", "Quantity", "Reference",
    /// "Part", ...): the last heading line with four fields or more; empty when none has.
    std::vector<std::string> Headings;
    /// Each item line with the references of its continuation lines, as read.
    std::vector<Item> Items;
};

/// Where the lists and the workbook of a report go: its path without the extension of
/// its file name, then "All.csv" / "All.txt", "Cnt.csv" / "Cnt.txt", ".xlsx".
std::string AllPartsPath(const std::string& bomPath, const std::string& delimiter);
std::string PartsCountPath(const std::string& bomPath, const std::string& delimiter);
std::string WorkbookPath(const std::string& bomPath);
/// A list beside a report: its path without the extension of its file name, then list
/// ("All", "Diff"...), then ".csv" for the delimiter "," and ".txt" for any other.
std::string ListPath(const std::string& bomPath, const std::string& delimiter, std::string_view list);

}  // namespace kelvo
