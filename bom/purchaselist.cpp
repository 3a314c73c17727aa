#include "purchaselist.h"

#include "asciicase.h"
#include "bomtext.h"
#include "celltext.h"
#include "datetime.h"
#include "listtable.h"
#include "notfitted.h"
#include "partkey.h"
#include "paths.h"
#include "reportguard.h"
#include "valuetext.h"
#include "writers.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <limits>
#include <new>
#include <unordered_map>
#include <unordered_set>

namespace kelvo {

namespace {

std::string PlainNumber(std::int64_t n) { return std::to_string(n); }

/// One line of the purchase list while it is gathered.
struct PartLine {
    const Item* first = nullptr;  // the item whose texts the line shows
    std::size_t source = 0;       // and its report
    bool notFitted = false;
    std::vector<std::pair<std::size_t, std::int64_t>> perBoard;  // report, quantity per board, by report
    std::vector<std::pair<std::size_t, const Item*>> items;     // report, item, by report
    std::string_view number;                 // the part number that makes the line, if any
    std::vector<std::string_view> partTexts;  // and the part texts stated with it, in order
};

/// "a, b, c".
std::string Joined(const std::vector<std::string_view>& texts)
{
    std::string joined;
    for (const std::string_view text : texts) (joined += joined.empty() ? "" : ", ") += text;
    return joined;
}

/// A reference of a report, to find those it lists twice.
struct RefOfReport {
    std::size_t hash;
    std::string_view ref;
    std::int32_t item;
    std::size_t seq;  // its place in the report
};

/// How the list names each report: shown, in its board column, and prefix, before its
/// references. shown is the file name; where another report's is the same (letter case
/// ignored, as a spreadsheet's search ignores it), the path as given; where that is still
/// so (the same report twice, names in other letter case), the later ones add " (2)",
/// " (3)", ...; prefix is shown without its extension and a colon, or shown itself where
/// that would be another report's too. No two reports share either.
void NameReports(const std::vector<PurchaseSource>& sources, std::vector<std::string>& shown,
                 std::vector<std::string>& prefix)
{
    const std::size_t count = sources.size();
    shown.resize(count);
    std::unordered_map<std::string, std::size_t> holders;  // by folded name
    for (std::size_t r = 0; r < count; ++r) {
        const std::string& path = sources[r].Path;
        shown[r] = ExtractFileName(path);
        ++holders[FoldedHeading(shown[r])];
    }
    for (std::size_t r = 0; r < count; ++r) {
        if (holders[FoldedHeading(shown[r])] > 1) shown[r] = sources[r].Path;
    }
    holders.clear();
    for (std::size_t r = 0; r < count; ++r) ++holders[FoldedHeading(shown[r])];
    std::unordered_set<std::string> given;  // folded names of the reports before
    for (std::size_t r = 0; r < count; ++r) {
        if (given.insert(FoldedHeading(shown[r])).second) continue;
        for (std::size_t n = 2;; ++n) {
            std::string numbered = shown[r] + " (" + std::to_string(n) + ")";
            const std::string folded = FoldedHeading(numbered);
            if (holders.count(folded) != 0 || !given.insert(folded).second) continue;
            shown[r] = std::move(numbered);
            break;
        }
    }

    std::unordered_map<std::string, std::size_t> uses;  // folded stems and shown names
    for (std::size_t r = 0; r < count; ++r) {
        ++uses[FoldedHeading(BaseName(shown[r]))];
        const std::string whole = FoldedHeading(shown[r]);
        if (whole != FoldedHeading(BaseName(shown[r]))) ++uses[whole];
    }
    prefix.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
        const std::string stem = BaseName(shown[r]);
        prefix[r] = (uses[FoldedHeading(stem)] > 1 ? shown[r] : stem) + ":";
    }
}

Failure TooLarge(const PartLine& line)
{
    return {Failure::Kind::Overflow, "", "",
            "the quantities of part \"" + line.first->Part + "\" pass " +
                PlainNumber(std::numeric_limits<std::int64_t>::max())};
}

/// A negative quantity would take parts off other items and reports: an order too small,
/// with nothing to show it. The first report that states one, named.
Result RefuseNegative(const std::vector<PurchaseSource>& sources)
{
    for (const PurchaseSource& source : sources) {
        if (Result negative = source.Bom->NegativeQuantity()) {
            negative->report = source.Path;
            return negative;
        }
    }
    return std::nullopt;
}

/// Whether a part is not fitted: any of its texts says so, unless every part is fitted.
bool NotFitted(const Item& item, const PurchaseSettings& settings)
{
    if (settings.FitAll) return false;
    return MarksNotFitted(item.Part) ||
           std::any_of(item.Extra.begin(), item.Extra.end(), [](const std::string& field) { return MarksNotFitted(field); });
}

/// "warning: item 4 states quantity 3 but lists 2 references; 3 counted" (the stated
/// quantity is what the list counts), or nothing where the
/// stated quantity is the count of references (or none are listed).
std::optional<std::string> StatedQuantityWarning(const Item& item)
{
    if (item.Refs.empty() || item.Qty == static_cast<std::int64_t>(item.Refs.size())) return std::nullopt;
    return "warning: item " + PlainNumber(item.No) + " states quantity " + PlainNumber(item.Qty) + " but lists " +
           PlainNumber(static_cast<std::int64_t>(item.Refs.size())) +
           (item.Refs.size() == 1 ? " reference; " : " references; ") + PlainNumber(item.Qty) + " counted";
}

/// A reference twice in one report: each later one is named with the item of the first,
/// in report order. Sorted by hash first, so that texts are compared only where they are
/// likely the same.
void WarnReferencesTwice(const std::string& report, std::vector<RefOfReport>& refs,
                         std::vector<Warning>& warnings)
{
    std::sort(refs.begin(), refs.end(), [](const RefOfReport& x, const RefOfReport& y) {
        if (x.hash != y.hash) return x.hash < y.hash;
        if (x.ref != y.ref) return x.ref < y.ref;
        return x.seq < y.seq;
    });
    std::vector<std::pair<std::size_t, std::string>> twice;
    for (std::size_t i = 1, first = 0; i < refs.size(); ++i) {
        if (refs[i].hash != refs[first].hash || refs[i].ref != refs[first].ref) {
            first = i;
            continue;
        }
        twice.emplace_back(refs[i].seq, "warning: reference " + std::string(refs[i].ref) + " of item " +
                                            PlainNumber(refs[i].item) + " is listed in item " +
                                            PlainNumber(refs[first].item) + " too");
    }
    std::sort(twice.begin(), twice.end());
    for (auto& warning : twice) warnings.push_back({report, std::move(warning.second)});
}

/// The spares of a part needed: extra + ceil(needed * percent / 100), exactly (the
/// percent is in hundredths, so the share is needed * hundredths / 10,000 rounded up);
/// none for a part not needed. False where it passes 64 bits.
bool SparesOf(std::int64_t needed, const PurchaseSettings& settings, std::int64_t& spares)
{
    spares = 0;
    if (needed <= 0) return true;
    const std::int64_t p = settings.SparesHundredths;
    std::int64_t share = 0;
    return !__builtin_mul_overflow(needed / 10000, p, &share) &&
           !__builtin_add_overflow(share, ((needed % 10000) * p + 9999) / 10000, &share) &&
           !__builtin_add_overflow(share, settings.SparesExtra, &spares);
}

/// The purchase list of the reports, made step by step as the README states its rules:
/// gather the parts, the header block, the columns, then a line per part (its quantities,
/// spares and references), parts not fitted last.
class PurchaseListMaker {
public:
    PurchaseListMaker(const std::vector<PurchaseSource>& sources, const PurchaseSettings& settings, bool forWorkbook,
                      std::vector<Warning>& warnings)
        : sources_(sources), settings_(settings), forWorkbook_(forWorkbook), warnings_(warnings)
    {
    }

