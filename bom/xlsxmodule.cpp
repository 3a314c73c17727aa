// The module that calls the workbook library: the sheets of a workbook written through
// libxlsxwriter, and the read-back through minizip (checkbook.cpp). Loaded by the program
// only when a workbook is written (workbookloader.cpp); it calls nothing of the program's
// but the tables' and the texts' virtual functions it is handed.

#include "workbooklibrary.h"

#include "celltext.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>

namespace kelvo {

namespace {

class Workbook : public LibraryWorkbook {
public:
    /// The library makes its temporary files in tmpdir.
    Workbook(const std::string& path, std::string tmpdir)
    {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;  // rows go to disk as they are written
        options.tmpdir = tmpdir.data();
        book_ = workbook_new_opt(path.c_str(), &options);
        if (book_ != nullptr) {
            bold_ = workbook_add_format(book_);
            format_set_bold(bold_);
        }
    }
    ~Workbook() override
    {
        if (book_ != nullptr) Close();
    }

    bool Opened() const { return book_ != nullptr; }

    void Sheet(const Table& table, CellTexts& text) override
    {
        if (error_ != LXW_NO_ERROR) return;
        errno = 0;
        const std::string name = table.Name();
        // A name a sheet may not have (too long, a bracket, twice) is the library's reason.
        const lxw_error badName = workbook_validate_sheet_name(book_, name.c_str());
        if (badName != LXW_NO_ERROR) return Fail(badName);
        lxw_worksheet* sheet = workbook_add_worksheet(book_, name.c_str());
        if (sheet == nullptr) {
            // Its temporary file could not be made (no descriptor, no room): say why.
            sheetError_ = errno;
            return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        }
        // The column header row follows the header block and an empty row, or comes first.
        const auto headerRow = static_cast<lxw_row_t>(table.BlockLines() == 0 ? 0 : table.BlockLines() + 1);
        const auto columns = static_cast<lxw_col_t>(table.ColumnCount());
        SetWidths(sheet, table);
        worksheet_freeze_panes(sheet, headerRow + 1,
                               static_cast<lxw_col_t>(std::min<std::size_t>(table.FrozenColumns(), table.ColumnCount())));
        if (columns > 0) {
            Check(worksheet_autofilter(sheet, headerRow, 0, static_cast<lxw_row_t>(headerRow + table.RowCount()),
                                       static_cast<lxw_col_t>(columns - 1)));
        }

        // The rows that hold a cell (an empty text is none), the last as a sheet numbers it.
        SheetWritten written{name, 0, 0};
        std::vector<Cell> cells;
        const auto row = [&](lxw_row_t r, bool heading) {
            if (WriteRow(sheet, r, cells, heading, text)) {
                ++written.rows;
                written.lastRow = static_cast<std::int64_t>(r) + 1;
            }
        };
        for (std::size_t line = 0; line < table.BlockLines(); ++line) {
            table.Block(line, cells);
            row(static_cast<lxw_row_t>(line), false);
        }
        cells.clear();
        for (std::size_t c = 0; c < table.ColumnCount(); ++c) cells.push_back(table.Column(c));
        row(headerRow, true);
        lxw_row_t r = headerRow + 1;
        for (std::size_t i = 0; i < table.RowCount(); ++i, ++r) {
            table.Row(i, cells);
            row(r, false);
        }
        written_.push_back(std::move(written));
    }

    const std::vector<SheetWritten>& Written() const override { return written_; }

