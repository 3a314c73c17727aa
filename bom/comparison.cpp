#include "comparison.h"

#include "bomtext.h"
#include "datetime.h"
#include "listtable.h"
#include "partkey.h"
#include "reportguard.h"
#include "writers.h"

#include <algorithm>
#include <array>
#include <iterator>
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

/// A reference as a report states it, sortable in natural order (NaturalLess): by the
/// first 8 bytes of its natural key as an integer, which decide almost every pair at once
/// ("R1234" takes 7), then as NaturalLess decides, then by the order of statement. Sorting
/// tens of thousands of references by NaturalLess alone took longer than reading both reports.
struct Statement {
    std::uint64_t head = 0;
    std::string_view ref;
    const Item* item;
    std::size_t keySize = 0;
    std::size_t at;  // the statements of the old report first, each report in its order

    Statement(std::string_view text, const Item* statedBy, std::size_t number) : ref(text), item(statedBy), at(number)
    {
        NaturalKeyCursor key(text);
        for (unsigned char byte = 0; key.Next(byte); ++keySize) {
            if (keySize < 8) head |= static_cast<std::uint64_t>(byte) << (8 * (7 - keySize));
        }
    }
    bool operator<(const Statement& other) const
    {
        if (head != other.head) return head < other.head;
        // Short keys with the same head differ only in length: the shorter is the other's beginning.
        if (keySize <= 8 && other.keySize <= 8 && keySize != other.keySize) return keySize < other.keySize;
        if (ref != other.ref) return NaturalLess(ref, other.ref);
        return at < other.at;
    }
};

void AddHeaderBlock(FilledTable& table, std::string_view oldPath, const TBomFile& oldBom, std::string_view newPath,
                    const TBomFile& newBom, std::string_view date)
{
    table.AddBlockLine("Comparison");
    table.AddBlockLine({Cell::Of("Old"), Cell::Of(oldPath, Cell::Origin::Path), Cell::OfReport(oldBom.Title, 0)});
    table.AddBlockLine({Cell::Of("New"), Cell::Of(newPath, Cell::Origin::Path), Cell::OfReport(newBom.Title, 1)});
    table.AddBlockLine({Cell::Of(date, Cell::Origin::Date)});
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
    if (change.Old == nullptr || change.New == nullptr) {
        // Marked through the old and new cells of its last column, however many columns
        // follow: a row costs its own fields.
        if (cells.size() % 2 == 1) cells.push_back(Cell::Of(""));
        const Cell::Mark mark = change.Old == nullptr ? Cell::Mark::Added : Cell::Mark::Removed;
        for (Cell& cell : cells) cell.Marked = mark;
        return;
    }
    const auto markIfDiffer = [&cells](std::size_t oldCell) {
        if (oldCell + 1 == cells.size()) cells.push_back(Cell::Of(""));  // an old value, no new one
        if (cells[oldCell].Text == cells[oldCell + 1].Text) return;
        cells[oldCell].Marked = Cell::Mark::Changed;
        cells[oldCell + 1].Marked = Cell::Mark::Changed;
    };
    markIfDiffer(2);
    for (const std::size_t c : SharedCell) {
        if (c >= cells.size()) break;  // in rising order: the rest are empty on both sides
        markIfDiffer(c);
    }
}

std::string Comparison::Summary() const
{
    std::string text = std::to_string(Added) + " added, " + std::to_string(Removed) + " removed, " +
                       std::to_string(Changed) + " changed; " + std::to_string(Parts) +
                       (Parts == 1 ? " part" : " parts") + " with another quantity";
    if (Added + Removed + Changed + Parts == 0) text += ": no differences";
    return text;
}

namespace {

/// The extra columns both reports have: they make a part.
std::vector<std::size_t> SharedColumns(const ExtraColumnsByName& columns)
{
    std::vector<std::size_t> shared;
    for (std::size_t c = 0; c < columns.Names().size(); ++c) {
        if (columns.FieldOf(0, c) != none && columns.FieldOf(1, c) != none) shared.push_back(c);
    }
    return shared;
}

/// Every item's part, numbered in the order parts first appear, old report first. With
/// part numbers, an item that has one is of the part of that number, any other of the part
/// of its texts; whether a reference changed is decided by the numbers where both of its
/// items have one, else by the texts.
struct Parts {
    std::array<const TBomFile*, 2> boms;
    std::vector<Part> all;
    std::vector<std::size_t> ofItem[2];  // by the item's place in its report
    std::size_t numberField[2] = {none, none};  // each report's field of part numbers, none without
    std::vector<std::size_t> textOf[2];  // with part numbers: the item's texts, numbered

