// The page's answers, over the core: a report's bytes and the page's options in, the
// lists' bytes and the workbook's tables out, with every name, bound and word the page
// shows, each answer a JSON text whose "result" names what happened. Compiled without
// exceptions, as the core is: only the entry point (kelvoweb.cpp) catches a lack of memory.

#include "asciicase.h"
#include "bomfile.h"
#include "celltext.h"
#include "codepage.h"
#include "comparison.h"
#include "counttext.h"
#include "datetime.h"
#include "jobs.h"
#include "listtable.h"
#include "purchaselist.h"
#include "webanswers.h"
#include "writers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <cwctype>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvo {

namespace {

/// One UTF-8 character of text at i: its code point and its length in bytes, or a length
/// of 0 for a byte that starts no valid character.
std::uint32_t NextCharacter(std::string_view text, std::size_t i, std::size_t& length)
{
    const auto lead = static_cast<unsigned char>(text[i]);
    length = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2 : lead >= 0xE0 && lead < 0xF0 ? 3
           : lead >= 0xF0 && lead < 0xF5                   ? 4 : 0;
    if (length <= 1 || i + length > text.size()) {
        if (length > 1) length = 0;
        return lead;
    }
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80) {
            length = 0;
            return lead;
        }
        code = code << 6 | (next & 0x3F);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    if (overlong || (code >= 0xD800 && code < 0xE000) || code > 0x10FFFF) length = 0;
    return code;
}

/// The characters of a report's name that a file name may hold (see PlainName).
std::string PlainCharacters(std::string_view name)
{
    std::string plain;
    for (std::size_t i = 0; i < name.size();) {
        std::size_t length = 0;
        const std::uint32_t code = NextCharacter(name, i, length);
        const bool refused = length == 0 || code < 0x20 || (code >= 0x7F && code <= 0x9F) || code == 0x200E ||
                             code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
                             (code >= 0x2066 && code <= 0x2069) ||
                             (code < 0x80 && std::string_view("/\\<>:\"|?*").find(static_cast<char>(code)) !=
                                                 std::string_view::npos);
        if (refused) {
            plain += '_';
        } else if (!plain.empty() || (code != '.' && code != ' ')) {
            plain.append(name, i, length);
        }
        i += length == 0 ? 1 : length;
    }
    return plain.empty() ? "report" : plain;
}

/// The report's name as the page's files take it, saved by the browser or taken out of
/// the zip on Linux, macOS or Windows: a plain file name, never a folder. Each folder
/// separator of either kind, each character Windows refuses in a name (< > : " | ? *),
/// each control character (C0, DEL, C1), each mark that turns the text's direction
/// (U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and each byte that is not UTF-8 becomes
/// "_"; leading dots and spaces go, so that no name climbs out of its folder or hides.
/// Nothing left gives "report". A name Windows keeps for a device (CON, PRN, AUX, NUL,
/// COM1-9, LPT1-9, before its first dot, any letter case) gets a "_" before it, and a
/// name past 200 bytes is cut at a whole character, so that every file's name stays within
/// the 255 bytes of a name once its ending and a " (N)" are added.
std::string PlainName(std::string_view name)
{
    std::string plain = PlainCharacters(name);
    const std::string device = AsciiLower(std::string_view(plain).substr(0, plain.find('.')));
    const bool numbered = device.size() == 4 && (device.compare(0, 3, "com") == 0 || device.compare(0, 3, "lpt") == 0) &&
                          device[3] >= '1' && device[3] <= '9';
    if (device == "con" || device == "prn" || device == "aux" || device == "nul" || numbered) plain.insert(0, "_");
    constexpr std::size_t maxBytes = 200;
    if (plain.size() > maxBytes) {
        std::size_t end = maxBytes;
        while (end > 0 && (static_cast<unsigned char>(plain[end]) & 0xc0) == 0x80) --end;
        plain.erase(end);
    }
    return plain;
}

/// The names the files of the batch took, upper-cased as Windows compares names.
std::set<std::string> takenNames;

/// name, or when a file of the batch already took it (letter case ignored) name with
/// " (2)", " (3)", ... before its extension; the name is then taken.
std::string DistinctName(const std::string& name)
{
    const auto key = [](std::string_view text) {
        std::string upper;
        for (std::size_t i = 0; i < text.size();) {
            std::size_t length = 0;
            const std::uint32_t code = NextCharacter(text, i, length);
            const auto upper32 = static_cast<std::uint32_t>(std::towupper(static_cast<wint_t>(code)));
            upper.append(reinterpret_cast<const char*>(&upper32), sizeof upper32);
            i += length == 0 ? 1 : length;
        }
        return upper;
    };
    std::string distinct = name;
    const std::size_t dot = std::min(name.rfind('.'), name.size());
    for (int n = 2; !takenNames.insert(key(distinct)).second; ++n) {
        distinct = name.substr(0, dot) + " (" + std::to_string(n) + ")" + name.substr(dot);
    }
    return distinct;
}

void Escape(std::string& out, std::uint32_t unit)
{
    char escape[16];  // "_xHHHH_": units are 16 bits, but the compiler cannot know it
    std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned>(unit & 0xFFFFu));
    out += escape;
}

