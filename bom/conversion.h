#pragma once

// The one conversion both programs run: read each report, write its chosen outputs in a
// fixed order (the lists, then the workbook) and tell a reporter every event as it happens.

#include "bomfile.h"
#include "codepage.h"
#include "failure.h"

#include <string>
#include <vector>

namespace kelvo {

struct ConvertOptions {
    bool AllParts = true;    ///< the all-parts list, or sheet
    bool PartsCount = true;  ///< the parts-count list, or sheet
    bool Lists = true;       ///< the chosen lists as delimited files
    std::string Delimiter = ",";
    bool Workbook = false;   ///< a workbook with a sheet per chosen list
    /// The code page of a report that is not UTF-8: by default the one Windows uses for
    /// the user's language (LC_ALL, LC_CTYPE, LANG), as the report's author most likely did.
    std::string Encoding = DefaultCodePage();
};

enum class Output { AllParts, PartsCount, Workbook };

/// What a front end does with the events of a conversion. They come synchronously, in
/// this order for each report: Started; then Failed for a report that could not be read
/// (after a Message of kind Notice for the overflow) or whose outputs would replace
/// another report's; else Read and, for each output in the order lists then workbook,
/// Message(s) of kind Warning and Written or Failed; last Finished.
class Reporter {
public:
    /// What a text the user must see is: a notice before the failure it announces, or a
    /// warning about an output that was written all the same.
    enum class MessageKind { Notice, Warning };

    virtual ~Reporter() = default;
    virtual void Started(const std::string& /*report*/) {}
    /// The report was read; its outputs come next.
    virtual void Read(const std::string& /*report*/) {}
    virtual void Written(const std::string& report, const std::string& file, Output output) = 0;
    virtual void Failed(const Failure& failure) = 0;
    /// A text the user must see, as it stands.
    virtual void Message(const std::string& report, MessageKind kind, const std::string& text) = 0;
    virtual void Finished(const std::string& /*report*/) {}
};

/// Converts each report in turn into bom; a failure ends only its own report. An output
/// that this call wrote for another report is never replaced: that whole report fails
/// with WouldReplace. No output replaces a report of the call, whatever stands at its
/// name (a link to another file included): that output fails with FileError. The same
/// report named twice is converted twice. True when every output of every report was
/// written.
bool Convert(const std::vector<std::string>& reports, const ConvertOptions& options, Reporter& reporter,
             TBomFile& bom);

/// Why writing an output of reports[index] at path would destroy one of reports (the file
/// at that name is one of them, by whatever name or link it is reached), or "": the
/// guard every output of Convert passes, for outputs made of several reports.
std::string ReplacesAReport(const std::string& path, const std::vector<std::string>& reports, std::size_t index,
                            bool workbook);

}  // namespace kelvo
