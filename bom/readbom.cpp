// The BOM report reader. A report is a title line, heading lines, then the item section:
// item lines "No<TAB>Qty<TAB>R1,R2,...<TAB>part" and continuation lines that carry more
// references of the item above after two characters of indentation (two tabs, as the
// schematic tool writes them, or two blanks). The lines themselves are read in bomline.cpp.

#include "bomfile.h"
#include "bomtext.h"
#include "celltext.h"
#include "textlines.h"

#include <algorithm>

namespace kelvo {

namespace {

/// The item section begins at a line of digits followed by a tab. A header line that
/// merely begins with a digit (a document number, a date) is not an item line.
bool StartsItemSection(std::string_view line)
{
    std::size_t digits = 0;
    while (digits < line.size() && IsDigitChar(line[digits])) ++digits;
    return digits > 0 && digits < line.size() && line[digits] == '\t';
}

/// A heading line of at least four fields names the report's columns.
constexpr std::size_t columnHeadingFields = 4;

std::int32_t RowsOf(const Item& item) { return std::max<std::int32_t>(1, static_cast<std::int32_t>(item.Refs.size())); }

}  // namespace

bool TBomFile::TextsAreUtf8() const
{
    const auto utf8 = [](const std::vector<std::string>& texts) {
        return std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return IsUtf8(text); });
    };
    if (!IsUtf8(Title) || !utf8(Headings)) return false;
    return std::all_of(Items.begin(), Items.end(),
                       [&](const Item& item) { return IsUtf8(item.Part) && utf8(item.Refs) && utf8(item.Extra); });
}

Result TBomFile::ReadBom(const std::string& path)
{
    std::string bytes;
    if (Result unread = ReadWholeFile(path, MaxReportBytes, bytes)) return unread;
    return Parse(bytes);
}

Result TBomFile::Parse(std::string_view text)
{
    Title.clear();
    Headings.clear();
    Items.clear();

    TextLines lines(text);
    std::string_view line;
    std::int64_t number = 0;  // of the line in hand, the title being line 1
    const auto next = [&] { return lines.Next(line) && ++number > 0; };
    if (!next()) return Fail(Failure::Kind::FileFormat, "", "the report holds no line");
    Title = ReadTitleLine(line);

    bool foundItems = false;
    while (next()) {
        if (StartsItemSection(line)) {
            foundItems = true;
            break;
        }
        std::vector<std::string> fields = ReadHeadingLine(line);
        if (fields.size() >= columnHeadingFields) Headings = std::move(fields);
    }
    if (!foundItems) {
        return Fail(Failure::Kind::NoItems, "", "no line after the title begins with an item number and a tab");
    }

    // Rows of the items before the last one; a line is never cut into more references
    // than the table can hold, so a hostile line cannot take all memory.
    std::int32_t rows = 0;
    do {
        if (line.empty()) continue;
        if (IsDigitChar(line[0])) {
            if (!Items.empty()) rows += RowsOf(Items.back());
            Item item;
            if (Result bad = ReadItemLine(line, item, MaxParts, MaxColumns)) {
                bad->line = number;
                return bad;
            }
            item.Line = number;
            Items.push_back(std::move(item));
        } else {
            ReadContinuationLine(line, Items.back().Refs, MaxParts);
        }
    } while (rows + RowsOf(Items.back()) < MaxParts && next());

    if (rows + RowsOf(Items.back()) < MaxParts) return std::nullopt;
    return Fail(Failure::Kind::Overflow, "",
                "more than " + std::to_string(MaxParts - 1) + " references (an item without any counts as one)");
}

Result TBomFile::NegativeQuantity() const
{
    for (const Item& item : Items) {
        if (item.Qty >= 0) continue;
        Failure failure{Failure::Kind::NegativeQuantity, "", "", "negative quantity " + std::to_string(item.Qty)};
        failure.line = item.Line;
        return failure;
    }
    return std::nullopt;
}

std::vector<TBomFile::PartsInfo> TBomFile::Parts() const
{
    std::vector<PartsInfo> parts;
    for (const Item& item : Items) {
        for (const std::string& ref : item.Refs) parts.push_back({item.No, item.Qty, ref, item.Part, &item.Extra});
    }
    return parts;
}

std::int32_t TBomFile::RowCount() const
{
    std::int32_t rows = 0;
    for (const Item& item : Items) rows += RowsOf(item);
    return rows;
}

std::size_t TBomFile::ExtraColumns() const
{
    std::size_t columns = 0;
    for (const Item& item : Items) columns = std::max(columns, item.Extra.size());
    return columns;
}

std::string TBomFile::ExtraColumnName(std::size_t j) const
{
    const std::size_t field = columnHeadingFields + j;
    if (field < Headings.size() && !Headings[field].empty()) return Headings[field];
    return "Column " + std::to_string(field + 1);
}

}  // namespace kelvo
