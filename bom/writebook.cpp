// The workbook: the rows of both lists in typed cells, so that a spreadsheet shows every
// part text as it stands (0603 stays 0603, =SUM(A1) stays text) and every letter of the
// report's code page survives.

#include "bomfile.h"
#include "bomtext.h"
#include "codepage.h"
#include "listtable.h"
#include "writers.h"
#include "replacefile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <optional>

namespace kelvo {

namespace {

bool ReportIsUtf8(const TBomFile& bom)
{
    const auto utf8 = [](const std::vector<std::string>& texts) {
        return std::all_of(texts.begin(), texts.end(), [](const std::string& text) { return IsUtf8(text); });
    };
    if (!IsUtf8(bom.Title) || !utf8(bom.Headings)) return false;
    return std::all_of(bom.Items.begin(), bom.Items.end(),
                       [&](const Item& item) { return IsUtf8(item.Part) && utf8(item.Refs) && utf8(item.Extra); });
}

/// How many bytes of the report's texts do not decode, each counted once however many
/// cells show it.
std::size_t Undecoded(const TBomFile& bom, const std::string& encoding)
{
    CodePageDecoder decoder(encoding);
    const auto decode = [&](const std::vector<std::string>& texts) {
        for (const std::string& text : texts) decoder.ToUtf8(text);
    };
    decoder.ToUtf8(bom.Title);
    for (std::size_t j = 0; j < bom.ExtraColumns(); ++j) decoder.ToUtf8(bom.ExtraColumnName(j));
    for (const Item& item : bom.Items) {
        decoder.ToUtf8(item.Part);
        decode(item.Refs);
        decode(item.Extra);
    }
    return decoder.Lost();
}

/// Texts in UTF-8: those of the report as they stand when all of them are UTF-8, else
/// decoded from the report's code page; Kelvo's own (the path, the date) as a Linux
/// desktop writes them, UTF-8, else taken for CP1252.
class Texts {
public:
    Texts(bool reportIsUtf8, const std::string& encoding)
    {
        if (!reportIsUtf8) report_.emplace(encoding);
    }

    bool Valid() const { return !report_ || report_->Valid(); }
    std::string Report(std::string_view text) { return report_ ? report_->ToUtf8(text) : std::string(text); }
    std::string Own(std::string_view text) { return IsUtf8(text) ? std::string(text) : own_.ToUtf8(text); }

private:
    std::optional<CodePageDecoder> report_;
    CodePageDecoder own_{"CP1252"};
};

/// Characters of a UTF-8 text, as near as a column width gets.
std::size_t Width(std::string_view text)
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

    void Sheet(const ListTable& table, Texts& text)
    {
        lxw_worksheet* sheet = workbook_add_worksheet(book_, table.Name());
        if (sheet == nullptr) return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        const std::vector<std::string>& header = table.Columns();
        const auto columns = static_cast<lxw_col_t>(header.size());
        std::vector<Cell> cells;
        // A column as wide as its longest text, within reason; set before any row is written.
        std::vector<std::size_t> widths(header.size());
        for (std::size_t c = 0; c < header.size(); ++c) widths[c] = Width(header[c]);
        for (std::size_t i = 0; i < table.RowCount(); ++i) {
            table.Row(i, cells);
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (!cells[c].IsNumber) widths[c] = std::max(widths[c], Width(cells[c].Text));
            }
        }
        for (lxw_col_t c = 0; c < columns; ++c) {
            Check(worksheet_set_column(sheet, c, c, std::clamp<double>(widths[c] + 2, 6, 60), nullptr));
        }
        worksheet_freeze_panes(sheet, headerRow + 1, 0);
        Check(worksheet_autofilter(sheet, headerRow, 0, static_cast<lxw_row_t>(headerRow + table.RowCount()),
                                   static_cast<lxw_col_t>(columns - 1)));

        Text(sheet, 0, 0, text.Report(table.Block(0)), nullptr);
        Text(sheet, 1, 0, text.Own(table.Block(1)), nullptr);
        Text(sheet, 2, 0, text.Own(table.Block(2)), nullptr);
        for (lxw_col_t c = 0; c < columns; ++c) Text(sheet, headerRow, c, text.Report(header[c]), bold_);
        lxw_row_t r = headerRow + 1;
        for (std::size_t i = 0; i < table.RowCount(); ++i, ++r) {
            table.Row(i, cells);
            for (lxw_col_t c = 0; c < cells.size(); ++c) {
                if (cells[c].IsNumber) {
                    Check(worksheet_write_number(sheet, r, c, static_cast<double>(cells[c].Number), nullptr));
                } else {
                    Text(sheet, r, c, text.Report(cells[c].Text), nullptr);
                }
            }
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

Result WriteWorkbook(const std::vector<const ListTable*>& sheets, const TBomFile& bom, const std::string& bomPath,
                     const std::string& path, const std::string& encoding, std::size_t& undecoded)
{
    undecoded = 0;
    const auto fileError = [&](std::string reason) { return Fail(Failure::Kind::FileError, path, std::move(reason)); };
    if (SameFile(path, bomPath)) return fileError("the workbook would replace the BOM itself");

    const bool utf8 = ReportIsUtf8(bom);
    Texts text(utf8, encoding);
    if (!text.Valid()) return fileError("unknown encoding " + encoding);

    FileReplacement replacement;
    const int fd = replacement.Begin(path);
    if (fd < 0) return fileError(replacement.Reason());
    ::close(fd);  // the library writes the file under its name
    Workbook book(replacement.NewPath());
    if (!book.Opened()) return fileError(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE));
    for (const ListTable* table : sheets) book.Sheet(*table, text);
    const lxw_error closed = book.Close();
    if (closed != LXW_NO_ERROR) return fileError(lxw_strerror(closed));
    if (!replacement.Commit()) return fileError(replacement.Reason());
    if (!utf8) undecoded = Undecoded(bom, encoding);
    return std::nullopt;
}

}  // namespace kelvo
