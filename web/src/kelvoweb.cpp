// The web page's door into the core: a report's bytes and the page's options in, the
// lists' bytes and the workbook's tables out. Every rule is the core's own; the page only
// moves bytes, decodes them for the eye and writes the workbook from these tables.

#include "bomfile.h"
#include "celltext.h"
#include "codepage.h"
#include "listtable.h"
#include "writers.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <new>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace kelvo {

namespace {

/// What the last conversion gave, read by the page through kelvo_part.
struct WebResult {
    enum Part {
        FailureText,
        FailureDetail,
        Notice,
        AllParts,
        PartsCount,
        Tables,
        AllPartsName,
        PartsCountName,
        WorkbookName,
        Parts
    };
    std::string part[Parts];
    bool utf8 = true;

    void Clear()
    {
        for (std::string& text : part) text.clear();
        utf8 = true;
    }
};

WebResult result;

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

/// The report's name as the page's files take it, saved by the browser or taken out of
/// the zip on Linux, macOS or Windows: a plain file name, never a folder. Each folder
/// separator of either kind, each character Windows refuses in a name (< > : " | ? *),
/// each control character (C0, DEL, C1), each mark that turns the text's direction
/// (U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) and each byte that is not UTF-8 becomes
/// "_"; leading dots and spaces go, so that no name climbs out of its folder or hides.
/// Nothing left gives "report".
std::string PlainName(std::string_view name)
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

/// A report larger than the core reads fails as kelvo-convert fails it. size is a double:
/// a file in the browser may be larger than the module's std::size_t counts.
Result TooLarge(const std::string& name, double size)
{
    if (size <= static_cast<double>(TBomFile::MaxReportBytes)) return std::nullopt;
    const std::string limit = std::to_string(TBomFile::MaxReportBytes >> 20);
    return Fail(Failure::Kind::FileError, name, "larger than " + limit + " MiB");
}

void Escape(std::string& out, std::uint32_t unit)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned>(unit));
    out += escape;
}

