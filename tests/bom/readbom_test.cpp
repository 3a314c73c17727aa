/*
 * Checks how report text becomes a title, items and one row per reference, and which failure each
 * kind of bad input gives. The tests feed literal text through Read, or real files through
 * ReadFile and ReadBom, and then compare the failure text and the rows held by the fixture's one
 * report object. That object is reused within a test: text that is read replaces its contents even
 * if the reading fails later, while a file that cannot be opened leaves them as they were. Rows
 * prints number, quantity, reference, part and extra fields, and leaves out items without
 * references.
 */
#include "bomtest.h"
#include "bomtext.h"
#include "convert.h"

#include <sys/stat.h>

#include <filesystem>

namespace kelvo {
namespace {

using test::BomTest;
using namespace std::string_literals;

// Item 2 wraps in the middle of its reference list: the first line ends with a comma before the
// part text, and the continuation has two characters of indentation. The empty lines must not end
// the item section.
const char* const wrappedBoard =
    "Board A,Rev 2,May 1\r\n"
    "No.\tQty\tReference\tPart\r\n"
    "\r\n"
    "1\t2\tR1,R2\t10K\r\n"
    "2\t5\tC1,C2,C3,\t0.1uF\r\n"
    "  C4,C5\r\n"
    "\r\n"
    "3\t1\tU1\t74HC00\r\n";

// Each reference repeats its item's number, stated quantity and part, so the three items give
// eight rows.
const char* const wrappedBoardRows =
    "1|2|R1|10K\n1|2|R2|10K\n"
    "2|5|C1|0.1uF\n2|5|C2|0.1uF\n2|5|C3|0.1uF\n2|5|C4|0.1uF\n2|5|C5|0.1uF\n"
    "3|1|U1|74HC00\n";

TEST_F(BomTest, ReadsAReportWithWrappedReferences)
{
    EXPECT_EQ(Read(wrappedBoard), "");
    EXPECT_EQ(bom.Title, "Board A Rev 2 May 1");
    EXPECT_EQ(Rows(), wrappedBoardRows);
    EXPECT_EQ(bom.Items.size(), 3u);
    EXPECT_EQ(bom.RowCount(), 8);
    // The same bytes read from a file.
    EXPECT_EQ(ReadFile(wrappedBoard), "");
    EXPECT_EQ(Rows(), wrappedBoardRows);
}

// Taking off the final CR LF must not lose the last item.
TEST_F(BomTest, LastLineNeedsNoLineEnd)
{
    std::string text = wrappedBoard;
    text.resize(text.size() - 2);
    EXPECT_EQ(Read(text), "");
    EXPECT_EQ(Rows(), wrappedBoardRows);
}

// Tabs separate fields, so the comma in "CONN,2P" belongs to the part text. The reference field X
// yields no row. Item 3 ends after its references and has an empty part, and the leading commas of
// item 5 count as two empty references, each with a row.
TEST_F(BomTest, ItemLinesOfUnusualShape)
{
    EXPECT_EQ(Read("T\n"
                   "1\t1\tJ1\tCONN,2P\n"
                   "2\t1\tX\tXTAL\n"
                   "3\t2\tR5,R6\n"
                   "4\t1\tR7\t\n"
                   "5\t1\t,,R8\tDIODE\n"
                   "6\t1\tR9\tPART\tNOTE\n"),
              "");
    EXPECT_EQ(Rows(),
              "1|1|J1|CONN,2P\n"
              "3|2|R5|\n3|2|R6|\n"
              "4|1|R7|\n"  // an item without a part text does not inherit the one above
              "5|1||DIODE\n5|1||DIODE\n5|1|R8|DIODE\n"
              "6|1|R9|PART|NOTE\n");
}

// The same part stands above and below the item without one, so a text taken from either side
// would show. The reference on the continuation line has to stay without a part as well.
TEST_F(BomTest, ItemWithoutPartTextDoesNotTakeItsNeighbours)
{
    EXPECT_EQ(Read("T\n94\t1\tSW76\tSW-PB\n95\t1\tSW77\t\n  SW78\n96\t1\tSW79\tSW-PB\n"), "");
    EXPECT_EQ(Rows(), "94|1|SW76|SW-PB\n95|1|SW77|\n95|1|SW78|\n96|1|SW79|SW-PB\n");
}

// Trailing tabs make empty fields, which add neither a reference nor an extra column to the rows.
TEST_F(BomTest, TrailingTabsNeverMakeAReference)
{
    EXPECT_EQ(Read("T\n"
                   "29\t1\tY3\tSeiko SC-20S 7pF\t\n"
                   "30\t2\tC1,C2\t\n"
                   "31\t1\tR1\t10k\t\t\t\n"
                   "32\t2\tR2,R3\t1k\t\n"),
              "");
    EXPECT_EQ(Rows(),
              "29|1|Y3|Seiko SC-20S 7pF\n"
              "30|2|C1|\n30|2|C2|\n"
              "31|1|R1|10k\n"
              "32|2|R2|1k\n32|2|R3|1k\n");
}

const char* const footprintRows =
    "1|2|C1|100n|c0603\n1|2|C2|100n|c0603\n"
    "2|3|C3|10u|c0805\n2|3|C4|10u|c0805\n2|3|C5|10u|c0805\n"
    "3|1|U1|LM358\n";

// Both forms of the report must give the same result. Extra columns count from the fifth field,
// and one without a heading is named by its field position, so the second is "Column 6".
TEST_F(BomTest, ExtraColumnsOfRealReports)
{
    for (const char* report : {test::footprintReport, test::footprintReportResaved}) {
        EXPECT_EQ(Read(report), "");
        EXPECT_EQ(bom.Title, "Board Rev 1");
        EXPECT_EQ(Rows(), footprintRows);
        EXPECT_EQ(bom.ExtraColumnName(0), "PCB Footprint");
        EXPECT_EQ(bom.ExtraColumnName(1), "Column 6");
    }
    // An item line and its continuation lines make one item.
    std::vector<std::size_t> references;
    for (const Item& item : bom.Items) references.push_back(item.Refs.size());
    EXPECT_EQ(references, (std::vector<std::size_t>{2, 3, 1}));
}

// In the third case the "Page" line has just three fields and does not replace the headings above
// it. In the fourth both lines have enough fields and the later one wins. An empty heading falls
// back to the position, as a missing one does.
TEST_F(BomTest, TheLastHeadingLineOfFourFieldsNamesTheColumns)
{
    const std::pair<std::string, std::vector<std::string>> cases[] = {
        {"Item\tQuantity\tReference\tPart\r\n", {"Column 5", "Column 6"}},
        {"Item\tQuantity\tReference\tPart\t\tNote\r\n", {"Column 5", "Note"}},
        {"Item\tQuantity\tReference\tPart\tFootprint\r\nPage\t1\t\r\n", {"Footprint", "Column 6"}},
        {"A\tB\tC\tD\tOld\r\nItem\tQuantity\tReference\tPart\tNew\r\n", {"New", "Column 6"}},
        {"", {"Column 5", "Column 6"}},
    };
    for (const auto& [headings, names] : cases) {
        ASSERT_EQ(Read("T\r\n" + headings + "1\t1\tR1\tP\tx\ty\r\n"), "") << headings;
        EXPECT_EQ(bom.ExtraColumnName(0), names[0]) << headings;
        EXPECT_EQ(bom.ExtraColumnName(1), names[1]) << headings;
    }
}

// Lines of tabs alone add no empty reference to the item above. Item 7 has no reference, so it
// cannot appear in these rows.
TEST_F(BomTest, PaddingLinesInTheItemSectionStoreNothing)
{
    EXPECT_EQ(Read("T\r\n1\t1\tR1\tP\t\t\r\n\t\t\t\t\r\n\t\r\n7\t1\t\t\t\r\n2\t1\tR2\tQ\t\r\n"), "");
    EXPECT_EQ(Rows(), "1|1|R1|P\n2|1|R2|Q\n");
}

// A number has to be ended by a tab: "9" and the quantity of "7<tab>1" are therefore reported as
// an empty text, while "12a" is named as it stands. Line numbers count physical lines, headings
// and continuations included. The item read before the bad line is kept.
TEST_F(BomTest, ConversionErrorNamesTheTextAndItsLineAndStoresNothingOfIt)
{
    for (const auto& [line, named] : {std::pair<std::string, std::string>{"7\t1", "''"},
                                      {"8\tx\tR1\tP", "'x'"},
                                      {"9", "''"},
                                      {"12a\t1\tR1\tP", "'12a'"}}) {
        // Line 1 the title, 2 a heading, 3 an item, 4 its continuation, 5 the bad line.
        const Result result = bom.Parse("T\r\nItem\tQty\r\n1\t2\tR1,\r\n\t\tR2\r\n" + line + "\n3\t1\tU1\t74HC00\n");
        ASSERT_TRUE(result) << line << " was read";
        EXPECT_EQ(result->kind, Failure::Kind::ConversionError);
        EXPECT_EQ(result->Text(), named + " is not a valid integer value");
        EXPECT_EQ(result->line, 5) << line;
        EXPECT_EQ(result->Detail(), "line 5");
        EXPECT_EQ(Rows(), "1|2|R1|\n1|2|R2|\n") << line;
    }
    // The first item line, straight after the title, is line 2.
    const Result first = bom.Parse("T\n1\tx\tR1\tP\n");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->line, 2);
}

// There are three outcomes: the file cannot be read, it has no first line to take as a title, or
// it has lines but no item. The byte 0x1A ends the text, so a report that begins with it counts as
// empty. In the last group the title is still stored.
TEST_F(BomTest, ResultTexts)
{
    mkdir((dir / "folder.BOM").c_str(), 0700);
    EXPECT_EQ(Text(bom.ReadBom(dir / "missing.BOM")), "File Error...");
    EXPECT_EQ(Text(bom.ReadBom(dir / "folder.BOM")), "File Error...");
    EXPECT_EQ(Read(""), "File Format Error...");
    EXPECT_EQ(Read("\x1a" "1\t1\tR1\tP\n"), "File Format Error...");
    EXPECT_EQ(Read("\r\r\r"), "File Format Error...");  // CR bytes alone are no line
    EXPECT_EQ(Read("\r\x1a\r\n"), "File Format Error...");
    EXPECT_EQ(Read("\r\r\n"), "file error");
    EXPECT_EQ(Read("Title only"), "file error");
    EXPECT_EQ(Read("Title\r\nItem\tQty\r\n\r\n"), "file error");
    EXPECT_EQ(bom.Title, "Title");
    EXPECT_EQ(Read("Title\nRevised 1.0\n2024/05/06\n"), "file error");
    EXPECT_EQ(ReadFile("Title\nRevised 1.0\n2024/05/06\n"), "file error");
    EXPECT_EQ(ReadFile(""), "File Format Error...");
}

// Opening a FIFO for reading normally waits for a writer, and /dev/zero has no end, so both must
// be refused for their file type or the test would hang.
TEST_F(BomTest, FileErrorsSayWhichFileAndWhy)
{
    ASSERT_EQ(mkfifo((dir / "fifo.BOM").c_str(), 0600), 0);
    const std::pair<std::string, std::string> cases[] = {
        {dir / "missing.BOM", ": No such file or directory"},
        {dir / "fifo.BOM", ": not a regular file"},
        {"/dev/zero", ": not a regular file"},
        {"/proc/self/mem", ": Input/output error"},  // opens, then fails on its first read
    };
    for (const auto& [path, reason] : cases) {
        const Result result = bom.ReadBom(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->Text(), "File Error...") << path;
        EXPECT_EQ(result->Detail(), path + reason);
    }
    // A report is read whole, up to a bound no real report comes near; the bound itself
    // still reads.
    test::WriteBytes(dir / "huge.BOM", std::string(TBomFile::MaxReportBytes, '\n'));
    EXPECT_EQ(Text(bom.ReadBom(dir / "huge.BOM")), "file error");
    test::WriteBytes(dir / "huge.BOM", std::string(TBomFile::MaxReportBytes + 1, '\n'));
    const Result huge = bom.ReadBom(dir / "huge.BOM");
    ASSERT_TRUE(huge);
    EXPECT_EQ(huge->Detail(), (dir / "huge.BOM") + ": larger than 64 MiB");
}

// The reports lead to different ends: success, an empty file, no items, too many rows and a bad
// number. The last read fails after the file has been opened, which is a further path that must
// close it.
TEST_F(BomTest, EveryWayOutClosesTheFile)
{
    // Listing the folder opens a descriptor of its own, but that is counted before and after
    // alike, so the comparison still holds.
    const auto openFiles = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator());
    };
    const long before = openFiles();
    const std::string reports[] = {wrappedBoard, "", "Title only", test::ReportOfReferences(10000),
                                   "T\n1\tx\tR1\tP\n"};
    for (const std::string& report : reports) {
        ReadFile(report);
        EXPECT_EQ(openFiles(), before) << report.substr(0, 20);
    }
    EXPECT_EQ(Text(bom.ReadBom("/proc/self/mem")), "File Error...");
    EXPECT_EQ(openFiles(), before);
}

