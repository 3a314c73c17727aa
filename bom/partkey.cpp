/*
 * Matches the extra columns of several reports by heading and builds from them the keys that tell
 * parts apart. Add gives each report a number and keeps its mapping in both directions, field to
 * column and column to field. PartKeys turns the mapping of one report into a place per field,
 * which Fields, Of and RowFields then use for each item. Reports must be added before their
 * PartKeys are made, since places are copied at construction.
 */
#include "partkey.h"

#include <algorithm>
#include <functional>
#include <unordered_map>

namespace kelvo {

std::size_t ExtraColumnsByName::Add(const TBomFile& bom)
{
    std::vector<std::size_t> columns;
    std::unordered_map<std::size_t, std::size_t> fields;
    std::unordered_map<std::string, std::size_t> seen;  // how often this report had each name
    const std::size_t extraColumns = bom.ExtraColumns();  // a walk over every item
    for (std::size_t j = 0; j < extraColumns; ++j) {
        std::string name = bom.ExtraColumnName(j);
        // The n-th column of this name in this report is the n-th of the name so far, or new.
        std::vector<std::size_t>& same = columnsNamed_[name];
        // With "MPN" twice in report 0 and once in report 1, report 0 gets columns 0 and 1 and
        // report 1 gets column 0. n never passes same.size(), because each earlier occurrence here
        // found or added its entry.
        const std::size_t n = seen[name]++;
        if (n == same.size()) {
            same.push_back(names_.size());
            names_.push_back(std::move(name));
        }
        columns.push_back(same[n]);
        fields.emplace(same[n], j);
    }
    columnOf_.push_back(std::move(columns));
    fieldOf_.push_back(std::move(fields));
    return columnOf_.size() - 1;
}

std::size_t ExtraColumnsByName::FieldOf(std::size_t r, std::size_t c) const
{
    const auto found = fieldOf_[r].find(c);
    return found != fieldOf_[r].end() ? found->second : std::string_view::npos;
}

std::string_view ExtraColumnsByName::Field(std::size_t r, const Item& item, std::size_t c) const
{
    const std::size_t field = FieldOf(r, c);
    // npos is larger than any size, so this one test covers a missing column and an item with too
    // few fields.
    return field < item.Extra.size() ? std::string_view(item.Extra[field]) : std::string_view();
}

std::string_view PartNumberText(std::string_view field)
{
    const std::size_t start = field.find_first_not_of(" \t");
    if (start == std::string_view::npos) return {};
    return field.substr(start, field.find_last_not_of(" \t") + 1 - start);
}

std::size_t ExtraColumnsByName::FieldNamed(std::size_t r, std::string_view name) const
{
    const std::vector<std::size_t>& columnOf = columnOf_[r];
    // The exact spelling is sought through all fields before any folded heading is compared, so an
    // earlier "mpn" cannot win over a later "MPN".
    for (std::size_t field = 0; field < columnOf.size(); ++field) {
        if (names_[columnOf[field]] == name) return field;
    }
    const std::string wanted = FoldedHeading(name);
    for (std::size_t field = 0; field < columnOf.size(); ++field) {
        if (FoldedHeading(names_[columnOf[field]]) == wanted) return field;
    }
    return std::string_view::npos;
}

PartKeys::PartKeys(const ExtraColumnsByName& columns, std::size_t r)
{
    const std::vector<std::size_t>& columnOf = columns.ColumnsOf(r);
    place_.reserve(columnOf.size());
    for (const std::size_t c : columnOf) {
        // Stays true only while each place passes the one before; Fields relies on it to skip
        // sorting.
        rising_ = rising_ && (place_.empty() || c > place_.back());
        place_.push_back(static_cast<std::uint32_t>(c));
    }
}

// Fields whose column is not in which keep none and stay out of the key. With which = {5, 2} and a
// report whose fields are columns 2 and 5, the places are 1 and 0, so rising_ turns false.
PartKeys::PartKeys(const ExtraColumnsByName& columns, std::size_t r, const std::vector<std::size_t>& which)
    : place_(columns.ColumnsOf(r).size(), none)
{
    for (std::size_t at = 0; at < which.size(); ++at) {
        const std::size_t field = columns.FieldOf(r, which[at]);
        if (field != std::string_view::npos) place_[field] = static_cast<std::uint32_t>(at);
    }
    std::uint32_t last = 0;
    bool any = false;
    for (const std::uint32_t place : place_) {
        if (place == none) continue;
        rising_ = rising_ && (!any || place > last);
        last = place;
        any = true;
    }
}

void PartKeys::Fields(const Item& item, std::vector<std::pair<std::size_t, std::string_view>>& fields) const
{
    fields.clear();
    const std::size_t count = std::min(item.Extra.size(), place_.size());
    for (std::size_t f = 0; f < count; ++f) {
        if (place_[f] != none && !item.Extra[f].empty()) fields.emplace_back(place_[f], item.Extra[f]);
    }
    // Columns matched by name in another order than this report's: sorted by place.
    if (!rising_) std::sort(fields.begin(), fields.end());
}

std::function<void(std::vector<Cell>&, std::size_t)> PartKeys::RowFields(
    std::shared_ptr<const std::vector<PartKeys>> keys, const Item* item, std::uint32_t source)
{
    // The closure shares ownership of the keys but holds only a pointer to the item, which must
    // live until the row is written.
    return [keys = std::move(keys), item, source](std::vector<Cell>& cells, std::size_t at) {
        std::vector<std::pair<std::size_t, std::string_view>> fields;
        (*keys)[source].Fields(*item, fields);
        // Empty fields are not visited, so their cells keep what they held; cells must already
        // reach past the last place.
        for (const auto& [place, field] : fields) cells[at + place] = Cell::OfReport(field, source);
    };
}

PartKey PartKeys::Of(const Item& item) const
{
    PartKey key{item.Part, {}};
    std::vector<std::pair<std::size_t, std::string_view>> fields;
    Fields(item, fields);
    for (const auto& [at, field] : fields) {
        const auto place = static_cast<std::uint32_t>(at);
        const auto size = static_cast<std::uint32_t>(field.size());
        // Place and length ahead of the bytes keep field boundaries distinct whatever the text
        // holds: "10k" at place 2 adds 4 + 4 + 3 = 11 bytes.
        key.Extra.append(reinterpret_cast<const char*>(&place), sizeof place);
        key.Extra.append(reinterpret_cast<const char*>(&size), sizeof size);
        key.Extra += field;
    }
    return key;
}

std::size_t PartKey::Hash::operator()(const PartKey& key) const
{
    // The multiplication binds before the xor, so the two hashes enter unequally and equal Part
    // and Extra texts do not simply cancel out.
    return std::hash<std::string>()(key.Part) * 1000003u ^ std::hash<std::string>()(key.Extra);
}

}  // namespace kelvo
