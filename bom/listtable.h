#pragma once

// The two lists as tables of typed cells, built once from a report and written by both
// the delimited writer and the workbook writer. Cells view the report's texts: a part
// text is held once, however many rows show it.

#include "bomfile.h"
#include "table.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvo {

/// The extra fields of two items are the same when they are equal once the shorter has
/// been padded with empty fields: a missing field counts as empty. Bytes compare exactly.
bool SameExtraFields(const std::vector<std::string>& a, const std::vector<std::string>& b);

/// One part as the parts-count list tells parts apart: the same part text and extra
/// fields (SameExtraFields). Every output that merges items by part uses this.
bool SamePart(const Item& a, const Item& b);

/// The extra columns of several reports matched by their heading name: Names() lists
/// every name in the order names first appear (reports in the order added, columns in
/// report order). A name a report holds twice is two columns: its n-th occurrence in one
/// report matches its n-th in another, so no field is lost. An unnamed column is named
/// as TBomFile::ExtraColumnName says ("Column N"). Each report's share is as large as
/// its own columns, however many the others add.
class ExtraColumnsByName {
public:
    /// Adds a report's extra columns; returns its number (0, 1, ...) for Key and Field.
    std::size_t Add(const TBomFile& bom);
    const std::vector<std::string>& Names() const { return names_; }
    /// Which extra field of report r column c (an index into Names()) is, or npos where
    /// that report has no such column.
    std::size_t FieldOf(std::size_t r, std::size_t c) const;
    /// The column (an index into Names()) of extra field f of report r, f below the
    /// report's ExtraColumns().
    const std::vector<std::size_t>& ColumnsOf(std::size_t r) const { return columnOf_[r]; }
    /// Column c of an item of report r: "" where the report lacks the column or the item
    /// the field.
    std::string_view Field(std::size_t r, const Item& item, std::size_t c) const;

private:
    std::vector<std::string> names_;
    std::vector<std::vector<std::size_t>> columnOf_;                    // per report: per field, its column
    std::vector<std::unordered_map<std::size_t, std::size_t>> fieldOf_;  // per report: column -> field
    std::unordered_map<std::string, std::vector<std::size_t>> columnsNamed_;  // a name's columns, in order
};

/// A part across reports, as the parts-count list tells parts apart: the part text and
/// the extra fields by matched column (ExtraColumnsByName), so that == is SamePart's
/// comparison (a missing field counts as empty; bytes compare exactly) and equal keys
/// hash alike. A key holds only the item's non-empty fields, however many columns the
/// reports have. Use it as a key of an unordered_map with PartKey::Hash, or compare
/// with ==. PartKeys makes them.
struct PartKey {
    std::string Part;
    /// The non-empty extra fields in rising order of their column: each its column's
    /// place among the columns looked at and its length (4 bytes each), then its bytes.
    std::string Extra;

    bool operator==(const PartKey& other) const { return Part == other.Part && Extra == other.Extra; }
    bool operator!=(const PartKey& other) const { return !(*this == other); }
    struct Hash {
        std::size_t operator()(const PartKey& key) const;
    };
};

/// The part keys of the items of report r of columns: by all columns of the set, or only
/// by those listed in which (indexes into columns.Names(), in that order), for a
/// comparison that looks at the columns two reports share. Made once per report: a key
/// then costs what its item holds.
class PartKeys {
public:
    PartKeys(const ExtraColumnsByName& columns, std::size_t r);
    PartKeys(const ExtraColumnsByName& columns, std::size_t r, const std::vector<std::size_t>& which);

    PartKey Of(const Item& item) const;
    /// The item's non-empty fields among the columns looked at, each with its place
    /// among them, in rising order of place; fields is emptied first.
    void Fields(const Item& item, std::vector<std::pair<std::size_t, std::string_view>>& fields) const;

    /// What FilledTable::AddMade takes to put the item's fields (of report source, placed
    /// by keys[source]) into a row when it is written, from its cell at on.
    static std::function<void(std::vector<Cell>&, std::size_t)> RowFields(
        std::shared_ptr<const std::vector<PartKeys>> keys, const Item* item, std::uint32_t source);

private:
    static constexpr std::uint32_t none = 0xffffffffu;
    std::vector<std::uint32_t> place_;  // per extra field of the report: its place in a key, or none
    bool rising_ = true;                // places rise with the fields: no sorting needed
};

class ListTable : public Table {
public:
    enum class Kind { AllParts, PartsCount };

    static_assert(MaxColumns == TBomFile::MaxColumns, "a list is as wide as a sheet may be");

    /// The list of the report: the all-parts list has a row per reference; the
    /// parts-count list a row per run of neighbouring items with the same part text and
    /// extra fields, items without references included. The header block is the title,
    /// bomPath and date; bom, bomPath and date must outlive the table.
    ListTable(Kind kind, const TBomFile& bom, std::string_view bomPath, std::string_view date);

    Kind kind() const { return kind_; }
    /// "All Parts" or "Parts Count", the sheet's name in a workbook.
    std::string Name() const override { return kind_ == Kind::AllParts ? "All Parts" : "Parts Count"; }
    /// The header block's three lines: the title, the report's path, the date-time line.
    std::size_t BlockLines() const override { return 3; }
    void Block(std::size_t line, std::vector<Cell>& cells) const override;
    /// The column names: the list's own columns, then the names of the extra columns
    /// (all of them texts of the report, source 0).
    const std::vector<std::string>& Columns() const { return columns_; }
    std::size_t ColumnCount() const override { return columns_.size(); }
    Cell Column(std::size_t c) const override { return Cell::OfReport(columns_[c], 0); }
    std::size_t RowCount() const override { return rows_.size(); }
    /// The cells of row i, one per column: empty texts where an item has fewer extra
    /// fields than the table has columns; every text of the report, source 0.
    void Row(std::size_t i, std::vector<Cell>& cells) const override;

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
