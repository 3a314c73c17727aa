// Two revisions of a board compared, by reference and by part, on small literal reports.

#include "bomtext.h"
#include "comparison.h"
#include "jobs.h"
#include "paths.h"
#include "writers.h"

#include "bomtest.h"

#include <algorithm>

namespace kelvo {
namespace {

/// What the comparison of two reports gives, as the comma-separated lists show it.
struct Compared {
    std::string changes;     // the by-reference list from its column header line on
    std::string quantities;  // the by-part list likewise
    std::string summary;
    // Only what the comparison itself warns about; references listed twice are told by the job.
    std::vector<std::string> warnings;
};

// Keeps the two reports of a test. A test may call Run several times on the same two objects, so
// each Parse must replace what the one before it read.
class ComparisonTest : public testing::Test {
protected:
    Compared Run(const std::string& oldText, const std::string& newText, const std::string& partNumber = "")
    {
        // A Result is true when it holds a failure, so EXPECT_FALSE asks for success. ASSERT_FALSE
        // would not compile here, as it returns from the function without a value.
        EXPECT_FALSE(oldBom.Parse(oldText));
        EXPECT_FALSE(newBom.Parse(newText));
        // The paths are only texts for the header blocks and warnings, since the reports are
        // already parsed. The false asks for lists, where no cell is cut to a workbook's limit.
        const Comparison comparison =
            Compare(oldBom, "/pcb/old.BOM", newBom, "/pcb/new.BOM", "05/06/24 14:03:09", false, partNumber);
        Compared compared{Body(comparison.Changes), Body(comparison.Quantities), comparison.Summary(),
                          comparison.Warnings};
        return compared;
    }

    static std::string Format(const Table& table)
    {
        std::string bytes;
        EXPECT_FALSE(FormatList(table, ",", bytes));
        return bytes;
    }
    static std::string Body(const Table& table) { return test::ListBody(Format(table)); }

    TBomFile oldBom;
    TBomFile newBom;
};

/// A report of the given item lines under the usual title and heading lines.
std::string Report(const std::string& items, const std::string& headings = "Item\tQuantity\tReference\tPart")
{
    // The title is the first line, then come the headings and an empty line; the items must bring
    // their own line ends.
    return "AMP BOARD\r\n" + headings + "\r\n\r\n" + items;
}

TEST_F(ComparisonTest, AddedRemovedAndChangedReferencesInNaturalOrder)
{
    const Compared compared = Run(Report("1\t3\tR1,R2,R10\t10k\r\n"
                                         "2\t1\tC2\t100n\r\n"
                                         "3\t1\tU1\tLM358\r\n"),
                                  Report("1\t3\tR1,R3,R20\t10k\r\n"
                                         "2\t1\tR2\t22k\r\n"
                                         "3\t1\tC2\t100n\r\n"
                                         "4\t1\tU1\tLM358\r\n"));
    // C2 and U1 have other item numbers in the new report but the same parts, so they get no row.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part\r\n"
                                "R2,changed,10k,22k\r\n"
                                "R3,added,,10k\r\n"
                                "R10,removed,10k,\r\n"
                                "R20,added,,10k\r\n");
    // 10k: R2 went to 22k, R10 went; R3 and R20 came. 22k is new. 100n and LM358 stay.
    EXPECT_EQ(compared.quantities, "Part,Old qty,New qty,Difference,Added,Removed\r\n"
                                   "22k,0,1,1,R2,\r\n");
    EXPECT_EQ(compared.summary, "2 added, 1 removed, 1 changed; 1 part with another quantity");
    EXPECT_TRUE(compared.warnings.empty());
}

TEST_F(ComparisonTest, ByPartQuantityDifferencesWithReferencesThatMovedAndItemsWithoutReferences)
{
    // The screws and the PCB have no references, so they can show up by part only, and the PCB
    // keeps its quantity of 1 and shows up nowhere.
    const Compared compared = Run(Report("1\t2\tR1,R2\t10k\r\n"
                                         "2\t1\tR3\t4k7\r\n"
                                         "3\t4\t\tM3 screw\r\n"
                                         "4\t1\t\tPCB rev A\r\n"),
                                  Report("1\t1\tR1\t10k\r\n"
                                         "2\t2\tR2,R3\t4k7\r\n"
                                         "3\t6\t\tM3 screw\r\n"
                                         "4\t1\t\tPCB rev A\r\n"
                                         "5\t2\tC10,C9\t100n\r\n"));
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part\r\n"
                                "C9,added,,100n\r\n"
                                "C10,added,,100n\r\n"
                                "R2,changed,10k,4k7\r\n");
    // Parts in natural order of their text; new minus old, no plus sign.
    EXPECT_EQ(compared.quantities, "Part,Old qty,New qty,Difference,Added,Removed\r\n"
                                   "4k7,1,2,1,R2,\r\n"
                                   "10k,2,1,-1,,R2\r\n"
                                   "100n,0,2,2,\"C9,C10\",\r\n"
                                   "M3 screw,4,6,2,,\r\n");
    // R2 counts once as changed although its move alters the quantities of two parts, 10k and 4k7;
    // 100n and M3 screw make it four.
    EXPECT_EQ(compared.summary, "2 added, 0 removed, 1 changed; 4 parts with another quantity");
}

