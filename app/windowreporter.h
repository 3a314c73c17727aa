#pragma once

// The window's side of a run, whatever the job: boxes for what failed and what the user
// must know, the workbook opened, the status, and the comparison's summary.

#include "boxes.h"
#include "job.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

class WindowReporter : public Reporter {
public:
    /// Where a run shows that it runs and how it ended.
    struct Status {
        /// The status line, and the path line (the report being run; "" leaves it).
        std::function<void(const std::string& status, const std::string& path)> show;
        /// The controls that would start another run, off while one runs.
        std::function<void(bool busy)> busy;
    };

    /// languageCodePage: reports that are not UTF-8 are read in the code page of the user's
    /// language (else in one chosen under File / Code Page...). openWorkbooks: a workbook
    /// written is opened in the desktop's program for it.
    WindowReporter(Status status, bool languageCodePage, bool openWorkbooks);

    void Started(const Job& job) override;
    void Read(const Job& job, const std::string& report) override;
    void Written(const Job& job, const std::string& file, bool workbook) override;
    void Failed(const Failure& failure) override;
    void Warned(const Warning& warning) override;
    void Undecoded(const DecodeWarning& warning) override;
    void Finished(const Job& job, const JobEnd& end) override;

private:
    void FinishLists();
    void FinishPurchaseList(const Job& job, const JobEnd& end);
    void FinishComparison(const Job& job, const JobEnd& end);

    Status status_;
    JobKind kind_ = JobKind::Lists;
    bool languageCodePage_;
    bool openWorkbooks_;
    std::string settingsPath_;
    ReportBoxes boxes_;
    std::optional<Failure> error_;       // a report's own text in error, shown last
    std::optional<Failure> firstFailure_;
    std::vector<Warning> warnings_;      // of a purchase list or a comparison, shown at its end
    std::vector<DecodeWarning> undecoded_;
    std::vector<std::string> unopened_;  // workbooks no program could open
};

}  // namespace kelvo
