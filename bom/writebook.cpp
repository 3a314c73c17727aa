// The workbook: the rows of both lists in typed cells, so that a spreadsheet shows every
// part text as it stands (0603 stays 0603, =SUM(A1) stays text) and every letter of the
// report's code page survives.

#include "bomfile.h"
#include "bomtext.h"
#include "checkbook.h"
#include "codepage.h"
#include "listtable.h"
#include "writers.h"
#include "replacefile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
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

/// Texts in UTF-8 fit for a cell: those of the report as they stand when all of them are
/// UTF-8, else decoded from the report's code page; Kelvo's own in the character sets
/// they come in. Every character XML does not allow becomes U+FFFD.
class Texts {
public:
    Texts(bool reportIsUtf8, const std::string& encoding)
    {
        if (!reportIsUtf8) report_.emplace(encoding);
    }

    bool Valid() const { return !report_ || report_->Valid(); }
    /// A text of the report; counts in Lost what did not decode or fit.
    std::string Report(std::string_view text)
    {
        return XmlCellText(report_ ? report_->ToUtf8(text) : std::string(text), &replaced_);
    }
    /// A path: UTF-8 as a Linux desktop writes it, else taken for CP1252.
    std::string Path(std::string_view text)
    {
        return XmlCellText(IsUtf8(text) ? std::string(text) : cp1252_.ToUtf8(text), nullptr);
    }
    /// The date-time line, in the character set of the user's locale.
    static std::string Date(std::string_view text) { return XmlCellText(LocaleTextToUtf8(text, LC_TIME), nullptr); }
    /// Bytes of the report that did not decode.
    std::size_t Unreadable() const { return report_ ? report_->Lost() : 0; }
    /// Characters of the report's texts that no cell may hold.
    std::size_t NotForCells() const { return replaced_; }

private:
    std::optional<CodePageDecoder> report_;
    CodePageDecoder cp1252_{"CP1252"};
    std::size_t replaced_ = 0;
};

/// What of the report's texts did not decode or is no character a cell may hold, each
/// counted once however many cells show it.
void CountUndecoded(const TBomFile& bom, bool utf8, const std::string& encoding, DecodeWarning& warning)
{
    Texts texts(utf8, encoding);
    const auto count = [&](const std::vector<std::string>& all) {
        for (const std::string& text : all) texts.Report(text);
    };
    texts.Report(bom.Title);
    for (std::size_t j = 0; j < bom.ExtraColumns(); ++j) texts.Report(bom.ExtraColumnName(j));
    for (const Item& item : bom.Items) {
        texts.Report(item.Part);
        count(item.Refs);
        count(item.Extra);
    }
    warning.codePage = utf8 ? std::string() : encoding;
    warning.unreadable = texts.Unreadable();
    warning.notForCells = texts.NotForCells();
}

/// libxlsxwriter prints its own diagnostics on stderr: lines that name Kelvo's private
/// path to the new file, and would break kelvo-convert's one line per failure. While the
/// library works they go to a memory file instead; the system's reason among them (a full
/// disk: "File too large") then becomes the failure's reason.
class LibraryDiagnostics {
public:
    LibraryDiagnostics()
    {
        std::fflush(stderr);
        capture_ = memfd_create("kelvo-xlsxwriter", MFD_CLOEXEC);
        saved_ = capture_ < 0 ? -1 : fcntl(2, F_DUPFD_CLOEXEC, 0);
        if (saved_ < 0 || dup2(capture_, 2) < 0) Restore();
    }
    LibraryDiagnostics(const LibraryDiagnostics&) = delete;
    LibraryDiagnostics& operator=(const LibraryDiagnostics&) = delete;
    ~LibraryDiagnostics() { Restore(); }

    /// Gives stderr back; the system's reason the library printed, or "".
    std::string Restore()
    {
        std::string reason;
        if (saved_ >= 0) {
            std::fflush(stderr);
            dup2(saved_, 2);
            ::close(saved_);
            char text[4096];
            const ssize_t got = pread(capture_, text, sizeof text - 1, 0);
            const std::string printed(text, got > 0 ? static_cast<std::size_t>(got) : 0);
            const std::string mark = "System error = ";
            const std::size_t at = printed.find(mark);
            if (at != std::string::npos) {
                reason = printed.substr(at + mark.size(), printed.find('\n', at) - at - mark.size());
            }
        }
        if (capture_ >= 0) ::close(capture_);
        saved_ = capture_ = -1;
        return reason;
    }

private:
    int capture_ = -1;
    int saved_ = -1;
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
        if (error_ != LXW_NO_ERROR) return;
        errno = 0;
        lxw_worksheet* sheet = workbook_add_worksheet(book_, table.Name());
        if (sheet == nullptr) {
            // Its temporary file could not be made (no descriptor, no room): say why.
            if (errno != 0) systemReason_ = SystemReason(errno);
            return Fail(LXW_ERROR_MEMORY_MALLOC_FAILED);
        }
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