TEST_F(ComparisonTest, ByPartRowsPutTheSpellingsOfAPartTogetherWhateverTheirCase)
{
    // Old-only and new-only parts interleave: by the part text with letter case ignored,
    // digit runs by value, then by the shared field, then by the exact text.
    const std::string headings = "Item\tQuantity\tReference\tPart\tFootprint";
    const Compared compared = Run(Report("1\t2\tC1,C2\t100uf/16V\tCD4\r\n"
                                         "2\t1\tC3\t10uF\tc0805\r\n"
                                         "3\t1\tR1\t1K\tr0603\r\n"
                                         "4\t1\tR2\tZ\tr0603\r\n",
                                         headings),
                                  Report("1\t2\tC1,C2\t100uf/16V\tc7343\r\n"
                                         "2\t1\tC3\t10UF\tc0805\r\n"
                                         "3\t1\tR1\t1k\tr0603\r\n"
                                         "4\t1\tR2\ta\tr0603\r\n",
                                         headings));
    // 1K and 1k tie with case ignored and share r0603, so the exact text decides and K, the lower
    // byte, goes first. For 100uf/16V the field decides, with case ignored too: c7343 comes before
    // CD4 because 7 sorts before d. Spellings stand together but remain parts of their own, each
    // with its own quantity.
    EXPECT_EQ(compared.quantities, "Part,Footprint,Old qty,New qty,Difference,Added,Removed\r\n"
                                   "1K,r0603,1,0,-1,,R1\r\n"
                                   "1k,r0603,0,1,1,R1,\r\n"
                                   "10UF,c0805,0,1,1,C3,\r\n"
                                   "10uF,c0805,1,0,-1,,C3\r\n"
                                   "100uf/16V,c7343,0,2,2,\"C1,C2\",\r\n"
                                   "100uf/16V,CD4,2,0,-2,,\"C1,C2\"\r\n"
                                   "a,r0603,0,1,1,R2,\r\n"
                                   "Z,r0603,1,0,-1,,R2\r\n");
    // By reference the order stays the natural order of the reference.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part,Old Footprint,New Footprint\r\n"
                                "C1,changed,100uf/16V,100uf/16V,CD4,c7343\r\n"
                                "C2,changed,100uf/16V,100uf/16V,CD4,c7343\r\n"
                                "C3,changed,10uF,10UF,c0805,c0805\r\n"
                                "R1,changed,1K,1k,r0603,r0603\r\n"
                                "R2,changed,Z,a,r0603,r0603\r\n");
}