    Result Make(std::string_view date, FilledTable& table, FilledTable* notFittedTable)
    {
        if (Result negative = RefuseNegative(sources_)) return negative;
        Gather();
        WarnNumbersOfSeveralTexts();
        WarnValueSpellings();
        NameReports(sources_, shown_, prefix_);
        if (!settings_.Plain) AddHeader(date, table);
        AddColumns(table);
        if (Result failed = AddLines(false, table)) return failed;
        const auto notFitted = static_cast<std::int64_t>(
            std::count_if(lines_.begin(), lines_.end(), [](const PartLine& line) { return line.notFitted; }));
        if (notFitted == 0) return std::nullopt;
        if (settings_.Plain) {
            warnings_.push_back({std::string(), "warning: " + PlainNumber(notFitted) +
                                                    (notFitted == 1 ? " part not fitted is" : " parts not fitted are") +
                                                    " left out of the order file"});
            return std::nullopt;
        }
        if (notFittedTable != nullptr) {
            // Their own sheet: the first sheet's filter and sorting never mix them in.
            AddColumns(*notFittedTable);
            return AddLines(true, *notFittedTable);
        }
        table.NewRow();
        table.Add(Cell::Of("Not fitted"));
        return AddLines(true, table);
    }

private:
    /// The lines of the parts fitted, or of those not fitted, in the order they appeared.
    Result AddLines(bool notFitted, FilledTable& table)
    {
        for (const PartLine& line : lines_) {
            if (line.notFitted != notFitted) continue;
            if (Result failed = AddLine(line, table)) return failed;
        }
        return std::nullopt;
    }