/// A UTF-8 text as the native workbook stores it: what no cell may hold becomes U+FFFD
/// and a literal "_xHHHH_" is escaped (XmlCellText). Then every character the page's
/// workbook library would silently drop goes in as the "_xHHHH_" escape a spreadsheet
/// reads back as that character: control characters other than tab and line feed (as
/// libxlsxwriter writes them), DEL, the C1 controls but U+0085, U+FFFD itself, and the
/// noncharacters.
std::string CellText(std::string_view text)
{
    const std::string fit = XmlCellText(text, nullptr);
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

/// Characters of a UTF-8 text, as near as a column width gets (as the native workbook).
std::size_t Width(std::string_view text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

void JsonCells(std::string& json, const std::vector<Cell>& cells, std::size_t count, std::vector<std::size_t>* widths)
{
    json += '[';
    for (std::size_t c = 0; c < cells.size() && c < count; ++c) {
        if (c > 0) json += ',';
        if (cells[c].IsNumber) {
            json += std::to_string(cells[c].Number);
        } else {
            if (widths != nullptr) (*widths)[c] = std::max((*widths)[c], Width(cells[c].Text));
            JsonString(json, CellText(cells[c].Text));
        }
    }
    json += ']';
}

/// The workbook's sheets as JSON, every text made fit for a cell: for each table its
/// name, header block lines, column names, column widths and rows (numbers as numbers,
/// texts as strings), then how many characters of the report's texts became U+FFFD: those
/// that could not be read, and those no cell may hold.
std::string TablesJson(const std::vector<const Table*>& tables, const TBomFile& bom, bool decoded)
{
    std::string json = "{\"sheets\":[";
    std::vector<Cell> cells;
    for (std::size_t t = 0; t < tables.size(); ++t) {
        const Table& table = *tables[t];
        if (t > 0) json += ',';
        json += "{\"name\":";
        JsonString(json, table.Name());
        json += ",\"block\":[";
        for (std::size_t line = 0; line < table.BlockLines(); ++line) {
            if (line > 0) json += ',';
            table.Block(line, cells);
            JsonCells(json, cells, Table::MaxColumns, nullptr);
        }
        json += "],\"columns\":";
        const std::size_t columns = table.ColumnCount();
        cells.clear();
        for (std::size_t c = 0; c < columns; ++c) cells.push_back(table.Column(c));
        std::vector<std::size_t> widths(columns);
        JsonCells(json, cells, columns, &widths);
        json += ",\"rows\":[";
        for (std::size_t i = 0; i < table.RowCount(); ++i) {
            if (i > 0) json += ',';
            table.Row(i, cells);
            JsonCells(json, cells, columns, &widths);
        }
        json += "],\"widths\":[";
        for (std::size_t c = 0; c < widths.size(); ++c) {
            if (c > 0) json += ',';
            json += std::to_string(std::clamp<std::size_t>(widths[c] + 2, 6, 60));
        }
        json += "]}";
    }
    // Each text of the report counted once, however many cells show it: characters no
    // cell may hold, and in a report the page decoded, the U+FFFD its decoder put for
    // bytes it could not decode (characters that could not be read).
    std::size_t notForCells = 0;
    std::size_t unreadable = 0;
    const auto count = [&](std::string_view text) {
        XmlCellText(text, &notForCells);
        for (std::size_t at = text.find("\xEF\xBF\xBD"); decoded && at != std::string_view::npos;
             at = text.find("\xEF\xBF\xBD", at + 3)) {
            ++unreadable;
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
    json += "],\"unreadable\":" + std::to_string(unreadable) + ",\"notForCells\":" + std::to_string(notForCells) + "}";
    return json;
}

Result Run(std::string_view report, const std::string& name, const std::string& date, const std::string& delimiter,
           int lists, int tables)
{
    if (tables != 2) {
        if (Result large = TooLarge(name, static_cast<double>(report.size()))) return large;
    }
    TBomFile bom;
    if (Result read = bom.Parse(report)) {
        if (read->kind == Failure::Kind::Overflow) result.part[WebResult::Notice] = "sorry, parts count overflow...";
        return read;
    }
    std::optional<ListTable> allParts;
    std::optional<ListTable> partsCount;
    if (lists & 1) allParts.emplace(ListTable::Kind::AllParts, bom, name, date);
    if (lists & 2) partsCount.emplace(ListTable::Kind::PartsCount, bom, name, date);
    struct List {
        const ListTable* table;
        std::string path;
        WebResult::Part part;
        std::string plainPath;
        WebResult::Part namePart;
    };
    const std::string plain = PlainName(name);
    std::vector<List> chosen;
    if (allParts) {
        chosen.push_back({&*allParts, AllPartsPath(name, delimiter), WebResult::AllParts,
                          AllPartsPath(plain, delimiter), WebResult::AllPartsName});
    }
    if (partsCount) {
        chosen.push_back({&*partsCount, PartsCountPath(name, delimiter), WebResult::PartsCount,
                          PartsCountPath(plain, delimiter), WebResult::PartsCountName});
    }
    std::vector<const Table*> sheets;
    for (const List& list : chosen) {
        if (list.table->ColumnCount() > Table::MaxColumns) {
            return Fail(Failure::Kind::FileError, list.path, Table::TooManyColumns());
        }
        // The very bytes kelvo-convert writes into the list file.
        if (tables != 2) FormatList(*list.table, delimiter, result.part[list.part]);
        sheets.push_back(list.table);
    }
    // The names the page's files take, before they are made distinct in the batch.
    if (tables != 2) {
        for (const List& list : chosen) result.part[list.namePart] = list.plainPath;
        if (tables != 0) result.part[WebResult::WorkbookName] = WorkbookPath(plain);
    }
    // The workbook's tables: from the report's own texts when they are UTF-8 (tables 1),
    // else from the report as the page decoded it into UTF-8 (tables 2).
    result.utf8 = tables == 2 || bom.TextsAreUtf8();
    if (tables == 0 || !result.utf8) return std::nullopt;
    result.part[WebResult::Tables] = TablesJson(sheets, bom, tables == 2);
    return std::nullopt;
}

}  // namespace

}  // namespace kelvo

extern "C" {

/// Converts the report's bytes into the lists chosen by lists (1 all parts, 2 parts count,
/// 3 both) and, unless tables is 0, the workbook's tables of those lists: with tables 1
/// from the report as it is when its texts are UTF-8 (else kelvo_utf8 says 0 and there
/// are none); with tables 2 the report is one the page decoded into UTF-8, and only the
/// tables are made. name is the report's file name, date the date-time line. 1 when it
/// converted, 0 when it failed (the failure's parts say why), 2 when memory ran out: the
/// page cannot hold the report.
EMSCRIPTEN_KEEPALIVE int kelvo_convert(const char* report, std::size_t size, const char* name, const char* date,
                                       const char* delimiter, int lists, int tables)
{
    using kelvo::WebResult;
    kelvo::result.Clear();
    kelvo::Result failed;
    try {
        failed = kelvo::Run(std::string_view(report, size), name, date, delimiter, lists, tables);
    } catch (const std::bad_alloc&) {
        kelvo::result.Clear();
        return 2;
    }
    if (!failed) return 1;
    kelvo::result.part[WebResult::FailureText] = failed->Text();
    // Why, where the text alone does not say it, as kelvo-convert tells it: the file and
    // the reason, what the reader found wrong, the line of a conversion error.
    using Kind = kelvo::Failure::Kind;
    const bool said = failed->kind == Kind::WouldReplace || failed->kind == Kind::Overflow;
    if (!said) kelvo::result.part[WebResult::FailureDetail] = failed->Detail();
    return 0;
}

/// 1 when a report of size bytes is not larger than the core reads; else 0, the
/// failure's parts as kelvo_convert leaves them. The page asks before it reads the file.
EMSCRIPTEN_KEEPALIVE int kelvo_report_fits(const char* name, double size)
{
    using kelvo::WebResult;
    kelvo::result.Clear();
    const kelvo::Result large = kelvo::TooLarge(name, size);
    if (!large) return 1;
    kelvo::result.part[WebResult::FailureText] = large->Text();
    kelvo::result.part[WebResult::FailureDetail] = large->Detail();
    return 0;
}

/// A new batch of reports: the names its files take start afresh.
EMSCRIPTEN_KEEPALIVE void kelvo_new_batch() { kelvo::takenNames.clear(); }

/// The name a file of the batch is saved under, in its link and in the zip: name (a plain
/// name of part 6, 7 or 8), made distinct from the names the batch's files took before
/// (letter case ignored); it is taken then.
EMSCRIPTEN_KEEPALIVE const char* kelvo_file_name(const char* name)
{
    static std::string distinct;
    distinct = kelvo::DistinctName(name);
    return distinct.c_str();
}

/// Part i of the last conversion: 0 the failure's text, 1 its detail, 2 a notice, 3 the
/// all-parts list, 4 the parts-count list, 5 the tables as JSON; 6, 7 and 8 the plain file
/// names (PlainName) of the all-parts list, the parts-count list and the workbook, which
/// kelvo_file_name makes distinct in the batch.
EMSCRIPTEN_KEEPALIVE const char* kelvo_part(int i) { return kelvo::result.part[i].data(); }
EMSCRIPTEN_KEEPALIVE std::size_t kelvo_part_size(int i) { return kelvo::result.part[i].size(); }
/// Whether the last report's texts were UTF-8 (tables 1).
EMSCRIPTEN_KEEPALIVE int kelvo_utf8() { return kelvo::result.utf8 ? 1 : 0; }

/// The Windows code page of a locale name ("ja_JP" -> "CP932"), as the programs choose it.
EMSCRIPTEN_KEEPALIVE const char* kelvo_code_page(const char* locale)
{
    static std::string page;
    page = kelvo::CodePageOfLocale(locale);
    return page.c_str();
}
}
