#include "purchaselist.h"

#include "asciicase.h"
#include "bomtext.h"
#include "celltext.h"
#include "datetime.h"
#include "listtable.h"
#include "paths.h"
#include "reportguard.h"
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

bool IsWordSeparator(char c)
{
    switch (c) {
    case ' ': case '\t': case ',': case ';': case '/': case '(': case ')': case '[': case ']': return true;
    default: return false;
    }
}


/// A word of a text, and whether only blanks stand between it and the word before.
struct Word {
    std::string_view text;
    bool afterBlanks;
};

const std::array<std::string_view, 8> notFittedWords = {"DNP", "DNF", "DNI", "DNM", "NOFIT", "NOPOP", "NOSTUFF", "NOLOAD"};
const std::array<std::array<std::string_view, 3>, 6> notFittedPhrases = {{
    {"do", "not", "fit"},
    {"do", "not", "place"},
    {"do", "not", "populate"},
    {"not", "fitted", ""},
    {"no", "stuff", ""},
    {"no", "load", ""},
}};

std::string PlainNumber(std::int64_t n) { return std::to_string(n); }

/// One line of the purchase list while it is gathered.
struct PartLine {
    const Item* first = nullptr;  // the item whose texts the line shows
    std::size_t source = 0;       // and its report
    bool notFitted = false;
    std::vector<std::pair<std::size_t, std::int64_t>> perBoard;  // report, quantity per board, by report
    std::vector<std::pair<std::size_t, const Item*>> items;     // report, item, by report
};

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

}  // namespace

bool MarksNotFitted(std::string_view text)
{
    std::vector<Word> words;
    for (std::size_t i = 0; i < text.size();) {
        bool blanks = true;
        for (; i < text.size() && IsWordSeparator(text[i]); ++i) blanks = blanks && (text[i] == ' ' || text[i] == '\t');
        const std::size_t start = i;
        while (i < text.size() && !IsWordSeparator(text[i])) ++i;
        if (i > start) words.push_back({text.substr(start, i - start), blanks});
    }
    for (std::size_t w = 0; w < words.size(); ++w) {
        if (words[w].text == "NF") return true;
        for (const std::string_view word : notFittedWords) {
            if (SameIgnoringAsciiCase(words[w].text, word)) return true;
        }
        for (const auto& phrase : notFittedPhrases) {
            std::size_t n = 0;
            while (n < phrase.size() && !phrase[n].empty() && w + n < words.size() &&
                   SameIgnoringAsciiCase(words[w + n].text, phrase[n]) && (n == 0 || words[w + n].afterBlanks)) {
                ++n;
            }
            if (n == phrase.size() || phrase[n].empty()) return true;
        }
    }
    return false;
}

bool ParseCount(std::string_view text, std::int64_t max, std::int64_t& value)
{
    if (text.empty() || text.size() > 18) return false;
    std::int64_t n = 0;
    for (const char c : text) {
        if (!IsDigitChar(c)) return false;
        n = n * 10 + (c - '0');
    }
    if (n > max) return false;
    value = n;
    return true;
}

