// The two list files share one framing: the name beside the BOM, a header block of the
// title, the BOM path and the date-time line, an empty line, the column header line, then
// the data lines. Only the suffix, the column names and the data lines differ.

#include "bomfile.h"
#include "bomtext.h"
#include "convert.h"
#include "datetime.h"
#include "textfile.h"

#include <initializer_list>
#include <string_view>

namespace kelvo {

namespace {

class ListFile {
public:
    explicit ListFile(std::string delimiter) : delimiter_(std::move(delimiter)), quoting_(delimiter_) {}

    OpenResult Open(const std::string& path) { return out_.Open(path); }
    bool Close() { return out_.Close(); }

    /// Writes one line: the fields, each quoted where needed, between delimiters.
    void Line(std::initializer_list<std::string_view> fields)
    {
        bool first = true;
        for (std::string_view field : fields) {
            if (!first) Separator();
            first = false;
            Field(field);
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
    TextWriter out_;
};

/// Opens the list beside the BOM, writes the framing around one data line per table row
/// and closes it.
template <typename DataLine>
std::string WriteList(const TBomFile& bom, const std::string& bomPath, const std::string& path,
                      const std::string& delimiter,
                      std::initializer_list<std::string_view> columns, DataLine dataLine)
{
    ListFile list(delimiter);
    try {
        if (list.Open(path) != OpenResult::Opened) return "File Error...";
    } catch (...) {
        return "File in Use...";
    }
    list.Line({bom.Title});
    list.Line({bomPath});
    list.Line({NowText()});
    list.Line({""});
    list.Line(columns);
    for (std::int32_t i = 0; i < bom.MaxParts && bom.Parts[i].No != 0; ++i) dataLine(list, i);
    return list.Close() ? "" : "File Error...";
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

std::string TBomFile::WriteAllParts(std::string path, std::string delimiter) const
{
    return WriteList(*this, path, AllPartsPath(path, delimiter), delimiter, {"ref", "part", "Q'ty"},
                     [this](ListFile& list, std::int32_t i) {
                         list.Line({Parts[i].Ref, Parts[i].Part.str(), "1"});
                     });
}

std::string TBomFile::WritePartsCount(std::string path, std::string delimiter) const
{
    return WriteList(*this, path, PartsCountPath(path, delimiter), delimiter, {"No.", "ref", "part", "Q'ty"},
                     [this](ListFile& list, std::int32_t i) {
                         const PartsInfo& row = Parts[i];
                         if (i == 0 || row.Part != Parts[i - 1].Part) {
                             list.Line({IntToStr(row.No), RefPrefix(row.Ref), row.Part.str(), IntToStr(row.Qty)});
                         }
                     });
}

std::string TBomFile::RefPrefix(std::string ref)
{
    while (!ref.empty() && IsDigitChar(ref.back())) ref.pop_back();
    return ref;
}

}  // namespace kelvo
