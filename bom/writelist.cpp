// The two list files share one framing: the name beside the BOM, a header block of the
// title, the BOM path and the date-time line, an empty line, the column header line, then
// the table's rows.

#include "bomfile.h"
#include "bomtext.h"
#include "listtable.h"
#include "textfile.h"
#include "writers.h"

#include <charconv>
#include <string_view>
#include <vector>

namespace kelvo {

namespace {

class ListFile {
public:
    explicit ListFile(char delimiter) : delimiter_(delimiter), quoting_(delimiter) {}

    Result Open(const std::string& path) { return out_.Open(path); }
    Result Close() { return out_.Close(); }

    /// Writes one line of the header block: the text alone.
    void Line(std::string_view text)
    {
        Field(text);
        out_.WriteBytes("\r\n");
    }

    /// Writes one line of the table: texts quoted where needed, numbers in decimal.
    void Row(const std::vector<Cell>& cells)
    {
        for (std::size_t c = 0; c < cells.size(); ++c) {
            if (c > 0) Separator();
            if (cells[c].IsNumber) {
                char digits[24];
                const char* end = std::to_chars(digits, digits + sizeof digits, cells[c].Number).ptr;
                out_.WriteBytes(std::string_view(digits, static_cast<std::size_t>(end - digits)));
            } else if (!out_.WriteUnmarked(cells[c].Text, quoting_.Special())) {
                Field(cells[c].Text);
            }
        }
        out_.Put('\r');
        out_.Put('\n');
    }

    /// The column header line: every column named.
    void Header(const std::vector<std::string>& columns)
    {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c > 0) Separator();
            Field(columns[c]);
        }
        out_.WriteBytes("\r\n");
    }

private:
    void Separator() { out_.Put(delimiter_); }

    // Most fields need no quotes and hold no line feed: they go out as they are.
    void Field(std::string_view field)
    {
        if (quoting_.Needed(field)) {
            out_.Write(FieldQuoting::Quoted(field));
        } else {
            out_.WriteBytes(field);
        }
    }

    char delimiter_;  // "," or a tab: the two both programs offer
    FieldQuoting quoting_;
    TextWriter out_;
};

std::string ListPath(const std::string& bomPath, const std::string& delimiter, const char* list)
{
    return BaseName(bomPath) + list + (delimiter == "," ? ".csv" : ".txt");
}

}  // namespace

std::string AllPartsPath(const std::string& bomPath, const std::string& delimiter)
{
    return ListPath(bomPath, delimiter, "All");
}

std::string PartsCountPath(const std::string& bomPath, const std::string& delimiter)
{
    return ListPath(bomPath, delimiter, "Cnt");
}

std::string WorkbookPath(const std::string& bomPath) { return BaseName(bomPath) + ".xlsx"; }

Result WriteList(const ListTable& table, const std::string& path, const std::string& delimiter)
{
    if (table.Columns().size() > ListTable::MaxColumns) {
        return Fail(Failure::Kind::FileError, path, ListTable::TooManyColumns());
    }
    ListFile list(delimiter[0]);
    if (Result unopened = list.Open(path)) return unopened;
    for (int line = 0; line < 3; ++line) list.Line(table.Block(line));
    list.Line("");
    list.Header(table.Columns());
    std::vector<Cell> cells;
    for (std::size_t i = 0; i < table.RowCount(); ++i) {
        table.Row(i, cells);
        list.Row(cells);
    }
    return list.Close();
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
