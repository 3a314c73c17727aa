// The two list files share one framing: the name beside the BOM, a header block of the
// title, the BOM path and the date-time line, an empty line, the column header line, then
// the data lines. Only the suffix, the column names and the data lines differ.

#include "bomfile.h"
#include "bomtext.h"
#include "convert.h"
#include "datetime.h"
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

/// How many rows the table holds (it ends at the first row whose No is 0), and how many
/// extra columns both lists carry: as many as the row with the most extra fields has.
struct TableShape {
    std::int32_t rows = 0;
    std::size_t extraColumns = 0;
};

TableShape ShapeOf(const TBomFile& bom)
{
    TableShape shape;
    for (; shape.rows < bom.MaxParts && bom.Parts[shape.rows].No != 0; ++shape.rows) {
        shape.extraColumns = std::max(shape.extraColumns, bom.Parts[shape.rows].Extra.get().size());
    }
    return shape;
}

/// Opens the list beside the BOM, writes the framing around the data lines and closes it.
/// dataLine writes the line for the rows from i on and tells how many rows it stood for.
template <typename DataLine>
std::string WriteList(const TBomFile& bom, const std::string& bomPath, const std::string& path,
                      const std::string& delimiter, std::string* detail,
                      std::initializer_list<std::string_view> columns, DataLine dataLine)
{
    const TableShape shape = ShapeOf(bom);
    ListFile list(delimiter, shape.extraColumns);
    const auto fileError = [&] {
        if (detail != nullptr) *detail = path + ": " + list.Reason();
        return "File Error...";
    };
    try {
        if (list.Open(path) != OpenResult::Opened) return fileError();
    } catch (...) {
        return "File in Use...";
    }
    list.Line(bom.Title);
    list.Line(bomPath);
    list.Line(NowText());
    list.Line("");
    std::vector<std::string> extraNames;
    for (std::size_t j = 0; j < shape.extraColumns; ++j) extraNames.push_back(bom.ExtraColumnName(j));
    list.Row(columns, extraNames);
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
    return WriteList(*this, path, AllPartsPath(path, delimiter), delimiter, detail, {"ref", "part", "Q'ty"},
                     [this](ListFile& list, std::int32_t i, std::int32_t) {
                         list.Row({Parts[i].Ref, Parts[i].Part.get(), "1"}, Parts[i].Extra);
                         return 1;
                     });
}

namespace {

/// Rows share a parts-count line when they would show the same part text and extra fields.
bool SamePart(const TBomFile::PartsInfo& a, const TBomFile::PartsInfo& b)
{
    if (a.Part != b.Part) return false;
    if (a.Extra == b.Extra) return true;
    const std::vector<std::string>& x = a.Extra;
    const std::vector<std::string>& y = b.Extra;
    const std::size_t common = std::min(x.size(), y.size());
    const auto empty = [](const std::string& field) { return field.empty(); };
    return std::equal(x.begin(), x.begin() + common, y.begin()) &&
           std::all_of(x.begin() + common, x.end(), empty) && std::all_of(y.begin() + common, y.end(), empty);
}

}  // namespace

std::string TBomFile::WritePartsCount(std::string path, std::string delimiter, std::string* detail) const
{
    return WriteList(*this, path, PartsCountPath(path, delimiter), delimiter, detail,
                     {"No.", "ref", "part", "Q'ty"},
                     [this](ListFile& list, std::int32_t i, std::int32_t rows) {
                         // A line that stands for several item lines counts each of them once.
                         const PartsInfo& row = Parts[i];
                         std::int64_t qty = row.Qty;
                         std::int32_t next = i + 1;
                         for (; next < rows && SamePart(Parts[next], row); ++next) {
                             if (Parts[next].Group != Parts[next - 1].Group) qty += Parts[next].Qty;
                         }
                         list.Row({IntToStr(row.No), RefPrefix(row.Ref), row.Part.get(), std::to_string(qty)},
                                  row.Extra);
                         return next - i;
                     });
}

std::string TBomFile::RefPrefix(std::string ref)
{
    while (!ref.empty() && IsDigitChar(ref.back())) ref.pop_back();
    return ref;
}

}  // namespace kelvo
