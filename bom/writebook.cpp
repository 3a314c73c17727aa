// The workbook: the rows of both lists in typed cells, so that a spreadsheet shows every
// part text as it stands (0603 stays 0603, =SUM(A1) stays text) and every letter of the
// report's code page survives.

#include "bomfile.h"
#include "bomtext.h"
#include "checkbook.h"
#include "celltext.h"
#include "codepage.h"
#include "listtable.h"
#include "writers.h"
#include "replacefile.h"
#include "systemreason.h"

#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <optional>

namespace kelvo {

namespace {

/// Texts in UTF-8 fit for a cell: those of a report as they stand when all of that
/// report is UTF-8, else decoded from the chosen code page; Kelvo's own in the character
/// sets they come in. Every character XML does not allow becomes U+FFFD.
class Texts {
public:
    /// utf8[s]: whether every text of report s is UTF-8.
    Texts(std::vector<bool> utf8, const std::string& encoding) : utf8_(std::move(utf8))
    {
        if (std::find(utf8_.begin(), utf8_.end(), false) != utf8_.end()) report_.emplace(encoding);
    }

    bool Valid() const { return !report_ || report_->Valid(); }
    /// A text of report s; counts in Lost what did not decode or fit.
    std::string Report(std::string_view text, std::size_t s = 0)
    {
        const bool decode = report_ && s < utf8_.size() && !utf8_[s];
        return XmlCellText(decode ? report_->ToUtf8(text) : std::string(text), &replaced_);
    }
    /// A path: UTF-8 as a Linux desktop writes it, else taken for CP1252.
    std::string Path(std::string_view text)
    {
        return XmlCellText(IsUtf8(text) ? std::string(text) : cp1252_.ToUtf8(text), nullptr);
    }
    /// The date-time line, in the character set of the user's locale.
    static std::string Date(std::string_view text) { return XmlCellText(LocaleTextToUtf8(text, LC_TIME), nullptr); }
    /// A text of a cell, by where it comes from.
    std::string Of(const Cell& cell)
    {
        switch (cell.From) {
        case Cell::Origin::Report: return Report(cell.Text, cell.Source);
        case Cell::Origin::Path: return Path(cell.Text);
        case Cell::Origin::Date: return Date(cell.Text);
        case Cell::Origin::Own: break;
        }
        return XmlCellText(std::string(cell.Text), nullptr);
    }
    /// Bytes of the reports that did not decode.
    std::size_t Unreadable() const { return report_ ? report_->Lost() : 0; }
    /// Characters of the reports' texts that no cell may hold.
    std::size_t NotForCells() const { return replaced_; }

private:
    std::vector<bool> utf8_;
    std::optional<CodePageDecoder> report_;
    CodePageDecoder cp1252_{"CP1252"};
    std::size_t replaced_ = 0;
};

/// What of the report's texts did not decode or is no character a cell may hold, each
/// counted once however many cells show it.
Undecoded CountUndecoded(const TBomFile& bom, bool utf8, const std::string& encoding)
{
    Texts texts({utf8}, encoding);
    const auto count = [&](const std::vector<std::string>& all) {
        for (const std::string& text : all) texts.Report(text);
    };
    texts.Report(bom.Title);
    const std::size_t extraColumns = bom.ExtraColumns();  // a walk over every item
    for (std::size_t j = 0; j < extraColumns; ++j) texts.Report(bom.ExtraColumnName(j));
    for (const Item& item : bom.Items) {
        texts.Report(item.Part);
        count(item.Refs);
        count(item.Extra);
    }
    return {texts.Unreadable(), texts.NotForCells(), utf8};
}

/// libxlsxwriter prints its own diagnostics on stderr: lines that name Kelvo's private
/// path to the new file, and would break kelvo-convert's one line per failure. While the
/// library works, stderr is a stream in memory: it needs no descriptor, so that none of
/// the library's lines gets through even when the process has no descriptor left.
class QuietLibrary {
public:
    QuietLibrary()
    {
        std::fflush(stderr);
        memory_ = fmemopen(text_, sizeof text_, "w");
        if (memory_ == nullptr) return;
        saved_ = stderr;
        stderr = memory_;
    }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;
    ~QuietLibrary()
    {
        if (memory_ == nullptr) return;
        stderr = saved_;
        std::fclose(memory_);
    }

private:
    char text_[1024] = {};
    std::FILE* memory_ = nullptr;
    std::FILE* saved_ = nullptr;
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
    ~Workbook()
    {
        if (book_ != nullptr) Close();
    }

