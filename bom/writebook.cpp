// The workbook: the rows of both lists in typed cells, so that a spreadsheet shows every
// part text as it stands (0603 stays 0603, =SUM(A1) stays text) and every letter of the
// report's code page survives.

#include "bomfile.h"
#include "bomtext.h"
#include "codepage.h"
#include "convert.h"
#include "datetime.h"
#include "listrows.h"
#include "replacefile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <variant>

namespace kelvo {

namespace {

/// A cell of a data row: a text, or a number a spreadsheet can sum.
using Cell = std::variant<std::string, double>;
using Row = std::vector<Cell>;

/// Every text of the table in UTF-8: as it stands when all of them are UTF-8, else decoded
/// from the report's code page.
class Texts {
public:
    Texts(const TBomFile& bom, const TableShape& shape, const std::string& encoding)
    {
        bool utf8 = IsUtf8(bom.Title);
        for (const std::string& heading : bom.Headings) utf8 = utf8 && IsUtf8(heading);
        for (std::int32_t i = 0; utf8 && i < shape.rows; ++i) {
            const TBomFile::PartsInfo& row = bom.Parts[i];
            utf8 = IsUtf8(row.Ref) && IsUtf8(row.Part.get());
            for (const std::string& field : row.Extra.get()) utf8 = utf8 && IsUtf8(field);
        }
        if (!utf8) decoder_.emplace(encoding);
    }

    bool Valid() const { return !decoder_ || decoder_->Valid(); }
    std::string operator()(std::string_view text)
    {
        if (decoder_) return decoder_->ToUtf8(text);
        // Not from the report (the path, the date): UTF-8 as a Linux desktop writes it.
        return IsUtf8(text) ? std::string(text) : fallback_.ToUtf8(text);
    }
    std::size_t Lost() const { return (decoder_ ? decoder_->Lost() : 0) + fallback_.Lost(); }

private:
    std::optional<CodePageDecoder> decoder_;
    CodePageDecoder fallback_{"CP1252"};
};

/// Characters of a UTF-8 text, as near as a column width gets.
std::size_t Width(const std::string& text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    }));
}

class Workbook {
public:
    explicit Workbook(const std::string& path)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
        book_ = workbook_new_opt(path.c_str(), &options);
        if (book_ != nullptr) {
            bold_ = workbook_add_format(book_);
            format_set_bold(bold_);
        }
    }
    ~Workbook()
    {
        if (book_ != nullptr) Close();
    }

    bool Opened() const { return book_ != nullptr; }

    void Sheet(const char* name, const std::vector<std::string>& header, const std::vector<Row>& rows,
               const std::string (&block)[3])
    {
        lxw_worksheet* sheet = workbook_add_worksheet(book_, name);
        if (sheet == nullptr) return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        const auto columns = static_cast<lxw_col_t>(header.size());
        // A column as wide as its longest text, within reason; set before any row is written.
        std::vector<std::size_t> widths(header.size());
        for (std::size_t c = 0; c < header.size(); ++c) widths[c] = Width(header[c]);
        for (const Row& row : rows) {
            for (std::size_t c = 0; c < row.size(); ++c) {
                if (const auto* text = std::get_if<std::string>(&row[c])) widths[c] = std::max(widths[c], Width(*text));
            }
        }
        for (lxw_col_t c = 0; c < columns; ++c) {
            Check(worksheet_set_column(sheet, c, c, std::clamp<double>(widths[c] + 2, 6, 60), nullptr));
        }
        worksheet_freeze_panes(sheet, headerRow + 1, 0);
        Check(worksheet_autofilter(sheet, headerRow, 0, static_cast<lxw_row_t>(headerRow + rows.size()),
                                   static_cast<lxw_col_t>(columns - 1)));

        for (lxw_row_t r = 0; r < 3; ++r) Text(sheet, r, 0, block[r], nullptr);
        for (lxw_col_t c = 0; c < columns; ++c) Text(sheet, headerRow, c, header[c], bold_);
        lxw_row_t r = headerRow + 1;
        for (const Row& row : rows) {
            for (lxw_col_t c = 0; c < row.size(); ++c) {
                if (const auto* text = std::get_if<std::string>(&row[c])) {
                    Text(sheet, r, c, *text, nullptr);
                } else {
                    Check(worksheet_write_number(sheet, r, c, std::get<double>(row[c]), nullptr));
                }
            }
            ++r;
        }
    }

    /// Writes the file; the first error of the whole workbook, or LXW_NO_ERROR.
    lxw_error Close()
    {
        const lxw_error closed = workbook_close(book_);
        book_ = nullptr;
        return error_ != LXW_NO_ERROR ? error_ : closed;
    }

