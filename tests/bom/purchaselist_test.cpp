// The purchase list: reports merged by part with their board counts, spares, parts not
// fitted, the warnings a buyer needs, and the one road that reads, guards and writes.

#include "bomtest.h"
#include "counttext.h"
#include "jobs.h"
#include "notfitted.h"
#include "purchaselist.h"
#include "testfiles.h"
#include "valuetext.h"
#include "writers.h"

#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <utility>

namespace kelvo {
namespace {

/// Reports parsed from literals, made into a purchase list and formatted as a list.
class Build {
public:
    // Parses one literal report and queues it for the next Body call, with its path and its board
    // count. A gtest ASSERT in a void function returns from that function alone, so a report that
    // fails to parse fails the test but is not queued, and the test goes on without it.
    void AddReport(const std::string& path, const std::string& text, std::int64_t boards = 1)
    {
        // The sources keep the address of this element. A deque that grows at its end leaves its
        // elements where they are, so addresses taken for earlier reports stay valid; a vector
        // could move them and leave those pointers dangling.
        boms_.emplace_back();
        ASSERT_FALSE(boms_.back().Parse(text)) << path;
        sources_.push_back({&boms_.back(), path, boards});
    }

    /// The list's bytes from its column header line on, or the failure as kelvo-convert
    /// prints it.
    std::string Body(const PurchaseSettings& settings = {}, bool forWorkbook = false, FilledTable* notFitted = nullptr)
    {
        // A new table and cleared warnings for each call let one test make several lists from the
        // same reports with different settings, without rows or warnings of an earlier call in the
        // later one.
        FilledTable table("Purchase list");
        warnings.clear();
        // A Result converts to true when it holds a failure. In that case the method returns
        // before anything is formatted, so the member with the whole bytes still has what the last
        // successful call put there.
        if (Result failed = MakePurchaseList(sources_, settings, "DATE", forWorkbook, table, warnings, notFitted)) {
            return (failed->report.empty() ? "" : failed->report + ": ") + failed->Text() + " (" + failed->Detail() + ")";
        }
        std::string bytes;
        EXPECT_FALSE(FormatList(table, ",", bytes));
        // The header block above the column headings is kept here for the tests that check it,
        // since the returned body leaves it out.
        whole = bytes;
        return test::ListBody(bytes);
    }

    // One line per warning, in the order they were raised. A warning that belongs to no single
    // report has an empty report name, so its line begins with a bare colon, as in ": warning: one
    // value spelt 4 ways".
    std::string Warnings() const
    {
        std::string all;
        for (const Warning& warning : warnings) all += warning.Report + ": " + warning.Text + "\n";
        return all;
    }