TEST_F(ComparisonTest, PartNumbersMatchPartsWhereBothItemsHaveOne)
{
    const std::string headings = "Item\tQuantity\tReference\tPart\tMPN";
    // The column is asked for as mpn and headed MPN, so its name is found whatever its letter
    // case.
    const Compared compared = Run(Report("1\t2\tR1,R2\t10k\tRC0603-10K\r\n"
                                         "2\t1\tR3\t10k\tRC0603-10K\r\n"
                                         "3\t1\tC1\t100n\r\n"
                                         "4\t1\tU1\tLM358\tLM358DR\r\n",
                                         headings),
                                  Report("1\t2\tR1,R2\t10k\tRC0603-10K-1%\r\n"
                                         "2\t1\tR3\t10K\tRC0603-10K\r\n"
                                         "3\t1\tC1\t100nF\r\n"
                                         "4\t1\tU1\tLM358\r\n",
                                         headings),
                                  "mpn");
    // R1 and R2 got another number under the same value; R3 kept its number under another
    // spelling; C1 and U1 have a number on one side at most, so their texts decide.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part,Old MPN,New MPN\r\n"
                                "C1,changed,100n,100nF,,\r\n"
                                "R1,changed,10k,10k,RC0603-10K,RC0603-10K-1%\r\n"
                                "R2,changed,10k,10k,RC0603-10K,RC0603-10K-1%\r\n");
    // One row per part number; U1 left the part of its number for the part of its texts.
    EXPECT_EQ(compared.quantities, "Part,MPN,Old qty,New qty,Difference,Added,Removed\r\n"
                                   "10k,RC0603-10K,3,1,-2,,\"R1,R2\"\r\n"
                                   "10k,RC0603-10K-1%,0,2,2,\"R1,R2\",\r\n"
                                   "100n,,1,0,-1,,C1\r\n"
                                   "100nF,,0,1,1,C1,\r\n"
                                   "LM358,,0,1,1,U1,\r\n"
                                   "LM358,LM358DR,1,0,-1,,U1\r\n");
    // Three references changed, C1, R1 and R2, but six parts differ. RC0603-10K went from 2 + 1 to
    // 1, and U1, unchanged by reference because its text is the same, still makes two rows: one
    // for its number and one for its text alone.
    EXPECT_EQ(compared.summary, "0 added, 0 removed, 3 changed; 6 parts with another quantity");
    EXPECT_TRUE(compared.warnings.empty());
}

TEST_F(ComparisonTest, APartNumberColumnAReportLacksMatchesByTheTexts)
{
    // The old report has the column and the new one does not. That is a warning and no failure,
    // and R1 is matched by its text 10k.
    const Compared compared = Run(Report("1\t1\tR1\t10k\tRC0603-10K\r\n", "Item\tQuantity\tReference\tPart\tMPN"),
                                  Report("1\t1\tR1\t10k\r\n"), "MPN");
    EXPECT_EQ(compared.warnings, (std::vector<std::string>{
                                     "warning: no column \"MPN\" in /pcb/new.BOM: parts are matched by their texts"}));
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part,Old MPN,New MPN\r\n");
    // One warning names both reports. The old report parsed before had the column, so this also
    // needs the second Parse to forget it.
    EXPECT_EQ(Run(Report("1\t1\tR1\t10k\r\n"), Report("1\t1\tR1\t10k\r\n"), "MPN").warnings,
              (std::vector<std::string>{
                  "warning: no column \"MPN\" in /pcb/old.BOM nor in /pcb/new.BOM: parts are matched by their texts"}));
    // A name of blanks, or one with words of the message, still reads as one name.
    EXPECT_EQ(Run(Report("1\t1\tR1\t10k\r\n"), Report("1\t1\tR1\t10k\r\n"), " ").warnings,
              (std::vector<std::string>{
                  "warning: no column \" \" in /pcb/old.BOM nor in /pcb/new.BOM: parts are matched by their texts"}));
}

