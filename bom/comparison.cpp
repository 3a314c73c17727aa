#include "comparison.h"

#include "bomtext.h"
#include "datetime.h"
#include "listtable.h"
#include "partkey.h"
#include "reportguard.h"
#include "writers.h"

#include <algorithm>
#include <memory>
#include <new>
#include <unordered_map>

namespace kelvo {

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

/// A part of either report, by its key, with what each report needs of it.
struct Part {
    const Item* first;     // the item it first appears in, whose texts the table shows
    std::uint32_t source;  // the report of that item
    std::int64_t oldQty = 0;
    std::int64_t newQty = 0;
    std::vector<std::string_view> added;
    std::vector<std::string_view> removed;
};

/// The bytes of a key whose byte order is the order of NaturalLess, where two texts equal
/// but for leading zeros have equal keys, each given to put in turn. A run of digits
/// becomes '0' (which compares with any other byte as every digit does), the count of its
/// digits after the leading zeros (one byte below 255, else 255 and four bytes), then those
/// digits. Sorting tens of thousands of references by NaturalLess itself took longer than
/// reading both reports.
template <typename Put>
void NaturalKeyBytes(std::string_view text, Put&& put)
{
    const auto IsDigitChar = [](char c) { return c >= '0' && c <= '9'; };  // as bomtext.h's, inline
    for (std::size_t i = 0; i < text.size();) {
        if (!IsDigitChar(text[i])) {
            put(static_cast<unsigned char>(text[i++]));
            continue;
        }
        while (i < text.size() && text[i] == '0') ++i;
        const std::size_t from = i;
        while (i < text.size() && IsDigitChar(text[i])) ++i;
        const auto digits = static_cast<std::uint32_t>(i - from);
        put(static_cast<unsigned char>('0'));
        if (digits < 255) {
            put(static_cast<unsigned char>(digits));
        } else {
            put(static_cast<unsigned char>(255));
            for (int shift = 24; shift >= 0; shift -= 8) put(static_cast<unsigned char>((digits >> shift) & 0xff));
        }
        for (std::size_t d = from; d < i; ++d) put(static_cast<unsigned char>(text[d]));
    }
}

std::string NaturalKey(std::string_view text)
{
    std::string key;
    NaturalKeyBytes(text, [&key](unsigned char byte) { key += static_cast<char>(byte); });
    return key;
}

/// A reference as a report states it, sortable in the order of NaturalLess: by the first
/// 8 bytes of its NaturalKey as an integer, which decide almost every pair at once ("R1234"
/// takes 7), then by the whole key, then by the reference itself.
struct Statement {
    std::uint64_t head;
    std::string_view ref;
    const Item* item;
    std::size_t keySize;
    std::size_t at;  // the statements of the old report first, each report in its order

    Statement(std::string_view text, const Item* statedBy, std::size_t number)
        : head(0), ref(text), item(statedBy), keySize(0), at(number)
    {
        unsigned char first[8] = {};
        std::size_t size = 0;
        NaturalKeyBytes(text, [&](unsigned char byte) {
            if (size < 8) first[size] = byte;
            ++size;
        });
        for (const unsigned char byte : first) head = head << 8 | byte;
        keySize = size;
    }
    /// The natural order, and for the same reference the order of statement.
    bool operator<(const Statement& other) const
    {
        if (head != other.head) return head < other.head;
        if (keySize > 8 || other.keySize > 8) {
            const std::string key = NaturalKey(ref);
            const std::string otherKey = NaturalKey(other.ref);
            if (key != otherKey) return key < otherKey;
        } else if (keySize != other.keySize) {
            return keySize < other.keySize;  // the shorter key is the other's beginning
        }
        if (ref != other.ref) return NaturalLess(ref, other.ref);
        return at < other.at;
    }
};

void AddHeaderBlock(FilledTable& table, std::string_view oldPath, const TBomFile& oldBom, std::string_view newPath,
                    const TBomFile& newBom, std::string_view date)
{
    table.AddBlockLine("Comparison");
    table.AddBlockLine({Cell::Of(oldPath, Cell::Origin::Path), Cell::OfReport(oldBom.Title, 0)});
    table.AddBlockLine({Cell::Of(newPath, Cell::Origin::Path), Cell::OfReport(newBom.Title, 1)});
    table.AddBlockLine({Cell::Of(date, Cell::Origin::Date)});
}

std::string ListPath(const std::string& newPath, const std::string& delimiter, const char* list)
{
    return BaseName(newPath) + list + (delimiter == "," ? ".csv" : ".txt");
}

}  // namespace