    /// Parts in the order they first appear; a fitted and a not-fitted part never share a
    /// line, as every text of the part decides which it is.
    void Gather()
    {
        for (const PurchaseSource& source : sources_) columns_.Add(*source.Bom);
        FindPartNumbers();
        // Shared with the table, which makes a line's fields when its row is written.
        auto keys = std::make_shared<std::vector<PartKeys>>();
        for (std::size_t r = 0; r < sources_.size(); ++r) keys->emplace_back(columns_, r);
        keys_ = keys;
        std::vector<RefOfReport> refs;  // reused from report to report
        for (std::size_t r = 0; r < sources_.size(); ++r) {
            refs.clear();
            for (const Item& item : sources_[r].Bom->Items) GatherItem(r, item, refs);
            WarnReferencesTwice(sources_[r].Path, refs, warnings_);
        }
    }

    /// Which extra field of each report holds the part number; a report without the column
    /// is matched by its texts, and told.
    void FindPartNumbers()
    {
        if (settings_.PartNumberColumn.empty()) return;
        for (std::size_t r = 0; r < sources_.size(); ++r) {
            const std::size_t field = columns_.FieldNamed(r, settings_.PartNumberColumn);
            if (field == std::string::npos) {
                numberField_.push_back(std::string::npos);
                warnings_.push_back({sources_[r].Path, "warning: no column \"" + settings_.PartNumberColumn +
                                                           "\": its parts are matched by their texts"});
                continue;
            }
            numberField_.push_back(field);
            if (numberHeading_.empty()) numberHeading_ = columns_.Names()[columns_.ColumnsOf(r)[field]];
        }
    }

    /// The part number an item of report r states, or "".
    std::string_view NumberOf(std::size_t r, const Item& item) const
    {
        if (numberField_.empty() || numberField_[r] >= item.Extra.size()) return {};
        return PartNumberText(item.Extra[numberField_[r]]);
    }

    /// The line of an item: by its part number where it states one, else by its texts.
    PartLine& LineOf(std::size_t r, const Item& item)
    {
        const std::string_view number = NumberOf(r, item);
        if (number.empty()) {
            const auto [at, added] = lineOf_.emplace((*keys_)[r].Of(item), lines_.size());
            if (added) lines_.push_back(NewLine(r, item, NotFitted(item, settings_)));
            return lines_[at->second];
        }
        const bool notFitted = NotFitted(item, settings_);
        std::string key(number);
        key += notFitted ? '\1' : '\0';
        const auto [at, added] = lineOfNumber_.emplace(std::move(key), lines_.size());
        if (added) {
            lines_.push_back(NewLine(r, item, notFitted));
            lines_.back().number = number;
        }
        PartLine& line = lines_[at->second];
        if (std::find(line.partTexts.begin(), line.partTexts.end(), item.Part) == line.partTexts.end()) {
            line.partTexts.push_back(item.Part);
        }
        return line;
    }

    static PartLine NewLine(std::size_t r, const Item& item, bool notFitted)
    {
        PartLine line;
        line.first = &item;
        line.source = r;
        line.notFitted = notFitted;
        return line;
    }

    void GatherItem(std::size_t r, const Item& item, std::vector<RefOfReport>& refs)
    {
        PartLine& line = LineOf(r, item);
        if (line.perBoard.empty() || line.perBoard.back().first != r) line.perBoard.emplace_back(r, 0);
        line.perBoard.back().second += item.Qty;  // 9,999 items of 32 bits each: no overflow
        line.items.emplace_back(r, &item);
        for (const std::string& ref : item.Refs) {
            if (!ref.empty()) refs.push_back({std::hash<std::string_view>()(ref), ref, item.No, refs.size()});
        }
        if (std::optional<std::string> stated = StatedQuantityWarning(item)) {
            warnings_.push_back({sources_[r].Path, std::move(*stated)});
        }
    }

    /// "MPN GRM188R71H104KA93D: 100nF, 0.1uF": a number stated with different part texts,
    /// which the line shows as its first item states it.
    void WarnNumbersOfSeveralTexts()
    {
        for (const PartLine& line : lines_) {
            if (line.partTexts.size() < 2) continue;
            warnings_.push_back({std::string(), "warning: " + numberHeading_ + " " + std::string(line.number) + ": " +
                                                    Joined(line.partTexts)});
        }
    }