// The failure comes before any text is read, so the earlier report stays complete, its title
// included.
TEST_F(BomTest, FailedOpenLeavesTheTableAlone)
{
    ASSERT_EQ(Read(wrappedBoard), "");
    EXPECT_EQ(Text(bom.ReadBom(dir / "missing.BOM")), "File Error...");
    EXPECT_EQ(bom.Title, "Board A Rev 2 May 1");
    EXPECT_EQ(Rows(), wrappedBoardRows);
}

// Commas become blanks, and a title that starts with a capital "ID" gets an x in front; "Id" does
// not. The one-letter title checks that a text shorter than two characters is handled. The first
// line is the title even if it has the shape of an item.
TEST_F(BomTest, TitleLine)
{
    const std::pair<const char*, const char*> cases[] = {
        {"Parts list", "Parts list"},
        {"ID,Board", "xID Board"},
        {"Id,Board", "Id Board"},
        {"I", "I"},
        {",,a,", "  a "},
        {"1\t2\tR1,R2\t10K", "1\t2\tR1 R2\t10K"},  // a title that looks like an item is the title
    };
    for (const auto& [line, title] : cases) {
        EXPECT_EQ(Read(std::string(line) + "\r\n1\t1\tU1\tIC\r\n"), "") << line;
        EXPECT_EQ(bom.Title, title);
        EXPECT_EQ(Rows(), "1|1|U1|IC\n");
    }
}

