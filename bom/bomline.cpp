#include "bomline.h"

#include "convert.h"

#include <algorithm>

namespace kelvo {

namespace {

constexpr auto npos = std::string_view::npos;

/// Takes the field before the first tab, and the tab, off the front of the line; without
/// a tab the whole line is the field. hadTab tells which it was.
std::string_view TakeField(std::string_view& line, bool& hadTab)
{
    const std::size_t tab = line.find('\t');
    hadTab = tab != npos;
    const std::string_view field = line.substr(0, tab);
    line.remove_prefix(hadTab ? tab + 1 : line.size());
    return field;
}

/// Takes an integer field that must end at a tab into value. Without a tab the field
/// counts as the empty text, which is not an integer: then the conversion error.
Result TakeNumber(std::string_view& line, std::int32_t& value)
{
    bool hadTab = false;
    const std::string_view field = TakeField(line, hadTab);
    const std::string_view text = hadTab ? field : std::string_view();
    const std::optional<std::int32_t> number = StrToInt(text);
    if (!number) return Fail(Failure::Kind::ConversionError, "", NotAnInteger(text));
    value = *number;
    return std::nullopt;
}

/// How many references a list holds, at most: one more than its commas. Reserving room
/// for them spares the moves of a growing list.
std::size_t Commas(std::string_view refs) { return static_cast<std::size_t>(std::count(refs.begin(), refs.end(), ',')); }

std::string UnquotedCopy(std::string_view field)
{
    std::string storage;
    return std::string(Unquoted(field, storage));
}

}  // namespace

std::string_view DropPadding(std::string_view line)
{
    const std::size_t last = line.find_last_not_of('\t');
    return last == npos ? std::string_view() : line.substr(0, last + 1);
}

std::string_view Unquoted(std::string_view field, std::string& storage)
{
    if (field.size() < 2 || field.front() != '"' || field.back() != '"') return field;
    const std::string_view inside = field.substr(1, field.size() - 2);
    std::size_t quote = inside.find('"');
    if (quote == npos) return inside;

    storage.clear();
    std::size_t start = 0;
    for (; quote != npos; quote = inside.find('"', start)) {
        if (quote + 1 >= inside.size() || inside[quote + 1] != '"') return field;  // a lone quote
        storage.append(inside, start, quote + 1 - start);
        start = quote + 2;
    }
    storage.append(inside, start);
    return storage;
}

std::string ReadTitleLine(std::string_view line)
{
    std::string title = UnquotedCopy(DropPadding(line));
    std::replace(title.begin(), title.end(), ',', ' ');
    return title.compare(0, 2, "ID") == 0 ? "x" + title : title;
}

std::vector<std::string> ReadHeadingLine(std::string_view line)
{
    std::vector<std::string> fields;
    line = DropPadding(line);
    bool hadTab = true;
    while (hadTab) fields.push_back(UnquotedCopy(TakeField(line, hadTab)));
    return fields;
}

Result ReadItemLine(std::string_view line, Item& item, std::size_t maxRefs, std::size_t maxExtra)
{
    if (Result bad = TakeNumber(line, item.No)) return bad;
    if (Result bad = TakeNumber(line, item.Qty)) return bad;
    item.Refs.clear();
    item.Part.clear();
    item.Extra.clear();
    line = DropPadding(line);

    bool hadTab = false;
    std::string storage;
    std::string_view refs = Unquoted(TakeField(line, hadTab), storage);
    item.Refs.reserve(std::min(Commas(refs) + 1, maxRefs));
    for (std::size_t comma = refs.find(','); comma != npos && item.Refs.size() < maxRefs; comma = refs.find(',')) {
        item.Refs.emplace_back(refs.substr(0, comma));
        refs.remove_prefix(comma + 1);
    }
    if (refs.size() >= 2 && item.Refs.size() < maxRefs) item.Refs.emplace_back(refs);

    if (hadTab) item.Part = UnquotedCopy(TakeField(line, hadTab));
    while (hadTab && item.Extra.size() < maxExtra) item.Extra.push_back(UnquotedCopy(TakeField(line, hadTab)));
    return std::nullopt;
}

void ReadContinuationLine(std::string_view line, std::vector<std::string>& refs, std::size_t maxRefs)
{
    line = DropPadding(line);
    if (line.empty()) return;
    line.remove_prefix(std::min<std::size_t>(2, line.size()));

    std::string storage;
    std::string_view text = Unquoted(line, storage);
    const std::size_t needed = refs.size() + std::min(Commas(text) + 1, maxRefs);
    if (needed > refs.capacity()) refs.reserve(std::max(needed, 2 * refs.capacity()));
    for (std::size_t taken = 0; taken < maxRefs; ++taken) {
        const std::size_t comma = text.find(',');
        refs.emplace_back(text.substr(0, comma));
        text.remove_prefix(comma == npos ? text.size() : comma + 1);
        if (text.empty()) break;
    }
}

}  // namespace kelvo
