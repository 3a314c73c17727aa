// The web page's door into the core: the functions the page calls, each handing back an
// answer of webanswers.cpp. Only this file is compiled with exceptions: the core returns
// failures as values, and a lack of memory is caught here, past the frames between.

#include "webanswers.h"

#include <emscripten/emscripten.h>

#include <new>
#include <string>

namespace {

/// The answer handed to the page, kept until the next call.
std::string answer;

const char* Answer(std::string text)
{
    answer = std::move(text);
    return answer.c_str();
}

const char* CannotHold()
{
    kelvo::ForgetLists();
    return Answer("{\"result\":\"cannot-hold\"}");
}

}  // namespace

extern "C" {

/// Converts the report's bytes (name: its file name, date: the date-time line) into the
/// lists chosen, "," or a tab between fields, and with workbook the workbook's tables;
/// codePage is the one chosen for reports that are not UTF-8. The answer's "result" is
/// "converted", "failed" (its "failure" says why) or "cannot-hold" (memory ran out); a
/// "workbook" with a "decoder" is made by kelvo_decoded_workbook from the report's text.
EMSCRIPTEN_KEEPALIVE const char* kelvo_convert(const char* report, std::size_t size, const char* name, const char* date,
                                               const char* delimiter, const char* codePage, int allParts,
                                               int partsCount, int workbook)
{
    try {
        return Answer(kelvo::ConvertAnswer(std::string_view(report, size),
                                           {name, date, delimiter, codePage, allParts != 0, partsCount != 0,
                                            workbook != 0, {}}));
    } catch (const std::bad_alloc&) {
        return CannotHold();
    }
}

/// The workbook of the report kelvo_convert converted last, from its text the page
/// decoded into UTF-8 by the decoder it named.
EMSCRIPTEN_KEEPALIVE const char* kelvo_decoded_workbook(const char* text, std::size_t size)
{
    try {
        return Answer(kelvo::DecodedWorkbookAnswer(std::string_view(text, size)));
    } catch (const std::bad_alloc&) {
        return CannotHold();
    }
}

/// Bytes of the lists of the last conversion, as its "lists" number them.
EMSCRIPTEN_KEEPALIVE const char* kelvo_bytes(int i) { return kelvo::ListBytes(i).data(); }
EMSCRIPTEN_KEEPALIVE std::size_t kelvo_bytes_size(int i) { return kelvo::ListBytes(i).size(); }

/// "fits" when a report of size bytes is not larger than the core reads, else "failed"
/// as kelvo_convert fails it. The page asks before it reads the file.
EMSCRIPTEN_KEEPALIVE const char* kelvo_report_fits(const char* name, double size)
{
    return Answer(kelvo::FitsAnswer(name, size));
}

/// A new batch of reports: the names its files take start afresh.
EMSCRIPTEN_KEEPALIVE void kelvo_new_batch() { kelvo::NewBatch(); }

/// The Windows code page of the browser's language tag ("ja-JP" -> "CP932").
EMSCRIPTEN_KEEPALIVE const char* kelvo_code_page(const char* tag) { return Answer(kelvo::CodePageOfLanguageTag(tag)); }

/// The date-time line of the lists from the browser's date and time texts of a moment.
EMSCRIPTEN_KEEPALIVE const char* kelvo_date_line(const char* date, const char* time, int hours, int minutes,
                                                 int seconds)
{
    return Answer(kelvo::DateLine(date, time, hours, minutes, seconds));
}

/// The page's words for what (see PageText), as JSON.
EMSCRIPTEN_KEEPALIVE const char* kelvo_page_text(const char* what, const char* name, const char* reason, double n,
                                                 double m)
{
    return Answer(kelvo::PageText(what, name, reason, n, m));
}

/// Reads the report's bytes (name: its file name) for the purchase list or the
/// comparison and holds it as id: its parts count in words and its extra columns, or its
/// failure.
EMSCRIPTEN_KEEPALIVE const char* kelvo_add_report(int id, const char* bytes, std::size_t size, const char* name)
{
    try {
        return Answer(kelvo::AddReportAnswer(id, std::string_view(bytes, size), name));
    } catch (const std::bad_alloc&) {
        kelvo::DropReport(id);
        return CannotHold();
    }
}

/// The report held as id is let go.
EMSCRIPTEN_KEEPALIVE void kelvo_drop_report(int id) { kelvo::DropReport(id); }

/// The part number columns a purchase list of the held reports ids ("3,1,2") offers.
EMSCRIPTEN_KEEPALIVE const char* kelvo_purchase_columns(const char* ids)
{
    try {
        return Answer(kelvo::PurchaseColumnsAnswer(ids));
    } catch (const std::bad_alloc&) {
        return CannotHold();
    }
}

/// The text of the report held as id, decoded by the page in codePage, for a workbook.
EMSCRIPTEN_KEEPALIVE const char* kelvo_decoded_report(int id, const char* text, std::size_t size, const char* codePage)
{
    try {
        return Answer(kelvo::DecodedReportAnswer(id, std::string_view(text, size), codePage));
    } catch (const std::bad_alloc&) {
        return CannotHold();
    }
}

/// The comparison of the reports held as oldId and newId.
EMSCRIPTEN_KEEPALIVE const char* kelvo_compare(int oldId, int newId, const char* date, const char* delimiter,
                                               const char* codePage, int workbook)
{
    try {
        return Answer(kelvo::CompareAnswer(oldId, newId, date, delimiter, codePage, workbook != 0));
    } catch (const std::bad_alloc&) {
        return CannotHold();
    }
}

/// The purchase list of the held reports ids ("3,1,2"), boards a count per report
/// ("1,4,2"), the spares, Fit all, the plain order file, the part number column's
/// heading ("" for none) and the format ("csv", "txt", "xlsx"), all as the page's inputs
/// hold them.
EMSCRIPTEN_KEEPALIVE const char* kelvo_purchase_list(const char* ids, const char* boards, const char* spares,
                                                     const char* sparesExtra, int fitAll, int plain,
                                                     const char* partNumber, const char* format, const char* date,
                                                     const char* codePage)
{
    try {
        return Answer(kelvo::PurchaseAnswer(
            {ids, boards, spares, sparesExtra, fitAll != 0, plain != 0, partNumber, format, date, codePage}));
    } catch (const std::bad_alloc&) {
        return CannotHold();
    }
}

/// A part of the workbook the page's library wrote, with the characters the library
/// drops put back (WorkbookXml).
EMSCRIPTEN_KEEPALIVE const char* kelvo_workbook_xml(const char* xml, std::size_t size)
{
    try {
        return Answer(kelvo::WorkbookXml(std::string_view(xml, size)));
    } catch (const std::bad_alloc&) {
        return CannotHold();
    }
}
}
