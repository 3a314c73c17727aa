#include "windowreporter.h"

#include "application.h"
#include "forms.h"
#include "paths.h"
#include "settings.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include <map>

namespace kelvo {

namespace {

std::string FullPath(const std::string& path) { return FromQt(QFileInfo(ToQt(path)).absoluteFilePath()); }

/// One box per report, listing its warnings in the order they came.
void ShowWarningsByReport(const std::vector<Warning>& warnings)
{
    std::vector<std::string> order;
    std::map<std::string, std::string> texts;
    for (const Warning& warning : warnings) {
        if (texts.count(warning.Report) == 0) order.push_back(warning.Report);
        std::string& text = texts[warning.Report];
        text += (text.empty() ? "" : "\n") + warning.Text;
    }
    for (const std::string& report : order) ShowMessageBox(texts[report], std::string(), ExtractFileName(report));
}

}  // namespace

WindowReporter::WindowReporter(Status status, bool languageCodePage, bool openWorkbooks)
    : status_(std::move(status)),
      languageCodePage_(languageCodePage),
      openWorkbooks_(openWorkbooks),
      settingsPath_(SettingsPath(Application->ExeName))
{
}

void WindowReporter::Started(const Job& job)
{
    kind_ = job.Kind;
    status_.busy(true);
    status_.show("Now Processing...", job.Kind == JobKind::PurchaseList ? std::string() : job.Subject());
}

void WindowReporter::Read(const Job& job, const std::string& report)
{
    // The Open dialog starts where the last report converted was.
    if (job.Kind == JobKind::Lists) SaveLastBom(settingsPath_, report);
}

void WindowReporter::Written(const Job&, const std::string& file, bool workbook)
{
    if (!workbook || !openWorkbooks_) return;
    if (QDesktopServices::openUrl(QUrl::fromLocalFile(ToQt(file)))) return;
    if (kind_ != JobKind::Lists) {
        unopened_.push_back(file);
        return;
    }
    boxes_.Add(TBox{"No program could open the workbook " + file,
                    ExtractFileName(file) + " was written; no program on this desktop opens workbooks.", "",
                    TBox::Icon::Warning});
}

void WindowReporter::Failed(const Failure& failure)
{
    if (!firstFailure_) firstFailure_ = failure;
    // An error of the report's own text is shown as any error is, once the run has closed.
    if (failure.kind == Failure::Kind::ConversionError || failure.kind == Failure::Kind::OutOfMemory) {
        error_ = failure;
        return;
    }
    if (failure.kind == Failure::Kind::Overflow && !failure.ofOutput) {
        boxes_.Add(TBox{"sorry, parts count overflow...", ExtractFileName(failure.report), "", TBox::Icon::Warning});
    }
    boxes_.Add(failure);
}

// A report's boxes come in the order of its events; a purchase list's and a comparison's
// warnings are gathered into the box that ends them.
void WindowReporter::Warned(const Warning& warning)
{
    if (kind_ != JobKind::Lists) {
        warnings_.push_back(warning);
        return;
    }
    boxes_.Add(TBox{warning.Text, ExtractFileName(warning.Report), "", TBox::Icon::Warning});
}

void WindowReporter::Undecoded(const DecodeWarning& warning)
{
    if (kind_ != JobKind::Lists) {
        undecoded_.push_back(warning);
        return;
    }
    boxes_.Add(DecodeWarningBox(warning, languageCodePage_));
}

void WindowReporter::Finished(const Job& job, const JobEnd& end)
{
    boxes_.Show();
    status_.busy(false);
    switch (job.Kind) {
    case JobKind::Lists: FinishLists(); break;
    case JobKind::PurchaseList: FinishPurchaseList(job, end); break;
    case JobKind::Comparison: FinishComparison(job, end); break;
    }
    if (error_) ShowBox(FailureBox({*error_}));
    error_.reset();
    firstFailure_.reset();
    warnings_.clear();
    undecoded_.clear();
    unopened_.clear();
}

void WindowReporter::FinishLists()
{
    status_.show("Done !", std::string());
}

void WindowReporter::FinishPurchaseList(const Job& job, const JobEnd& end)
{
    if (!end.Ok) {
        status_.show("Not written", std::string());
        return;
    }
    status_.show("Written: " + ExtractFileName(job.Subject()) + " in " + FromQt(QFileInfo(ToQt(job.Subject())).absolutePath()),
                 job.Subject());
    ShowWarningsByReport(warnings_);
    for (const DecodeWarning& warning : undecoded_) ShowBox(DecodeWarningBox(warning, languageCodePage_));
    for (const std::string& file : unopened_) ShowMessageBox("No program could open the workbook " + file);
}

void WindowReporter::FinishComparison(const Job& job, const JobEnd& end)
{
    const std::string& oldPath = job.Reports[0].Path;
    const std::string& newPath = job.Reports[1].Path;
    // Said as it ended, never "done" when nothing was written.
    if (!end.Read) {
        status_.show("Not compared: " + (firstFailure_ ? firstFailure_->Text() : std::string("failed")), std::string());
    } else if (!end.Ok) {
        status_.show("Compared, not all written: " + end.Summary, std::string());
    } else {
        status_.show("Compared: " + end.Summary, std::string());
    }
    // A report could not be read, or no output was written: there is no comparison to show.
    if (!end.Read || end.Written.empty()) return;
    SaveLastBom(settingsPath_, newPath);
    for (const std::string& file : unopened_) ShowMessageBox("No program could open the workbook " + file);
    // Warnings (a reference stated twice) behind "Show Details...", however many there are.
    std::string warnings;
    for (const Warning& warning : warnings_) {
        warnings += (warnings.empty() ? "" : "\n") +
                    (warning.Report.empty() ? std::string() : ExtractFileName(warning.Report) + ": ") + warning.Text;
    }
    std::string reports = "Old: " + FullPath(oldPath) + "\nNew: " + FullPath(newPath);
    if (!warnings_.empty()) {
        reports += "\n" + std::to_string(warnings_.size()) + (warnings_.size() == 1 ? " warning" : " warnings") +
                   " in the details";
    }
    reports += "\nWritten:";
    for (const std::string& file : end.Written) {
        reports += (file == end.Written.front() ? " " : ", ") + FromQt(QFileInfo(ToQt(file)).fileName());
    }
    // Two names of one report "differ" in nothing: said first, not behind the details.
    const std::string summary = end.SameReports ? ExtractFileName(oldPath) + " and " + ExtractFileName(newPath) +
                                                      " are the same report.\n" + end.Summary
                                                : end.Summary;
    ShowMessageBox(summary, warnings, reports);
    // What the workbook could not show, in the window's own words, as after a conversion.
    for (const DecodeWarning& warning : undecoded_) ShowBox(DecodeWarningBox(warning, languageCodePage_));
}

}  // namespace kelvo