    bool Opened() const { return book_ != nullptr; }

    void Sheet(const Table& table, Texts& text)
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
            if (errno != 0) systemReason_ = SystemReason(errno);
            return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        }
        const auto headerRow = static_cast<lxw_row_t>(table.BlockLines() + 1);
        const std::size_t columnCount = table.ColumnCount();
        const auto columns = static_cast<lxw_col_t>(columnCount);
        std::vector<Cell> cells;
        // A column as wide as its longest text, within reason; set before any row is written.
        std::vector<std::size_t> widths(columnCount);
        for (std::size_t c = 0; c < columnCount; ++c) widths[c] = Width(table.Column(c).Text);
        for (std::size_t i = 0; i < table.RowCount(); ++i) {
            table.Row(i, cells);
            for (std::size_t c = 0; c < cells.size() && c < columnCount; ++c) {
                if (!cells[c].IsNumber) widths[c] = std::max(widths[c], Width(cells[c].Text));
            }
        }
        for (lxw_col_t c = 0; c < columns; ++c) {
            Check(worksheet_set_column(sheet, c, c, std::clamp<double>(widths[c] + 2, 6, 60), nullptr));
        }
        worksheet_freeze_panes(sheet, headerRow + 1, 0);
        if (columns > 0) {
            Check(worksheet_autofilter(sheet, headerRow, 0, static_cast<lxw_row_t>(headerRow + table.RowCount()),
                                       static_cast<lxw_col_t>(columns - 1)));
        }

        // The rows that hold a cell (an empty text is none), the last as a sheet numbers it.
        SheetWritten written{name, 0, 0};
        const auto row = [&](lxw_row_t r, const std::vector<Cell>& cells, lxw_format* format) {
            bool any = false;
            for (lxw_col_t c = 0; c < cells.size() && c < Table::MaxColumns; ++c) {
                if (cells[c].IsNumber) {
                    Check(worksheet_write_number(sheet, r, c, static_cast<double>(cells[c].Number), format));
                    any = true;
                } else if (!cells[c].Text.empty() || format != nullptr) {
                    // An empty text writes nothing: thousands of empty columns cost no decoding.
                    any = Text(sheet, r, c, text.Of(cells[c]), format) || any;
                }
            }
            if (any) {
                ++written.rows;
                written.lastRow = static_cast<std::int64_t>(r) + 1;
            }
        };
        for (std::size_t line = 0; line < table.BlockLines(); ++line) {
            table.Block(line, cells);
            row(static_cast<lxw_row_t>(line), cells, nullptr);
        }
        cells.clear();
        for (std::size_t c = 0; c < columnCount; ++c) cells.push_back(table.Column(c));
        row(headerRow, cells, bold_);
        lxw_row_t r = headerRow + 1;
        for (std::size_t i = 0; i < table.RowCount(); ++i, ++r) {
            table.Row(i, cells);
            row(r, cells, nullptr);
        }
        written_.push_back(std::move(written));
    }

    /// What each sheet holds, to be found again when the workbook is read back.
    const std::vector<SheetWritten>& Written() const { return written_; }

    /// Writes the file; the first error of the whole workbook, or LXW_NO_ERROR. A
    /// workbook that failed already is only freed: closing one with a sheet that could
    /// not be made crashes the library.
    lxw_error Close()
    {
        const lxw_error closed = error_ == LXW_NO_ERROR ? workbook_close(book_) : (lxw_workbook_free(book_), error_);
        book_ = nullptr;
        return error_ != LXW_NO_ERROR ? error_ : closed;
    }
    /// The system's reason for the first error, where the library left one in errno.
    const std::string& SystemReasonOfError() const { return systemReason_; }

private:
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
    lxw_error error_ = LXW_NO_ERROR;
    std::string systemReason_;
    std::vector<SheetWritten> written_;
};

}  // namespace