    // Holds the warnings of the latest Body call, so a test has to call Body before it looks at
    // Warnings.
    std::vector<Warning> warnings;
    std::string whole;

private:
    std::deque<TBomFile> boms_;
    std::vector<PurchaseSource> sources_;
};

// The fixture is a Build itself, so its tests call AddReport and Body directly. Tests that loop
// over cases make a Build of their own for each case, because reports can be added to one but not
// taken out again.
class PurchaseListTest : public testing::Test, public Build {};

// Items 2 and 5 are the same part and must add up to 3, while items 1 and 4 share the text 10k but
// differ in footprint and must stay apart. Item 3 has neither a reference nor a footprint field.
// The references of item 1 are out of order, so the list has to sort them.
const char* const ampReport =
    "AMP REV A\r\n"
    "Item\tQuantity\tReference\tPart\tPCB Footprint\r\n"
    "1\t3\tR10,R2,R1\t10k\t0603\r\n"
    "2\t1\tC1\t100n\t0603\r\n"
    "3\t1\t\tPCB AMP\r\n"
    "4\t1\tR3\t10k\t0805\r\n"
    "5\t2\tC2,C3\t100n\t0603\r\n";

// The footprint is the sixth field here and the fifth in the other report, so the two reports'
// 100n and 10k merge only if fields are matched by column heading and not by position. The LM317
// line ends after its note, leaving the footprint empty.
const char* const psuReport =
    "PSU\r\n"
    "Item\tQuantity\tReference\tPart\tValue note\tPCB Footprint\r\n"
    "1\t2\tC1,C2\t100n\t\t0603\r\n"
    "2\t4\t\tM3 screw\r\n"
    "3\t1\tU1\tLM317\tTO-220\r\n"
    "4\t1\tR1\t10k\t\t0603\r\n";

// Needed is the sum over the reports of quantity times boards: for 10k in 0603 that is 3 x 3 + 1 x
// 2 = 11, for 100n 3 x 3 + 2 x 2 = 13. The report columns show the quantity for one board, and
// stay empty where a report lacks the part. Extra columns and parts come in the order in which
// they are first met.
TEST_F(PurchaseListTest, SumsEachPartOverReportsTimesTheirBoards)
{
    AddReport("pcb/amp.BOM", ampReport, 3);
    AddReport("psu.BOM", psuReport, 2);
    EXPECT_EQ(Body(),
              "Part,PCB Footprint,Value note,amp.BOM x3,psu.BOM x2,Needed,Spares,Order,References\r\n"
              "10k,0603,,3,1,11,0,11,\"amp:R1,amp:R2,amp:R10,psu:R1\"\r\n"
              "100n,0603,,3,2,13,0,13,\"amp:C1,amp:C2,amp:C3,psu:C1,psu:C2\"\r\n"
              "PCB AMP,,,1,,3,0,3,\r\n"
              "10k,0805,,1,,3,0,3,amp:R3\r\n"
              "M3 screw,,,,4,8,0,8,\r\n"
              "LM317,,TO-220,,1,2,0,2,psu:U1\r\n");
    // The header block ends at the first empty line. It gives each report's full path, title and
    // boards, whereas the column headings use the bare file name as long as that is enough to tell
    // the reports apart.
    EXPECT_EQ(whole.substr(0, whole.find("\r\n\r\n")),
              "Purchase list\r\npcb/amp.BOM,AMP REV A,3\r\npsu.BOM,PSU,2\r\nDATE");
    EXPECT_EQ(Warnings(), "");
}

// The share is needed x hundredths / 10000, rounded up, and the extra parts are added after the
// rounding. In the last case 1000 % of 1,000,000 is 10,000,000, plus 1,000,000 extra makes
// 11,000,000 spares and an order of 12,000,000.
TEST(PurchaseListSpares, PercentRoundedUpPlusExtra)
{
    struct Case {
        std::int32_t qty;
        std::int64_t boards;
        std::int64_t hundredths;
        std::int64_t extra;
        const char* line;
    };
    const Case cases[] = {
        {1, 1, 0, 0, "10k,1,1,0,1,R1"},
        {1, 10000, 7, 0, "10k,1,10000,7,10007,R1"},        // 0.07 % of 10,000
        {1, 10001, 7, 0, "10k,1,10001,8,10009,R1"},        // 7.0007 rounds up
        {1, 3, 500, 2, "10k,1,3,3,6,R1"},                 // 5 % of 3 is one part, plus 2
        {1, 0, 500, 2, "10k,1,0,0,0,R1"},                 // nothing needed, no spares
        {1, 1000000, 100000, 1000000, "10k,1,1000000,11000000,12000000,R1"},
    };
    for (const Case& c : cases) {
        // Each case needs its own Build; with a shared one the earlier reports would be summed
        // into the later cases.
        Build fresh;
        // Boards of 0 are accepted at this level, which is how the case with nothing needed gets
        // built. The job that writes a list refuses such a count before it reads a report.
        fresh.AddReport("a.BOM", "A\r\n1\t" + std::to_string(c.qty) + "\tR1\t10k\r\n", c.boards);
        PurchaseSettings settings;
        settings.SparesHundredths = c.hundredths;
        settings.SparesExtra = c.extra;
        const std::string body = fresh.Body(settings);
        // The heading line is skipped, so that just the part's own line is compared.
        EXPECT_EQ(body.substr(body.find("\r\n") + 2), std::string(c.line) + "\r\n") << c.boards << " " << c.hundredths;
    }
}

// The quantities alone add up to about 1.9e13 and fit easily; times 1,000,000 boards they make
// about 1.9e19, past the limit of about 9.2e18. The 9,000 items stay below the 9,999 rows a report
// may hold, so the failure comes from the sum and not from the reading.
TEST_F(PurchaseListTest, TotalsPast64BitsFailInsteadOfWrapping)
{
    std::string text = "BIG\r\n";
    for (int i = 1; i <= 9000; ++i) text += std::to_string(i) + "\t2147483647\t\tscrew\r\n";
    AddReport("a.BOM", text, 1000000);
    EXPECT_EQ(Body(), "parts count overflow (the quantities of part \"screw\" pass 9223372036854775807)");
}

// Each sum of a line is checked on its own: two reports whose products each fit, a share of
// spares that fits but not with the extra parts, spares that fit but not the order.
TEST(PurchaseListOverflow, EverySumOfALineFailsPast64Bits)
{
    // 2,329 items of 2,147,483,647 on 1,000,000 boards: 5.0e18, under 2^63 alone.
    std::string half = "HALF\r\n";
    // The quantities add up to 5,001,489,413,863, the number in the report column of the case that
    // fits. Two such reports need about 1.0e19, so there the second addition fails although both
    // products fit.
    for (int i = 1; i <= 2329; ++i) half += std::to_string(i) + "\t2147483647\t\tscrew\r\n";
    // 922,337,203,685 parts on 1,000,000 boards and 400,000 on one: 922,337,203,685,400,000,
    // of which 1000 % is 9,223,372,036,854,000,000, 775,807 below 2^63 - 1.
    std::string tenth = "TENTH\r\n";
    // 429 full quantities make 921,270,484,563, and the 1,066,719,122 of item 430 brings the sum
    // to exactly 922,337,203,685.
    for (int i = 1; i <= 429; ++i) tenth += std::to_string(i) + "\t2147483647\t\tscrew\r\n";
    tenth += "430\t1066719122\t\tscrew\r\n";
    const std::string few = "FEW\r\n1\t400000\t\tscrew\r\n";
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::int64_t>> reports;  // text, boards
        std::int64_t hundredths;
        std::int64_t extra;
        const char* line;  // the part's line, or "" for the overflow
    };
    // With 1000 % the share leaves 775,807 below the limit, so 1,000,000 extra parts overflow it;
    // without extra parts the share fits, but needed plus spares is eleven times the need and does
    // not. The last case takes 0.01 %: 922,337,203,685,400,000 / 10000 = 92,233,720,368,540
    // spares, and everything fits.
    const Case cases[] = {
        {"needed + boards x qty", {{half, 1000000}, {half, 1000000}}, 0, 0, ""},
        {"one report alone fits", {{half, 1000000}}, 0, 0, "screw,5001489413863,5001489413863000000,0,5001489413863000000,"},
        {"share + extra", {{tenth, 1000000}, {few, 1}}, 100000, 1000000, ""},
        {"needed + spares", {{tenth, 1000000}, {few, 1}}, 100000, 0, ""},
        {"needed + spares within", {{tenth, 1000000}, {few, 1}}, 1, 0,
         "screw,922337203685,400000,922337203685400000,92233720368540,922429437405768540,"},
    };
    for (const Case& c : cases) {
        Build build;
        for (std::size_t r = 0; r < c.reports.size(); ++r) {
            // The reports are named a.BOM, b.BOM and so on by their position, so that two reports
            // with the same text still have different names.
            build.AddReport(std::string(1, static_cast<char>('a' + r)) + ".BOM", c.reports[r].first, c.reports[r].second);
        }
        PurchaseSettings settings;
        settings.SparesHundredths = c.hundredths;
        settings.SparesExtra = c.extra;
        const std::string body = build.Body(settings);
        // An empty expected line stands for the overflow, and then the whole result is the failure
        // text. It names the part but no report, because the sum belongs to the list and not to
        // one of its sources.
        if (*c.line == '\0') {
            EXPECT_EQ(body, "parts count overflow (the quantities of part \"screw\" pass 9223372036854775807)") << c.what;
        } else {
            EXPECT_EQ(body.substr(body.find("\r\n") + 2), std::string(c.line) + "\r\n") << c.what;
        }
    }
}

TEST(PurchaseListNegative, AQuantityBelowZeroFailsItsReportAtItsLine)
{
    // Summed, -14 would cancel the first report's 14 parts: an order of nothing.
    const struct {
        const char* report;
        const char* failure;
    } cases[] = {
        {"PSU\r\n1\t1\tR1\t1k\r\n2\t-14\t\t10k\r\n", "psu.BOM: negative quantity -14 (line 3)"},
        {"PSU\r\nItem\tQuantity\tReference\tPart\r\n\r\n1\t2\tR1,\r\n\t\tR2\t10k\r\n2\t-2147483648\tR3\t10k\r\n"
         "3\t-1\tR4\t10k\r\n",
         "psu.BOM: negative quantity -2147483648 (line 6)"},
    };
    for (const auto& c : cases) {
        Build build;
        build.AddReport("amp.BOM", "AMP\r\n1\t14\tR1,R2,R3,R4,R5,R6,R7,R8,R9,R10,R11,R12,R13,R14\t10k\r\n");
        build.AddReport("psu.BOM", c.report);
        EXPECT_EQ(build.Body(), c.failure);
    }
    // Zero is a valid quantity. The part keeps its line, with 0 in the report's column rather than
    // the empty cell that means the report does not have the part.
    Build zero;
    zero.AddReport("a.BOM", "A\r\n1\t0\t\t10k\r\n");
    EXPECT_EQ(zero.Body(), "Part,a.BOM x1,Needed,Spares,Order,References\r\n10k,0,0,0,0,\r\n");
}

// "Order" clashes with the list's own heading, and "Order (report)" is already a column of the
// same report, so it becomes "Order (report 2)". The "order" of the second report then finds both
// names taken, letter case ignored, and gets 3. The two columns are not joined, since they differ
// in case, so the 10k lines of the two reports have different fields and stay apart.
TEST_F(PurchaseListTest, AReportColumnNeverRepeatsAHeadingOfTheList)
{
    // Named as the list's own columns, in any letter case, or as what they would become.
    AddReport("a.BOM", "A\r\nItem\tQuantity\tReference\tPart\tOrder\tNeeded\tOrder (report)\tb.BOM x1\r\n"
                       "1\t1\tR1\t10k\t5\t6\t7\t8\r\n");
    AddReport("b.BOM", "B\r\nItem\tQuantity\tReference\tPart\torder\tREFERENCES\tpart\r\n1\t1\tR1\t10k\t4\t9\tp\r\n");
    EXPECT_EQ(Body(), "Part,Order (report 2),Needed (report),Order (report),b.BOM x1 (report),order (report 3),"
                      "REFERENCES (report),part (report),a.BOM x1,b.BOM x1,Needed,Spares,Order,References\r\n"
                      "10k,5,6,7,8,,,,1,,1,0,1,a:R1\r\n"
                      "10k,,,,,4,9,p,,1,1,0,1,b:R1\r\n");
}

// A reference is prefixed with the file name without its ending if that is unique, otherwise with
// the name and its ending, and with the path where file names meet. A number is added when even
// that repeats, skipping numbers in use: with "amp.BOM (2)" among the reports, the second
// "amp.BOM" becomes "amp.BOM (3)". In the last case the short form of "amp.BOM.BOM" would be
// "amp.BOM", which is the prefix of another report, so it keeps its ending.
TEST(PurchaseListPrefixes, EveryReportsReferencesAreToldApart)
{
    // A buyer must tell from a reference which report, so which board, it belongs to;
    // letter case is ignored, as a spreadsheet's search ignores it.
    const struct {
        std::vector<const char*> paths;
        const char* columns;
        const char* references;
    } cases[] = {
        {{"amp.BOM", "psu.BOM"}, "amp.BOM x1,psu.BOM x1", "amp:R1,psu:R1"},
        {{"amp.BOM", "amp.bom", "amp"}, "amp.BOM x1,amp.bom (2) x1,amp x1", "amp.BOM:R1,amp.bom (2):R1,amp:R1"},
        {{"amp.BOM", "amp.txt"}, "amp.BOM x1,amp.txt x1", "amp.BOM:R1,amp.txt:R1"},
        {{"v1/Amp.BOM", "v2/amp.BOM"}, "v1/Amp.BOM x1,v2/amp.BOM x1", "v1/Amp:R1,v2/amp:R1"},
        {{"x/amp.BOM", "amp.BOM", "amp.BOM", "amp.BOM (2)"},
         "x/amp.BOM x1,amp.BOM x1,amp.BOM (3) x1,amp.BOM (2) x1",
         "x/amp:R1,amp.BOM:R1,amp.BOM (3):R1,amp.BOM (2):R1"},
        {{"amp.BOM.BOM", "amp.BOM", "amp.txt"}, "amp.BOM.BOM x1,amp.BOM x1,amp.txt x1",
         "amp.BOM.BOM:R1,amp.BOM:R1,amp.txt:R1"},
    };
    for (const auto& c : cases) {
        Build build;
        // All the reports have the same single part, so they merge into one line with a 1 in each
        // report column, and the needed count equals the number of reports. What varies between
        // cases is just the headings and the prefixes.
        for (const char* path : c.paths) build.AddReport(path, "T\r\n1\t1\tR1\t10k\r\n");
        const std::string n = std::to_string(c.paths.size());
        std::string ones;
        for (std::size_t i = 0; i < c.paths.size(); ++i) ones += "1,";
        EXPECT_EQ(build.Body(), "Part," + std::string(c.columns) + ",Needed,Spares,Order,References\r\n10k," + ones + n +
                                    ",0," + n + ",\"" + c.references + "\"\r\n")
            << c.columns;
    }
}

// The mark may stand in the part text or in another field, as "Do not fit" does in the unnamed
// fifth column. Marked parts still merge, so items 1 and 5 give a quantity of 2, but they need
// nothing and get no spares, not even the extra one set here. For 10k the sum is 2 x 2 boards = 4,
// plus 1 spare = 5.
TEST_F(PurchaseListTest, PartsNotFittedComeLastWithNothingToOrder)
{
    AddReport("a.BOM",
              "A\r\n"
              "1\t1\tR1\t10k DNP\r\n"
              "2\t2\tR2,R3\t10k\r\n"
              "3\t1\tC1\t100n\tDo not fit\r\n"
              "4\t1\tC2\t100 nF\r\n"
              "5\t1\tR4\t10k DNP\r\n",
              2);
    PurchaseSettings settings;
    settings.SparesExtra = 1;
    EXPECT_EQ(Body(settings),
              "Part,Column 5,a.BOM x2,Needed,Spares,Order,References\r\n"
              "10k,,2,4,1,5,\"R2,R3\"\r\n"
              "100 nF,,1,2,1,3,C2\r\n"
              "Not fitted\r\n"
              "10k DNP,,2,0,0,0,\"R1,R4\"\r\n"
              "100n,Do not fit,1,0,0,0,C1\r\n");
    // With everything fitted, the marks have no effect on order or counts: the parts return to the
    // order in which they were first met, the extra spare applies to each, and there is no "Not
    // fitted" heading. The marks stay in the texts, so "10k DNP" and "10k" are still two parts.
    settings.FitAll = true;
    EXPECT_EQ(Body(settings),
              "Part,Column 5,a.BOM x2,Needed,Spares,Order,References\r\n"
              "10k DNP,,2,4,1,5,\"R1,R4\"\r\n"
              "10k,,2,4,1,5,\"R2,R3\"\r\n"
              "100n,Do not fit,1,2,1,3,C1\r\n"
              "100 nF,,1,2,1,3,C2\r\n");
}

// Blanks, commas, semicolons, slashes and brackets end a word here, but a hyphen, an underscore or
// a digit joins it, so "DNP-1", "R_DNP" and "NF2" are no marks. The words of a phrase must have
// white space between them. NF and NM count in capitals alone, since "100 nF" and "1 nm" are
// ordinary units; the other marks are taken in any letter case.
TEST(NotFittedWords, WholeWordsOnly)
{
    const struct {
        const char* text;
        bool notFitted;
    } cases[] = {
        {"DNP", true}, {"dnp", true}, {"10k DNP", true}, {"0,DNM", true}, {"(DNF)", true}, {"[dni]", true},
        {"10k;NoFit", true}, {"NOPOP/10k", true}, {"nostuff", true}, {"NOLOAD", true}, {"do not fit", true},
        {"Do Not Place", true}, {"DO NOT POPULATE", true}, {"10k (not fitted)", true}, {"No Stuff", true},
        {"no\tload", true}, {"NF", true}, {"10k NF", true}, {"NM", true}, {"10k (NM)", true},
        {"Not Mounted", true}, {"NO MOUNT", true}, {"10k, no mount", true},
        {"nm", false}, {"1 nm", false}, {"NMOS", false}, {"no-mount", false}, {"mounted", false},
        {"DNPX", false}, {"10nF", false}, {"NF2", false}, {"100 nF", false}, {"nf", false}, {"DNP-1", false},
        {"R_DNP", false}, {"do not", false}, {"do,not fit", false}, {"not-fitted", false}, {"fitted", false},
        {"", false}, {"NOFITTING", false},
    };
    for (const auto& c : cases) EXPECT_EQ(MarksNotFitted(c.text), c.notFitted) << c.text;
}

// Digits compare as numbers, so R2 comes before R10, and C1 before C1A. Sorting is done within a
// report and the reports keep their order, which is why R1 of the second report comes after R10 of
// the first. Both files have the same name, so headings and prefixes use the paths.
TEST_F(PurchaseListTest, ReferencesInNaturalOrderPerReportAndPathsWhereFileNamesMeet)
{
    AddReport("a/design.BOM", "A\r\n1\t4\tR10,C1A,R2,C1\t10k\r\n", 3);
    AddReport("b/design.BOM", "B\r\n1\t1\tR1\t10k\r\n", 1);
    EXPECT_EQ(Body(), "Part,a/design.BOM x3,b/design.BOM x1,Needed,Spares,Order,References\r\n"
                      "10k,4,1,13,0,13,\"a/design:C1,a/design:C1A,a/design:R2,a/design:R10,b/design:R1\"\r\n");
}

// The stated quantity is the one ordered, even when the references disagree. An item with no
// references at all, such as the screws, raises no warning, because there is nothing to compare
// its quantity with. A reference listed twice is reported at the later item and stays in the cells
// of both parts.
TEST_F(PurchaseListTest, WarnsOfQuantitiesThatAreNotTheReferencesAndOfReferencesTwice)
{
    AddReport("a.BOM",
              "A\r\n"
              "1\t3\tR1,R2\t10k\r\n"
              "2\t1\tR2\t1k\r\n"
              "3\t5\t\tscrew\r\n"
              "4\t1\tC1\t100n\r\n");
    EXPECT_EQ(Body(), "Part,a.BOM x1,Needed,Spares,Order,References\r\n"
                      "10k,3,3,0,3,\"R1,R2\"\r\n"
                      "1k,1,1,0,1,R2\r\n"
                      "screw,5,5,0,5,\r\n"
                      "100n,1,1,0,1,C1\r\n");
    EXPECT_EQ(Warnings(), "a.BOM: warning: item 1 states quantity 3 but lists 2 references; 3 counted\n"
                          "a.BOM: warning: reference R2 of item 2 is listed in item 1 too\n");
}

// The references up to R5645 take 32,762 characters with their commas, and ",..." makes 32,766.
// One more reference would bring the list alone to 32,768, past the limit of 32,767.
TEST_F(PurchaseListTest, AWorkbookCellEndsAtTheLastWholeReferenceThatFits)
{
    std::string refs;
    for (int i = 1; i <= 9000; ++i) refs += (i > 1 ? ",R" : "R") + std::to_string(i);
    AddReport("a.BOM", "A\r\n1\t9000\t" + refs + "\t10k\r\n");
    EXPECT_NE(Body().find(refs), std::string::npos) << "a delimited list keeps every reference";
    // This second call clears the warnings of the delimited list, so the check below sees those of
    // the workbook form.
    const std::string cut = Body({}, true);
    const std::string cell = cut.substr(cut.find("\"R1,"));
    EXPECT_EQ(cell.size() - 4, 32766u);  // quotes and CR LF; ",R5646" would not leave room for ",..."
    EXPECT_EQ(cell.substr(cell.size() - 19), ",R5644,R5645,...\"\r\n");
    EXPECT_EQ(Warnings(), ": warning: the references of part \"10k\" are cut after 5645 of 9000: a workbook cell "
                          "holds 32767 characters\n");
}

// A workbook cell holds 32,767 characters: a cell of exactly that many stays whole, and a
// reference that ends at 32,763 still leaves room for ",...".
TEST(PurchaseListReferencesCell, CutOnlyPast32767CharactersAfterTheLastReferenceThatLeavesRoom)
{
    // A run of 'A' as "<n A>", so that a failure shows what differs.
    const auto shown = [](std::string text) {
        const std::size_t from = text.find("AAAA");
        if (from == std::string::npos) return text;
        const std::size_t to = text.find_first_not_of('A', from);
        return text.replace(from, to - from, "<" + std::to_string(to - from) + " A>");
    };
    const std::string a32763(32763, 'A');
    const std::string a32764(32764, 'A');
    const std::string a32765(32765, 'A');
    const struct {
        std::vector<std::string> refs;
        std::string cell;
        std::string warning;
    } cases[] = {
        {{a32764, "BB"}, a32764 + ",BB", ""},
        {{a32763, "BB"}, a32763 + ",BB", ""},
        {{a32763, "BB", "CC"}, a32763 + ",...", "cut after 1 of 3"},
        {{a32765, "BB"}, "...", "cut after 0 of 2"},
    };
    for (const auto& c : cases) {
        std::string refs;
        for (const std::string& ref : c.refs) refs += (refs.empty() ? "" : ",") + ref;
        Build build;
        build.AddReport("a.BOM", "A\r\n1\t" + std::to_string(c.refs.size()) + "\t" + refs + "\t10k\r\n");
        const std::string body = build.Body({}, true);
        const std::string n = std::to_string(c.refs.size());
        // The list is formatted with commas as separators, so a cell that has a comma in it comes
        // out in quotes, and a bare "..." does not.
        const std::string cell = c.cell.find(',') == std::string::npos ? c.cell : "\"" + c.cell + "\"";
        EXPECT_EQ(shown(body.substr(body.find("\r\n") + 2)), shown("10k," + n + "," + n + ",0," + n + "," + cell + "\r\n"));
        EXPECT_EQ(build.Warnings(), c.warning.empty() ? "" : ": warning: the references of part \"10k\" are " + c.warning +
                                                                 ": a workbook cell holds 32767 characters\n");
        EXPECT_NE(build.Body().find(refs), std::string::npos) << "a delimited list keeps every reference";
    }
}

// Percentages are read into whole hundredths, so "2.5" gives 250 and no floating-point value is
// needed. At most two decimals are taken, with a point, and the upper bound of 1000 is itself
// allowed. Signs, blanks and a percent sign are refused.
TEST(PurchaseSettingsText, PercentAndCounts)
{
    const struct {
        const char* text;
        bool ok;
        std::int64_t hundredths;
    } percents[] = {{"5", true, 500},   {"2.5", true, 250}, {"0.07", true, 7},  {".5", true, 50},
                    {"1000", true, 100000}, {"0", true, 0}, {"1000.01", false, 0}, {"1.234", false, 0},
                    {"1,5", false, 0},  {"-1", false, 0},   {"", false, 0},     {".", false, 0},
                    {"5%", false, 0},   {" 5", false, 0}};
    for (const auto& c : percents) {
        // The start value of -1 is not a valid result, so a parser that reports success without
        // storing a value is caught.
        std::int64_t value = -1;
        EXPECT_EQ(ParseSparesPercent(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.hundredths) << c.text;
        }
    }
    std::int64_t count = -1;
    EXPECT_TRUE(ParseCount("1000000", 1000000, count));
    EXPECT_EQ(count, 1000000);
    // The last text is too large for 64 bits and has to be refused rather than wrapped into the
    // permitted range.
    for (const char* bad : {"1000001", "-1", "+1", "1.0", "", "99999999999999999999"}) {
        EXPECT_FALSE(ParseCount(bad, 1000000, count)) << bad;
    }
}

class WritePurchaseListTest : public testing::Test {
protected:
    test::TempDir dir;
};

// Runs one purchase job through the job runner, so these tests cover the checks, the reading and
// the writing together, where the tests above call MakePurchaseList on reports already parsed.
test::JobOutcome WritePurchaseList(const std::vector<JobReport>& reports, const PurchaseSettings& settings,
                                   const std::string& path, const std::string& encoding)
{
    return test::RunJobs({PurchaseJob(reports, settings, path, encoding)});
}

// One unreadable report stops the whole list, since a list made from the remaining reports would
// order too little without showing it.
TEST_F(WritePurchaseListTest, NothingIsWrittenWhenAReportFailsOrTheListWouldReplaceOne)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    test::JobOutcome outcome = WritePurchaseList({{dir / "amp.BOM", 1}, {dir / "gone.BOM", 1}}, {}, dir / "b.csv", "CP1252");
    ASSERT_EQ(outcome.Failures.size(), 1u);
    EXPECT_EQ(outcome.Failures[0].report, dir / "gone.BOM");
    EXPECT_EQ(outcome.Failures[0].Text(), "File Error...");
    EXPECT_FALSE(test::Exists(dir / "b.csv"));