TEST_F(ComparisonTest, PartNumbersReadAsThePurchaseListReadsThem)
{
    // A number of blanks states none: R1's new value is a change. Blanks around a number
    // are not part of it: R2 kept its part.
    const std::string headings = "Item\tQuantity\tReference\tPart\tMPN";
    Compared compared = Run(Report("1\t1\tR1\t10k\t \r\n"
                                   "2\t1\tR2\t1k\tRC0603-1K \r\n",
                                   headings),
                            Report("1\t1\tR1\t22k\t \r\n"
                                   "2\t1\tR2\t1K\tRC0603-1K\r\n",
                                   headings),
                            "MPN");
    // Blanks are set aside for matching only: the row shows the field as reported, a blank on each
    // side. R2 has no row although 1k and 1K differ, as its numbers match.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part,Old MPN,New MPN\r\n"
                                "R1,changed,10k,22k, , \r\n");

    // The revisions spell the heading in other letter case: the numbers still match.
    compared = Run(Report("1\t1\tC1\t100nF\tGRM1\r\n"
                          "2\t1\tC2\t1uF\tGRM2\r\n",
                          headings),
                   Report("1\t1\tC1\t0.1uF\tGRM1\r\n"
                          "2\t1\tC2\t1uF\tGRM3\r\n",
                          "Item\tQuantity\tReference\tPart\tmpn"),
                   "Mpn");
    EXPECT_TRUE(compared.warnings.empty());
    // C1 keeps GRM1 under a new text and gets no row; C2 keeps its text under a new number and
    // gets one. Headings that differ in letter case remain separate columns, so each is empty on
    // the side of the report that lacks it.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part,Old MPN,New MPN,Old mpn,New mpn\r\n"
                                "C2,changed,1uF,1uF,GRM2,,,GRM3\r\n");

    // A report with both spellings: the one named exactly is the number.
    const std::string both = "Item\tQuantity\tReference\tPart\tmpn\tMPN";
    // The lower-case column comes first and holds X and Y. Taking the first heading that matches
    // with case ignored would make C1 a change.
    compared = Run(Report("1\t1\tC1\t100nF\tX\tGRM1\r\n", both), Report("1\t1\tC1\t0.1uF\tY\tGRM1\r\n", both), "MPN");
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part,Old mpn,New mpn,Old MPN,New MPN\r\n");
}

TEST_F(ComparisonTest, ExtraColumnsMatchedByNameAcrossTheRevisions)
{
    // The old report has a footprint column; the new one moves it and adds a note that
    // only it has. The note is shown but changes no reference.
    const Compared compared =
        Run(Report("1\t2\tC1,C2\t100n\tc0603\r\n"
                   "2\t1\tU1\tLM358\tSO8\r\n",
                   "Item\tQuantity\tReference\tPart\tFootprint"),
            Report("1\t1\tC1\t100n\tfit\tc0603\r\n"
                   "2\t1\tC2\t100n\t\tc0805\r\n"
                   "3\t1\tU1\tLM358\tcheck\tSO8\r\n",
                   "Item\tQuantity\tReference\tPart\tNote\tFootprint"));
    // C1 and U1 have a note in the new report only and get no row. C2 changes because its
    // footprint does, c0603 to c0805, and that column is in both reports although at another
    // place.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part,Old Footprint,New Footprint,Old Note,New Note\r\n"
                                "C2,changed,100n,100n,c0603,c0805,,\r\n");
    // A part here is its text with the columns both reports have, so 100n is two parts and the
    // note has no column.
    EXPECT_EQ(compared.quantities, "Part,Footprint,Old qty,New qty,Difference,Added,Removed\r\n"
                                   "100n,c0603,2,1,-1,,C2\r\n"
                                   "100n,c0805,0,1,1,C2,\r\n");
    EXPECT_EQ(compared.summary, "0 added, 0 removed, 1 changed; 2 parts with another quantity");
}

TEST_F(ComparisonTest, AReportColumnNeverRepeatsAHeadingOfTheComparison)
{
    // "PART" would give "Old PART" beside "Old part", and "Added" a second "Added".
    const std::string headings = "Item\tQuantity\tReference\tPart\tPART\tAdded";
    const Compared compared = Run(Report("1\t1\tR1\t10k\t0603\tA\r\n", headings),
                                  Report("1\t2\tR1,R2\t22k\t0603\tA\r\n", headings));
    // By reference each report column gets Old or New before its name, so Added collides with
    // nothing. Old PART does collide with Old part, as letter case makes no difference here, and
    // gets the (report) mark.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part,Old PART (report),New PART (report),Old Added,New Added\r\n"
                                "R1,changed,10k,22k,0603,0603,A,A\r\n"
                                "R2,added,,22k,,0603,,A\r\n");
    // By part the names stand without a prefix, so here Added needs the mark as well.
    EXPECT_EQ(compared.quantities, "Part,PART (report),Added (report),Old qty,New qty,Difference,Added,Removed\r\n"
                                   "10k,0603,A,1,0,-1,,R1\r\n"
                                   "22k,0603,A,0,2,2,\"R1,R2\",\r\n");
}

