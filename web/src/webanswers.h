#pragma once

// What the page's entry point answers with (webanswers.cpp).

#include <string>
#include <string_view>

namespace kelvo {

/// What the page asked for, kept for the workbook of a report it decodes afterwards.
struct PageRequest {
    std::string name;
    std::string date;
    std::string delimiter;
    std::string codePage;
    bool allParts = false;
    bool partsCount = false;
    bool workbook = false;
    std::string workbookName;  ///< the workbook's file name in the batch, once taken
};

/// The answer to a conversion of report: "result" "converted" with the lists' names,
/// types, decoders and bytes (ListBytes) and the workbook's sheets, or the decoder the
/// page must decode the report with first (DecodedWorkbookAnswer); or "failed" with the
/// "failure" ("text", "detail") and the "notices" to show. Memory running out throws.
std::string ConvertAnswer(std::string_view report, PageRequest request);
/// The workbook of the report ConvertAnswer converted last, from its text as the page
/// decoded it into UTF-8.
std::string DecodedWorkbookAnswer(std::string_view text);
/// "fits" when a report of size bytes is not larger than the core reads, else "failed"
/// as ConvertAnswer fails it. size is a double: a file in the browser may be larger than
/// the module's std::size_t counts.
std::string FitsAnswer(const std::string& name, double size);
/// The bytes of list i of the last conversion, as its answer numbers them.
std::string_view ListBytes(int i);
void ForgetLists();
/// A new batch of reports: the names its files take start afresh.
void NewBatch();
/// The Windows code page of the browser's language tag ("ja-JP" -> "CP932", "sr-Latn-RS"
/// -> "CP1250"), as the programs choose it for a locale.
std::string CodePageOfLanguageTag(std::string_view tag);
/// The date-time line of the lists from the browser's short date and time of a moment
/// (hours, minutes, seconds), by the programs' rule.
std::string DateLine(const std::string& date, const std::string& time, int hours, int minutes, int seconds);
/// The page's own words for what happened ("cannot-hold", "file-error", "zip",
/// "zip-failed", "no-list", "converting", "converted", "cannot-hold-job", "saved", "drop-here",
/// "remove" (with a "label" naming the report), "boards-of", "ready"): {"text"}, or for a file
/// error {"failure"}; name a file's name, reason the browser's words, n and m counts.
std::string PageText(std::string_view what, const std::string& name, const std::string& reason, double n, double m);

/// Reads a report added for the purchase list or the comparison and holds it as id (one
/// held as id before goes): "read" with its "text" (its parts count in words), or
/// "failed" as ConvertAnswer fails; a report that states a negative quantity fails, as
/// both jobs sum quantities.
std::string AddReportAnswer(int id, std::string_view bytes, const std::string& name);
/// The report held as id is let go.
void DropReport(int id);
/// The part number columns a purchase list of the held reports ids ("3,1,2") offers:
/// "columns", every extra column's name once, in the order the reports first name them,
/// after the choice of "none".
std::string PurchaseColumnsAnswer(const std::string& ids);
/// The text of the report held as id, as the page decoded it in codePage, for a
/// workbook: "decoded", or "failed".
std::string DecodedReportAnswer(int id, std::string_view text, const std::string& codePage);
/// The comparison of the reports held as oldId and newId (ComparisonJob's maker): "made"
/// with the two "lists" (as ConvertAnswer's), with workbook the "workbook"'s sheets, the
/// "notices" and the "summary"; "decode" with the "reports" the page must decode first
/// (DecodedReportAnswer); or "failed".
std::string CompareAnswer(int oldId, int newId, const std::string& date, const std::string& delimiter,
                          const std::string& codePage, bool workbook);

/// What the page asks of a purchase list: its inputs' texts as they stand.
struct PurchaseRequest {
    std::string ids;          ///< the held reports, in order, "3,1,2"
    std::string boards;       ///< a board count per report, "1,4,2"
    std::string spares;       ///< percent, "" for 0
    std::string sparesExtra;  ///< "" for 0
    bool fitAll = false;
    bool plain = false;       ///< the plain order file
    std::string partNumber;   ///< the heading of the part number column, "" for none
    std::string format;       ///< "csv", "txt" or "xlsx"
    std::string date;
    std::string codePage;
};
/// The purchase list (PurchaseJob's maker) as CompareAnswer answers: its one list, or
/// its workbook for "xlsx".
std::string PurchaseAnswer(const PurchaseRequest& request);

/// A part (XML) of the workbook the page's library wrote from the sheets of an answer,
/// with every "_xHHHH_" escape of a character XML holds (DEL and above) put back as the
/// character, as the native workbook holds it: the library drops them. The escapes of C0
/// controls, which XML cannot hold, stay.
std::string WorkbookXml(std::string_view xml);

}  // namespace kelvo
