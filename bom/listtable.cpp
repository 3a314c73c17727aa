#include "listtable.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace kelvo {

bool SameExtraFields(const std::vector<std::string>& x, const std::vector<std::string>& y)
{
    const std::size_t common = std::min(x.size(), y.size());
    const auto empty = [](const std::string& field) { return field.empty(); };
    return std::equal(x.begin(), x.begin() + common, y.begin()) &&
           std::all_of(x.begin() + common, x.end(), empty) && std::all_of(y.begin() + common, y.end(), empty);
}

bool SamePart(const Item& a, const Item& b) { return a.Part == b.Part && SameExtraFields(a.Extra, b.Extra); }

void ListTable::Block(std::size_t line, std::vector<Cell>& cells) const
{
    static constexpr Cell::Origin origin[3] = {Cell::Origin::Report, Cell::Origin::Path, Cell::Origin::Date};
    cells.assign(1, Cell::Of(block_[line], origin[line]));
}

ListTable::ListTable(Kind kind, const TBomFile& bom, std::string_view bomPath, std::string_view date)
    : kind_(kind), block_{bom.Title, bomPath, date}, extraColumns_(bom.ExtraColumns()), items_(bom.Items)
{
    columns_ = kind == Kind::AllParts ? std::vector<std::string>{"ref", "part", "Q'ty"}
                                      : std::vector<std::string>{"No.", "ref", "part", "Q'ty"};
    for (std::size_t j = 0; j < extraColumns_; ++j) columns_.push_back(bom.ExtraColumnName(j));

    // A report holds far fewer than 2^32 items or references (it is read whole, within
    // its bound of bytes), so each fits its 32 bits.
    const std::vector<Item>& items = bom.Items;
    if (kind == Kind::AllParts) {
        rows_.reserve(static_cast<std::size_t>(bom.RowCount()));
        for (std::size_t i = 0; i < items.size(); ++i) {
            for (std::size_t r = 0; r < items[i].Refs.size(); ++r) {
                rows_.push_back({static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(r)});
            }
        }
        return;
    }
    for (std::size_t i = 0; i < items.size();) {
        const std::size_t first = i;
        std::int64_t qty = items[i].Qty;
        for (++i; i < items.size() && SamePart(items[i], items[first]); ++i) qty += items[i].Qty;
        rows_.push_back({static_cast<std::uint32_t>(first), 0});
        quantities_.push_back(qty);
    }
}

void ListTable::Row(std::size_t i, std::vector<Cell>& cells) const
{
    const RowOf& row = rows_[i];
    const Item& item = items_[row.item];
    // The same vector row after row: its size is set once, its cells overwritten.
    const std::size_t own = kind_ == Kind::AllParts ? 3 : 4;
    cells.resize(own + extraColumns_);
    Cell* cell = cells.data();
    if (kind_ == Kind::AllParts) {
        cell[0] = {item.Refs[row.ref]};
        cell[1] = {item.Part};
        cell[2] = {{}, 1, true};
    } else {
        // A merged line shows its first item's number and the prefix of that item's
        // first reference, none when it has none.
        cell[0] = {{}, item.No, true};
        cell[1] = {item.Refs.empty() ? std::string_view() : TBomFile::RefPrefix(item.Refs.front())};
        cell[2] = {item.Part};
        cell[3] = {{}, quantities_[i], true};
    }
    for (std::size_t j = 0; j < extraColumns_; ++j) {
        cell[own + j] = {j < item.Extra.size() ? std::string_view(item.Extra[j]) : std::string_view()};
    }
}

}  // namespace kelvo