// The title of 400 characters and the 79 references on one line must arrive without being cut or
// split.
TEST_F(BomTest, LongLinesAreReadWhole)
{
    std::string refs;
    for (int i = 1; i <= 79; ++i) refs += (i > 1 ? "," : "") + ("R" + std::to_string(i));
    const std::string title(400, 'T');
    ASSERT_EQ(Read(title + "\r\n1\t79\t" + refs + "\tRES\r\n"), "");
    EXPECT_EQ(bom.Title, title);
    std::string expected;
    for (int i = 1; i <= 79; ++i) expected += "1|79|R" + std::to_string(i) + "|RES\n";
    EXPECT_EQ(Rows(), expected);
}

// Before the first item, a line that starts with digits but has no tab after them stays a heading.
// Once an item has been read, the same kind of line must be a valid item, so "2.5 extra" fails
// instead of being skipped.
TEST_F(BomTest, HeaderLinesBeginningWithADigitStayHeadings)
{
    EXPECT_EQ(Read("AMP  Revised: Monday, May 6, 2024\r\n"
                   "1.0          Revision: A\r\n"
                   "15020727          Revision: \r\n"
                   "2024/05/06\r\n"
                   "1\t1\tU1\tIC\r\n"),
              "");
    EXPECT_EQ(Rows(), "1|1|U1|IC\n");
    // Inside the item section a leading digit makes an item line, malformed or not.
    EXPECT_EQ(Read("T\r\n1.0  Revision: A\r\n1\t1\tU1\tIC\r\n2.5 extra\r\n"), "'' is not a valid integer value");
    EXPECT_EQ(Rows(), "1|1|U1|IC\n");
}