TEST_F(ComparisonTest, AReferenceStatedTwiceIsWarnedAboutAndComparedByItsFirst)
{
    // The old 10k counts 2 + 1 = 3, with R1 listed twice in its first item. The new 1k has a
    // quantity of 1 but no added reference, because R2 belongs to the item that listed it first,
    // and 22k stays at 1 and gets no row.
    const Compared compared = Run(Report("1\t2\tR1,R1\t10k\r\n"
                                         "2\t1\tR1\t22k\r\n"
                                         "3\t1\tR2\t10k\r\n"),
                                  Report("1\t1\tR1\t10k\r\n"
                                         "2\t1\tR2\t22k\r\n"
                                         "3\t1\tR2\t1k\r\n"));
    EXPECT_EQ(compared.warnings, std::vector<std::string>());  // the job says it, as for every job
    // R1 is first listed with 10k in both reports, so its later 22k makes no row. R2 is first
    // listed with 22k in the new report, so the later 1k is passed over.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part\r\n"
                                "R2,changed,10k,22k\r\n");
    // Quantities are what the items state, duplicates or not.
    EXPECT_EQ(compared.quantities, "Part,Old qty,New qty,Difference,Added,Removed\r\n"
                                   "1k,0,1,1,,\r\n"
                                   "10k,3,1,-2,,R2\r\n");
}

// The comparison job names every repeat under its report, in the purchase list's words.
TEST(ComparisonJobTest, EachReferenceListedAgainIsWarnedAboutUnderItsReport)
{
    test::TempDir dir;
    test::WriteBytes(dir / "old.BOM", "OLD\r\n1\t2\tR1,R1\t10k\r\n2\t1\tR1\t22k\r\n");
    test::WriteBytes(dir / "new.BOM", "NEW\r\n1\t1\tR1\t10k\r\n2\t1\tR2\t22k\r\n3\t1\tR2\t1k\r\n");
    const test::JobOutcome outcome = test::RunJobs({ComparisonJob(dir / "old.BOM", dir / "new.BOM", CompareOptions())});
    std::vector<std::string> warnings;
    for (const Warning& warning : outcome.Warnings) warnings.push_back(ExtractFileName(warning.Report) + ": " + warning.Text);
    // R1 is repeated inside item 1 and again in item 2, so it gets two warnings, both naming item
    // 1 as the first. The old report's warnings come before the new one's.
    EXPECT_EQ(warnings, (std::vector<std::string>{"old.BOM: warning: reference R1 of item 1 is listed in item 1 too",
                                                  "old.BOM: warning: reference R1 of item 2 is listed in item 1 too",
                                                  "new.BOM: warning: reference R2 of item 3 is listed in item 2 too"}));
    EXPECT_TRUE(outcome.Ok);
}

TEST_F(ComparisonTest, IdenticalReportsGiveOnlyTheHeaderBlocksAndSaySo)
{
    const std::string report = Report("1\t2\tR1,R2\t10k\r\n"
                                      "2\t4\t\tM3 screw\r\n");
    ASSERT_FALSE(oldBom.Parse(report));
    // The same board laid out otherwise: items renumbered, and R1 and R2 in an item each. The
    // quantities of 10k add up, 1 + 1 = 2, so nothing differs.
    ASSERT_FALSE(newBom.Parse(Report("1\t4\t\tM3 screw\r\n2\t1\tR2\t10k\r\n3\t1\tR1\t10k\r\n")));
    const Comparison comparison = Compare(oldBom, "/pcb/old.BOM", newBom, "/pcb/new, rev B.BOM", "05/06/24 14:03:09");
    // The whole list is compared here, header block included. The comma in the new path makes that
    // field quoted.
    EXPECT_EQ(Format(comparison.Changes), "Comparison\r\n"
                                          "Old,/pcb/old.BOM,AMP BOARD\r\n"
                                          "New,\"/pcb/new, rev B.BOM\",AMP BOARD\r\n"
                                          "05/06/24 14:03:09\r\n"
                                          "\r\n"
                                          "Reference,Change,Old part,New part\r\n");
    EXPECT_EQ(test::ListBody(Format(comparison.Quantities)), "Part,Old qty,New qty,Difference,Added,Removed\r\n");
    EXPECT_EQ(comparison.Summary(), "0 added, 0 removed, 0 changed; 0 parts with another quantity: no differences");
}