    // A report may bear any name, a list's too.
    test::WriteBytes(dir / "amp.txt", ampReport);
    // The report ends in .txt, which is a valid ending for a list, so the check of the ending lets
    // it through and the comparison with the reports of the run has to stop it.
    outcome = WritePurchaseList({{dir / "amp.txt", 1}}, {}, dir / "amp.txt", "CP1252");
    ASSERT_EQ(outcome.Failures.size(), 1u);
    EXPECT_EQ(outcome.Failures[0].Detail(), dir / "amp.txt" + ": the list would replace the BOM " + dir / "amp.txt" +
                                                " of this run");
    EXPECT_EQ(test::ReadBytes(dir / "amp.txt"), ampReport);

    // The .txt ending selects tabs as separators, which the headings below show.
    outcome = WritePurchaseList({{dir / "amp.BOM", 2}}, {}, dir / "b.txt", "CP1252");
    EXPECT_TRUE(outcome.Ok);
    EXPECT_EQ(test::ListBody(test::ReadBytes(dir / "b.txt")).substr(0, 40), "Part\tPCB Footprint\tamp.BOM x2\tNeeded\tSpa");
}

// The last ending alone decides, so "b.csv.bak" has no format, and a name with no dot, such as
// "csv", has no ending at all. A dot in a folder name does not matter.
TEST(PurchaseFormat, OnlyTheListsEndingsLetterCaseIgnored)
{
    const std::pair<const char*, std::optional<PurchaseFormat>> cases[] = {
        {"b.csv", PurchaseFormat::Comma},     {"b.CSV", PurchaseFormat::Comma}, {"b.txt", PurchaseFormat::Tab},
        {"b.Txt", PurchaseFormat::Tab},       {"b.xlsx", PurchaseFormat::Workbook},
        {"dir.x/b.Xlsx", PurchaseFormat::Workbook},
        {"amp.BOM", std::nullopt},            {"x.pdf", std::nullopt},          {"b.csv.bak", std::nullopt},
        {"csv", std::nullopt},                {"b.xls", std::nullopt},          {"", std::nullopt},
    };
    for (const auto& [path, format] : cases) EXPECT_EQ(PurchaseFormatOf(path), format) << path;
}