bool ParseSparesPercent(std::string_view text, std::int64_t& hundredths)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    std::int64_t units = 0;
    std::int64_t fraction = 0;
    // "5", "2.5", "0.07", ".5" and "5." are decimals; ".", "1.234" and "1,5" are not.
    if (whole.empty() && decimals.empty()) return false;
    if (!whole.empty() && !ParseCount(whole, PurchaseLimits::MaxSparesHundredths / 100, units)) return false;
    if (decimals.size() > 2 || (!decimals.empty() && !ParseCount(decimals, 99, fraction))) return false;
    if (decimals.size() == 1) fraction *= 10;
    const std::int64_t value = units * 100 + fraction;
    if (value > PurchaseLimits::MaxSparesHundredths) return false;
    hundredths = value;
    return true;
}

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
                        std::vector<PurchaseWarning>& warnings)
{
    // A negative quantity would take parts off other items and reports: an order too
    // small, with nothing to show it.
    for (const PurchaseSource& source : sources) {
        if (Result negative = source.Bom->NegativeQuantity()) {
            negative->report = source.Path;
            return negative;
        }
    }
    ExtraColumnsByName columns;
    for (const PurchaseSource& source : sources) columns.Add(*source.Bom);

    // Parts in the order they first appear; a fitted and a not-fitted part never share a
    // line, as every text of the part decides which it is.
    std::vector<PartLine> lines;
    std::unordered_map<PartKey, std::size_t, PartKey::Hash> lineOf;
    std::vector<RefOfReport> refsOfReport;  // reused from report to report
    // Shared with the table, which makes a line's fields when its row is written.
    auto madeKeys = std::make_shared<std::vector<PartKeys>>();
    for (std::size_t r = 0; r < sources.size(); ++r) madeKeys->emplace_back(columns, r);
    const std::shared_ptr<const std::vector<PartKeys>> keys = madeKeys;
    for (std::size_t r = 0; r < sources.size(); ++r) {
        const std::string& report = sources[r].Path;
        refsOfReport.clear();
        for (const Item& item : sources[r].Bom->Items) {
            const auto [at, added] = lineOf.emplace((*keys)[r].Of(item), lines.size());
            if (added) {
                PartLine line;
                line.first = &item;
                line.source = r;
                line.notFitted = !settings.FitAll &&
                                 (MarksNotFitted(item.Part) ||
                                  std::any_of(item.Extra.begin(), item.Extra.end(),
                                              [](const std::string& field) { return MarksNotFitted(field); }));
                lines.push_back(std::move(line));
            }
            PartLine& line = lines[at->second];
            if (line.perBoard.empty() || line.perBoard.back().first != r) line.perBoard.emplace_back(r, 0);
            line.perBoard.back().second += item.Qty;  // 9,999 items of 32 bits each: no overflow
            line.items.emplace_back(r, &item);
            for (const std::string& ref : item.Refs) {
                if (!ref.empty()) refsOfReport.push_back({std::hash<std::string_view>()(ref), ref, item.No, refsOfReport.size()});
            }
            if (!item.Refs.empty() && item.Qty != static_cast<std::int64_t>(item.Refs.size())) {
                warnings.push_back({report, "warning: item " + PlainNumber(item.No) + " states quantity " +
                                                PlainNumber(item.Qty) + " but lists " + PlainNumber(static_cast<std::int64_t>(item.Refs.size())) +
                                                (item.Refs.size() == 1 ? " reference" : " references")});
            }
        }
        // A reference twice in one report: each later one is named with the item of the
        // first, in report order. Sorted by hash first, so that texts are compared only
        // where they are likely the same.
        std::sort(refsOfReport.begin(), refsOfReport.end(), [](const RefOfReport& x, const RefOfReport& y) {
            if (x.hash != y.hash) return x.hash < y.hash;
            if (x.ref != y.ref) return x.ref < y.ref;
            return x.seq < y.seq;
        });
        std::vector<std::pair<std::size_t, std::string>> twice;
        for (std::size_t i = 1, first = 0; i < refsOfReport.size(); ++i) {
            if (refsOfReport[i].hash != refsOfReport[first].hash || refsOfReport[i].ref != refsOfReport[first].ref) {
                first = i;
                continue;
            }
            twice.emplace_back(refsOfReport[i].seq, "warning: reference " + std::string(refsOfReport[i].ref) +
                                                        " of item " + PlainNumber(refsOfReport[i].item) +
                                                        " is listed in item " + PlainNumber(refsOfReport[first].item) +
                                                        " too");
        }
        std::sort(twice.begin(), twice.end());
        for (auto& warning : twice) warnings.push_back({report, std::move(warning.second)});
    }

    std::vector<std::string> shown;
    std::vector<std::string> prefix;
    NameReports(sources, shown, prefix);

    table.AddBlockLine("Purchase list");
    for (std::size_t r = 0; r < sources.size(); ++r) {
        table.AddBlockLine({Cell::Of(sources[r].Path, Cell::Origin::Path), Cell::OfReport(sources[r].Bom->Title, r),
                            Cell::OfNumber(sources[r].Boards)});
    }
    table.AddBlockLine({Cell::Of(date, Cell::Origin::Date)});

    std::vector<std::string> own{"Part"};
    for (std::size_t r = 0; r < sources.size(); ++r) own.push_back(shown[r] + " x" + PlainNumber(sources[r].Boards));
    for (const char* column : {"Needed", "Spares", "Order", "References"}) own.emplace_back(column);
    std::vector<std::string> names = ReportColumnNames(columns.Names(), own);
    table.AddColumn(std::move(own[0]));
    const std::size_t extras = names.size();
    for (std::size_t c = 0; c < extras; ++c) {
        std::size_t from = 0;
        while (from + 1 < sources.size() && columns.FieldOf(from, c) == std::string_view::npos) ++from;
        table.AddColumn(std::move(names[c]), Cell::Origin::Report, static_cast<std::uint32_t>(from));
    }
    for (std::size_t r = 0; r < sources.size(); ++r) table.AddColumn(std::move(own[1 + r]), Cell::Origin::Path);
    for (std::size_t c = 1 + sources.size(); c < own.size(); ++c) table.AddColumn(std::move(own[c]));

    const bool prefixed = sources.size() > 1;
    std::vector<std::string_view> sorted;  // one report's references of a line, reused
    const auto addLine = [&](PartLine& line) -> Result {
        const auto source = static_cast<std::uint32_t>(line.source);
        table.NewRow();
        table.Add(Cell::OfReport(line.first->Part, source));
        // The fields of the item, made when the row is written.
        table.AddMade(extras, PartKeys::RowFields(keys, line.first, source));
        std::int64_t needed = 0;
        auto perBoard = line.perBoard.begin();
        for (std::size_t r = 0; r < sources.size(); ++r) {
            if (perBoard == line.perBoard.end() || perBoard->first != r) {
                table.Add(Cell::Of(""));
                continue;
            }
            table.AddNumber(perBoard->second);
            std::int64_t boards = 0;
            if (__builtin_mul_overflow(perBoard->second, sources[r].Boards, &boards) ||
                __builtin_add_overflow(needed, boards, &needed)) {
                return TooLarge(line);
            }
            ++perBoard;
        }
        if (line.notFitted) needed = 0;
        // Spares are extra + ceil(needed * percent / 100), exactly: the percent is in
        // hundredths, so the share is needed * hundredths / 10,000 rounded up.
        std::int64_t spares = 0;
        if (needed > 0) {
            const std::int64_t p = settings.SparesHundredths;
            std::int64_t share = 0;
            if (__builtin_mul_overflow(needed / 10000, p, &share) ||
                __builtin_add_overflow(share, ((needed % 10000) * p + 9999) / 10000, &share) ||
                __builtin_add_overflow(share, settings.SparesExtra, &spares)) {
                return TooLarge(line);
            }
        }
        std::int64_t order = 0;
        if (__builtin_add_overflow(needed, spares, &order)) return TooLarge(line);
        table.AddNumber(needed);
        table.AddNumber(spares);
        table.AddNumber(order);

        // The references of each report in natural order, reports in the order given.
        ReferencesCell refs(forWorkbook);
        for (auto begin = line.items.begin(); begin != line.items.end();) {
            const std::size_t r = begin->first;
            sorted.clear();
            for (; begin != line.items.end() && begin->first == r; ++begin) {
                sorted.insert(sorted.end(), begin->second->Refs.begin(), begin->second->Refs.end());
            }
            std::stable_sort(sorted.begin(), sorted.end(), NaturalLess);
            for (const std::string_view ref : sorted) refs.Add(prefixed ? std::string_view(prefix[r]) : "", ref);
        }
        // A cell holds one report's texts; references of several reports read as they
        // stand where all are ASCII, else by the rule of the report the line came from.
        const bool own = prefixed && refs.Ascii() && forWorkbook;
        table.AddText(refs.Take(), own ? Cell::Origin::Own : Cell::Origin::Report, own ? 0 : source);
        if (refs.Cut()) {
            warnings.push_back({std::string(), "warning: the references of part \"" + line.first->Part + "\" are " + refs.CutText()});
        }
        return std::nullopt;
    };

    for (PartLine& line : lines) {
        if (line.notFitted) continue;
        if (Result failed = addLine(line)) return failed;
    }
    if (std::any_of(lines.begin(), lines.end(), [](const PartLine& line) { return line.notFitted; })) {
        table.NewRow();
        table.Add(Cell::Of("Not fitted"));
        for (PartLine& line : lines) {
            if (!line.notFitted) continue;
            if (Result failed = addLine(line)) return failed;
        }
    }
    return std::nullopt;
}

}  // namespace kelvo