// The first two bytes are dropped whatever they are, so "Total 25" becomes the reference "tal 25"
// and "--" an empty one. The rest is split at commas alone, and tabs stay in the reference. The
// full-width digit takes three bytes, of which the last remains.
TEST_F(BomTest, ContinuationLinesTakeEverythingAfterTheirIndentation)
{
    EXPECT_EQ(Read("T\n1\t1\tR1\tP\n--\n"), "");
    EXPECT_EQ(Rows(), "1|1|R1|P\n1|1||P\n");
    EXPECT_EQ(Read("T\n1\t1\tR1\tP\nTotal 25\n"), "");
    EXPECT_EQ(Rows(), "1|1|R1|P\n1|1|tal 25|P\n");
    EXPECT_EQ(Read("T\n1\t1\tR1\tP\n   \n"), "");
    EXPECT_EQ(Rows(), "1|1|R1|P\n1|1| |P\n");
    EXPECT_EQ(Read("T\n1\t1\tR1\tP\n 2\t1\tR2,R3\tQ\n"), "");
    EXPECT_EQ(Rows(), "1|1|R1|P\n1|1|[TAB]1[TAB]R2|P\n1|1|R3[TAB]Q|P\n");
    EXPECT_EQ(Read("T\n1\t1\tR1\tP\n\xef\xbc\x92\t1\tR2\tQ\n"), "");
    EXPECT_EQ(Rows(), "1|1|R1|P\n1|1|\x92[TAB]1[TAB]R2[TAB]Q|P\n") << "a full-width digit is no digit";
}