// A missing report is part of the first run, yet the bad name is the one failure returned, which
// shows that the name is checked before the reports are opened.
TEST_F(WritePurchaseListTest, ANameOfAnotherEndingOrNoBoardsIsRefusedBeforeAnythingIsRead)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    test::WriteBytes(dir / "psu.BOM", psuReport);
    // The first report taken for the list: neither it nor the other is replaced.
    test::JobOutcome outcome = WritePurchaseList({{dir / "psu.BOM", 1}, {dir / "gone.BOM", 1}}, {}, dir / "amp.BOM", "CP1252");
    ASSERT_EQ(outcome.Failures.size(), 1u);
    EXPECT_EQ(outcome.Failures[0].Text(), "File Error...");
    EXPECT_EQ(outcome.Failures[0].Detail(), dir / "amp.BOM" + ": a purchase list's name ends .csv, .txt or .xlsx");
    EXPECT_EQ(test::ReadBytes(dir / "amp.BOM"), ampReport);
    EXPECT_EQ(test::ReadBytes(dir / "psu.BOM"), psuReport);

    outcome = WritePurchaseList({{dir / "amp.BOM", 1}}, {}, dir / "x.pdf", "CP1252");
    ASSERT_EQ(outcome.Failures.size(), 1u);
    EXPECT_EQ(outcome.Failures[0].Detail(), dir / "x.pdf" + ": a purchase list's name ends .csv, .txt or .xlsx");
    EXPECT_FALSE(test::Exists(dir / "x.pdf"));

    // The first report is valid and has a valid board count; the zero for the second is enough to
    // refuse the run, and the failure names the report it belongs to.
    outcome = WritePurchaseList({{dir / "amp.BOM", 1}, {dir / "psu.BOM", 0}}, {}, dir / "b.csv", "CP1252");
    ASSERT_EQ(outcome.Failures.size(), 1u);
    EXPECT_EQ(outcome.Failures[0].Detail(), dir / "psu.BOM" + ": boards not from 1 to 1000000");
    EXPECT_FALSE(test::Exists(dir / "b.csv"));

    outcome = WritePurchaseList({{dir / "amp.BOM", 1}}, {}, dir / "B.CSV", "CP1252");
    EXPECT_TRUE(outcome.Ok);
    EXPECT_EQ(test::ReadBytes(dir / "B.CSV").substr(0, 15), "Purchase list\r\n");
}

