#pragma once

// The jobs both programs run, each a table maker and its outputs on the one road (job.h):
// the lists of each report, the purchase list of a build, the comparison of two revisions.

#include "codepage.h"
#include "job.h"
#include "purchaselist.h"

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

/// A job per report, in order: its chosen lists beside it (AllPartsPath, PartsCountPath),
/// then its workbook (WorkbookPath). The same report named twice is converted twice.
std::vector<Job> ListJobs(const std::vector<std::string>& reports, const ConvertOptions& options);

/// The purchase list of the reports (MakePurchaseList) at path, as PurchaseFormatOf says.
/// Refused, nothing read, for more than MaxReports reports, a path of no purchase list's
/// ending, boards or spares out of their bounds; the reports are read within
/// MaxReportBytes in all, and one that states a negative quantity fails as one that
/// cannot be read. Every warning is told once the list is written.
Job PurchaseJob(const std::vector<JobReport>& reports, const PurchaseSettings& settings, const std::string& path,
                const std::string& encoding);

struct CompareOptions {
    bool Lists = true;  ///< the two lists, delimited
    std::string Delimiter = ",";
    bool Workbook = false;  ///< the workbook of both sheets
    std::string Encoding = DefaultCodePage();  ///< of a report that is not UTF-8, for the workbook
    std::string PartNumber;  ///< the column of part numbers that matches parts (Compare), "" for none
};

/// The comparison of two reports (Compare), written beside the new one: the two lists
/// (ChangesPath, QuantitiesPath), then the workbook (ComparisonWorkbookPath). A report
/// that states a negative quantity fails as one that cannot be read. Both names reaching
/// one file is compared as any pair, with a warning first that says so. The summary is
/// JobEnd::Summary.
Job ComparisonJob(const std::string& oldPath, const std::string& newPath, const CompareOptions& options);

}  // namespace kelvo