/// A UTF-8 text as the native workbook stores it, fit (XmlCellText: what no cell may
/// hold became U+FFFD and a literal "_xHHHH_" is escaped), in which every character the
/// page's workbook library would silently drop goes in as the "_xHHHH_" escape: control
/// characters other than tab and line feed (as libxlsxwriter writes them, read back as
/// the character), DEL, the C1 controls but U+0085, U+FFFD itself, and the noncharacters,
/// which WorkbookXml puts back as themselves in the written workbook (LibreOffice shows
/// their escapes as they stand).
std::string CellText(const std::string& fit)
{
    std::string out;
    out.reserve(fit.size());
    for (std::size_t i = 0; i < fit.size();) {
        const auto lead = static_cast<unsigned char>(fit[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) code = code << 6 | (static_cast<unsigned char>(fit[i + k]) & 0x3F);
        const bool dropped = (code < 0x20 && code != '\t' && code != '\n') || code == 0x7F ||
                             (code >= 0x80 && code <= 0x9F && code != 0x85) || code == 0xFFFD ||
                             (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE;
        if (!dropped) {
            out.append(fit, i, length);
        } else if (code < 0x10000) {
            Escape(out, code);
        } else {
            Escape(out, 0xD800 + ((code - 0x10000) >> 10));
            Escape(out, 0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        i += length;
    }
    return out;
}

void JsonString(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c;
        }
    }
    out += '"';
}

void JsonText(std::string& json, const char* key, std::string_view text)
{
    json += '"';
    json += key;
    json += "\":";
    JsonString(json, text);
}

/// Where the words of a failure's "(detail)" end: the text alone when it says it all.
void JsonFailure(std::string& json, const Failure& failure)
{
    json += "\"failure\":{";
    JsonText(json, "text", failure.Text());
    json += ',';
    JsonText(json, "detail", failure.TextSaysAll() ? std::string() : failure.Detail());
    json += '}';
}

/// How the browser's TextDecoder reads a code page of the programs ("CP932" ->
/// "shift_jis"); its windows-1252 turns the five bytes CP1252 leaves undefined (0x81,
/// 0x8D, 0x8F, 0x90, 0x9D) into C1 controls, which the programs' decoder cannot read:
/// "unmapped" lists them, for the page to show as U+FFFD as the programs do.
void JsonDecoder(std::string& json, std::string_view codePage, bool utf8)
{
    static constexpr std::pair<std::string_view, std::string_view> labels[] = {
        {"CP874", "windows-874"},   {"CP932", "shift_jis"},     {"CP936", "gbk"},
        {"CP949", "euc-kr"},        {"CP950", "big5"},          {"CP1250", "windows-1250"},
        {"CP1251", "windows-1251"}, {"CP1252", "windows-1252"}, {"CP1253", "windows-1253"},
        {"CP1254", "windows-1254"}, {"CP1255", "windows-1255"}, {"CP1256", "windows-1256"},
        {"CP1257", "windows-1257"}, {"CP1258", "windows-1258"},
    };
    std::string_view label = "windows-1252";
    for (const auto& [page, decoder] : labels) {
        if (page == codePage) label = decoder;
    }
    if (utf8) label = "utf-8";
    json += "\"decoder\":{";
    JsonText(json, "label", label);
    json += ',';
    JsonText(json, "unmapped", label == "windows-1252" ? "\u0081\u008d\u008f\u0090\u009d" : "");
    json += '}';
}

/// A report larger than the core reads fails as kelvo-convert fails it. size is a double:
/// a file in the browser may be larger than the module's std::size_t counts.
Result TooLarge(const std::string& name, double size)
{
    if (size <= static_cast<double>(TBomFile::MaxReportBytes)) return std::nullopt;
    const std::string limit = std::to_string(TBomFile::MaxReportBytes >> 20);
    Failure failure{Failure::Kind::FileError, name, name, "larger than " + limit + " MiB"};
    return failure;
}

/// A text the workbook holds: the escaped text of a cell, or a failure naming the
/// workbook for one longer than a spreadsheet's cell holds, worded as the native
/// workbook's library words it.
Result JsonCellText(std::string& json, std::string_view text, const std::string& workbook)
{
    static_assert(Table::MaxCellCharacters == 32767, "the words below name the bound");
    const std::string fit = XmlCellText(text, nullptr);
    if (fit.size() > Table::MaxCellCharacters && Utf8Characters(fit) > Table::MaxCellCharacters) {
        return Fail(Failure::Kind::FileError, workbook, "String exceeds Excel's limit of 32,767 characters.");
    }
    JsonString(json, CellText(fit));
    return std::nullopt;
}

Result JsonCells(std::string& json, const std::vector<Cell>& cells, std::size_t count,
                 std::vector<std::size_t>* widths, const std::string& workbook)
{
    json += '[';
    for (std::size_t c = 0; c < cells.size() && c < count; ++c) {
        if (c > 0) json += ',';
        // A marked cell (a comparison's change) is {"value": ..., "fill": "#RRGGBB", "strike": ...}.
        const MarkLook look = LookOf(cells[c].Marked);
        const bool marked = cells[c].Marked != Cell::Mark::None;
        if (marked) json += "{\"value\":";
        if (cells[c].IsNumber) {
            json += std::to_string(cells[c].Number);
        } else {
            if (widths != nullptr) (*widths)[c] = std::max((*widths)[c], Utf8Characters(cells[c].Text));
            if (Result long_ = JsonCellText(json, cells[c].Text, workbook)) return long_;
        }
        if (!marked) continue;
        char fill[8];
        std::snprintf(fill, sizeof fill, "#%06X", static_cast<unsigned>(look.Fill & 0xFFFFFFu));
        json += std::string(",\"fill\":\"") + fill + "\",\"strike\":" + (look.Strike ? "true" : "false") + "}";
    }
    json += ']';
    return std::nullopt;
}

/// One sheet as JSON: its name, header block lines, column names, rows (numbers as
/// numbers, texts as strings, an empty text no cell), the rows frozen above the table and
/// the column widths: a column as wide as its longest text, within reason, as natively.
Result JsonSheet(std::string& json, const Table& table, const std::string& workbook)
{
    json += '{';
    JsonText(json, "name", table.Name());
    json += ",\"block\":[";
    std::vector<Cell> cells;
    for (std::size_t line = 0; line < table.BlockLines(); ++line) {
        if (line > 0) json += ',';
        table.Block(line, cells);
        if (Result failed = JsonCells(json, cells, Table::MaxColumns, nullptr, workbook)) return failed;
    }
    json += "],\"columns\":";
    const std::size_t columns = table.ColumnCount();
    cells.clear();
    for (std::size_t c = 0; c < columns; ++c) cells.push_back(table.Column(c));
    std::vector<std::size_t> widths(columns);
    if (Result failed = JsonCells(json, cells, columns, &widths, workbook)) return failed;
    json += ",\"rows\":[";
    for (std::size_t i = 0; i < table.RowCount(); ++i) {
        if (i > 0) json += ',';
        table.Row(i, cells);
        if (Result failed = JsonCells(json, cells, columns, &widths, workbook)) return failed;
    }
    // As the native workbook: the column header row follows the block and an empty row, or
    // comes first; it and the rows above stay in view, and the table's frozen columns.
    const std::size_t headerRow = table.BlockLines() == 0 ? 0 : table.BlockLines() + 1;
    json += "],\"gapAfterBlock\":" + std::string(table.BlockLines() == 0 ? "false" : "true");
    json += ",\"frozenRows\":" + std::to_string(headerRow + 1);
    json += ",\"frozenColumns\":" + std::to_string(std::min(table.FrozenColumns(), columns)) + ",\"widths\":[";
    for (std::size_t c = 0; c < widths.size(); ++c) {
        if (c > 0) json += ',';
        json += std::to_string(std::clamp<std::size_t>(widths[c] + 2, 6, 60));
    }
    json += "]}";
    return std::nullopt;
}

/// How many characters of the report's texts the workbook shows as U+FFFD, each text
/// counted once however many cells show it: characters no cell may hold, and in a report
/// the page decoded, the U+FFFD its decoder put for bytes it could not decode.
Undecoded CountUndecoded(const TBomFile& bom, bool decoded)
{
    Undecoded undecoded;
    undecoded.Utf8 = !decoded;
    const auto count = [&](std::string_view text) {
        XmlCellText(text, &undecoded.NotForCells);
        for (std::size_t at = text.find("\xEF\xBF\xBD"); decoded && at != std::string_view::npos;
             at = text.find("\xEF\xBF\xBD", at + 3)) {
            ++undecoded.Unreadable;
        }
    };
    count(bom.Title);
    const std::size_t extraColumns = bom.ExtraColumns();  // a walk over every item
    for (std::size_t j = 0; j < extraColumns; ++j) count(bom.ExtraColumnName(j));
    for (const Item& item : bom.Items) {
        count(item.Part);
        for (const std::string& text : item.Refs) count(text);
        for (const std::string& text : item.Extra) count(text);
    }
    return undecoded;
}

PageRequest request;
/// The lists' bytes of the last conversion, in the order "lists" names them.
std::vector<std::string> listBytes;

/// The lists chosen of a report read: all parts, then parts count.
struct Lists {
    // Held by pointer: GCC takes a fresh optional's emplace for a use before it is made.
    std::unique_ptr<ListTable> allParts;
    std::unique_ptr<ListTable> partsCount;

    Lists(const TBomFile& bom)
    {
        if (request.allParts) allParts = std::make_unique<ListTable>(ListTable::Kind::AllParts, bom, request.name, request.date);
        if (request.partsCount) {
            partsCount = std::make_unique<ListTable>(ListTable::Kind::PartsCount, bom, request.name, request.date);
        }
    }
    /// The path kelvo-convert gives the list of table for a report at bomPath.
    std::string Path(const Table* table, const std::string& bomPath) const
    {
        const bool all = allParts && table == allParts.get();
        return all ? AllPartsPath(bomPath, request.delimiter) : PartsCountPath(bomPath, request.delimiter);
    }
    std::vector<const Table*> Tables() const
    {
        std::vector<const Table*> tables;
        if (allParts) tables.push_back(allParts.get());
        if (partsCount) tables.push_back(partsCount.get());
        return tables;
    }
};

/// The workbook's part of an answer: its tables, or the failure that stops it, and the
/// warning of what it cannot show, worded for the page, whose code page is chosen above.
void JsonWorkbook(std::string& json, const Lists& lists, const TBomFile& bom, bool decoded)
{
    json += ",\"workbook\":{";
    JsonText(json, "name", request.workbookName);
    std::string sheets = ",\"sheets\":[";
    for (const Table* table : lists.Tables()) {
        if (sheets.back() != '[') sheets += ',';
        if (Result failed = JsonSheet(sheets, *table, request.workbookName)) {
            json += ',';
            JsonFailure(json, *failed);
            json += '}';
            return;
        }
    }
    json += sheets + "],\"notices\":[";
    const std::string warning = UndecodedWarning(CountUndecoded(bom, decoded), request.codePage, request.workbookName,
                                                 "choose another code page above");
    if (!warning.empty()) JsonString(json, warning);
    json += "]}";
}

/// The answer of a failure, after a notice when there is one.
std::string FailedAnswer(const Failure& failure, std::string_view notice = {})
{
    std::string json = "{\"result\":\"failed\",\"notices\":[";
    if (!notice.empty()) JsonString(json, notice);
    json += "],";
    JsonFailure(json, failure);
    return json + '}';
}

/// A list of the answer: its file's name (made distinct in the batch from path), type
/// and decoder, and which of the lists' bytes are the very bytes kelvo-convert writes.
void JsonList(std::string& json, const Table& table, const std::string& path)
{
    std::string& bytes = listBytes.emplace_back();
    FormatList(table, request.delimiter, bytes);
    json += '{';
    JsonText(json, "name", DistinctName(path));
    json += ',';
    JsonText(json, "type", request.delimiter == "," ? "text/csv" : "text/plain");
    json += ",\"bytes\":" + std::to_string(listBytes.size() - 1) + ',';
    JsonDecoder(json, request.codePage, IsUtf8(bytes));
    json += '}';
}

/// The answer to a conversion of report: the lists' names, types and bytes, and the
/// workbook's tables, or what the page must decode first for them.
std::string Convert(std::string_view report)
{
    if (Result large = TooLarge(request.name, static_cast<double>(report.size()))) return FailedAnswer(*large);
    TBomFile bom;
    if (Result read = bom.Parse(report)) {
        return FailedAnswer(*read, read->kind == Failure::Kind::Overflow ? "sorry, parts count overflow..." : "");
    }
    const Lists lists(bom);
    for (const Table* table : lists.Tables()) {
        if (table->ColumnCount() > Table::MaxColumns) {
            const std::string path = lists.Path(table, request.name);
            return FailedAnswer(*Fail(Failure::Kind::FileError, path, Table::TooManyColumns()));
        }
    }
    // The files take plain names, distinct in the batch.
    const std::string plain = PlainName(request.name);
    std::string json = "{\"result\":\"converted\",\"lists\":[";
    for (const Table* table : lists.Tables()) {
        if (json.back() != '[') json += ',';
        JsonList(json, *table, lists.Path(table, plain));
    }
    json += ']';
    if (request.workbook && !listBytes.empty()) {
        request.workbookName = DistinctName(WorkbookPath(plain));
        if (bom.TextsAreUtf8()) {
            JsonWorkbook(json, lists, bom, false);
        } else {
            // Decoded by the browser, whose decoders know every code page the programs use.
            json += ",\"workbook\":{";
            JsonText(json, "name", request.workbookName);
            json += ',';
            JsonDecoder(json, request.codePage, false);
            json += '}';
        }
    }
    return json + '}';
}

/// The workbook of the last report converted, from its text as the page decoded it.
std::string DecodedWorkbook(std::string_view text)
{
    TBomFile bom;
    if (Result read = bom.Parse(text)) return FailedAnswer(*read);
    std::string json = "{\"result\":\"converted\"";
    JsonWorkbook(json, Lists(bom), bom, true);
    return json + '}';
}

/// The browser's language tag as the programs' locale names have it ("ja-JP" -> "ja_JP",
/// "sr-Latn-RS" -> "sr_RS@latin", "zh-Hant" -> "zh_TW").
std::string LocaleOfLanguageTag(std::string_view tag)
{
    if (tag.empty()) tag = "en";
    std::vector<std::string> parts(1);
    for (char c : tag) {
        if (c == '-') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    const auto all = [](const std::string& text, int (*is)(int)) {
        return std::all_of(text.begin(), text.end(), [is](char c) { return is(static_cast<unsigned char>(c)) != 0; });
    };
    std::string territory;
    std::string script;
    for (std::size_t i = 1; i < parts.size(); ++i) {
        const std::string& part = parts[i];
        const bool region =
            (part.size() == 2 && all(part, std::isalpha)) || (part.size() == 3 && all(part, std::isdigit));
        if (territory.empty() && region) territory = part;
        if (script.empty() && part.size() == 4 && all(part, std::isalpha)) script = part;
    }
    if (territory.empty() && script == "Hant") territory = "TW";
    if (territory.empty() && script == "Hans") territory = "CN";
    std::string name = parts[0];
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!territory.empty()) {
        name += '_';
        for (char c : territory) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    if (script == "Latn") name += "@latin";
    if (script == "Cyrl") name += "@cyrillic";
    return name;
}

/// "1 report", "2 reports".
std::string Count(double n, const char* one, const char* many)
{
    const auto whole = static_cast<long long>(n);
    return std::to_string(whole) + " " + (whole == 1 ? one : many);
}


/// A report added for the purchase list or the comparison, read once, held by the id the
/// page gave it until the page lets it go.
struct HeldReport {
    std::string name;   ///< its file name, as the header lines name it
    std::string bytes;  ///< to tell the same report added twice
    TBomFile bom;
    /// The report as the page decoded it into UTF-8, for a workbook, and the code page
    /// it was decoded in ("" for not yet).
    TBomFile decoded;
    std::string decodedIn;
};
std::map<int, HeldReport> heldReports;

/// A warning of a job as kelvo-convert prints it: the report it concerns, then its text.
std::string WarningText(const Warning& warning)
{
    return warning.Report.empty() ? warning.Text : warning.Report + ": " + warning.Text;
}

/// A failure of a job: as the report's failures, and for the list's own (a total past 64
/// bits) the reason that names the part, as kelvo-convert tells it.
void JsonJobFailure(std::string& json, const Failure& failure)
{
    if (!failure.ofOutput) return JsonFailure(json, failure);
    json += "\"failure\":{";
    JsonText(json, "text", failure.Text());
    json += ',';
    JsonText(json, "detail", failure.kind == Failure::Kind::Overflow ? failure.reason : failure.Detail());
    json += '}';
}

std::string JobFailedAnswer(const Failure& failure, const std::vector<std::string>& notices = {})
{
    std::string json = "{\"result\":\"failed\",\"notices\":[";
    for (const std::string& notice : notices) {
        if (json.back() != '[') json += ',';
        JsonString(json, notice);
    }
    json += "],";
    JsonJobFailure(json, failure);
    return json + '}';
}

/// A job the page asked for: its reports (held), the date-time line, and the delimiter
/// and code page chosen.
struct PageJob {
    Job job;
    std::vector<const HeldReport*> reports;
    std::string date;
    std::string codePage;
    std::string delimiter;  ///< of its lists; "" for none
    std::string workbookName;  ///< "" for no workbook
    std::vector<std::string> listNames;  ///< a name per table the lists write
};

/// The answer asking the page to decode, in the chosen code page, the reports a workbook
/// needs as text first; "" when it needs none.
std::string DecodeFirst(const PageJob& asked)
{
    if (asked.workbookName.empty()) return "";
    std::string json = "{\"result\":\"decode\",\"reports\":[";
    bool any = false;
    std::set<const HeldReport*> asking;
    for (std::size_t i = 0; i < asked.reports.size(); ++i) {
        const HeldReport& report = *asked.reports[i];
        if (report.bom.TextsAreUtf8() || report.decodedIn == asked.codePage || !asking.insert(&report).second) continue;
        for (const auto& [id, held] : heldReports) {
            if (&held != &report) continue;
            if (any) json += ',';
            json += "{\"id\":" + std::to_string(id) + ',';
            JsonDecoder(json, asked.codePage, false);
            json += '}';
            any = true;
        }
    }
    return any ? json + "]}" : "";
}

/// Which report each report of the job is the same as (itself when none): the page knows
/// files by their bytes and names only.
std::vector<std::size_t> SameReports(const std::vector<const HeldReport*>& reports)
{
    std::vector<std::size_t> same(reports.size());
    for (std::size_t i = 0; i < same.size(); ++i) {
        same[i] = i;
        for (std::size_t j = 0; j < i && same[i] == i; ++j) {
            if (reports[i] == reports[j] || (reports[i]->bytes == reports[j]->bytes && reports[i]->name == reports[j]->name)) {
                same[i] = j;
            }
        }
    }
    return same;
}

/// A job of held reports run as Run runs one, but into the page's answer: its lists' bytes
/// (FormatList), its workbook's sheets (JsonSheet), the warnings as kelvo-convert prints
/// them but for the page's remedy of a code page, and the summary.
class PageJobRun {
public:
    explicit PageJobRun(const PageJob& asked) : asked_(asked), same_(SameReports(asked.reports)) {}

    std::string Answer()
    {
        if (asked_.job.Refused) return JobFailedAnswer(*asked_.job.Refused);
        const std::string decode = DecodeFirst(asked_);
        if (!decode.empty()) return decode;
        json_ = "{\"result\":\"made\",\"lists\":[";
        if (!asked_.delimiter.empty()) {
            if (Result failed = Lists()) return JobFailedAnswer(*failed, notices_);
        }
        json_ += ']';
        if (!asked_.workbookName.empty()) {
            if (Result failed = Workbook()) return JobFailedAnswer(*failed, notices_);
        }
        json_ += ",\"notices\":[";
        for (std::size_t i = 0; i < notices_.size(); ++i) {
            if (i > 0) json_ += ',';
            JsonString(json_, notices_[i]);
        }
        json_ += "],";
        JsonText(json_, "summary", summary_);
        return json_ + '}';
    }

private:
    /// Each warning once, in the order first said.
    void Tell(const std::vector<Warning>& warnings)
    {
        for (const Warning& warning : warnings) {
            if (said_.insert(WarningText(warning)).second) notices_.push_back(WarningText(warning));
        }
    }

    /// The maker's tables, its failure as the road words it.
    Result Make(bool forWorkbook, MadeTables& made, const std::vector<const TBomFile*>& boms)
    {
        const JobInput input{asked_.job.Reports, boms, same_, asked_.date, forWorkbook};
        if (Result failed = asked_.job.Make(input, made)) return asked_.job.Own(*failed);
        if (summary_.empty()) summary_ = made.Summary;
        Tell(made.Warnings);
        return std::nullopt;
    }

    /// The lists' bytes, a link each.
    Result Lists()
    {
        std::vector<const TBomFile*> boms;
        for (const HeldReport* report : asked_.reports) boms.push_back(&report->bom);
        MadeTables made;
        if (Result failed = Make(false, made, boms)) return failed;
        for (std::size_t t = 0; t < made.Tables.size() && t < asked_.listNames.size(); ++t) {
            std::string& bytes = listBytes.emplace_back();
            if (Result failed = FormatList(*made.Tables[t], asked_.delimiter, bytes)) {
                failed->file = asked_.listNames[t];
                return failed;
            }
            if (json_.back() != '[') json_ += ',';
            json_ += '{';
            JsonText(json_, "name", asked_.listNames[t]);
            json_ += ',';
            JsonText(json_, "type", asked_.delimiter == "," ? "text/csv" : "text/plain");
            json_ += ",\"bytes\":" + std::to_string(listBytes.size() - 1) + ',';
            JsonDecoder(json_, asked_.codePage, IsUtf8(bytes));
            json_ += '}';
        }
        Tell(made.OutputWarnings);
        return std::nullopt;
    }

    /// The workbook's sheets, from the reports as decoded in the chosen code page, or the
    /// failure that stops it (in the answer: the lists stand).
    Result Workbook()
    {
        std::vector<const TBomFile*> boms;
        for (const HeldReport* report : asked_.reports) boms.push_back(report->bom.TextsAreUtf8() ? &report->bom : &report->decoded);
        MadeTables made;
        if (Result failed = Make(true, made, boms)) return failed;
        json_ += ",\"workbook\":{";
        JsonText(json_, "name", asked_.workbookName);
        std::string sheets = ",\"sheets\":[";
        Result failed;
        for (const auto& table : made.Tables) {
            if (sheets.back() != '[') sheets += ',';
            if ((failed = JsonSheet(sheets, *table, asked_.workbookName))) break;
        }
        if (failed) {
            json_ += ',';
            JsonFailure(json_, *failed);
        } else {
            json_ += sheets + ']';
            Tell(made.OutputWarnings);
            TellUndecoded();
        }
        json_ += '}';
        return std::nullopt;
    }

    /// What the workbook cannot show of each report, with the page's remedy.
    void TellUndecoded()
    {
        std::set<const HeldReport*> counted;
        for (const HeldReport* report : asked_.reports) {
            if (!counted.insert(report).second) continue;
            const bool decoded = !report->bom.TextsAreUtf8();
            const std::string warning = UndecodedWarning(CountUndecoded(decoded ? report->decoded : report->bom, decoded),
                                                         asked_.codePage, asked_.workbookName, "choose another code page above");
            if (!warning.empty()) notices_.push_back(report->name + ": " + warning);
        }
    }

    const PageJob& asked_;
    const std::vector<std::size_t> same_;
    std::string json_;
    std::string summary_;
    std::vector<std::string> notices_;
    std::set<std::string> said_;
};

std::string RunPageJob(const PageJob& asked) { return PageJobRun(asked).Answer(); }

/// The held report of id, or nullptr.
const HeldReport* Held(int id)
{
    const auto found = heldReports.find(id);
    return found == heldReports.end() ? nullptr : &found->second;
}

/// Numbers the page sends as a text, separated by commas ("3,1,2").
std::vector<std::string> Fields(const std::string& text)
{
    std::vector<std::string> fields;
    if (text.empty()) return fields;
    std::size_t start = 0;
    for (std::size_t comma; (comma = text.find(',', start)) != std::string::npos; start = comma + 1) {
        fields.push_back(text.substr(start, comma - start));
    }
    fields.push_back(text.substr(start));
    return fields;
}

std::string PageFailure(const std::string& text)
{
    std::string json = "{\"result\":\"failed\",\"notices\":[],\"failure\":{";
    JsonText(json, "text", text);
    json += ",\"detail\":\"\"}}";
    return json;
}

}  // namespace

/// The page's own words: a failure ("text", "detail") or a line of status ("text") for
/// what happened, named by what; name a file's name, reason the browser's words, n and
/// m counts.
std::string PageText(std::string_view what, const std::string& name, const std::string& reason, double n, double m)
{
    std::string text;
    std::string json = "{";
    if (what == "cannot-hold") {
        text = "This page cannot hold " + name + " in the browser's memory: convert it with kelvo-convert.";
    } else if (what == "file-error") {
        Failure failure{Failure::Kind::FileError, name, name, reason};
        JsonFailure(json, failure);
        return json + '}';
    } else if (what == "zip") {
        JsonText(json, "name", "kelvo-lists.zip");
        json += ',';
        text = "Download all (kelvo-lists.zip)";
    } else if (what == "zip-failed") {
        text = "This page cannot make the zip of all reports (" + reason + "): download the files one by one.";
    } else if (what == "no-list") {
        text = "Tick All Parts or Parts Count first.";
    } else if (what == "converting") {
        text = "Converting " + std::to_string(static_cast<long long>(n)) + " report(s)\u2026";
        if (m > 0) text += " Then " + std::to_string(static_cast<long long>(m)) + " more, chosen meanwhile.";
    } else if (what == "converted") {
        text = Count(n, "report", "reports") + ": " + std::to_string(static_cast<long long>(n - m)) + " converted" +
               (m > 0 ? ", " + std::to_string(static_cast<long long>(m)) + " failed." : ".");
    } else if (what == "cannot-hold-job") {
        text = "This page cannot hold these reports in the browser's memory: use kelvo-convert.";
    } else if (what == "saved") {
        text = name + " is saved in your browser's downloads folder (or where your browser asked you to save it).";
    } else if (what == "drop-here") {
        text = "Nothing was added: drop reports on one of the dashed boxes (the lists, the purchase list, "
               "the old or the new report of a comparison).";
    } else if (what == "remove") {
        JsonText(json, "label", "Remove " + name);
        json += ',';
        text = "Remove";
    } else if (what == "boards-of") {
        text = "Boards of " + name;
    } else if (what == "ready") {
        text = "Ready.";
    } else {
        text = "(no words for " + std::string(what) + ")";
    }
    JsonText(json, "text", text);
    return json + '}';
}


std::string ConvertAnswer(std::string_view report, PageRequest asked)
{
    listBytes.clear();
    request = std::move(asked);
    return Convert(report);
}

std::string DecodedWorkbookAnswer(std::string_view text) { return DecodedWorkbook(text); }

std::string FitsAnswer(const std::string& name, double size)
{
    const Result large = TooLarge(name, size);
    return large ? FailedAnswer(*large) : "{\"result\":\"fits\"}";
}

std::string_view ListBytes(int i) { return listBytes[static_cast<std::size_t>(i)]; }

void ForgetLists() { listBytes.clear(); }

void NewBatch() { takenNames.clear(); }

std::string DateLine(const std::string& date, const std::string& time, int hours, int minutes, int seconds)
{
    std::tm moment{};
    moment.tm_hour = hours;
    moment.tm_min = minutes;
    moment.tm_sec = seconds;
    return DateTimeLine(moment, date, time);
}

std::string CodePageOfLanguageTag(std::string_view tag) { return CodePageOfLocale(LocaleOfLanguageTag(tag)); }

std::string WorkbookXml(std::string_view xml)
{
    // A token _xHHHH_ at i, as a spreadsheet reads them: left to right, so that the
    // "_x005F_" of an escaped underscore hides the "_xHHHH_" that follows it.
    const auto token = [&](std::size_t i, std::uint32_t& code) {
        if (i + 7 > xml.size() || xml.compare(i, 2, "_x") != 0 || xml[i + 6] != '_') return false;
        code = 0;
        for (std::size_t k = i + 2; k < i + 6; ++k) {
            const char c = xml[k];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10
                            : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (digit < 0) return false;
            code = code << 4 | static_cast<std::uint32_t>(digit);
        }
        return true;
    };
    std::string out;
    out.reserve(xml.size());
    for (std::size_t i = 0; i < xml.size();) {
        std::uint32_t code = 0;
        if (!token(i, code)) {
            out += xml[i++];
            continue;
        }
        std::size_t length = 7;
        std::uint32_t low = 0;
        if (code >= 0xD800 && code < 0xDC00 && token(i + 7, low) && low >= 0xDC00 && low < 0xE000) {
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            length = 14;
        }
        // C0 controls stay escaped: XML holds none. So do an escaped underscore and a lone
        // surrogate.
        if (code < 0x7F || (code >= 0xD800 && code < 0xE000) || code == 0xFFFE || code == 0xFFFF) {
            out.append(xml, i, length);
        } else if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | code >> 6);
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | code >> 12);
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | code >> 18);
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
        i += length;
    }
    return out;
}