// The run goes on past a failing report to collect the failures of the others, in the order the
// reports were given, so a user can correct them all at once. The valid report between the two bad
// ones adds no failure and does not cause a list to be written.
TEST_F(WritePurchaseListTest, EveryReportWithANegativeQuantityIsNamedAndNothingIsWritten)
{
    test::WriteBytes(dir / "amp.BOM", ampReport);
    test::WriteBytes(dir / "psu.BOM", "PSU\r\n1\t2\tC1,C2\t100n\r\n2\t-2\t\t100n\r\n");
    test::WriteBytes(dir / "led.BOM", "LED\r\nItem\tQuantity\tReference\tPart\r\n1\t-1\tD1\tLED\r\n");
    const test::JobOutcome outcome =
        WritePurchaseList({{dir / "psu.BOM", 1}, {dir / "amp.BOM", 1}, {dir / "led.BOM", 1}}, {}, dir / "b.csv", "CP1252");
    std::string failures;
    for (const Failure& failure : outcome.Failures) {
        failures += failure.report + ": " + failure.Text() + " (" + failure.Detail() + ")\n";
    }
    EXPECT_EQ(failures, dir / "psu.BOM" + ": negative quantity -2 (line 3)\n" + dir / "led.BOM" +
                            ": negative quantity -1 (line 3)\n");
    EXPECT_FALSE(test::Exists(dir / "b.csv"));
}

