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
    explicit ListFile(std::string delimiter) : delimiter_(std::move(delimiter))
    {
        // Bytes that make a field need quotes; a longer delimiter is searched for instead.
        for (char c : {'"', '\r', '\n'}) special_[static_cast<unsigned char>(c)] = true;
        if (delimiter_.size() == 1) special_[static_cast<unsigned char>(delimiter_[0])] = true;
    }

    OpenResult Open(const std::string& path) { return out_.Open(path); }
    bool Close() { return out_.Close(); }

    /// Writes one line: the fields, each quoted where needed, between delimiters.
    void Line(std::initializer_list<std::string_view> fields)
    {
        for (const std::string_view* field = fields.begin(); field != fields.end(); ++field) {
            if (field == fields.begin()) {
            } else if (delimiterHasLf_) {
                out_.Write(delimiter_);
            } else {
                out_.WriteBytes(delimiter_);
            }
            Field(*field);
        }
        out_.WriteBytes("\r\n");
    }

private:
    // Every field of both lists passes here; most need no quotes and go out as they are.
    void Field(std::string_view field)
    {
        bool plain = true;
        for (char c : field) plain &= !special_[static_cast<unsigned char>(c)];
        if (plain && delimiter_.size() > 1) plain = field.find(delimiter_) == std::string_view::npos;
        if (plain) {
            out_.WriteBytes(field);
        } else {
            quoted_.clear();
            AppendField(quoted_, field, delimiter_);
            out_.Write(quoted_);
        }
    }

    std::string delimiter_;
    bool delimiterHasLf_ = delimiter_.find('\n') != std::string::npos;
    bool special_[256] = {};
    std::string quoted_;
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
