/*
 * Measures the filled part of a BOM's row table, heads both lists to fit it, and folds
 * neighbouring rows into parts-count lines. ShapeOf goes first: its extra-column count sizes the
 * headers, and its row count is the bound CountRunAt needs.
 */
#include "listrows.h"

#include <algorithm>

namespace kelvo {

namespace {

/// Rows share a parts-count line when they would show the same part text and extra fields.
bool SamePart(const TBomFile::PartsInfo& a, const TBomFile::PartsInfo& b)
{
    if (a.Part != b.Part) return false;
    if (a.Extra == b.Extra) return true;
    const std::vector<std::string>& x = a.Extra;
    const std::vector<std::string>& y = b.Extra;
    const std::size_t common = std::min(x.size(), y.size());
    const auto empty = [](const std::string& field) { return field.empty(); };
    // Fields past the shorter list must be empty, so {"x"} matches {"x", ""} but not {"x", "y"}.
    return std::equal(x.begin(), x.begin() + common, y.begin()) &&
           std::all_of(x.begin() + common, x.end(), empty) && std::all_of(y.begin() + common, y.end(), empty);
}

std::vector<std::string> Columns(std::vector<std::string> own, const TBomFile& bom, const TableShape& shape)
{
    for (std::size_t j = 0; j < shape.extraColumns; ++j) own.push_back(bom.ExtraColumnName(j));
    return own;
}

}  // namespace

TableShape ShapeOf(const TBomFile& bom)
{
    TableShape shape;
    // The bound is tested first, so a full table with no closing zero row is never read past
    // MaxParts.
    for (; shape.rows < bom.MaxParts && bom.Parts[shape.rows].No != 0; ++shape.rows) {
        shape.extraColumns = std::max(shape.extraColumns, bom.Parts[shape.rows].Extra.get().size());
    }
    return shape;
}

std::vector<std::string> AllPartsColumns(const TBomFile& bom, const TableShape& shape)
{
    return Columns({"ref", "part", "Q'ty"}, bom, shape);
}

std::vector<std::string> PartsCountColumns(const TBomFile& bom, const TableShape& shape)
{
    return Columns({"No.", "ref", "part", "Q'ty"}, bom, shape);
}

CountRun CountRunAt(const TBomFile& bom, std::int32_t i, std::int32_t tableRows)
{
    const TBomFile::PartsInfo& first = bom.Parts[i];
    CountRun run{1, first.Qty};
    for (std::int32_t next = i + 1; next < tableRows && SamePart(bom.Parts[next], first); ++next, ++run.rows) {
        // Rows of one Group repeat its quantity, so only a change of Group adds: groups 1, 1, 2
        // with quantities 2, 2, 3 give 3 rows and 5.
        if (bom.Parts[next].Group != bom.Parts[next - 1].Group) run.qty += bom.Parts[next].Qty;
    }
    return run;
}

}  // namespace kelvo