// A value is its digits without trailing zeros and a power of ten, so spellings compare as text:
// 4k7, 4.7k and 4700 all give 47e2. Letter case matters for m and M, not for k and K. The ohm sign
// gives the unit R, and a missing unit is 0. The micro sign's literal is split before the F
// because F is a hexadecimal digit and would be read as part of the escape.
TEST(ValueSpellings, OneValueWhateverItsSpelling)
{
    const struct {
        const char* text;
        const char* value;  // nullptr: no value
        char unit;
        const char* rest;
    } cases[] = {
        {"100nF", "1e-7", 'F', ""}, {"100n", "1e-7", 0, ""}, {"0.1uF", "1e-7", 'F', ""}, {".1uF", "1e-7", 'F', ""},
        {"0.1\xc2\xb5" "F", "1e-7", 'F', ""}, {"4k7", "47e2", 0, ""}, {"4.7k", "47e2", 0, ""}, {"4700", "47e2", 0, ""},
        {"4K7", "47e2", 0, ""}, {"4k7R", "47e2", 'R', ""}, {"4.7k\xce\xa9", "47e2", 'R', ""}, {"2.2uH", "22e-7", 'H', ""},
        {"2u2H", "22e-7", 'H', ""}, {"1M", "1e6", 0, ""}, {"1m", "1e-3", 0, ""}, {"0R", "0", 'R', ""},
        {"10k 1%", "1e4", 0, " 1%"}, {"CAP 100nF 50V", "1e-7", 'F', "CAP  50V"},
        {"LM317", nullptr, 0, ""}, {"M3 screw", nullptr, 0, ""}, {"100nFX", nullptr, 0, ""}, {"k7", nullptr, 0, ""},
        {"4k7k", nullptr, 0, ""}, {"1.2.3", nullptr, 0, ""}, {".", nullptr, 0, ""}, {"", nullptr, 0, ""},
    };
    for (const auto& c : cases) {
        const std::optional<SpelledValue> value = ValueOf(c.text);
        // The check for a value comes first, because the lines below dereference the optional and
        // the expected text, which is a null pointer for texts without a value.
        ASSERT_EQ(value.has_value(), c.value != nullptr) << c.text;
        if (!value) continue;
        EXPECT_EQ(value->Value, c.value) << c.text;
        EXPECT_EQ(value->Unit, c.unit) << c.text;
        EXPECT_EQ(value->Rest, c.rest) << c.text;
    }
}

