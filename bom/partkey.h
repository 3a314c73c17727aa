#pragma once

// One part across reports: the extra columns of several reports matched by heading name,
// and the key that tells parts apart as the parts-count list does. The purchase list
// merges items by it and the comparison pairs them by it.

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
    /// The extra field of report r headed name: the one spelt exactly so, else the first
    /// whose heading is name with letter case ignored (FoldedHeading); npos for none. A
    /// report with "MPN" and "mpn" is read as asked.
    std::size_t FieldNamed(std::size_t r, std::string_view name) const;

private:
    std::vector<std::string> names_;
    std::vector<std::vector<std::size_t>> columnOf_;                    // per report: per field, its column
    std::vector<std::unordered_map<std::size_t, std::size_t>> fieldOf_;  // per report: column -> field
    std::unordered_map<std::string, std::vector<std::size_t>> columnsNamed_;  // a name's columns, in order
};

/// The part number a field states: its text without the blanks around it; "" (a field of
/// blanks too) states none. The purchase list and the comparison read numbers alike.
std::string_view PartNumberText(std::string_view field);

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

}  // namespace kelvo
