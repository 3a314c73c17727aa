#pragma once

// The boxes that tell the user what failed and what to do: the result text first, then
// plain words that name the file and the reason (and the report when that is another
// file), then the full paths behind "Show Details...". Every dialog that converts
// reports shows its failures through these.

#include "application.h"
#include "failure.h"
#include "writers.h"

#include <string>
#include <vector>

namespace kelvo {

/// The name of a code page as users know it: "CP1252" -> "Windows-1252", "CP932" ->
/// "Windows-932"; any other name as it is.
std::string CodePageName(const std::string& encoding);

/// The box for failures of one report that share their kind and reason (the outputs a
/// folder without write permission refuses): "ampAll.csv and ampCnt.csv could not be
/// written: Permission denied (amp.BOM)". The report's words for any other failure.
TBox FailureBox(const std::vector<Failure>& failures);

/// The box for characters the workbook shows as "�": which code page the report was read
/// in (ofTheLanguage: the one of the user's language, else chosen in the window), how many
/// characters, and how to choose another code page.
TBox DecodeWarningBox(const DecodeWarning& warning, bool ofTheLanguage);

/// The boxes of one report, shown when it finishes: failures of its outputs that share a
/// kind and reason become one box, at the place of the first; the rest keep their order.
class ReportBoxes {
public:
    void Add(const Failure& failure);
    void Add(const TBox& box);
    /// Shows every box held, in order, and forgets them.
    void Show();

private:
    struct Pending {
        std::vector<Failure> failures;  // empty for a box of its own
        std::string key;                // what failures of one box share
        TBox box;
    };
    std::vector<Pending> pending_;
};

}  // namespace kelvo