void ChangesTable::Row(std::size_t i, std::vector<Cell>& cells) const
{
    const Change& change = Changes[i];
    std::size_t width = 4;
    for (const auto& [item, cellOf] : {std::pair(change.Old, &OldCell), std::pair(change.New, &NewCell)}) {
        if (item == nullptr) continue;
        for (std::size_t f = 0; f < item->Extra.size() && f < cellOf->size(); ++f) {
            if (!item->Extra[f].empty()) width = std::max(width, (*cellOf)[f] + 1);
        }
    }
    cells.assign(width, Cell::Of(""));
    // A reference is a text of whichever report has it; both have the same bytes.
    cells[0] = Cell::OfReport(change.Ref, change.Old != nullptr ? 0 : 1);
    cells[1] = Cell::Of(change.New == nullptr ? "removed" : change.Old == nullptr ? "added" : "changed");
    const auto show = [&](const Item* item, std::size_t partCell, const std::vector<std::size_t>& cellOf,
                          std::uint32_t source) {
        if (item == nullptr) return;
        cells[partCell] = Cell::OfReport(item->Part, source);
        for (std::size_t f = 0; f < item->Extra.size() && f < cellOf.size(); ++f) {
            if (!item->Extra[f].empty()) cells[cellOf[f]] = Cell::OfReport(item->Extra[f], source);
        }
    };
    show(change.Old, 2, OldCell, 0);
    show(change.New, 3, NewCell, 1);
}

std::string Comparison::Summary() const
{
    std::string text = std::to_string(Added) + " added, " + std::to_string(Removed) + " removed, " +
                       std::to_string(Changed) + " changed; " + std::to_string(Parts) +
                       (Parts == 1 ? " part" : " parts") + " with another quantity";
    if (Added + Removed + Changed + Parts == 0) text += ": no differences";
    return text;
}

