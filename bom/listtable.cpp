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

std::size_t ExtraColumnsByName::Add(const TBomFile& bom)
{
    std::vector<std::size_t> fields(names_.size(), std::string_view::npos);
    std::unordered_map<std::string, std::size_t> seen;  // how often this report had each name
    for (std::size_t j = 0; j < bom.ExtraColumns(); ++j) {
        std::string name = bom.ExtraColumnName(j);
        // The n-th column of this name in this report is the n-th of the name so far, or new.
        std::vector<std::size_t>& same = columnsNamed_[name];
        const std::size_t n = seen[name]++;
        if (n == same.size()) {
            same.push_back(names_.size());
            names_.push_back(std::move(name));
            fields.push_back(std::string_view::npos);
        }
        fields[same[n]] = j;
    }
    fields_.push_back(std::move(fields));
    return fields_.size() - 1;
}

std::string_view ExtraColumnsByName::Field(std::size_t r, const Item& item, std::size_t c) const
{
    const std::size_t field = FieldOf(r, c);
    return field < item.Extra.size() ? std::string_view(item.Extra[field]) : std::string_view();
}

PartKey PartKey::Of(const Item& item, const ExtraColumnsByName& columns, std::size_t r)
{
    std::vector<std::size_t> all(columns.Names().size());
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = c;
    return Of(item, columns, r, all);
}

PartKey PartKey::Of(const Item& item, const ExtraColumnsByName& columns, std::size_t r,
                    const std::vector<std::size_t>& which)
{
    PartKey key{item.Part, {}};
    key.Extra.reserve(which.size());
    for (const std::size_t c : which) key.Extra.emplace_back(columns.Field(r, item, c));
    while (!key.Extra.empty() && key.Extra.back().empty()) key.Extra.pop_back();
    return key;
}

std::size_t PartKey::Hash::operator()(const PartKey& key) const
{
    // Trailing empty fields do not count, as == ignores them.
    std::size_t end = key.Extra.size();
    while (end > 0 && key.Extra[end - 1].empty()) --end;
    std::size_t hash = std::hash<std::string>()(key.Part);
    for (std::size_t i = 0; i < end; ++i) {
        hash = hash * 1000003u ^ std::hash<std::string>()(key.Extra[i]) ^ (i + 1);
    }
    return hash;
}

void ListTable::Block(std::size_t line, std::vector<Cell>& cells) const
{
    static constexpr Cell::Origin origin[3] = {Cell::Origin::Report, Cell::Origin::Path, Cell::Origin::Date};
    cells.assign(1, Cell::Of(block_[line], origin[line]));
}

ListTable::ListTable(Kind kind, const TBomFile& bom, std::string_view bomPath, std::string_view date)
    : kind_(kind), block_{bom.Title, bomPath, date}, extraColumns_(bom.ExtraColumns())
{
    columns_ = kind == Kind::AllParts ? std::vector<std::string>{"ref", "part", "Q'ty"}
                                      : std::vector<std::string>{"No.", "ref", "part", "Q'ty"};
    for (std::size_t j = 0; j < extraColumns_; ++j) columns_.push_back(bom.ExtraColumnName(j));

    const std::vector<Item>& items = bom.Items;
    if (kind == Kind::AllParts) {
        rows_.reserve(static_cast<std::size_t>(bom.RowCount()));
        for (const Item& item : items) {
            for (std::size_t r = 0; r < item.Refs.size(); ++r) rows_.push_back({&item, r, 1});
        }
        return;
    }
    for (std::size_t i = 0; i < items.size();) {
        RowOf row{&items[i], 0, items[i].Qty};
        for (++i; i < items.size() && SamePart(items[i], *row.item); ++i) row.qty += items[i].Qty;
        rows_.push_back(row);
    }
}

void ListTable::Row(std::size_t i, std::vector<Cell>& cells) const
{
    const RowOf& row = rows_[i];
    const Item& item = *row.item;
    cells.clear();
    if (kind_ == Kind::AllParts) {
        cells.push_back({item.Refs[row.ref]});
        cells.push_back({item.Part});
        cells.push_back({{}, 1, true});
    } else {
        // A merged line shows its first item's number and the prefix of that item's
        // first reference, none when it has none.
        cells.push_back({{}, item.No, true});
        cells.push_back({item.Refs.empty() ? std::string_view() : TBomFile::RefPrefix(item.Refs.front())});
        cells.push_back({item.Part});
        cells.push_back({{}, row.qty, true});
    }
    for (std::size_t j = 0; j < extraColumns_; ++j) {
        cells.push_back({j < item.Extra.size() ? std::string_view(item.Extra[j]) : std::string_view()});
    }
}

}  // namespace kelvo
