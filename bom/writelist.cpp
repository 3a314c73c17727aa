// The two list files share one framing: the name beside the BOM, a header block of the
// title, the BOM path and the date-time line, an empty line, the column header line, then
// the data lines. Only the suffix, the column names and the data lines differ.

#include "bomfile.h"
#include "bomtext.h"
#include "convert.h"
#include "datetime.h"
#include "listrows.h"
#include "textfile.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace kelvo {

namespace {

class ListFile {
public:
    ListFile(std::string delimiter, std::size_t extraColumns)
        : delimiter_(std::move(delimiter)), quoting_(delimiter_), extraColumns_(extraColumns)
    {
    }

    OpenResult Open(const std::string& path) { return out_.Open(path); }
    bool Close() { return out_.Close(); }
    const std::string& Reason() const { return out_.Reason(); }

    /// Writes one line of the header block: the text alone.
    void Line(std::string_view text)
    {
        Field(text);
        out_.WriteBytes("\r\n");
    }

    /// Writes one line of the table: the list's own fields, then one field for each extra
    /// column of the table, empty where the row has fewer, each quoted where needed.
    void Row(std::initializer_list<std::string_view> fields, const std::vector<std::string>& extra)
    {
        bool first = true;
        for (std::string_view field : fields) {
            if (!first) Separator();
            first = false;
            Field(field);
        }
        for (std::size_t j = 0; j < extraColumns_; ++j) {
            Separator();
            if (j < extra.size()) Field(extra[j]);
        }
        out_.WriteBytes("\r\n");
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
    void Separator() { delimiterHasLf_ ? out_.Write(delimiter_) : out_.WriteBytes(delimiter_); }

    // Most fields need no quotes and hold no line feed: they go out as they are.
    void Field(std::string_view field)
    {
        if (quoting_.Needed(field)) {
            out_.Write(FieldQuoting::Quoted(field));
        } else {
            out_.WriteBytes(field);
        }
    }

    std::string delimiter_;
    bool delimiterHasLf_ = delimiter_.find('\n') != std::string::npos;
    FieldQuoting quoting_;
    std::size_t extraColumns_;
    TextWriter out_;
};

/// Opens the list beside the BOM, writes the framing around the data lines and closes it.
/// dataLine writes the line for the rows from i on and tells how many rows it stood for.
template <typename DataLine>
std::string WriteList(const TBomFile& bom, const std::string& bomPath, const std::string& path,
                      const std::string& delimiter, std::string* detail,
                      std::vector<std::string> (*columns)(const TBomFile&, const TableShape&), DataLine dataLine)
{
    const TableShape shape = ShapeOf(bom);
    ListFile list(delimiter, shape.extraColumns);
    const auto fileError = [&] { return FileError(detail, path, list.Reason()); };
    try {
        if (list.Open(path) != OpenResult::Opened) return fileError();
    } catch (...) {
        return "File in Use...";
    }
    list.Line(bom.Title);
    list.Line(bomPath);
    list.Line(NowText());
    list.Line("");
    list.Header(columns(bom, shape));
    for (std::int32_t i = 0; i < shape.rows;) i += dataLine(list, i, shape.rows);
    return list.Close() ? "" : fileError();
}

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

std::string TBomFile::WriteAllParts(std::string path, std::string delimiter, std::string* detail) const
{
    return WriteList(*this, path, AllPartsPath(path, delimiter), delimiter, detail, AllPartsColumns,
                     [this](ListFile& list, std::int32_t i, std::int32_t) {
                         list.Row({Parts[i].Ref, Parts[i].Part.get(), "1"}, Parts[i].Extra);
                         return 1;
                     });
}

std::string TBomFile::WritePartsCount(std::string path, std::string delimiter, std::string* detail) const
{
    return WriteList(*this, path, PartsCountPath(path, delimiter), delimiter, detail,
                     PartsCountColumns, [this](ListFile& list, std::int32_t i, std::int32_t rows) {
                         const PartsInfo& row = Parts[i];
                         const CountRun run = CountRunAt(*this, i, rows);
                         list.Row({IntToStr(row.No), RefPrefix(row.Ref), row.Part.get(), std::to_string(run.qty)},
                                  row.Extra);
                         return run.rows;
                     });
}

std::string TBomFile::RefPrefix(std::string ref)
{
    while (!ref.empty() && IsDigitChar(ref.back())) ref.pop_back();
    return ref;
}

}  // namespace kelvo