    std::size_t Place(std::size_t report, const Item* item) const
    {
        return static_cast<std::size_t>(item - boms[report]->Items.data());
    }
    std::size_t Of(std::size_t report, const Item* item) const { return ofItem[report][Place(report, item)]; }
    std::string_view NumberOf(std::size_t report, const Item& item) const
    {
        const std::size_t field = numberField[report];
        return field < item.Extra.size() ? PartNumberText(item.Extra[field]) : std::string_view();
    }
    bool Same(const Item* oldItem, const Item* newItem) const
    {
        if (textOf[0].empty() && textOf[1].empty()) return Of(0, oldItem) == Of(1, newItem);
        const std::string_view oldNumber = NumberOf(0, *oldItem);
        const std::string_view newNumber = NumberOf(1, *newItem);
        if (!oldNumber.empty() && !newNumber.empty()) return oldNumber == newNumber;
        return textOf[0][Place(0, oldItem)] == textOf[1][Place(1, newItem)];
    }
};

/// Each report's field of part numbers, headed partNumber as ExtraColumnsByName::FieldNamed
/// finds it (the reports may spell it in other letter case); none for both when
/// partNumber is empty or a report lacks it (then a warning says so).
void FindPartNumberFields(const ExtraColumnsByName& columns, std::string_view partNumber,
                          const std::string_view (&paths)[2], std::vector<std::string>& warnings,
                          std::size_t (&fields)[2])
{
    fields[0] = fields[1] = none;
    if (partNumber.empty()) return;
    std::vector<std::string_view> lacking;
    for (std::size_t r = 0; r < 2; ++r) {
        fields[r] = columns.FieldNamed(r, partNumber);
        if (fields[r] == none) lacking.push_back(paths[r]);
    }
    if (lacking.empty()) return;
    fields[0] = fields[1] = none;
    // Quoted as the purchase list quotes it: a name of blanks or of several words is one.
    warnings.push_back("warning: no column \"" + std::string(partNumber) + "\" in " + std::string(lacking[0]) +
                       (lacking.size() == 2 ? " nor in " + std::string(lacking[1]) : std::string()) +
                       ": parts are matched by their texts");
}

/// Numbers the parts by their texts (keys), or with a column of part numbers by those
/// where an item has one and by its texts without that column (textKeys) where not.
Parts NumberParts(const TBomFile& oldBom, const TBomFile& newBom, const std::vector<PartKeys>& keys,
                  const std::size_t (&numberFields)[2], const std::vector<PartKeys>& textKeys)
{
    const bool byNumbers = numberFields[0] != none;
    Parts parts;
    parts.boms = {&oldBom, &newBom};
    std::unordered_map<PartKey, std::size_t, PartKey::Hash> byTexts;  // part, or texts' number with part numbers
    std::unordered_map<std::size_t, std::size_t> byTextsNumber;       // with part numbers: the part of texts
    std::unordered_map<std::string_view, std::size_t> byNumber;
    for (std::uint32_t r = 0; r < 2; ++r) {
        parts.numberField[r] = numberFields[r];
        parts.ofItem[r].reserve(parts.boms[r]->Items.size());
        for (const Item& item : parts.boms[r]->Items) {
            const auto numbered = [&](auto& map, auto key) {
                const auto found = map.emplace(std::move(key), parts.all.size());
                if (found.second) parts.all.push_back({&item, r, 0, 0, {}, {}});
                return found.first->second;
            };
            std::size_t part = 0;
            if (!byNumbers) {
                part = numbered(byTexts, keys[r].Of(item));
            } else {
                const std::size_t texts = byTexts.emplace(textKeys[r].Of(item), byTexts.size()).first->second;
                parts.textOf[r].push_back(texts);
                const std::string_view number = parts.NumberOf(r, item);
                part = number.empty() ? numbered(byTextsNumber, texts) : numbered(byNumber, number);
            }
            (r == 0 ? parts.all[part].oldQty : parts.all[part].newQty) += item.Qty;
            parts.ofItem[r].push_back(part);
        }
    }
    return parts;
}

/// Every statement of a reference in either report, sorted, so that a reference's
/// statements stand together, in natural order, old report first; oldStatements tells how
/// many are the old report's.
std::vector<Statement> SortedStatements(const Parts& parts, std::size_t& oldStatements)
{
    std::vector<Statement> statements;
    statements.reserve(static_cast<std::size_t>(parts.boms[0]->RowCount() + parts.boms[1]->RowCount()));
    for (std::size_t r = 0; r < 2; ++r) {
        for (const Item& item : parts.boms[r]->Items) {
            for (const std::string& ref : item.Refs) statements.emplace_back(ref, &item, statements.size());
        }
        if (r == 0) oldStatements = statements.size();
    }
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
    return sorted;
}

/// The references that differ, in natural order, each with the first item that states it
/// in each report (a reference listed again is warned about by the job, as every job
/// does). A part gains the references new to it and loses those that left it.
void FindChanges(const std::vector<Statement>& statements, std::size_t oldStatements, Parts& parts, Comparison& result)
{
    std::vector<ChangesTable::Change>& changes = result.Changes.Changes;
    for (std::size_t i = 0, next = 0; i < statements.size(); i = next) {
        const Item* item[2] = {nullptr, nullptr};
        for (next = i; next < statements.size() && statements[next].ref == statements[i].ref; ++next) {
            const std::size_t r = statements[next].at < oldStatements ? 0 : 1;
            if (item[r] == nullptr) item[r] = statements[next].item;
        }
        const bool both = item[0] != nullptr && item[1] != nullptr;
        if (!both || !parts.Same(item[0], item[1])) changes.push_back({statements[i].ref, item[0], item[1]});
        // A reference leaves one part for another also when its texts alone tell them apart.
        if (both && parts.Of(0, item[0]) == parts.Of(1, item[1])) continue;
        if (item[0] != nullptr) parts.all[parts.Of(0, item[0])].removed.push_back(statements[i].ref);
        if (item[1] != nullptr) parts.all[parts.Of(1, item[1])].added.push_back(statements[i].ref);
    }
    for (const ChangesTable::Change& change : changes) {
        ++(change.New == nullptr ? result.Removed : change.Old == nullptr ? result.Added : result.Changed);
    }
}

/// The by-reference table's columns: its own, then Old and New of every extra column.
void AddChangesColumns(ChangesTable& byRef, const ExtraColumnsByName& columns, const std::vector<std::size_t>& shared)
{
    const std::vector<std::string>& names = columns.Names();
    const std::vector<std::string> own{"Reference", "Change", "Old part", "New part"};
    for (const std::string& name : own) byRef.AddColumn(name);
    const std::vector<std::string> reportNames = ReportColumnNames(names, own, {"Old ", "New "});
    for (std::size_t c = 0; c < names.size(); ++c) {
        // A column's name is a text of the report that has it (the old one where both do).
        const std::uint32_t source = columns.FieldOf(0, c) != none ? 0 : 1;
        byRef.AddColumn("Old " + reportNames[c], Cell::Origin::Report, source);
        byRef.AddColumn("New " + reportNames[c], Cell::Origin::Report, source);
    }
    for (const std::size_t c : columns.ColumnsOf(0)) byRef.OldCell.push_back(4 + 2 * c);
    for (const std::size_t c : columns.ColumnsOf(1)) byRef.NewCell.push_back(4 + 2 * c + 1);
    for (const std::size_t c : shared) byRef.SharedCell.push_back(4 + 2 * c);
}

const std::vector<std::string> quantitiesOwn{"Part", "Old qty", "New qty", "Difference", "Added", "Removed"};

/// The by-part table's columns: Part, the shared extra columns, then its own others.
void AddQuantitiesColumns(FilledTable& byPart, const ExtraColumnsByName& columns, const std::vector<std::size_t>& shared)
{
    std::vector<std::string> sharedNames;
    for (const std::size_t c : shared) sharedNames.push_back(columns.Names()[c]);
    sharedNames = ReportColumnNames(sharedNames, quantitiesOwn);
    byPart.AddColumn(quantitiesOwn[0]);
    for (std::string& name : sharedNames) byPart.AddColumn(std::move(name), Cell::Origin::Report, 0);
    for (std::size_t c = 1; c < quantitiesOwn.size(); ++c) byPart.AddColumn(quantitiesOwn[c]);
}

/// A by-part row: the part's texts (its fields made when the row is written), the
/// quantities, and the references it gained (new report's texts) and lost (old report's).
void AddQuantitiesRow(const Part& part, const std::shared_ptr<const std::vector<PartKeys>>& keys, std::size_t fields,
                      bool forWorkbook, Comparison& result)
{
    FilledTable& byPart = result.Quantities;
    byPart.NewRow();
    byPart.Add(Cell::OfReport(part.first->Part, part.source));
    byPart.AddMade(fields, PartKeys::RowFields(keys, part.first, part.source));
    byPart.AddNumber(part.oldQty);
    byPart.AddNumber(part.newQty);
    const std::int64_t difference = part.newQty - part.oldQty;
    byPart.AddNumber(difference, difference > 0 ? Cell::Mark::Up : Cell::Mark::Down);
    for (const bool added : {true, false}) {
        ReferencesCell refs(forWorkbook);
        for (const std::string_view ref : added ? part.added : part.removed) refs.Add("", ref);
        byPart.AddText(refs.Take(), Cell::Origin::Report, added ? 1 : 0);
        if (refs.Cut()) {
            result.Cut.push_back(std::string("warning: the ") + (added ? "added" : "removed") + " references of part \"" +
                                 part.first->Part + "\" are " + refs.CutText());
        }
    }
}

/// The parts needed in another quantity, in natural order of the part text with letter case
/// ignored, then of each shared field likewise, so that two spellings of a part stand
/// together; parts equal that way in natural order of their exact texts.
std::vector<const Part*> PartsToShow(const Parts& parts, const ExtraColumnsByName& columns,
                                     const std::vector<std::size_t>& shared)
{
    std::vector<const Part*> shown;
    for (const Part& part : parts.all) {
        if (part.oldQty != part.newQty) shown.push_back(&part);
    }
    const auto order = [&](const Part* a, const Part* b, bool folded) {
        const auto compare = [folded](std::string_view x, std::string_view y) {
            if (folded) return NaturalCompareFolded(x, y);
            return NaturalLess(x, y) ? -1 : NaturalLess(y, x) ? 1 : 0;
        };
        if (const int byPart = compare(a->first->Part, b->first->Part)) return byPart;
        for (const std::size_t c : shared) {
            const int byField = compare(columns.Field(a->source, *a->first, c), columns.Field(b->source, *b->first, c));
            if (byField != 0) return byField;
        }
        return 0;
    };
    std::stable_sort(shown.begin(), shown.end(), [&](const Part* a, const Part* b) {
        if (const int folded = order(a, b, true)) return folded < 0;
        return order(a, b, false) < 0;
    });
    return shown;
}

}  // namespace