    /// A workbook that failed already is only freed: closing one with a sheet that could
    /// not be made crashes the library.
    std::string Close() override
    {
        const lxw_error closed = error_ == LXW_NO_ERROR ? workbook_close(book_) : (lxw_workbook_free(book_), error_);
        book_ = nullptr;
        const lxw_error first = error_ != LXW_NO_ERROR ? error_ : closed;
        return first == LXW_NO_ERROR ? std::string() : lxw_strerror(first);
    }
    int SheetError() const override { return sheetError_; }

private:
    /// Each column as wide as its longest text, within reason (Table::FitsEveryText); set
    /// before any row is written.
    void SetWidths(lxw_worksheet* sheet, const Table& table)
    {
        const std::size_t columnCount = table.ColumnCount();
        std::vector<std::size_t> widths(columnCount);
        std::vector<Cell> cells;
        const auto widen = [&](std::size_t count) {
            for (std::size_t c = 0; c < count && c < columnCount; ++c) {
                if (!cells[c].IsNumber) widths[c] = std::max(widths[c], Utf8Characters(cells[c].Text));
            }
        };
        for (std::size_t c = 0; c < columnCount; ++c) widths[c] = Utf8Characters(table.Column(c).Text);
        for (std::size_t i = 0; i < table.RowCount(); ++i) {
            table.Row(i, cells);
            widen(cells.size());
        }
        double widest = 60;
        if (table.FitsEveryText()) {
            widest = 255;  // the most a sheet allows
            for (std::size_t line = 0; line < table.BlockLines(); ++line) {
                table.Block(line, cells);
                if (!cells.empty()) widen(cells.size() - 1);
            }
        }
        for (std::size_t c = 0; c < columnCount; ++c) {
            Check(worksheet_set_column(sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                       std::clamp<double>(static_cast<double>(widths[c]) + 2, 6, widest), nullptr));
        }
    }

    /// Writes a row's cells, a heading's bold, each marked one in its mark's format; false
    /// when the row holds nothing (empty texts are not written unless marked).
    bool WriteRow(lxw_worksheet* sheet, lxw_row_t r, const std::vector<Cell>& cells, bool heading, CellTexts& text)
    {
        bool any = false;
        for (lxw_col_t c = 0; c < cells.size() && c < Table::MaxColumns; ++c) {
            lxw_format* format = heading ? bold_ : FormatOf(cells[c].Marked);
            if (cells[c].IsNumber) {
                Check(worksheet_write_number(sheet, r, c, static_cast<double>(cells[c].Number), format));
                any = true;
            } else if (!cells[c].Text.empty() || format != nullptr) {
                // An empty text writes nothing: thousands of empty columns cost no decoding.
                any = Text(sheet, r, c, text.Of(cells[c]), format) || any;
            }
        }
        return any;
    }

    /// The format of a mark, made when first used: a workbook without marks holds none.
    lxw_format* FormatOf(Cell::Mark mark)
    {
        if (mark == Cell::Mark::None) return nullptr;
        lxw_format*& format = marks_[static_cast<std::size_t>(mark)];
        if (format != nullptr) return format;
        format = workbook_add_format(book_);
        if (format == nullptr) return nullptr;
        const MarkLook look = LookOf(mark);
        if (look.Strike) format_set_font_strikeout(format);
        if (look.Fill != 0) format_set_bg_color(format, static_cast<lxw_color_t>(look.Fill));
        return format;
    }

    /// Writes a text cell; false when there is nothing to write (an empty text unformatted).
    bool Text(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t col, const std::string& text, lxw_format* format)
    {
        if (text.empty() && format == nullptr) return false;
        Check(worksheet_write_string(sheet, row, col, text.c_str(), format));
        return true;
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
    lxw_format* marks_[6] = {};  // by Cell::Mark
    lxw_error error_ = LXW_NO_ERROR;
    int sheetError_ = 0;
    std::vector<SheetWritten> written_;
};

std::unique_ptr<LibraryWorkbook> Open(const std::string& path, const std::string& tmpdir, std::string& reason)
{
    auto book = std::make_unique<Workbook>(path, tmpdir);
    if (book->Opened()) return book;
    reason = lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE);
    return nullptr;
}

const WorkbookLibrary calls{Open, CheckWorkbook};

}  // namespace

}  // namespace kelvo

/// The module's one entry point, looked up by name when it is loaded.
extern "C" __attribute__((visibility("default"))) const kelvo::WorkbookLibrary* KELVO_WORKBOOK_ENTRY()
{
    return &kelvo::calls;
}