std::string AddReportAnswer(int id, std::string_view bytes, const std::string& name)
{
    heldReports.erase(id);
    if (Result large = TooLarge(name, static_cast<double>(bytes.size()))) return FailedAnswer(*large);
    HeldReport report;
    report.name = name;
    // Quantities are summed in both jobs: a negative one fails as a report that cannot be read.
    Result read = report.bom.Parse(bytes);
    if (!read) read = report.bom.NegativeQuantity();
    if (read) {
        read->report = name;
        if (read->file.empty() && read->kind == Failure::Kind::FileError) read->file = name;
        return FailedAnswer(*read, read->kind == Failure::Kind::Overflow ? "sorry, parts count overflow..." : "");
    }
    report.bytes.assign(bytes);
    const ListTable parts(ListTable::Kind::PartsCount, report.bom, name, "");
    std::string json = "{\"result\":\"read\",";
    const std::size_t references = static_cast<std::size_t>(report.bom.RowCount());
    JsonText(json, "text", Count(static_cast<double>(parts.RowCount()), "part", "parts") + " (Parts Count), " +
                               Count(static_cast<double>(references), "row", "rows") + " (All Parts)");
    json += '}';
    heldReports.emplace(id, std::move(report));
    return json;
}

void DropReport(int id) { heldReports.erase(id); }

