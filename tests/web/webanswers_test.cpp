// The page's answers, from the C++ the page runs (web/src), built natively: the bounds, the
// words and the workbook's cells the page shows or writes as they are answered.

#include "webanswers.h"

#include <gtest/gtest.h>

#include <string>

namespace kelvo {
namespace {

PageRequest Request(bool workbook = false)
{
    PageRequest request;
    request.name = "a.BOM";
    request.date = "DATE";
    request.delimiter = ",";
    request.codePage = "CP1252";
    request.allParts = true;
    request.workbook = workbook;
    return request;
}

/// The text of a JSON answer from key on, up to the next occurrence of end.
std::string Field(const std::string& answer, const std::string& key, const std::string& end)
{
    const std::size_t at = answer.find("\"" + key + "\":");
    if (at == std::string::npos) return "(no " + key + " in " + answer + ")";
    const std::size_t from = at + key.size() + 3;
    return answer.substr(from, answer.find(end, from) + end.size() - from);
}

TEST(PageAnswers, AReportIsReadUpTo64MiB)
{
    const double largest = 64.0 * 1024 * 1024;
    EXPECT_EQ(FitsAnswer("a.BOM", largest), "{\"result\":\"fits\"}");
    const std::string failed = "{\"result\":\"failed\",\"notices\":[],\"failure\":{\"text\":\"File Error...\","
                               "\"detail\":\"a.BOM: larger than 64 MiB\"}}";
    EXPECT_EQ(FitsAnswer("a.BOM", largest + 1), failed);
    EXPECT_EQ(FitsAnswer("a.BOM", 1e15), failed);  // past what the module's std::size_t counts
}

// "parts count overflow" says it all: no detail repeats it, and the notice comes first, as
// kelvo-convert prints it.
TEST(PageAnswers, AnOverflowIsANoticeAndAFailureOfNoDetail)
{
    std::string rows = "ROWS\r\n";
    for (int i = 1; i <= 10000; ++i) rows += std::to_string(i) + "\t1\t\tscrew\r\n";
    NewBatch();
    EXPECT_EQ(ConvertAnswer(rows, Request()),
              "{\"result\":\"failed\",\"notices\":[\"sorry, parts count overflow...\"],"
              "\"failure\":{\"text\":\"parts count overflow\",\"detail\":\"\"}}");
}

// The files of a batch take distinct names, letter case ignored as Windows ignores it: a
// name taken is numbered from (2) on; a new batch starts afresh.
TEST(PageAnswers, TheFilesOfABatchTakeDistinctNames)
{
    NewBatch();
    const char* const report = "T\r\n1\t1\tR1\t10k\r\n";
    const auto name = [&](const std::string& reportName) {
        PageRequest request = Request();
        request.name = reportName;
        return Field(ConvertAnswer(report, request), "name", ",");
    };
    EXPECT_EQ(name("a.BOM"), "\"aAll.csv\",");
    EXPECT_EQ(name("a.BOM"), "\"aAll (2).csv\",");
    EXPECT_EQ(name("A.bom"), "\"AAll (3).csv\",");
    EXPECT_EQ(name("b.BOM"), "\"bAll.csv\",");
    NewBatch();
    EXPECT_EQ(name("a.BOM"), "\"aAll.csv\",");
}

// A column is as wide as its longest text in characters, and two more, from 6 to 60.
TEST(PageAnswers, AColumnIsAsWideAsItsLongestTextWithinReason)
{
    const struct {
        std::string part;
        const char* widths;
    } cases[] = {
        {"10k", "[6,6,6]"},
        {"1234", "[6,6,6]"},
        {"12345", "[6,7,6]"},
        {std::string(57, 'P'), "[6,59,6]"},
        {std::string(58, 'P'), "[6,60,6]"},
        {std::string(59, 'P'), "[6,60,6]"},
        {"\xc2\xb5\xc2\xb5\xc2\xb5\xc2\xb5\xc2\xb5\xc2\xb5", "[6,8,6]"},  // six characters of twelve bytes
    };
    for (const auto& c : cases) {
        NewBatch();
        const std::string answer = ConvertAnswer("T\r\n1\t1\tR1\t" + c.part + "\r\n", Request(true));
        EXPECT_EQ(Field(answer, "widths", "]"), c.widths) << c.part;
    }
}

// The page's workbook library drops the noncharacters U+FDD0 to U+FDEF and those ending
// FFFE or FFFF: they go in as the escape a spreadsheet reads back as the character.
TEST(PageAnswers, NoncharactersGoIntoTheWorkbookAsEscapes)
{
    const struct {
        const char* part;
        const char* cell;
    } cases[] = {
        {"a\xef\xb7\x90" "b", "a_xFDD0_b"},
        {"a\xef\xb7\xaf" "b", "a_xFDEF_b"},
        {"a\xef\xb7\xb0" "b", "a\xef\xb7\xb0" "b"},  // U+FDF0 is a character: kept
        {"a\xef\xbf\xbe" "b", "a_xFFFD_b"},  // no cell holds U+FFFE: U+FFFD, which the library drops too
        {"a\xf0\x9f\xbf\xbf" "b", "a_xD83F__xDFFF_b"},  // U+1FFFF, as its two UTF-16 halves
    };
    for (const auto& c : cases) {
        NewBatch();
        const std::string answer = ConvertAnswer(std::string("T\r\n1\t1\tR1\t") + c.part + "\r\n", Request(true));
        EXPECT_EQ(Field(answer, "rows", "]]"), "[[\"R1\",\"" + std::string(c.cell) + "\",1]]") << c.cell;
    }
}

}  // namespace
}  // namespace kelvo
