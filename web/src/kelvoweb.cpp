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
}