std::string PurchaseColumnsAnswer(const std::string& ids)
{
    std::vector<std::string> names;
    for (const std::string& field : Fields(ids)) {
        std::int64_t id = 0;
        const HeldReport* report = ParseCount(field, 1 << 30, id) ? Held(static_cast<int>(id)) : nullptr;
        if (report == nullptr) continue;
        const std::size_t extra = report->bom.ExtraColumns();
        for (std::size_t j = 0; j < extra; ++j) {
            std::string name = report->bom.ExtraColumnName(j);
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
        }
    }
    std::string json = "{\"result\":\"columns\",";
    JsonText(json, "none", "none");
    json += ",\"columns\":[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) json += ',';
        JsonString(json, names[i]);
    }
    return json + "]}";
}

std::string DecodedReportAnswer(int id, std::string_view text, const std::string& codePage)
{
    const auto found = heldReports.find(id);
    if (found == heldReports.end()) return PageFailure("This report is no longer on the page: add it again.");
    HeldReport& report = found->second;
    report.decoded = TBomFile();
    report.decodedIn.clear();
    if (Result read = report.decoded.Parse(text)) {
        read->report = report.name;
        return FailedAnswer(*read);
    }
    report.decodedIn = codePage;
    return "{\"result\":\"decoded\"}";
}