Comparison Compare(const TBomFile& oldBom, std::string_view oldPath, const TBomFile& newBom, std::string_view newPath,
                   std::string_view date, bool forWorkbook, std::string_view partNumber)
{
    Comparison result;
    ExtraColumnsByName columns;
    columns.Add(oldBom);
    columns.Add(newBom);
    const std::vector<std::size_t> shared = SharedColumns(columns);
    // Shared with the by-part table, which makes a part's fields when its row is written.
    const auto keys = std::make_shared<const std::vector<PartKeys>>(
        std::vector<PartKeys>{PartKeys(columns, 0, shared), PartKeys(columns, 1, shared)});
    const std::string_view paths[2] = {oldPath, newPath};
    std::size_t numberFields[2];
    FindPartNumberFields(columns, partNumber, paths, result.Warnings, numberFields);
    std::vector<std::size_t> texts;  // with part numbers, what tells items without one apart
    std::copy_if(shared.begin(), shared.end(), std::back_inserter(texts), [&](std::size_t c) {
        for (std::size_t r = 0; r < 2; ++r) {
            if (numberFields[r] != none && columns.ColumnsOf(r)[numberFields[r]] == c) return false;
        }
        return true;
    });
    const std::vector<PartKeys> textKeys{PartKeys(columns, 0, texts), PartKeys(columns, 1, texts)};
    Parts parts = NumberParts(oldBom, newBom, *keys, numberFields, textKeys);

    std::size_t oldStatements = 0;
    const std::vector<Statement> statements = SortedStatements(parts, oldStatements);
    FindChanges(statements, oldStatements, parts, result);

    AddHeaderBlock(result.Changes, oldPath, oldBom, newPath, newBom, date);
    AddChangesColumns(result.Changes, columns, shared);

    result.Quantities.FitEveryText();
    AddHeaderBlock(result.Quantities, oldPath, oldBom, newPath, newBom, date);
    AddQuantitiesColumns(result.Quantities, columns, shared);
    for (const Part* part : PartsToShow(parts, columns, shared)) {
        ++result.Parts;
        AddQuantitiesRow(*part, keys, shared.size(), forWorkbook, result);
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