Comparison Compare(const TBomFile& oldBom, std::string_view oldPath, const TBomFile& newBom, std::string_view newPath,
                   std::string_view date, bool forWorkbook)
{
    Comparison result;
    ExtraColumnsByName columns;
    columns.Add(oldBom);
    columns.Add(newBom);
    const std::vector<std::string>& names = columns.Names();
    std::vector<std::size_t> shared;  // the extra columns both reports have: they make a part
    for (std::size_t c = 0; c < names.size(); ++c) {
        if (columns.FieldOf(0, c) != none && columns.FieldOf(1, c) != none) shared.push_back(c);
    }

    // Every item's part, numbered in the order parts first appear, old report first.
    std::vector<Part> parts;
    std::unordered_map<PartKey, std::size_t, PartKey::Hash> partNumber;
    const TBomFile* boms[2] = {&oldBom, &newBom};
    std::vector<std::size_t> partOfItem[2];  // by the item's place in its report
    // Shared with the by-part table, which makes a part's fields when its row is written.
    const auto keys = std::make_shared<const std::vector<PartKeys>>(
        std::vector<PartKeys>{PartKeys(columns, 0, shared), PartKeys(columns, 1, shared)});
    for (std::uint32_t r = 0; r < 2; ++r) {
        partOfItem[r].reserve(boms[r]->Items.size());
        for (const Item& item : boms[r]->Items) {
            PartKey key = (*keys)[r].Of(item);
            auto found = partNumber.find(key);
            if (found == partNumber.end()) {
                found = partNumber.emplace(std::move(key), parts.size()).first;
                parts.push_back({&item, r, 0, 0, {}, {}});
            }
            (r == 0 ? parts[found->second].oldQty : parts[found->second].newQty) += item.Qty;
            partOfItem[r].push_back(found->second);
        }
    }
    const auto oldPartOf = [&](const Item* item) { return partOfItem[0][static_cast<std::size_t>(item - oldBom.Items.data())]; };
    const auto newPartOf = [&](const Item* item) { return partOfItem[1][static_cast<std::size_t>(item - newBom.Items.data())]; };

    // By reference: every statement of a reference in either report, sorted, so that a
    // reference's statements stand together, in natural order, old report first.
    std::vector<Statement> statements;
    statements.reserve(static_cast<std::size_t>(oldBom.RowCount() + newBom.RowCount()));
    std::size_t oldStatements = 0;
    for (std::size_t r = 0; r < 2; ++r) {
        for (const Item& item : boms[r]->Items) {
            for (const std::string& ref : item.Refs) statements.emplace_back(ref, &item, statements.size());
        }
        if (r == 0) oldStatements = statements.size();
    }
    {
        // The heads and places alone are moved while sorting.
        struct Slot {
            std::uint64_t head;
            std::size_t statement;
        };
        std::vector<Slot> slots(statements.size());
        for (std::size_t i = 0; i < statements.size(); ++i) slots[i] = {statements[i].head, i};
        std::sort(slots.begin(), slots.end(), [&](const Slot& a, const Slot& b) {
            if (a.head != b.head) return a.head < b.head;
            return statements[a.statement] < statements[b.statement];
        });
        std::vector<Statement> sorted;
        sorted.reserve(statements.size());
        for (const Slot& slot : slots) sorted.push_back(statements[slot.statement]);
        statements.swap(sorted);
    }

    using Change = ChangesTable::Change;
    std::vector<Change>& changes = result.Changes.Changes;
    const std::string_view paths[2] = {oldPath, newPath};
    std::vector<std::string> warnings[2];
    for (std::size_t i = 0, next = 0; i < statements.size(); i = next) {
        const Item* item[2] = {nullptr, nullptr};
        bool twice[2] = {false, false};
        for (next = i; next < statements.size() && statements[next].ref == statements[i].ref; ++next) {
            const std::size_t r = statements[next].at < oldStatements ? 0 : 1;
            if (item[r] == nullptr) {
                item[r] = statements[next].item;
            } else {
                twice[r] = true;
            }
        }
        for (std::size_t r = 0; r < 2; ++r) {
            if (!twice[r]) continue;
            warnings[r].push_back("warning: reference " + std::string(statements[i].ref) + " is stated more than once in " +
                                  std::string(paths[r]) + ": the comparison takes the first");
        }
        if (item[0] == nullptr || item[1] == nullptr || oldPartOf(item[0]) != newPartOf(item[1])) {
            changes.push_back({statements[i].ref, item[0], item[1]});
        }
    }
    for (std::vector<std::string>& report : warnings) {
        result.Warnings.insert(result.Warnings.end(), report.begin(), report.end());
    }

    // A part gains the references that are new to it and loses those that left it, in
    // the natural order of the changes.
    for (const Change& change : changes) {
        if (change.Old != nullptr) parts[oldPartOf(change.Old)].removed.push_back(change.Ref);
        if (change.New != nullptr) parts[newPartOf(change.New)].added.push_back(change.Ref);
    }

    ChangesTable& byRef = result.Changes;
    AddHeaderBlock(byRef, oldPath, oldBom, newPath, newBom, date);
    const std::vector<std::string> byRefOwn{"Reference", "Change", "Old part", "New part"};
    for (const std::string& name : byRefOwn) byRef.AddColumn(name);
    const std::vector<std::string> byRefNames = ReportColumnNames(names, byRefOwn, {"Old ", "New "});
    for (std::size_t c = 0; c < names.size(); ++c) {
        // A column's name is a text of the report that has it (the old one where both do).
        const std::uint32_t source = columns.FieldOf(0, c) != none ? 0 : 1;
        byRef.AddColumn("Old " + byRefNames[c], Cell::Origin::Report, source);
        byRef.AddColumn("New " + byRefNames[c], Cell::Origin::Report, source);
    }
    for (const std::size_t c : columns.ColumnsOf(0)) byRef.OldCell.push_back(4 + 2 * c);
    for (const std::size_t c : columns.ColumnsOf(1)) byRef.NewCell.push_back(4 + 2 * c + 1);
    for (const Change& change : changes) {
        if (change.New == nullptr) {
            ++result.Removed;
        } else if (change.Old == nullptr) {
            ++result.Added;
        } else {
            ++result.Changed;
        }
    }

    // By part: every part needed in another quantity, in the order parts first appear.
    FilledTable& byPart = result.Quantities;
    AddHeaderBlock(byPart, oldPath, oldBom, newPath, newBom, date);
    const std::vector<std::string> byPartOwn{"Part", "Old qty", "New qty", "Difference", "Added", "Removed"};
    std::vector<std::string> sharedNames;
    for (const std::size_t c : shared) sharedNames.push_back(names[c]);
    sharedNames = ReportColumnNames(sharedNames, byPartOwn);
    byPart.AddColumn(byPartOwn[0]);
    for (std::string& name : sharedNames) byPart.AddColumn(std::move(name), Cell::Origin::Report, 0);
    for (std::size_t c = 1; c < byPartOwn.size(); ++c) byPart.AddColumn(byPartOwn[c]);
    for (Part& part : parts) {
        if (part.oldQty == part.newQty) continue;
        ++result.Parts;
        byPart.NewRow();
        byPart.Add(Cell::OfReport(part.first->Part, part.source));
        // The fields of the item, made when the row is written.
        byPart.AddMade(shared.size(), PartKeys::RowFields(keys, part.first, part.source));
        byPart.AddNumber(part.oldQty);
        byPart.AddNumber(part.newQty);
        byPart.AddNumber(part.newQty - part.oldQty);
        // Added references are the new report's texts, removed ones the old report's; they
        // come in natural order.
        for (const bool added : {true, false}) {
            ReferencesCell refs(forWorkbook);
            for (const std::string_view ref : added ? part.added : part.removed) refs.Add("", ref);
            byPart.AddText(refs.Take(), Cell::Origin::Report, added ? 1 : 0);
            if (refs.Cut()) {
                result.Cut.push_back(std::string("warning: the ") + (added ? "added" : "removed") +
                                     " references of part \"" + part.first->Part + "\" are " + refs.CutText());
            }
        }
    }
    return result;
}

std::string ChangesPath(const std::string& newPath, const std::string& delimiter)
{
    return ListPath(newPath, delimiter, "Diff");
}

std::string QuantitiesPath(const std::string& newPath, const std::string& delimiter)
{
    return ListPath(newPath, delimiter, "DiffCnt");
}

std::string ComparisonWorkbookPath(const std::string& newPath) { return BaseName(newPath) + "Diff.xlsx"; }

}  // namespace kelvo