private:
    static constexpr lxw_row_t headerRow = 4;

    void Text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& text, lxw_format* format)
    {
        if (!text.empty() || format != nullptr) Check(worksheet_write_string(sheet, row, col, text.c_str(), format));
    }
    void Check(lxw_error error)
    {
        if (error != LXW_NO_ERROR) Fail(error);
    }
    void Fail(lxw_error error)
    {
        if (error_ == LXW_NO_ERROR) error_ = error;
    }

    lxw_workbook* book_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_error error_ = LXW_NO_ERROR;
};

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x {};
    struct stat y {};
    return a == b || (stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
                      x.st_ino == y.st_ino);
}

}  // namespace

std::string WorkbookPath(const std::string& bomPath) { return BaseName(bomPath) + ".xlsx"; }

std::string TBomFile::WriteWorkbook(std::string path, const WorkbookOptions& options, std::string* detail,
                                    std::size_t* undecoded) const
{
    const std::string bookPath = WorkbookPath(path);
    const auto fileError = [&](const std::string& reason) { return FileError(detail, bookPath, reason); };
    if (SameFile(bookPath, path)) return fileError("the workbook would replace the BOM itself");

    const TableShape shape = ShapeOf(*this);
    Texts text(*this, shape, options.Encoding);
    if (!text.Valid()) return fileError("unknown encoding " + options.Encoding);
    const std::string block[3] = {text(Title), text(path), text(NowText())};
    const auto textsOf = [&](const std::vector<std::string>& names) {
        std::vector<std::string> texts;
        for (const std::string& name : names) texts.push_back(text(name));
        return texts;
    };
    const auto extraCells = [&](Row& cells, const PartsInfo& row) {
        const std::vector<std::string>& extra = row.Extra;
        for (std::size_t j = 0; j < shape.extraColumns; ++j) cells.push_back(j < extra.size() ? text(extra[j]) : "");
    };

    FileReplacement replacement;
    const int fd = replacement.Begin(bookPath);
    if (fd < 0) return fileError(replacement.Reason());
    ::close(fd);  // the library writes the file under its name
    Workbook book(replacement.NewPath());
    if (!book.Opened()) return fileError(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE));

    if (options.AllParts) {
        std::vector<Row> rows;
        for (std::int32_t i = 0; i < shape.rows; ++i) {
            Row cells{text(Parts[i].Ref), text(Parts[i].Part.get()), 1.0};
            extraCells(cells, Parts[i]);
            rows.push_back(std::move(cells));
        }
        book.Sheet("All Parts", textsOf(AllPartsColumns(*this, shape)), rows, block);
    }
    if (options.PartsCount) {
        std::vector<Row> rows;
        for (std::int32_t i = 0; i < shape.rows;) {
            const CountRun run = CountRunAt(*this, i, shape.rows);
            Row cells{static_cast<double>(Parts[i].No), text(RefPrefix(Parts[i].Ref)), text(Parts[i].Part.get()),
                      static_cast<double>(run.qty)};
            extraCells(cells, Parts[i]);
            rows.push_back(std::move(cells));
            i += run.rows;
        }
        book.Sheet("Parts Count", textsOf(PartsCountColumns(*this, shape)), rows, block);
    }
    const lxw_error closed = book.Close();
    if (closed != LXW_NO_ERROR) return fileError(lxw_strerror(closed));
    if (!replacement.Commit()) return fileError(replacement.Reason());
    if (undecoded != nullptr) *undecoded = text.Lost();
    return "";
}

}  // namespace kelvo