std::string CompareAnswer(int oldId, int newId, const std::string& date, const std::string& delimiter,
                          const std::string& codePage, bool workbook)
{
    listBytes.clear();
    PageJob asked;
    const HeldReport* oldReport = Held(oldId);
    const HeldReport* newReport = Held(newId);
    if (oldReport == nullptr || newReport == nullptr) return PageFailure("Choose the old report and the new one first.");
    asked.reports = {oldReport, newReport};
    asked.date = date;
    asked.codePage = codePage;
    asked.delimiter = delimiter;
    CompareOptions options;
    options.Delimiter = delimiter;
    options.Workbook = workbook;
    options.Encoding = codePage;
    asked.job = ComparisonJob(oldReport->name, newReport->name, options);
    // The files take the new report's plain name, as its lists do.
    const std::string plain = PlainName(newReport->name);
    asked.listNames = {ChangesPath(plain, delimiter), QuantitiesPath(plain, delimiter)};
    if (workbook) asked.workbookName = ComparisonWorkbookPath(plain);
    return RunPageJob(asked);
}

std::string PurchaseAnswer(const PurchaseRequest& request)
{
    listBytes.clear();
    const std::vector<std::string> ids = Fields(request.ids);
    const std::vector<std::string> boards = Fields(request.boards);
    if (ids.empty()) return PageFailure("Add the reports of the build first.");
    if (ids.size() > PurchaseLimits::MaxReports) return PageFailure("A purchase list takes at most 100 reports.");
    PageJob asked;
    std::vector<JobReport> reports;
    std::size_t total = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        std::int64_t id = 0;
        const HeldReport* report = ParseCount(ids[i], 1 << 30, id) ? Held(static_cast<int>(id)) : nullptr;
        if (report == nullptr) return PageFailure("A report is no longer on the page: add it again.");
        std::int64_t count = 0;
        if (i >= boards.size() || !ParseCount(boards[i], PurchaseLimits::MaxBoards, count) ||
            count < PurchaseLimits::MinBoards) {
            return PageFailure("Boards of " + report->name + ": give a whole number from 1 to 1000000.");
        }
        total += report->bytes.size();
        if (total > PurchaseLimits::MaxReportBytes) {
            return PageFailure("The reports are larger than " + std::to_string(PurchaseLimits::MaxReportBytes >> 20) +
                               " MiB in all: make the purchase list with kelvo-convert.");
        }
        asked.reports.push_back(report);
        reports.push_back({report->name, count});
    }
    PurchaseSettings settings;
    if (!ParseSparesPercent(request.spares.empty() ? "0" : request.spares, settings.SparesHundredths)) {
        return PageFailure("Spares: give a percent from 0 to 1000, with at most two decimals.");
    }
    if (!ParseCount(request.sparesExtra.empty() ? "0" : request.sparesExtra, PurchaseLimits::MaxSparesExtra,
                    settings.SparesExtra)) {
        return PageFailure("Spares extra: give a whole number from 0 to 1000000.");
    }
    settings.FitAll = request.fitAll;
    // The page's #plain and #part-number ("" for none), as kelvo-convert's --plain and
    // --part-number.
    settings.Plain = request.plain;
    settings.PartNumberColumn = request.partNumber;
    const std::string format = request.format == "txt" || request.format == "xlsx" ? request.format : "csv";
    const std::string path = "purchase-list." + format;
    asked.job = PurchaseJob(reports, settings, path, request.codePage);
    asked.date = request.date;
    asked.codePage = request.codePage;
    if (format == "xlsx") {
        asked.workbookName = path;
    } else {
        asked.delimiter = format == "txt" ? "\t" : ",";
        asked.listNames = {path};
    }
    return RunPageJob(asked);
}

}  // namespace kelvo