    /// One warning for the parts that state one value in several spellings ("100nF",
    /// "0.1uF") and agree in the rest of their texts and fields: they stay apart, as a
    /// buyer may mean them so, but most are one part bought twice.
    void WarnValueSpellings()
    {
        struct Spelling {
            char unit;
            std::string_view part;
        };
        std::unordered_map<std::string, std::size_t> groupOf;
        std::vector<std::vector<Spelling>> groups;
        for (const PartLine& line : lines_) {
            std::optional<SpelledValue> value = ValueOf(line.first->Part);
            if (!value) continue;
            std::string key = std::move(value->Value);
            ((((key += '\0') += value->Rest) += '\0') += (*keys_)[line.source].Of(*line.first).Extra) +=
                line.notFitted ? '\1' : '\0';
            const auto [at, added] = groupOf.emplace(std::move(key), groups.size());
            if (added) groups.emplace_back();
            groups[at->second].push_back({value->Unit, line.first->Part});
        }
        for (const std::vector<Spelling>& group : groups) {
            if (group.size() < 2) continue;
            // A written unit tells a capacitor from an inductor; a value without one goes
            // with each.
            std::vector<char> units;
            for (const Spelling& spelling : group) {
                if (spelling.unit != 0 && std::find(units.begin(), units.end(), spelling.unit) == units.end()) {
                    units.push_back(spelling.unit);
                }
            }
            if (units.empty()) units.push_back(0);
            for (const char unit : units) {
                std::vector<std::string_view> parts;
                for (const Spelling& spelling : group) {
                    if ((spelling.unit == unit || spelling.unit == 0) &&
                        std::find(parts.begin(), parts.end(), spelling.part) == parts.end()) {
                        parts.push_back(spelling.part);
                    }
                }
                if (parts.size() < 2) continue;
                warnings_.push_back({std::string(), "warning: one value spelt " + PlainNumber(static_cast<std::int64_t>(parts.size())) +
                                                        " ways, bought as different parts: " + Joined(parts)});
            }
        }
    }

    /// The title, a line per report with its path, title and boards, the date-time line.
    void AddHeader(std::string_view date, FilledTable& table) const
    {
        table.AddBlockLine("Purchase list");
        for (std::size_t r = 0; r < sources_.size(); ++r) {
            table.AddBlockLine({Cell::Of(sources_[r].Path, Cell::Origin::Path), Cell::OfReport(sources_[r].Bom->Title, r),
                                Cell::OfNumber(sources_[r].Boards)});
        }
        table.AddBlockLine({Cell::Of(date, Cell::Origin::Date)});
    }

    /// Part, the extra columns by name, a quantity per board for each report ("amp.BOM
    /// x3"), Needed, Spares, Order, References.
    void AddColumns(FilledTable& table)
    {
        // Part stays in view beside Order however far a workbook scrolls.
        table.FreezeColumns(1);
        std::vector<std::string> own{"Part"};
        for (std::size_t r = 0; r < sources_.size(); ++r) own.push_back(shown_[r] + " x" + PlainNumber(sources_[r].Boards));
        for (const char* column : {"Needed", "Spares", "Order", "References"}) own.emplace_back(column);
        std::vector<std::string> names = ReportColumnNames(columns_.Names(), own);
        table.AddColumn(std::move(own[0]));
        extras_ = names.size();
        for (std::size_t c = 0; c < extras_; ++c) {
            // A heading's text is that of the first report that has the column.
            std::size_t from = 0;
            while (from + 1 < sources_.size() && columns_.FieldOf(from, c) == std::string_view::npos) ++from;
            table.AddColumn(std::move(names[c]), Cell::Origin::Report, static_cast<std::uint32_t>(from));
        }
        for (std::size_t r = 0; r < sources_.size(); ++r) table.AddColumn(std::move(own[1 + r]), Cell::Origin::Path);
        for (std::size_t c = 1 + sources_.size(); c < own.size(); ++c) table.AddColumn(std::move(own[c]));
    }

    Result AddLine(const PartLine& line, FilledTable& table)
    {
        const auto source = static_cast<std::uint32_t>(line.source);
        table.NewRow();
        table.Add(Cell::OfReport(line.first->Part, source));
        // The fields of the item, made when the row is written.
        table.AddMade(extras_, PartKeys::RowFields(keys_, line.first, source));
        if (Result failed = AddQuantities(line, table)) return failed;
        AddReferences(line, table);
        return std::nullopt;
    }