Result WriteWorkbook(const std::vector<const Table*>& sheets, const std::vector<WorkbookSource>& sources,
                     const std::string& path, const std::string& encoding, std::vector<Undecoded>& undecoded)
{
    undecoded.clear();
    const auto fileError = [&](std::string reason) { return Fail(Failure::Kind::FileError, path, std::move(reason)); };
    for (const Table* table : sheets) {
        if (table->ColumnCount() > Table::MaxColumns) return fileError(Table::TooManyColumns());
    }

    std::vector<bool> utf8;
    for (const WorkbookSource& source : sources) utf8.push_back(source.Bom->TextsAreUtf8());
    Texts text(utf8, encoding);
    if (!text.Valid()) return fileError("unknown encoding " + encoding);

    FileReplacement replacement;
    int fd = -1;
    if (Result unopened = replacement.Begin(path, fd)) return unopened;
    ::close(fd);
    // The library opens its output by name: the name it gets reaches the new file and
    // nothing else, whatever another user does in the folder meanwhile. Its temporary
    // files go in a private folder beside the output, so that a full disk is the output's
    // own and a signal leaves none of them behind.
    PrivateFolder temporary;
    if (Result unmade = temporary.Make(replacement.Folder(), path)) return unmade;
    const QuietLibrary quiet;
    Workbook book(replacement.LibraryPath(), temporary.Path());
    if (!book.Opened()) return fileError(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE));
    for (const Table* table : sheets) book.Sheet(*table, text);
    errno = 0;
    const lxw_error closed = book.Close();
    const int error = errno;
    temporary.Remove();
    // The library names no reason, and writes on after a write into its temporary files
    // failed: where the disk or the limit on file sizes is why, that is the reason.
    const auto lost = [&](std::string said) {
        const std::string reason = LostWriteReason(replacement.Descriptor(), error);
        return fileError(reason.empty() ? std::move(said) : reason);
    };
    if (closed != LXW_NO_ERROR) {
        if (!book.SystemReasonOfError().empty()) return fileError(book.SystemReasonOfError());
        return lost(lxw_strerror(closed));
    }
    // The library may report success for a workbook cut short (a full disk under its own
    // temporary files): nothing replaces the old one before it has been read back whole.
    if (Result damaged = CheckWorkbook(replacement.LibraryPath(), book.Written())) return lost(damaged->reason);
    if (Result uncommitted = replacement.Commit()) return uncommitted;

    for (std::size_t s = 0; s < sources.size(); ++s) undecoded.push_back(CountUndecoded(*sources[s].Bom, utf8[s], encoding));
    return std::nullopt;
}

std::string UndecodedWarning(const Undecoded& undecoded, const std::string& encoding, const std::string& workbook)
{
    if (!undecoded.Any()) return "";
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const std::string name = workbook.substr(workbook.rfind('/') + 1);
    std::string text = "warning: ";
    if (undecoded.Unreadable > 0) {
        text += "not UTF-8 text, read as " + encoding + ": " +
                count(undecoded.Unreadable, "character could not be read and shows",
                      "characters could not be read and show") +
                " as U+FFFD in " + name + " (--encoding names another code page)";
    }
    if (undecoded.NotForCells > 0) {
        if (undecoded.Unreadable > 0) text += "; ";
        text += count(undecoded.NotForCells, "character", "characters") + " no cell may hold (U+FFFE, U+FFFF) " +
                (undecoded.NotForCells == 1 ? "shows" : "show") + " as U+FFFD in " + name;
    }
    return text;
}

Result WriteWorkbook(const std::vector<const Table*>& sheets, const TBomFile& bom, const std::string& bomPath,
                     const std::string& path, const std::string& encoding, DecodeWarning& warning)
{
    warning = DecodeWarning{};
    std::vector<Undecoded> undecoded;
    Result result = WriteWorkbook(sheets, {{&bom, bomPath}}, path, encoding, undecoded);
    if (!result && !undecoded.empty()) {
        warning = {bomPath, path, undecoded.front().Utf8 ? std::string() : encoding, undecoded.front()};
    }
    return result;
}

}  // namespace kelvo
