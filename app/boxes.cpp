/*
 * Turns the failures and decoding warnings of a run into message boxes. Failures and ready-made
 * boxes wait in one pending list in the order they were added, except that a failure of an output
 * joins an earlier entry with the same key. Showing the list builds each failure box at that
 * moment: the wording takes the kind, reason and report from the first failure and the file names
 * from each. A group must therefore be alike in kind and reason and belong to one report.
 */
#include "boxes.h"

#include "paths.h"
#include "spreadsheetlock.h"
#include "settings.h"

#include <optional>

namespace kelvo {

namespace {

/// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
}

/// "1 character", "2 characters".
std::string Count(std::size_t n, const std::string& one, const std::string& many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

/// A failure of one of the report's outputs, not of the report itself.
bool OfAnOutput(const Failure& failure)
{
    // Only the two file kinds can concern an output. A named file that differs from the report is
    // an output, and so is a failure flagged ofOutput, whose report field then carries the
    // output's own path.
    const bool ofAFile = failure.kind == Failure::Kind::FileError || failure.kind == Failure::Kind::FileInUse;
    return ofAFile && ((!failure.file.empty() && failure.file != failure.report) || failure.ofOutput);
}

/// The output's name: the file that failed, else the output of several reports itself.
std::string OutputName(const Failure& failure)
{
    return ExtractFileName(failure.file.empty() ? failure.report : failure.file);
}

/// " (amp.BOM)": the report an output was made from; nothing for an output of several
/// reports (a purchase list), whose failure names no report.
std::string OfReport(const std::string& report) { return report.empty() ? "" : " (" + report + ")"; }

/// Who holds a file that a spreadsheet program has open: "LibreOffice (held by Ann on
/// pc7)", or "a spreadsheet program" once its lock file is gone.
std::string Holder(const std::string& path)
{
    // The lock is looked up on each call, so the holder found when a failure is added and the one
    // named when its box is shown can differ.
    const std::optional<SpreadsheetLockFile> lock = FindSpreadsheetLock(path);
    if (!lock) return "a spreadsheet program";
    std::string holder = lock->program;
    if (!lock->user.empty()) {
        // The host appears only together with a user; a lock with a host but no user gives the
        // program alone.
        holder += " (held by " + lock->user + (lock->host.empty() ? "" : " on " + lock->host) + ")";
    }
    return holder;
}

std::string Words(const std::vector<Failure>& failures)
{
    // The list must not be empty. FailureBox returns before this call when it is.
    const Failure& first = failures.front();
    // The output of several reports (a purchase list) fails as a whole: no report is to blame.
    const std::string report = first.ofOutput ? std::string() : ExtractFileName(first.report);
    std::vector<std::string> names;
    for (const Failure& failure : failures) names.push_back(OutputName(failure));
    const bool many = names.size() > 1;
    switch (first.kind) {
    case Failure::Kind::FileInUse:
        // Two lists of amp.BOM held by LibreOffice give "ampAll.csv and ampCnt.csv are open in
        // LibreOffice. Close them there and convert amp.BOM again."
        return Listed(names) + (many ? " are" : " is") + " open in " + Holder(first.file) + ". Close " +
               (many ? "them" : "it") + " there and " + (report.empty() ? "write it" : "convert " + report) + " again.";
    case Failure::Kind::FileError:
        // The report name is blank only when ofOutput is set, and that also makes the failure an
        // output's, so this sentence always has its flag clear.
        if (!OfAnOutput(first)) return report + " could not be read: " + first.reason;
        return Listed(names) + " could not be written: " + first.reason + OfReport(report);
    case Failure::Kind::FileFormat:
        return report + " could not be read: it holds no line.";
    case Failure::Kind::NoItems:
        return report + " holds no item: no line after the title begins with an item number and a tab.";
    case Failure::Kind::Overflow:
        // The local report name was left blank for such an output, so its name is taken from the
        // failure again.
        if (first.ofOutput) return ExtractFileName(first.report) + " was not written: " + first.reason + ".";
        return report + " holds " + first.reason + "; nothing was written.";
    case Failure::Kind::ConversionError:
        if (first.line == 0) return report + " could not be converted; nothing was written.";
        return report + ", line " + std::to_string(first.line) +
               ": an item number or quantity is not an integer. Nothing was written.";
    case Failure::Kind::WouldReplace:
        // For this kind the reason field holds the path of the report that wrote the file earlier,
        // not a phrase.
        return report + " was not converted: its outputs would replace " + ExtractFileName(first.file) +
               ", which this run wrote for " + ExtractFileName(first.reason) + ".";
    case Failure::Kind::OutOfMemory:
        if (first.ofOutput) return "Memory ran out while " + ExtractFileName(first.report) + " was written.";
        return "Memory ran out while " + report + " was converted.";
    case Failure::Kind::NegativeQuantity:
        return report + ", line " + std::to_string(first.line) +
               ": an item states a quantity below 0, which would cancel the parts of other items. Nothing was "
               "written.";
    }
    return first.reason;
}

}  // namespace

std::string CodePageName(const std::string& encoding)
{
    // Only "CP" followed by nothing but digits is renamed. The length test keeps a bare "CP" from
    // becoming "Windows-".
    if (encoding.size() > 2 && encoding.compare(0, 2, "CP") == 0 &&
        encoding.find_first_not_of("0123456789", 2) == std::string::npos) {
        return "Windows-" + encoding.substr(2);
    }
    return encoding;
}

TBox FailureBox(const std::vector<Failure>& failures)
{
    TBox box;
    if (failures.empty()) return box;
    const Failure& first = failures.front();
    box.text = first.Text();
    box.informative = Words(failures);
    box.icon = TBox::Icon::Error;
    // The details: the report's full path, then each file with its reason.
    const std::string report = AbsoluteBomPath(first.report);
    // An empty absolute path falls back to the path as the failure gave it.
    box.detail = report.empty() ? first.report : report;
    for (const Failure& failure : failures) {
        std::string detail = failure.Detail();
        if ((failure.kind == Failure::Kind::ConversionError || failure.kind == Failure::Kind::NegativeQuantity) &&
            failure.line > 0) {
            detail = "line " + std::to_string(failure.line) + ": " + failure.reason;
        }
        if (failure.kind == Failure::Kind::FileInUse && !failure.file.empty()) detail = failure.file + ": " + detail;
        if (!detail.empty()) box.detail += (box.detail.empty() ? "" : "\n") + detail;
    }
    return box;
}

TBox DecodeWarningBox(const DecodeWarning& warning, bool ofTheLanguage)
{
    const std::string report = ExtractFileName(warning.report);
    const std::string workbook = ExtractFileName(warning.workbook);
    TBox box;
    box.icon = TBox::Icon::Warning;
    if (warning.counts.Unreadable > 0) {
        box.text = report + " is not UTF-8 text; read as " + CodePageName(warning.codePage) + " (" +
                   (ofTheLanguage ? "the code page of your language" : "chosen under File / Code Page") + "). " +
                   Count(warning.counts.Unreadable, "character", "characters") + " could not be read and " +
                   (warning.counts.Unreadable == 1 ? "shows" : "show") + " as \"\xef\xbf\xbd\" in " + workbook + ".";
        box.informative = "To read it in another code page, choose one under File / Code Page... and convert it again.";
    }
    // Both counts can be above zero; the second sentence then follows the first after a space.
    if (warning.counts.NotForCells > 0) {
        if (!box.text.empty()) box.text += " ";
        box.text += report + " holds " + Count(warning.counts.NotForCells, "character", "characters") +
                    " that no cell may hold (U+FFFE or U+FFFF); " + (warning.counts.NotForCells == 1 ? "it shows" : "they show") +
                    " as \"\xef\xbf\xbd\" in " + workbook + ".";
    }
    box.text += " The lists hold the report's bytes unchanged.";
    const std::string path = AbsoluteBomPath(warning.report);
    box.detail = (path.empty() ? warning.report : path) + "\n" + AbsoluteBomPath(warning.workbook);
    return box;
}

void ReportBoxes::Add(const Failure& failure)
{
    std::string key;
    if (OfAnOutput(failure)) {
        // Files in use are grouped by holder instead of reason, because the box names only the
        // first file's holder. The report is not part of the key, so one object must hold the
        // failures of a single report.
        key = std::to_string(static_cast<int>(failure.kind)) + "\n" +
              (failure.kind == Failure::Kind::FileInUse ? Holder(failure.file) : failure.reason);
        for (Pending& pending : pending_) {
            // Ready-made boxes have no failures and are passed over.
            if (!pending.failures.empty() && pending.key == key) {
                pending.failures.push_back(failure);
                return;
            }
        }
    }
    // A failure that is not an output's keeps an empty key. Output keys begin with the kind's
    // number, so nothing later joins it.
    pending_.push_back({{failure}, key, TBox()});
}

void ReportBoxes::Add(const TBox& box) { pending_.push_back({{}, std::string(), box}); }

void ReportBoxes::Show()
{
    std::vector<Pending> pending;
    // The member is emptied before the first box opens, so anything added while a box is up waits
    // for the next call and leaves this loop's list untouched.
    pending.swap(pending_);
    for (const Pending& box : pending) ShowBox(box.failures.empty() ? box.box : FailureBox(box.failures));
}

}  // namespace kelvo
