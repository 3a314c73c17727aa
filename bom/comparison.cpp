#include "comparison.h"

#include "bomtext.h"
#include "conversion.h"
#include "datetime.h"
#include "listtable.h"
#include "writers.h"

#include <algorithm>
#include <exception>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace kelvo {

namespace {

constexpr std::size_t none = static_cast<std::size_t>(-1);

/// A report's references, each with the item that first states it.
struct References {
    std::unordered_map<std::string_view, const Item*> itemOf;
    std::vector<std::string_view> order;  // each reference once, as first stated

    References(const TBomFile& bom, std::string_view path, std::vector<std::string>& warnings)
    {
        itemOf.reserve(static_cast<std::size_t>(bom.RowCount()));
        order.reserve(static_cast<std::size_t>(bom.RowCount()));
        std::unordered_set<std::string_view> warned;
        for (const Item& item : bom.Items) {
            for (const std::string& ref : item.Refs) {
                if (itemOf.emplace(ref, &item).second) {
                    order.push_back(ref);
                } else if (warned.insert(ref).second) {
                    warnings.push_back("warning: reference " + ref + " is stated more than once in " + std::string(path) +
                                       ": the comparison takes the first");
                }
            }
        }
    }
    const Item* Find(std::string_view ref) const
    {
        const auto found = itemOf.find(ref);
        return found == itemOf.end() ? nullptr : found->second;
    }
};

/// A part of either report, by its key, with what each report needs of it.
struct Part {
    const Item* first;     // the item it first appears in, whose texts the table shows
    std::uint32_t source;  // the report of that item
    std::int64_t oldQty = 0;
    std::int64_t newQty = 0;
    std::vector<std::string_view> added;
    std::vector<std::string_view> removed;
};

std::string Joined(std::vector<std::string_view>& refs)
{
    std::sort(refs.begin(), refs.end(), NaturalLess);
    std::string text;
    for (const std::string_view ref : refs) {
        if (!text.empty()) text += ',';
        text += ref;
    }
    return text;
}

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

std::string Comparison::Summary() const
{
    std::string text = std::to_string(Added) + " added, " + std::to_string(Removed) + " removed, " +
                       std::to_string(Changed) + " changed; " + std::to_string(Parts) +
                       (Parts == 1 ? " part" : " parts") + " with another quantity";
    if (Added + Removed + Changed + Parts == 0) text += ": no differences";
    return text;
}

Comparison Compare(const TBomFile& oldBom, std::string_view oldPath, const TBomFile& newBom, std::string_view newPath,
                   std::string_view date)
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
    std::unordered_map<const Item*, std::size_t> partOf;
    const TBomFile* boms[2] = {&oldBom, &newBom};
    for (std::uint32_t r = 0; r < 2; ++r) {
        partOf.reserve(partOf.size() + boms[r]->Items.size());
        for (const Item& item : boms[r]->Items) {
            PartKey key = PartKey::Of(item, columns, r, shared);
            auto found = partNumber.find(key);
            if (found == partNumber.end()) {
                found = partNumber.emplace(std::move(key), parts.size()).first;
                parts.push_back({&item, r, 0, 0, {}, {}});
            }
            (r == 0 ? parts[found->second].oldQty : parts[found->second].newQty) += item.Qty;
            partOf.emplace(&item, found->second);
        }
    }

    References oldRefs(oldBom, oldPath, result.Warnings);
    References newRefs(newBom, newPath, result.Warnings);