// Here the indentation is two tabs. A comma at the end of a line means that the list goes on and
// adds no empty reference. The stated 13 is kept although six references are listed.
TEST_F(BomTest, WrappedReferenceListsAsTheSchematicToolWritesThem)
{
    EXPECT_EQ(Read("T\r\n"
                   "2\t13\tC3,C7,C28,\t1uF\r\n"
                   "\t\tC45,C47,\r\n"
                   "\t\tC82\r\n"
                   "3\t2\tC4,C6\t18pF\r\n"),
              "");
    EXPECT_EQ(Rows(), "2|13|C3|1uF\n2|13|C7|1uF\n2|13|C28|1uF\n2|13|C45|1uF\n2|13|C47|1uF\n"
                      "2|13|C82|1uF\n3|2|C4|18pF\n3|2|C6|18pF\n");
}

TEST_F(BomTest, ItemNumberZeroIsAnItemLikeAnyOther)
{
    EXPECT_EQ(Read("T\n1\t1\tR1\tP\n0\t1\tR2\tQ\n2\t1\tR3\tS\n"), "");
    EXPECT_EQ(Rows(), "1|1|R1|P\n0|1|R2|Q\n2|1|R3|S\n");
}

// An item without references counts as one row in RowCount, though Rows does not print it. The
// second report therefore has 1 + 1 + 2 = 4 rows from three items.
TEST_F(BomTest, AnItemLineWithoutReferencesIsStillAnItem)
{
    EXPECT_EQ(Read("T\n1\t1\tX\tXTAL\n"), "");
    EXPECT_EQ(Rows(), "") << "no reference: no all-parts row";
    ASSERT_EQ(bom.Items.size(), 1u);
    EXPECT_EQ(bom.Items[0].Part, "XTAL");
    EXPECT_EQ(bom.RowCount(), 1);
    EXPECT_EQ(Read("T\n1\t1\t\tXTAL\n2\t3\t\tM3 screw\n3\t2\t\tSPACER\n  S1,S2\n"), "");
    EXPECT_EQ(Rows(), "3|2|S1|SPACER\n3|2|S2|SPACER\n") << "references on a continuation line count";
    EXPECT_EQ(bom.Items.size(), 3u);
    EXPECT_EQ(bom.RowCount(), 4);
}

// The shorter report comes second, so rows left over from the first 500 would show at the end.
TEST_F(BomTest, AReadHoldsOnlyTheNewReport)
{
    ASSERT_EQ(Read(test::ReportOfReferences(500)), "");
    ASSERT_EQ(Read(test::ReportOfReferences(20)), "");
    EXPECT_EQ(bom.Items.size(), 20u);
    EXPECT_EQ(bom.Parts().back().Ref, "R20");
    // A failed read that found the file holds only what it read.
    ASSERT_EQ(Read("T\nItem\tQty\n"), "file error");
    EXPECT_TRUE(bom.Items.empty());
    EXPECT_EQ(bom.Title, "T");
}

// The limit is 9,999 rows, counting an item without references as one: 9,998 references and one
// such item fit, and a second such item is too many.
TEST_F(BomTest, NineThousandNineHundredNinetyNineRowsFit)
{
    EXPECT_EQ(Read(test::ReportOfReferences(9999)), "");
    EXPECT_EQ(bom.Parts()[9998].Ref, "R9999");
    EXPECT_EQ(bom.Parts()[9998].No, 9999);
    // An item line without references takes a row, as a reference does.
    std::string report = test::ReportOfReferences(9998);
    EXPECT_EQ(Read(report + "9999\t1\t\tPCB\r\n"), "");
    EXPECT_EQ(bom.RowCount(), 9999);
    EXPECT_EQ(Read(report + "9999\t1\t\tPCB\r\n10000\t1\t\tSCREW\r\n"), "parts count overflow");
}

