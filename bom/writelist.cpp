// Every list shares one framing: a header block (for the two lists of a report the title,
// the BOM path and the date-time line), an empty line, the column header line, then the
// table's rows; the same bytes in a file or in memory.

#include "bomfile.h"
#include "bomtext.h"
#include "listtable.h"
#include "textfile.h"
#include "writers.h"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <vector>

namespace kelvo {

namespace {

/// The list's bytes kept in memory, with the calls of TextWriter that ListFile makes.
class StringWriter {
public:
    explicit StringWriter(std::string& out) : out_(out) {}

    void Write(std::string_view text)
    {
        for (std::size_t lf = text.find('\n'); lf != std::string_view::npos; lf = text.find('\n')) {
            out_.append(text.substr(0, lf));
            out_.append("\r\n");
            text.remove_prefix(lf + 1);
        }
        out_.append(text);
    }
    void WriteBytes(std::string_view bytes) { out_.append(bytes); }
    /// Room for a short field (FieldQuoting::kShortField bytes at most).
    char* Room(std::size_t /*size*/) { return room_; }
    void Advance(std::size_t size) { out_.append(room_, size); }
    void Put(char c) { out_.push_back(c); }

private:
    std::string& out_;
    char room_[FieldQuoting::kShortField];
};

/// Formats a table's lines into Out: a TextWriter (a file) or a StringWriter (memory),
/// so both get the same bytes.
template <class Out>
class ListFile {
public:
    template <class... Args>
    ListFile(char delimiter, Args&&... out) : delimiter_(delimiter), quoting_(delimiter), out_(std::forward<Args>(out)...)
    {
    }

    Out& Output() { return out_; }

    /// The whole list: the header block and an empty line (none for a table without a
    /// block: its column header line is the first), the column header line, the rows.
    void WriteTable(const Table& table)
    {
        std::vector<Cell> cells;
        for (std::size_t line = 0; line < table.BlockLines(); ++line) {
            table.Block(line, cells);
            Line(cells);
        }
        if (table.BlockLines() > 0) Line({});
        cells.clear();
        for (std::size_t c = 0; c < table.ColumnCount(); ++c) cells.push_back(table.Column(c));
        Line(cells);
        for (std::size_t i = 0; i < table.RowCount(); ++i) {
            table.Row(i, cells);
            Row(cells, table.Padded() ? table.ColumnCount() : 0);
        }
    }

private:
    /// Writes one line of the header block or the column header line: each cell through
    /// the quoting, numbers in decimal.
    void Line(const std::vector<Cell>& cells)
    {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) Separator();
            cells[c].IsNumber ? Number(cells[c].Number) : Field(cells[c].Text);
        }
        out_.WriteBytes("\r\n");
    }

    /// Writes one line of the table: texts quoted where needed, numbers in decimal; as
    /// many fields as width where the cells are fewer.
    void Row(const std::vector<Cell>& cells, std::size_t width)
    {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) Separator();
            cells[c].IsNumber ? Number(cells[c].Number) : Field(cells[c].Text);
        }
        for (std::size_t c = std::max<std::size_t>(cells.size(), 1); c < width; ++c) Separator();
        out_.Put('\r');
        out_.Put('\n');
    }

    void Number(std::int64_t number)
    {
        char digits[24];
        const char* end = std::to_chars(digits, digits + sizeof digits, number).ptr;
        out_.WriteBytes(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    }

    void Separator() { out_.Put(delimiter_); }

    // Most fields need no quotes and hold no line feed: they go out as they are. Most are
    // short, and looked at and copied a word or two at a time.
    void Field(std::string_view field)
    {
        if (field.size() <= FieldQuoting::kShortField &&
            quoting_.CopyUnlessNeeded(field, out_.Room(FieldQuoting::kShortField))) {
            out_.Advance(field.size());
            return;
        }
        if (quoting_.Needed(field)) {
            out_.Write(FieldQuoting::Quoted(field));
        } else {
            out_.WriteBytes(field);
        }
    }

    char delimiter_;
    FieldQuoting quoting_;
    Out out_;
};

}  // namespace

std::string ListPath(const std::string& bomPath, const std::string& delimiter, std::string_view list)
{
    return BaseName(bomPath) + std::string(list) + (delimiter == "," ? ".csv" : ".txt");
}

std::string AllPartsPath(const std::string& bomPath, const std::string& delimiter)
{
    return ListPath(bomPath, delimiter, "All");
}

std::string PartsCountPath(const std::string& bomPath, const std::string& delimiter)
{
    return ListPath(bomPath, delimiter, "Cnt");
}

std::string WorkbookPath(const std::string& bomPath) { return BaseName(bomPath) + ".xlsx"; }

Result WriteList(const Table& table, const std::string& path, const std::string& delimiter)
{
    if (table.ColumnCount() > Table::MaxColumns) return Fail(Failure::Kind::FileError, path, Table::TooManyColumns());
    ListFile<TextWriter> list(delimiter[0]);
    TextWriter& out = list.Output();
    if (Result unopened = out.Open(path)) return unopened;
    list.WriteTable(table);
    return out.Close();
}

Result FormatList(const Table& table, const std::string& delimiter, std::string& bytes)
{
    bytes.clear();
    if (table.ColumnCount() > Table::MaxColumns) return Fail(Failure::Kind::FileError, "", Table::TooManyColumns());
    ListFile<StringWriter> list(delimiter[0], bytes);
    list.WriteTable(table);
    return std::nullopt;
}

Result TBomFile::WriteAllParts(const std::string& bomPath, const std::string& delimiter, std::string_view date) const
{
    return WriteList(ListTable(ListTable::Kind::AllParts, *this, bomPath, date), AllPartsPath(bomPath, delimiter),
                     delimiter);
}

Result TBomFile::WritePartsCount(const std::string& bomPath, const std::string& delimiter, std::string_view date) const
{
    return WriteList(ListTable(ListTable::Kind::PartsCount, *this, bomPath, date), PartsCountPath(bomPath, delimiter),
                     delimiter);
}

std::string_view TBomFile::RefPrefix(std::string_view ref)
{
    while (!ref.empty() && IsDigitChar(ref.back())) ref.remove_suffix(1);
    return ref;
}

}  // namespace kelvo