    // By reference: every reference of either report that differs, in natural order.
    struct Change {
        std::string_view ref;
        const Item* oldItem;
        const Item* newItem;
    };
    std::vector<Change> changes;
    for (const std::string_view ref : oldRefs.order) {
        const Item* oldItem = oldRefs.itemOf.at(ref);
        const Item* newItem = newRefs.Find(ref);
        const std::size_t oldPart = partOf.at(oldItem);
        if (newItem == nullptr) {
            changes.push_back({ref, oldItem, nullptr});
            parts[oldPart].removed.push_back(ref);
        } else if (const std::size_t newPart = partOf.at(newItem); newPart != oldPart) {
            changes.push_back({ref, oldItem, newItem});
            parts[oldPart].removed.push_back(ref);
            parts[newPart].added.push_back(ref);
        }
    }
    for (const std::string_view ref : newRefs.order) {
        if (oldRefs.Find(ref) != nullptr) continue;
        const Item* newItem = newRefs.itemOf.at(ref);
        changes.push_back({ref, nullptr, newItem});
        parts[partOf.at(newItem)].added.push_back(ref);
    }
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return NaturalLess(a.ref, b.ref); });

    FilledTable& byRef = result.Changes;
    AddHeaderBlock(byRef, oldPath, oldBom, newPath, newBom, date);
    for (const char* name : {"Reference", "Change", "Old part", "New part"}) byRef.AddColumn(name);
    for (std::size_t c = 0; c < names.size(); ++c) {
        // A column's name is a text of the report that has it (the old one where both do).
        const std::uint32_t source = columns.FieldOf(0, c) != none ? 0 : 1;
        byRef.AddColumn("Old " + names[c], Cell::Origin::Report, source);
        byRef.AddColumn("New " + names[c], Cell::Origin::Report, source);
    }
    for (const Change& change : changes) {
        byRef.NewRow();
        // A reference is a text of whichever report has it; both have the same bytes.
        byRef.Add(Cell::OfReport(change.ref, change.oldItem != nullptr ? 0 : 1));
        if (change.newItem == nullptr) {
            byRef.Add(Cell::Of("removed"));
            ++result.Removed;
        } else if (change.oldItem == nullptr) {
            byRef.Add(Cell::Of("added"));
            ++result.Added;
        } else {
            byRef.Add(Cell::Of("changed"));
            ++result.Changed;
        }
        byRef.Add(Cell::OfReport(change.oldItem != nullptr ? std::string_view(change.oldItem->Part) : "", 0));
        byRef.Add(Cell::OfReport(change.newItem != nullptr ? std::string_view(change.newItem->Part) : "", 1));
        for (std::size_t c = 0; c < names.size(); ++c) {
            byRef.Add(Cell::OfReport(change.oldItem != nullptr ? columns.Field(0, *change.oldItem, c) : "", 0));
            byRef.Add(Cell::OfReport(change.newItem != nullptr ? columns.Field(1, *change.newItem, c) : "", 1));
        }
    }

    // By part: every part needed in another quantity, in the order parts first appear.
    FilledTable& byPart = result.Quantities;
    AddHeaderBlock(byPart, oldPath, oldBom, newPath, newBom, date);
    byPart.AddColumn("Part");
    for (const std::size_t c : shared) byPart.AddColumn(names[c], Cell::Origin::Report, 0);
    for (const char* name : {"Old qty", "New qty", "Difference", "Added", "Removed"}) byPart.AddColumn(name);
    for (Part& part : parts) {
        if (part.oldQty == part.newQty) continue;
        ++result.Parts;
        byPart.NewRow();
        byPart.Add(Cell::OfReport(part.first->Part, part.source));
        for (const std::size_t c : shared) byPart.Add(Cell::OfReport(columns.Field(part.source, *part.first, c), part.source));
        byPart.AddNumber(part.oldQty);
        byPart.AddNumber(part.newQty);
        byPart.AddNumber(part.newQty - part.oldQty);
        // Added references are the new report's texts, removed ones the old report's.
        byPart.AddText(Joined(part.added), Cell::Origin::Report, 1);
        byPart.AddText(Joined(part.removed), Cell::Origin::Report, 0);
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

ComparisonRun CompareReports(const std::string& oldPath, const std::string& newPath, const CompareOptions& options)
{
    ComparisonRun run;
    const std::vector<std::string> reports{oldPath, newPath};
    TBomFile boms[2];
    for (std::size_t r = 0; r < 2; ++r) {
        Result read;
        try {
            read = boms[r].ReadBom(reports[r]);
        } catch (const std::bad_alloc&) {
            read = Failure{Failure::Kind::OutOfMemory, "", "", ""};
        } catch (const std::exception& error) {
            // The conversion error of an item number or quantity, above all.
            read = Failure{Failure::Kind::ConversionError, "", "", error.what()};
        }
        if (read) {
            read->report = reports[r];
            run.Failures.push_back(*read);
        }
    }
    if (!run.Failures.empty()) return run;

    try {
        const std::string date = NowText();
        const Comparison comparison = Compare(boms[0], oldPath, boms[1], newPath, date);
        run.Warnings = comparison.Warnings;
        const auto write = [&](const std::string& path, bool workbook, auto&& writer) {
            Result result;
            if (std::string harm = ReplacesAReport(path, reports, 1, workbook); !harm.empty()) {
                result = Fail(Failure::Kind::FileError, path, harm);
            } else {
                result = writer();
            }
            if (result) {
                result->report = newPath;
                run.Failures.push_back(*result);
            } else {
                run.Written.push_back(path);
            }
        };
        if (options.Lists) {
            for (const Table* table : {static_cast<const Table*>(&comparison.Changes),
                                       static_cast<const Table*>(&comparison.Quantities)}) {
                const std::string path = table == &comparison.Changes ? ChangesPath(newPath, options.Delimiter)
                                                                      : QuantitiesPath(newPath, options.Delimiter);
                write(path, false, [&] { return WriteList(*table, path, options.Delimiter); });
            }
        }
        if (options.Workbook) {
            const std::string path = ComparisonWorkbookPath(newPath);
            write(path, true, [&] {
                std::vector<Undecoded> undecoded;
                Result result = WriteWorkbook({&comparison.Changes, &comparison.Quantities},
                                              {{&boms[0], oldPath}, {&boms[1], newPath}}, path, options.Encoding,
                                              undecoded);
                for (std::size_t r = 0; r < undecoded.size(); ++r) {
                    const std::string warning = UndecodedWarning(undecoded[r], options.Encoding);
                    if (!warning.empty()) run.Warnings.push_back(reports[r] + ": " + warning);
                }
                return result;
            });
        }
        run.Summary = comparison.Summary();
    } catch (const std::bad_alloc&) {
        run.Failures.push_back({Failure::Kind::OutOfMemory, newPath, "", ""});
    }
    return run;
}

}  // namespace kelvo