TEST_F(ComparisonTest, OnlyAQuantityThatDiffersIsADifference)
{
    const Compared compared = Run(Report("1\t1\tR1\t10k\r\n2\t4\t\tM3 screw\r\n"),
                                  Report("1\t1\tR1\t10k\r\n2\t6\t\tM3 screw\r\n"));
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part\r\n");
    EXPECT_EQ(compared.quantities, "Part,Old qty,New qty,Difference,Added,Removed\r\n"
                                   "M3 screw,4,6,2,,\r\n");
    // The screws have no references, so all three reference counts stay 0, yet their row by part
    // is enough to keep "no differences" out of the summary.
    EXPECT_EQ(compared.summary, "0 added, 0 removed, 0 changed; 1 part with another quantity");
}

TEST_F(ComparisonTest, AWorkbookCutsAnAddedOrRemovedCellAtTheLastWholeReferenceThatFits)
{
    // Every reference renumbered, with one more: both cells pass what a workbook cell holds.
    std::string oldRefs;
    std::string newRefs;
    // The new list needs the extra reference: with equal counts the part 10k would keep its
    // quantity and have no row to cut. The full cells would hold 46892 and 46898 characters.
    for (int i = 1; i <= 8001; ++i) {
        if (i <= 8000) oldRefs += (i > 1 ? ",R" : "R") + std::to_string(i);
        newRefs += (i > 1 ? ",S" : "S") + std::to_string(i);
    }
    ASSERT_FALSE(oldBom.Parse(Report("1\t8000\t" + oldRefs + "\t10k\r\n")));
    ASSERT_FALSE(newBom.Parse(Report("1\t8001\t" + newRefs + "\t10k\r\n")));
    const Comparison listed = Compare(oldBom, "old.BOM", newBom, "new.BOM", "DATE");
    EXPECT_EQ(Body(listed.Quantities), "Part,Old qty,New qty,Difference,Added,Removed\r\n"
                                       "10k,8000,8001,1,\"" + newRefs + "\",\"" + oldRefs + "\"\r\n");
    EXPECT_TRUE(listed.Cut.empty());

    const Comparison cut = Compare(oldBom, "old.BOM", newBom, "new.BOM", "DATE", true);
    // Cuts after the reference given as last. The commas around it keep a search for R564 from
    // stopping inside R5640, and 1 + last.size() keeps the comma before it and drops the one
    // after. It must be neither the first nor the final reference of the list, or find fails.
    const auto upTo = [](const std::string& refs, const std::string& last) {
        return refs.substr(0, refs.find("," + last + ",") + 1 + last.size()) + ",...";
    };
    const std::string added = upTo(newRefs, "S5645");
    const std::string removed = upTo(oldRefs, "R5645");
    // 5645 references take 18 + 270 + 3600 + 23230 = 27118 characters, their commas 5644 and the
    // ending 4, in all 32766.
    EXPECT_EQ(added.size(), 32767u - 1);  // ",S5646" would leave no room for ",..."
    EXPECT_EQ(Body(cut.Quantities), "Part,Old qty,New qty,Difference,Added,Removed\r\n"
                                    "10k,8000,8001,1,\"" + added + "\",\"" + removed + "\"\r\n");
    EXPECT_EQ(cut.Cut, (std::vector<std::string>{
                           "warning: the added references of part \"10k\" are cut after 5645 of 8001: a workbook "
                           "cell holds 32767 characters",
                           "warning: the removed references of part \"10k\" are cut after 5645 of 8000: a workbook "
                           "cell holds 32767 characters"}));
    // By reference each row holds a single reference, so the workbook form has nothing to cut
    // there.
    EXPECT_EQ(Body(cut.Changes), Body(listed.Changes));
}