        const std::string title = text.Report(table.Block(0));
        Text(sheet, 0, 0, title, nullptr);
        Text(sheet, 1, 0, text.Path(table.Block(1)), nullptr);
        Text(sheet, 2, 0, Texts::Date(table.Block(2)), nullptr);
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
        // The rows that hold a cell (an empty title is none), the last as a sheet numbers it.
        const auto rows = static_cast<std::int64_t>(table.RowCount());
        written_.push_back({table.Name(), (title.empty() ? 2 : 3) + 1 + rows, headerRow + 1 + rows});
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
    std::string systemReason_;
    std::vector<SheetWritten> written_;
};

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat x {};
    struct stat y {};
    return a == b || (stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
                      x.st_ino == y.st_ino);
}

}  // namespace

std::string DecodeWarning::Text() const
{
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const std::string name = workbook.substr(workbook.rfind('/') + 1);
    std::string text = "warning: ";
    if (unreadable > 0) {
        text += "not UTF-8 text, read as " + codePage + ": " +
                count(unreadable, "character could not be read and shows", "characters could not be read and show") +
                " as U+FFFD in " + name + " (--encoding names another code page)";
    }
    if (notForCells > 0) {
        if (unreadable > 0) text += "; ";
        text += count(notForCells, "character", "characters") + " no cell may hold (U+FFFE, U+FFFF) " +
                (notForCells == 1 ? "shows" : "show") + " as U+FFFD in " + name;
    }
    return text;
}

Result WriteWorkbook(const std::vector<const ListTable*>& sheets, const TBomFile& bom, const std::string& bomPath,
                     const std::string& path, const std::string& encoding, DecodeWarning& warning)
{
    warning = DecodeWarning{};
    const auto fileError = [&](std::string reason) { return Fail(Failure::Kind::FileError, path, std::move(reason)); };
    if (SameFile(path, bomPath)) return fileError("the workbook would replace the BOM itself");
    for (const ListTable* table : sheets) {
        if (table->Columns().size() > ListTable::MaxColumns) return fileError(ListTable::TooManyColumns());
    }

    const bool utf8 = ReportIsUtf8(bom);
    Texts text(utf8, encoding);
    if (!text.Valid()) return fileError("unknown encoding " + encoding);

    FileReplacement replacement;
    const int fd = replacement.Begin(path);
    if (fd < 0) {
        return Fail(replacement.Failure() == ReplaceFailure::InUse ? Failure::Kind::FileInUse : Failure::Kind::FileError,
                    path, replacement.Reason());
    }
    ::close(fd);
    // The library opens its output by name: the name it gets reaches the new file and
    // nothing else, whatever another user does in the folder meanwhile.
    LibraryDiagnostics diagnostics;
    Workbook book(replacement.LibraryPath());
    if (!book.Opened()) return fileError(lxw_strerror(LXW_ERROR_CREATING_XLSX_FILE));
    for (const ListTable* table : sheets) book.Sheet(*table, text);
    const lxw_error closed = book.Close();
    std::string systemReason = diagnostics.Restore();
    if (systemReason.empty()) systemReason = book.SystemReasonOfError();
    if (closed != LXW_NO_ERROR) return fileError(systemReason.empty() ? lxw_strerror(closed) : systemReason);
    // The library may report success for a workbook cut short (a full disk under its own
    // temporary files): nothing replaces the old one before it has been read back whole.
    const std::string unreadable = CheckWorkbook(replacement.LibraryPath(), book.Written());
    if (!unreadable.empty()) return fileError(unreadable);
    if (!replacement.Commit()) return fileError(replacement.Reason());

    CountUndecoded(bom, utf8, encoding, warning);
    return std::nullopt;
}

}  // namespace kelvo