// "10k" and "10k 1%" have the same value but a different rest, and 2.2uF and 2.2uH differ in unit,
// so neither pair is reported. The spelling 4700 comes from the second report, which shows that
// spellings are compared across reports. Each of them keeps its own line and its own order.
TEST_F(PurchaseListTest, WarnsOfOneValueSpeltSeveralWaysButNeverMerges)
{
    AddReport("a.BOM",
              "A\r\n"
              "1\t1\tC1\t100nF\r\n"
              "2\t1\tC2\t100n\r\n"
              "3\t1\tC3\t0.1uF\r\n"
              "4\t1\tC4\t.1uF\r\n"
              "5\t1\tR1\t4k7\r\n"
              "6\t1\tR2\t4.7k\r\n"
              "7\t1\tR3\t10k\r\n"
              "8\t1\tR4\t10k 1%\r\n"
              "9\t1\tL1\t2.2uH\r\n"
              "10\t1\tL2\t2u2H\r\n"
              "11\t1\tC9\t2.2uF\r\n");
    AddReport("b.BOM", "B\r\n1\t1\tR1\t4700\r\n");
    EXPECT_EQ(Body(), "Part,a.BOM x1,b.BOM x1,Needed,Spares,Order,References\r\n"
                      "100nF,1,,1,0,1,a:C1\r\n"
                      "100n,1,,1,0,1,a:C2\r\n"
                      "0.1uF,1,,1,0,1,a:C3\r\n"
                      ".1uF,1,,1,0,1,a:C4\r\n"
                      "4k7,1,,1,0,1,a:R1\r\n"
                      "4.7k,1,,1,0,1,a:R2\r\n"
                      "10k,1,,1,0,1,a:R3\r\n"
                      "10k 1%,1,,1,0,1,a:R4\r\n"
                      "2.2uH,1,,1,0,1,a:L1\r\n"
                      "2u2H,1,,1,0,1,a:L2\r\n"
                      "2.2uF,1,,1,0,1,a:C9\r\n"
                      "4700,,1,1,0,1,b:R1\r\n");
    EXPECT_EQ(Warnings(), ": warning: one value spelt 4 ways, bought as different parts: 100nF, 100n, 0.1uF, .1uF\n"
                          ": warning: one value spelt 3 ways, bought as different parts: 4k7, 4.7k, 4700\n"
                          ": warning: one value spelt 2 ways, bought as different parts: 2.2uH, 2u2H\n");

    // The rest of the texts and the fields must agree; a unit tells parts apart, none
    // goes with each.
    Build other;
    // The capacitors of 100n differ in footprint and raise no warning. "1u" has no unit, so it
    // matches both 1uF and 1uH and gives two separate warnings; one group of three would wrongly
    // join a capacitor and an inductor.
    other.AddReport("c.BOM",
                    "C\r\nItem\tQuantity\tReference\tPart\tPCB Footprint\r\n"
                    "1\t1\tC1\t100nF\t0603\r\n"
                    "2\t1\tC2\t0.1uF\t0805\r\n"
                    "3\t1\tX1\t1u\t0402\r\n"
                    "4\t1\tC3\t1uF\t0402\r\n"
                    "5\t1\tL1\t1uH\t0402\r\n");
    // The returned list is not needed here; the call is made because it fills the warnings.
    other.Body();
    EXPECT_EQ(other.Warnings(), ": warning: one value spelt 2 ways, bought as different parts: 1u, 1uF\n"
                                ": warning: one value spelt 2 ways, bought as different parts: 1u, 1uH\n");
}

// The DNP item has the same part number as item 1, to show that a shared number does not bring an
// unfitted part into the order. Item 2 has an empty number and can be matched by its texts alone.
const char* const mpnAmp =
    "AMP\r\n"
    "Item\tQuantity\tReference\tPart\tMPN\r\n"
    "1\t2\tC1,C2\t100nF\tGRM188R71H104KA93D\r\n"
    "2\t1\tR1\t10k\t\r\n"
    "3\t1\tC3\t100nF\tCL10B104KB8NNNC\r\n"
    "4\t1\tC4\t100nF DNP\tGRM188R71H104KA93D\r\n";
// The number has blanks around it and the part is spelt differently, so its capacitor joins the
// other report's line only when numbers are compared, and compared without the outer blanks.
const char* const mpnPsu =
    "PSU\r\n"
    "Item\tQuantity\tReference\tPart\tMPN\tNote\r\n"
    "1\t1\tC7\t0.1uF\t GRM188R71H104KA93D \tX7R\r\n"
    "2\t1\tR1\t10k\t\t\r\n";

