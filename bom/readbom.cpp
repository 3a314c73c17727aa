// The BOM report reader. A report is a title line, heading lines, then the item section:
// item lines "No<TAB>Qty<TAB>R1,R2,...<TAB>part" and continuation lines that carry more
// references of the item above after two characters of indentation (two tabs, as the
// schematic tool writes them, or two blanks). The lines themselves are read in bomline.cpp.

#include "bomfile.h"
#include "bomline.h"
#include "bomtext.h"
#include "message.h"
#include "textfile.h"

namespace kelvo {

namespace {

/// The item section begins at a line of digits followed by a tab. A header line that
/// merely begins with a digit (a document number, a date) is not an item line.
bool StartsItemSection(const std::string& line)
{
    std::size_t digits = 0;
    while (digits < line.size() && IsDigitChar(line[digits])) ++digits;
    return digits > 0 && digits < line.size() && line[digits] == '\t';
}

/// A heading line of at least four fields names the report's columns.
constexpr std::size_t columnHeadingFields = 4;

}  // namespace

std::string TBomFile::ReadBom(std::string path, std::string* detail)
{
    TextReader in;
    const auto fileError = [&] { return FileError(detail, path, in.Reason()); };
    try {
        if (in.Open(path) != OpenResult::Opened) return fileError();
    } catch (...) {
        return "File in Use...";
    }

    Title.clear();
    Headings.clear();
    for (PartsInfo& row : Parts) row.No = 0;

    std::string line;
    if (!in.ReadLine(line)) return in.Failed() ? fileError() : "File Format Error...";
    Title = ReadTitleLine(line);

    bool foundItems = false;
    while (in.ReadLine(line)) {
        if (StartsItemSection(line)) {
            foundItems = true;
            break;
        }
        std::vector<std::string> fields = ReadHeadingLine(line);
        if (fields.size() >= columnHeadingFields) Headings = std::move(fields);
    }
    if (!foundItems) return in.Failed() ? fileError() : "file error";

    std::int32_t n = 0;
    ItemLine item;
    std::vector<std::string> continued;
    SharedText part;
    SharedFields extra;
    std::int32_t group = 0;
    do {
        if (line.empty()) continue;
        std::vector<std::string>* refs = &item.Refs;
        if (IsDigitChar(line[0])) {
            ReadItemLine(line, item);
            part = std::move(item.Part);
            extra = item.Extra.empty() ? SharedFields() : SharedFields(std::move(item.Extra));
            ++group;
        } else {
            ReadContinuationLine(line, continued);
            refs = &continued;
        }
        for (std::size_t i = 0; i < refs->size() && n < MaxParts; ++i, ++n) {
            PartsInfo& row = Parts[n];
            row.No = item.No;
            row.Qty = item.Qty;
            row.Ref = std::move((*refs)[i]);
            row.Part = part;
            row.Extra = extra;
            row.Group = group;
        }
    } while (n < MaxParts && in.ReadLine(line));
    const bool readFailed = in.Failed();
    in.Close();

    if (readFailed) return fileError();
    if (n < MaxParts) return "";
    ShowMessage("sorry, parts count overflow...");
    return "parts count overflow";
}

std::string TBomFile::ExtraColumnName(std::size_t j) const
{
    const std::size_t field = columnHeadingFields + j;
    if (field < Headings.size() && !Headings[field].empty()) return Headings[field];
    return "Column " + std::to_string(field + 1);
}

}  // namespace kelvo