// The limit holds for references on a single line and on continuation lines too. In the last
// report a bad quantity follows the commas; the overflow is reported instead, because the reader
// stops there and does not reach it.
TEST_F(BomTest, TenThousandRowsOverflow)
{
    for (int count : {10000, 12000}) EXPECT_EQ(Read(test::ReportOfReferences(count)), "parts count overflow");
    // One line of 10,001 references, and a continuation line of a million commas.
    std::string refs = "R0";
    for (int i = 1; i <= 10000; ++i) refs += ",R" + std::to_string(i);
    EXPECT_EQ(Read("T\n1\t1\t" + refs + "\tP\n"), "parts count overflow");
    EXPECT_EQ(Read("T\n1\t1\tR1\tP\n  " + std::string(1000000, ',') + "\n2\tx\n"), "parts count overflow")
        << "the reading ends at the overflow";
}

// Comparing the addresses of the first and the last row's text proves that they share one copy,
// which comparing the contents would not. The list ends with a comma, which must not add a row:
// 10,000 would overflow.
TEST_F(BomTest, ALongPartTextIsHeldOnceForAllRowsOfItsItem)
{
    // 9,999 copies of a 20 MB part text would not fit in memory.
    std::string refs;
    for (int i = 1; i <= 9999; ++i) refs += "R" + std::to_string(i) + ",";
    const std::string part(20 * 1024 * 1024, 'p');
    ASSERT_EQ(Read("T\n1\t9999\t" + refs + "\t" + part + "\n"), "");
    const std::vector<TBomFile::PartsInfo> rows = bom.Parts();
    EXPECT_EQ(rows[0].Part, part);
    EXPECT_EQ(rows[9998].Part.data(), rows[0].Part.data());
    EXPECT_EQ(rows[9998].Ref, "R9999");
}

// The step 7919 is odd, so each run of 256 bytes has every byte value once, and the input is the
// same in each run of the test. Literals with a NUL inside need the s suffix, without which the
// string would end at the NUL.
TEST_F(BomTest, BinaryBytesNeverCrash)
{
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 7919 + 13) % 256);
    const std::string inputs[] = {
        garbage,
        "T\n" + garbage,
        "T\n1\t1\t" + garbage,
        "T\n1\t1\tR1\0,R2\tP\n"s,
        "\0\n1\t1\tR1\tP\n"s,
        "T\n1\t1\t\t\t\t\n\t\n\t\t\t\n,,,,\n",
        "T\n1\t1\t,\n\n\n1\t1\t\t,\t,\t\n",
    };
    for (const std::string& input : inputs) {
        const Result result = bom.Parse(input);
        // Random bytes may be read or refused, but they must not be reported as a failure to open
        // the file or as too many rows.
        EXPECT_TRUE(!result || result->kind == Failure::Kind::NoItems || result->kind == Failure::Kind::FileFormat ||
                    result->kind == Failure::Kind::ConversionError)
            << result->Text();
    }
    EXPECT_EQ(Read("T\n1\t1\tR1,\0R2\tP\n"s), "");
    EXPECT_EQ(Rows(), "1|1|R1|\n") << "a NUL ends its line's text";
}

// Each comma of the title becomes a blank beside the one already there, hence the double blanks in
// the date. The folder name is joined to the file name by the compiler, so the macro must be a
// string literal.
TEST_F(BomTest, TheExampleReportConverts)
{
    ASSERT_EQ(Text(bom.ReadBom(KELVO_EXAMPLES_DIR "/amp.BOM")), "");
    EXPECT_EQ(bom.Title, "AMP BOARD         Revised: Monday  May 06  2024");
    EXPECT_EQ(Rows(),
              "1|3|C1|100nF\n1|3|C2|100nF\n1|3|C5|100nF\n"
              "2|2|C3|10uF\n2|2|C4|10uF\n"
              "3|1|J1|CONN 2P\n"
              "4|14|R1|10k\n4|14|R2|10k\n4|14|R3|10k\n4|14|R4|10k\n4|14|R5|10k\n4|14|R6|10k\n"
              "4|14|R7|10k\n4|14|R8|10k\n4|14|R9|10k\n4|14|R10|10k\n4|14|R11|10k\n4|14|R12|10k\n"
              "4|14|R13|10k\n4|14|R14|10k\n"
              "5|2|R15|4.7k\n5|2|R16|4.7k\n"
              "6|1|U1|NE5532\n");
}

}  // namespace
}  // namespace kelvo