    /// A quantity per board for each report, then Needed (the boards' sum; none for a part
    /// not fitted), Spares and Order.
    Result AddQuantities(const PartLine& line, FilledTable& table) const
    {
        std::int64_t needed = 0;
        auto perBoard = line.perBoard.begin();
        for (std::size_t r = 0; r < sources_.size(); ++r) {
            if (perBoard == line.perBoard.end() || perBoard->first != r) {
                table.Add(Cell::Of(""));
                continue;
            }
            table.AddNumber(perBoard->second);
            std::int64_t boards = 0;
            if (__builtin_mul_overflow(perBoard->second, sources_[r].Boards, &boards) ||
                __builtin_add_overflow(needed, boards, &needed)) {
                return TooLarge(line);
            }
            ++perBoard;
        }
        if (line.notFitted) needed = 0;
        std::int64_t spares = 0;
        std::int64_t order = 0;
        if (!SparesOf(needed, settings_, spares) || __builtin_add_overflow(needed, spares, &order)) return TooLarge(line);
        table.AddNumber(needed);
        table.AddNumber(spares);
        table.AddNumber(order);
        return std::nullopt;
    }

    /// The references of each report in natural order, reports in the order given, each
    /// prefixed with its report's name where there are several; cut for a workbook.
    void AddReferences(const PartLine& line, FilledTable& table)
    {
        const bool prefixed = sources_.size() > 1;
        ReferencesCell refs(forWorkbook_);
        for (auto begin = line.items.begin(); begin != line.items.end();) {
            const std::size_t r = begin->first;
            sorted_.clear();
            for (; begin != line.items.end() && begin->first == r; ++begin) {
                sorted_.insert(sorted_.end(), begin->second->Refs.begin(), begin->second->Refs.end());
            }
            // Reports mostly list them in order already: sorted only where they are not.
            if (!std::is_sorted(sorted_.begin(), sorted_.end(), NaturalLess)) {
                std::stable_sort(sorted_.begin(), sorted_.end(), NaturalLess);
            }
            for (const std::string_view ref : sorted_) refs.Add(prefixed ? std::string_view(prefix_[r]) : "", ref);
        }
        // A cell holds one report's texts; references of several reports read as they
        // stand where all are ASCII, else by the rule of the report the line came from.
        const bool own = prefixed && refs.Ascii() && forWorkbook_;
        table.AddText(refs.Take(), own ? Cell::Origin::Own : Cell::Origin::Report,
                      own ? 0 : static_cast<std::uint32_t>(line.source));
        if (refs.Cut()) {
            warnings_.push_back({std::string(), "warning: the references of part \"" + line.first->Part + "\" are " + refs.CutText()});
        }
    }

    const std::vector<PurchaseSource>& sources_;
    const PurchaseSettings& settings_;
    const bool forWorkbook_;
    std::vector<Warning>& warnings_;
    ExtraColumnsByName columns_;
    std::shared_ptr<const std::vector<PartKeys>> keys_;
    std::vector<PartLine> lines_;
    std::unordered_map<PartKey, std::size_t, PartKey::Hash> lineOf_;
    std::vector<std::string> shown_;   // each report as its board column names it
    std::vector<std::string> prefix_;  // and before its references
    std::size_t extras_ = 0;           // how many extra columns
    std::vector<std::size_t> numberField_;  // per report: the part number's field, npos for none
    std::string numberHeading_;             // the part number column's heading, as first written
    std::unordered_map<std::string, std::size_t> lineOfNumber_;  // by number, then 1 if not fitted
    std::vector<std::string_view> sorted_;  // one report's references of a line, reused
};
}  // namespace

std::optional<PurchaseFormat> PurchaseFormatOf(const std::string& path)
{
    const auto endsWith = [&](std::string_view suffix) {
        return path.size() >= suffix.size() && SameIgnoringAsciiCase(std::string_view(path).substr(path.size() - suffix.size()), suffix);
    };
    if (endsWith(".xlsx")) return PurchaseFormat::Workbook;
    if (endsWith(".txt")) return PurchaseFormat::Tab;
    if (endsWith(".csv")) return PurchaseFormat::Comma;
    return std::nullopt;
}

Result MakePurchaseList(const std::vector<PurchaseSource>& sources, const PurchaseSettings& settings,
                        std::string_view date, bool forWorkbook, FilledTable& table,
                        std::vector<Warning>& warnings, FilledTable* notFitted)
{
    return PurchaseListMaker(sources, settings, forWorkbook, warnings).Make(date, table, notFitted);
}

}  // namespace kelvo