TEST_F(ComparisonTest, MatchingIsByExactTextAndNaturalOrderTakesDigitRunsByValue)
{
    const Compared compared = Run(Report("1\t1\tr1\t10k\r\n"),
                                  Report("1\t6\tR1,R01,U1,C2,R10,R2\t10K\r\n"));
    // r1 and R1 are different references, so one is removed and the other added, and no row says
    // changed. R1 and R01 are two references of equal value, the shorter first, and r1 comes last
    // because small letters sort after capitals.
    EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part\r\n"
                                "C2,added,,10K\r\n"
                                "R1,added,,10K\r\n"
                                "R01,added,,10K\r\n"
                                "R2,added,,10K\r\n"
                                "R10,added,,10K\r\n"
                                "U1,added,,10K\r\n"
                                "r1,removed,10k,\r\n");
}

// A NUL byte ends the text of its line, in either revision: what follows it on the line is
// compared as if it were not there.
TEST_F(ComparisonTest, ANulByteEndsTheTextOfItsLineInEitherRevision)
{
    using namespace std::string_literals;
    // The s suffix keeps the bytes after the NUL, which a plain literal turned into a string would
    // lose. \x31 is the digit 1, written so because \01 would be read as a single octal escape.
    const struct {
        std::string oldItems;
        std::string newItems;
        std::string changes;
    } cases[] = {
        {"1\t1\tR1\t10k\r\n"s, "1\t1\tR1\t10k\0 DNP\r\n"s, ""},
        {"1\t2\tR1,R2\t10k\r\n"s, "1\t2\tR1,R2\0,R3\t10k\r\n2\t1\tR4\t1k\r\n"s,
         "R1,changed,10k,\r\nR2,changed,10k,\r\nR4,added,,1k\r\n"},
        {"1\t1\tR1\0\x31\t10k\r\n"s, "1\t1\tR1\t\r\n"s, ""},
    };
    // In the first case the new line ends after 10k, as the old one does. In the second it ends
    // after R2, so R3 is never seen and R1 and R2 have an empty part. In the third the old line
    // ends after R1, which equals the empty part of the new one.
    for (const auto& c : cases) {
        const Compared compared = Run(Report(c.oldItems), Report(c.newItems));
        EXPECT_EQ(compared.changes, "Reference,Change,Old part,New part\r\n" + c.changes) << testing::PrintToString(c.newItems);
    }
}

TEST_F(ComparisonTest, ChangesComeInTheOrderOfNaturalLessWhateverTheReferences)
{
    // Digit runs beside every kind of byte, leading zeros, runs longer than any integer.
    std::vector<std::string> refs = {"R1",  "R01", "R001", "R0",  "R00", "R10", "R2",  "R-1", "R/",   "R:5",
                                     "R 2", "01",   "C1A", "C1",  "C1a", "U3-1", "U3-01", "R1.5", "R1.05",
                                     "R99999999999999999999", "R100000000000000000000", "R0100000000000000000000",
                                     "R\xff" "1", "R\x80" "1", "R 1", "r1", "RA", "R12A3", "R12A03", "R12A"};
    // Keys that share their first bytes, and runs of 255 digits and more.
    for (const char* ref : {"LED1001", "LED1002", "LED100A", "LED1001A", "SW10-10", "SW10-9"}) refs.push_back(ref);
    // Runs of 254 to 300 digits, all nines and a 1 with zeros: at one length the 1 with zeros
    // comes first, and a longer run comes after every shorter one.
    for (const std::size_t digits : {254, 255, 256, 300}) {
        refs.push_back("R" + std::string(digits, '9'));
        refs.push_back("R1" + std::string(digits - 1, '0'));
    }
    std::string items;
    for (const std::string& ref : refs) items += "1\t1\t" + ref + "\tP\r\n";
    // The old report holds X1 alone, so each of the other references is added and X1 is removed;
    // the two kinds must come out in one common order, not one after the other.
    const Compared compared = Run(Report("1\t1\tX1\tP\r\n"), Report(items));
    refs.push_back("X1");
    // NaturalLess leaves no ties between different texts, so only one sorted order is possible.
    std::sort(refs.begin(), refs.end(), NaturalLess);
    std::string expected = "Reference,Change,Old part,New part\r\n";
    // The rows are joined by hand, which works because no reference here holds a comma, a quote or
    // a line end that would need quoting.
    for (const std::string& ref : refs) expected += ref + (ref == "X1" ? ",removed,P,\r\n" : ",added,,P\r\n");
    EXPECT_EQ(compared.changes, expected);
}

}  // namespace
}  // namespace kelvo