// The shared number gives 2 x 2 + 1 = 5 capacitors, and the line shows the texts of the part met
// first, so the note X7R is not shown. Parts with an empty number merge by their texts, as 10k
// does. The old report's 100nF has no number and does not join a numbered part of the same text.
// The second warning lists the texts that one number brought together.
TEST_F(PurchaseListTest, APartNumberMakesOnePartAcrossReportsWhateverItsTexts)
{
    AddReport("amp.BOM", mpnAmp, 2);
    AddReport("psu.BOM", mpnPsu);
    AddReport("old.BOM", "OLD\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tC1\t100nF\r\n");
    PurchaseSettings settings;
    settings.PartNumberColumn = "Mpn";
    EXPECT_EQ(Body(settings), "Part,MPN,Note,amp.BOM x2,psu.BOM x1,old.BOM x1,Needed,Spares,Order,References\r\n"
                              "100nF,GRM188R71H104KA93D,,2,1,,5,0,5,\"amp:C1,amp:C2,psu:C7\"\r\n"
                              "10k,,,1,1,,3,0,3,\"amp:R1,psu:R1\"\r\n"
                              "100nF,CL10B104KB8NNNC,,1,,,2,0,2,amp:C3\r\n"
                              "100nF,,,,,1,1,0,1,old:C1\r\n"
                              "Not fitted\r\n"
                              "100nF DNP,GRM188R71H104KA93D,,1,,,0,0,0,amp:C4\r\n");
    EXPECT_EQ(Warnings(), "old.BOM: warning: no column \"Mpn\": its parts are matched by their texts\n"
                          ": warning: MPN GRM188R71H104KA93D: 100nF, 0.1uF\n");

    // Without it, parts are told apart by their texts and every field, as before.
    EXPECT_EQ(Body(), "Part,MPN,Note,amp.BOM x2,psu.BOM x1,old.BOM x1,Needed,Spares,Order,References\r\n"
                      "100nF,GRM188R71H104KA93D,,2,,,4,0,4,\"amp:C1,amp:C2\"\r\n"
                      "10k,,,1,1,,3,0,3,\"amp:R1,psu:R1\"\r\n"
                      "100nF,CL10B104KB8NNNC,,1,,,2,0,2,amp:C3\r\n"
                      "0.1uF, GRM188R71H104KA93D ,X7R,,1,,1,0,1,psu:C7\r\n"
                      "100nF,,,,,1,1,0,1,old:C1\r\n"
                      "Not fitted\r\n"
                      "100nF DNP,GRM188R71H104KA93D,,1,,,0,0,0,amp:C4\r\n");
}

// Taking "mpn" instead would split the capacitors of the first report, whose old numbers are A and
// B, and would merge two of them with the other report's number A. The second report has no exact
// "MPN", so its "Mpn" is used and no warning of a missing column appears.
TEST_F(PurchaseListTest, APartNumberColumnSpeltExactlyIsTakenBeforeOneInOtherLetterCase)
{
    // b.BOM has both "mpn" (an old numbering) and "MPN"; c.BOM spells it "Mpn".
    AddReport("b.BOM", "B\r\nItem\tQuantity\tReference\tPart\tmpn\tMPN\r\n"
                       "1\t2\tC1,C2\t100nF\tA\tGRM1\r\n"
                       "2\t1\tC3\t0.1uF\tB\tGRM1\r\n");
    AddReport("c.BOM", "C\r\nItem\tQuantity\tReference\tPart\tMpn\r\n"
                       "1\t1\tC1\t0.1uF\tA\r\n");
    PurchaseSettings settings;
    settings.PartNumberColumn = "MPN";
    EXPECT_EQ(Body(settings), "Part,mpn,MPN,Mpn,b.BOM x1,c.BOM x1,Needed,Spares,Order,References\r\n"
                              "100nF,A,GRM1,,3,,3,0,3,\"b:C1,b:C2,b:C3\"\r\n"
                              "0.1uF,,,A,,1,1,0,1,c:C1\r\n");
    EXPECT_EQ(Warnings(), ": warning: MPN GRM1: 100nF, 0.1uF\n");
}

// The output starts directly with the headings, so a program can read it as a simple table. What
// is left out is not silent: a warning gives the number of such parts, in singular or plural form.
TEST_F(PurchaseListTest, APlainOrderFileLeavesOutTheHeaderBlockAndThePartsNotFitted)
{
    AddReport("amp.BOM", mpnAmp);
    PurchaseSettings settings;
    settings.Plain = true;
    Body(settings);
    EXPECT_EQ(whole, "Part,MPN,amp.BOM x1,Needed,Spares,Order,References\r\n"
                     "100nF,GRM188R71H104KA93D,2,2,0,2,\"C1,C2\"\r\n"
                     "10k,,1,1,0,1,R1\r\n"
                     "100nF,CL10B104KB8NNNC,1,1,0,1,C3\r\n");
    EXPECT_EQ(Warnings(), ": warning: 1 part not fitted is left out of the order file\n");

    Build none;
    none.AddReport("b.BOM", "B\r\n1\t1\tR1\t10k\r\n2\t1\tR2\t1k DNP\r\n3\t1\tR3\t2k NM\r\n");
    none.Body(settings);
    EXPECT_EQ(none.whole, "Part,b.BOM x1,Needed,Spares,Order,References\r\n10k,1,1,0,1,R1\r\n");
    EXPECT_EQ(none.Warnings(), ": warning: 2 parts not fitted are left out of the order file\n");
}

// When a second table is passed in, the unfitted parts go there under the same headings and the
// main list has no "Not fitted" section. Without it they follow the fitted parts in the one list.
// The second table has no header block either, so its bytes begin with the headings.
TEST_F(PurchaseListTest, AWorkbookTakesThePartsNotFittedAsATableOfTheirOwn)
{
    AddReport("amp.BOM", mpnAmp);
    FilledTable notFitted("Not fitted");
    EXPECT_EQ(Body({}, true, &notFitted), "Part,MPN,amp.BOM x1,Needed,Spares,Order,References\r\n"
                                          "100nF,GRM188R71H104KA93D,2,2,0,2,\"C1,C2\"\r\n"
                                          "10k,,1,1,0,1,R1\r\n"
                                          "100nF,CL10B104KB8NNNC,1,1,0,1,C3\r\n");
    std::string bytes;
    EXPECT_FALSE(FormatList(notFitted, ",", bytes));
    EXPECT_EQ(bytes, "Part,MPN,amp.BOM x1,Needed,Spares,Order,References\r\n"
                     "100nF DNP,GRM188R71H104KA93D,1,0,0,0,C4\r\n");
    EXPECT_EQ(notFitted.FrozenColumns(), 1u);
}

}  // namespace
}  // namespace kelvo
