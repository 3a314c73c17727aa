// The workbook: the rows of both lists in typed cells, so that a spreadsheet shows every
// part text as it stands (0603 stays 0603, =SUM(A1) stays text) and every letter of the
// report's code page survives.

#include "bomfile.h"
#include "bomtext.h"
#include "celltext.h"
#include "codepage.h"
#include "paths.h"
#include "listtable.h"
#include "workbooklibrary.h"
#include "writers.h"
#include "replacefile.h"
#include "systemreason.h"

#include <fcntl.h>
#include <unistd.h>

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
class Texts : public CellTexts {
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
    std::string Of(const Cell& cell) override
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
    std::string unloaded;
    const WorkbookLibrary* library = LoadWorkbookLibrary(unloaded);
    if (library == nullptr) return fileError(unloaded);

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
    std::string unbegun;
    const std::unique_ptr<LibraryWorkbook> book = library->Open(replacement.LibraryPath(), temporary.Path(), unbegun);
    if (book == nullptr) return fileError(unbegun);
    for (const Table* table : sheets) book->Sheet(*table, text);
    errno = 0;
    const std::string closed = book->Close();
    const int error = errno;
    temporary.Remove();
    // The library names no reason, and writes on after a write into its temporary files
    // failed: where the disk or the limit on file sizes is why, that is the reason.
    const auto lost = [&](std::string said) {
        const std::string reason = LostWriteReason(replacement.Descriptor(), error);
        return fileError(reason.empty() ? std::move(said) : reason);
    };
    if (!closed.empty()) {
        if (book->SheetError() != 0) return fileError(SystemReason(book->SheetError()));
        return lost(closed);
    }
    // The library may report success for a workbook cut short (a full disk under its own
    // temporary files): nothing replaces the old one before it has been read back whole.
    if (Result damaged = library->Check(replacement.LibraryPath(), book->Written())) return lost(damaged->reason);
    if (Result uncommitted = replacement.Commit()) return uncommitted;

    for (std::size_t s = 0; s < sources.size(); ++s) undecoded.push_back(CountUndecoded(*sources[s].Bom, utf8[s], encoding));
    return std::nullopt;
}

Result WriteWorkbook(const std::vector<const Table*>& sheets, const TBomFile& bom, const std::string& bomPath,
                     const std::string& path, const std::string& encoding, DecodeWarning& warning)
{
    warning = DecodeWarning{};
    std::vector<Undecoded> undecoded;
    Result result = WriteWorkbook(sheets, {{&bom, bomPath}}, path, encoding, undecoded);
    if (!result && !undecoded.empty()) {
        warning = DecodeWarning::Of(bomPath, path, encoding, undecoded.front());
    }
    return result;
}

}  // namespace kelvo
