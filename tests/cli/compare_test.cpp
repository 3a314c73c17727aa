// kelvo-convert --compare, run as users run it: as a process, whole files compared.

#include "testfiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kelvo {
namespace {

// Old half of the pair most tests compare: title line, heading line, blank line, then items. Item
// 3 has an empty reference field, so the screws can only differ by quantity and never show up in a
// list by reference.
const char* const oldReport = "AMP REV1\r\nItem\tQuantity\tReference\tPart\tFootprint\r\n\r\n"
                              "1\t3\tR1,R2,R10\t10k\t0603\r\n"
                              "2\t1\tC1\t100n\t0603\r\n"
                              "3\t4\t\tM3 screw\r\n";
// Against oldReport, R10 moves from 10k to 22k, C2 is new, the screws go from 4 to 6 and no
// reference disappears. The inserted 22k item also pushes the screws from item 3 to item 4; the
// expected lists show no trace of that, because item numbers take no part in the matching.
const char* const newReport = "AMP REV2\r\nItem\tQuantity\tReference\tPart\tFootprint\r\n\r\n"
                              "1\t2\tR1,R2\t10k\t0603\r\n"
                              "2\t2\tC1,C2\t100n\t0603\r\n"
                              "3\t1\tR10\t22k\t0603\r\n"
                              "4\t6\t\tM3 screw\r\n";

// GoogleTest builds a new fixture for each test, so every test starts with its own folder holding
// just these two reports and may overwrite them freely.
class CompareTest : public testing::Test {
protected:
    CompareTest()
    {
        test::WriteBytes(dir / "old.BOM", oldReport);
        test::WriteBytes(dir / "new.BOM", newReport);
    }
    // The folder is the working directory of the process, so arguments, printed paths and messages
    // all use bare file names. LC_ALL=C fixes the language, since expected messages contain the
    // system's own words such as "No such file or directory".
    test::ProcessResult Run(const std::vector<std::string>& args)
    {
        return test::RunProcess(KELVO_CONVERT, args, dir.Path(), {"", "LC_ALL=C ", ""});
    }
    /// A comparison list with its date-time line, the fourth, masked.
    std::string List(const std::string& name) const
    {
        // A list begins with "Comparison", the Old line and the New line, so three steps past a
        // line feed leave start at the date. Only the text up to the carriage return is replaced;
        // the line end itself stays in the comparison.
        std::string text = test::ReadBytes(dir / name);
        std::size_t start = 0;
        for (int line = 0; line < 3 && start != std::string::npos; ++line) start = text.find('\n', start) + 1;
        const std::size_t end = text.find('\r', start);
        // With no carriage return after that point the text comes back unmasked, so a failing
        // comparison prints what was really written.
        if (start == 0 || end == std::string::npos) return text;
        return text.replace(start, end - start, "<now>");
    }
    bool Exists(const std::string& name) const { return test::Exists(dir / name); }

    test::TempDir dir;
};

TEST_F(CompareTest, WritesBothListsBesideTheNewReportAndTheSummaryOnStderr)
{
    const auto result = Run({"--compare", "old.BOM", "new.BOM"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "newDiff.csv\nnewDiffCnt.csv\n");
    // Traced: C2 is the added reference and R10 the changed one. The four parts are 10k (3 to 2),
    // 22k (0 to 1), 100n (1 to 2) and the screws (4 to 6).
    EXPECT_EQ(result.err, "1 added, 0 removed, 1 changed; 4 parts with another quantity\n");
    // R1, R2 and C1 are the same in both reports and have no row. Each further column of the
    // reports, here Footprint, gives an old and a new column, and an added reference leaves its
    // old cells empty.
    EXPECT_EQ(List("newDiff.csv"), "Comparison\r\nOld,old.BOM,AMP REV1\r\nNew,new.BOM,AMP REV2\r\n<now>\r\n\r\n"
                                   "Reference,Change,Old part,New part,Old Footprint,New Footprint\r\n"
                                   "C2,added,,100n,,0603\r\n"
                                   "R10,changed,10k,22k,0603,0603\r\n");
    // Difference is new minus old. Rows run 10k, 22k, 100n: the numbers in the texts order as
    // numbers, where plain text order would put 100n first. R10 counts as removed from 10k and
    // added to 22k.
    EXPECT_EQ(List("newDiffCnt.csv"), "Comparison\r\nOld,old.BOM,AMP REV1\r\nNew,new.BOM,AMP REV2\r\n<now>\r\n\r\n"
                                      "Part,Footprint,Old qty,New qty,Difference,Added,Removed\r\n"
                                      "10k,0603,3,2,-1,,R10\r\n"
                                      "22k,0603,0,1,1,R10,\r\n"
                                      "100n,0603,1,2,1,C2,\r\n"
                                      "M3 screw,,4,6,2,,\r\n");
}

TEST_F(CompareTest, TheExampleBoardsTwoRevisions)
{
    // The examples are copied first because the lists are written beside the new report, which
    // would otherwise be the examples folder.
    for (const char* name : {"amp.BOM", "amp2.BOM"}) {
        test::WriteBytes(dir / name, test::ReadBytes(std::string(KELVO_EXAMPLES_DIR "/") + name));
    }
    const auto result = Run({"--compare", "amp.BOM", "amp2.BOM"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "amp2Diff.csv\namp2DiffCnt.csv\n");
    // C5 and R16 are the changed references, and each touches two parts: the one it left and the
    // one it joined. With TL072 and the screws, which are new, that makes six.
    EXPECT_EQ(result.err, "1 added, 0 removed, 2 changed; 6 parts with another quantity\n");
    // Both lists open with the same block. The title is the report's whole first line, its runs of
    // spaces kept, and "<now>" is what List puts in place of the date.
    const std::string block = "Comparison\r\n"
                              "Old,amp.BOM,AMP BOARD         Revised: Monday  May 06  2024\r\n"
                              "New,amp2.BOM,AMP BOARD         Revised: Monday  December 14  2026\r\n"
                              "<now>\r\n\r\n";
    EXPECT_EQ(List("amp2Diff.csv"), block + "Reference,Change,Old part,New part\r\n"
                                            "C5,changed,100nF,10uF\r\n"
                                            "R16,changed,4.7k,4.99k\r\n"
                                            "U2,added,,TL072\r\n");
    EXPECT_EQ(List("amp2DiffCnt.csv"), block + "Part,Old qty,New qty,Difference,Added,Removed\r\n"
                                               "4.7k,2,1,-1,,R16\r\n"
                                               "4.99k,0,1,1,R16,\r\n"
                                               "10uF,2,3,1,C5,\r\n"
                                               "100nF,3,2,-1,,C5\r\n"
                                               "M3 screw,0,4,4,,\r\n"
                                               "TL072,0,1,1,U2,\r\n");
}

TEST_F(CompareTest, OptionsAnywhereAndTheTabDelimiter)
{
    // --compare stands between the two files, so it must not take the next word as its value:
    // old.BOM stays the old report and new.BOM the new one by their order alone.
    const auto result = Run({"-t", "old.BOM", "--compare", "new.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "newDiff.txt\nnewDiffCnt.txt\n");
    EXPECT_EQ(List("newDiff.txt"), "Comparison\r\nOld\told.BOM\tAMP REV1\r\nNew\tnew.BOM\tAMP REV2\r\n<now>\r\n\r\n"
                                   "Reference\tChange\tOld part\tNew part\tOld Footprint\tNew Footprint\r\n"
                                   "C2\tadded\t\t100n\t\t0603\r\n"
                                   "R10\tchanged\t10k\t22k\t0603\t0603\r\n");
    // The tab lists come instead of the comma ones, and a comparison writes none of the ordinary
    // lists of its reports.
    EXPECT_FALSE(Exists("newDiff.csv"));
    EXPECT_FALSE(Exists("newAll.txt"));
}

TEST_F(CompareTest, TheWorkbookInsteadWithX)
{
    const auto result = Run({"--compare", "-x", "old.BOM", "new.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "newDiff.xlsx\n");
    // A workbook is a ZIP archive, which begins with the bytes "PK". The check tells a real
    // workbook from a text list under the wrong name; the contents are not looked at.
    EXPECT_EQ(test::ReadBytes(dir / "newDiff.xlsx").substr(0, 2), "PK");
    EXPECT_FALSE(Exists("newDiff.csv"));
}

TEST_F(CompareTest, AReportComparedWithItselfSaysSo)
{
    // A symbolic link and a hard link to one report. Neither shares its name, so the warning can
    // only come from comparing the files themselves, not the words typed. The link's target is
    // relative to the folder it lies in.
    ASSERT_EQ(symlink("new.BOM", (dir / "link.BOM").c_str()), 0);
    ASSERT_EQ(link((dir / "new.BOM").c_str(), (dir / "hard.BOM").c_str()), 0);
    const struct {
        std::vector<std::string> args;
        std::string out;
        std::string warning;
    } cases[] = {
        {{"--compare", "new.BOM", "new.BOM"}, "newDiff.csv\nnewDiffCnt.csv\n", "new.BOM and new.BOM"},
        {{"--compare", "./new.BOM", "link.BOM"}, "linkDiff.csv\nlinkDiffCnt.csv\n", "./new.BOM and link.BOM"},
        {{"--compare", "hard.BOM", "new.BOM"}, "newDiff.csv\nnewDiffCnt.csv\n", "hard.BOM and new.BOM"},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.args);
        // Comparing a report with itself is only warned about: the lists are written and the exit
        // status stays 0.
        EXPECT_EQ(result.exitCode, 0) << c.warning;
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "warning: " + c.warning +
                                  " are the same report\n"
                                  "0 added, 0 removed, 0 changed; 0 parts with another quantity: no differences\n");
    }
    // Two files of the same bytes are two reports.
    test::WriteBytes(dir / "copy.BOM", newReport);
    EXPECT_EQ(Run({"--compare", "copy.BOM", "new.BOM"}).err,
              "0 added, 0 removed, 0 changed; 0 parts with another quantity: no differences\n");
}

// Parts without references (screws, a PCB) that are needed in another quantity are a
// difference, though no reference changed.
TEST_F(CompareTest, OnlyAQuantityThatDiffersIsADifference)
{
    const struct {
        const char* oldItems;
        const char* newItems;
        const char* summary;
    } cases[] = {
        {"1\t4\t\tM3 screw\r\n", "1\t6\t\tM3 screw\r\n", "0 added, 0 removed, 0 changed; 1 part with another quantity\n"},
        {"1\t1\tR1\t10k\r\n2\t1\t\tPCB\r\n", "1\t1\tR1\t10k\r\n", "0 added, 0 removed, 0 changed; 1 part with another quantity\n"},
        {"1\t4\t\tM3 screw\r\n", "1\t4\t\tM3 screw\r\n",
         "0 added, 0 removed, 0 changed; 0 parts with another quantity: no differences\n"},
    };
    for (const auto& c : cases) {
        test::WriteBytes(dir / "old.BOM", std::string("REV1\r\n") + c.oldItems);
        test::WriteBytes(dir / "new.BOM", std::string("REV2\r\n") + c.newItems);
        const auto result = Run({"--compare", "old.BOM", "new.BOM"});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, c.summary) << c.newItems;
    }
}

TEST_F(CompareTest, AWideItemMakesNoOtherItemWide)
{
    // One item of 2,000 extra fields in each report, then 2,000 items of distinct parts.
    for (const char* name : {"a", "b"}) {
        // X1 gets 2,000 fields beyond its part, and the part texts carry the report's name, so no
        // part of a.BOM occurs in b.BOM.
        std::string report = std::string("W\r\n\r\n1\t1\tX1\twide") + name;
        for (int f = 0; f < 2000; ++f) report += "\tv";
        report += "\r\n";
        for (int i = 2; i <= 2001; ++i) {
            report += std::to_string(i) + "\t1\tR" + std::to_string(i) + "\tp" + name + std::to_string(i) + "\r\n";
        }
        test::WriteBytes(dir / (std::string(name) + ".BOM"), report);
    }
    const auto result = Run({"--compare", "a.BOM", "b.BOM"});
    EXPECT_EQ(result.exitCode, 0);
    // X1 and R2 to R2001 all change, 2,001 references. Each report has 2,001 parts of its own, so
    // 4,002 parts change their quantity.
    EXPECT_EQ(result.err, "0 added, 0 removed, 2001 changed; 4002 parts with another quantity\n");
    const std::string empties(2000, ',');
    const std::string changes = List("bDiff.csv");
    // Each of the 2,000 extra columns appears twice here, old and new, so a narrow item ends in
    // 4,000 empty fields. The line ends and the start of R3's row pin the row at both sides: one
    // comma more or less fails.
    EXPECT_NE(changes.find("\r\nR2,changed,pa2,pb2" + std::string(4000, ',') + "\r\nR3,changed,"), std::string::npos);
    std::string wide = "X1,changed,widea,wideb";
    for (int f = 0; f < 2000; ++f) wide += ",v,v";
    EXPECT_NE(changes.find("\r\n" + wide + "\r\n"), std::string::npos);
    const std::string quantities = List("bDiffCnt.csv");
    // In the list by part each extra column appears once, hence 2,000 commas before the
    // quantities.
    EXPECT_NE(quantities.find("\r\npa2" + empties + ",1,0,-1,,R2\r\n"), std::string::npos);
    EXPECT_NE(quantities.find("\r\npb2001" + empties + ",0,1,1,R2001,\r\n"), std::string::npos);

    EXPECT_EQ(Run({"--purchase-list", "o.csv", "a.BOM", "b.BOM"}).exitCode, 0);
    const std::string purchase = test::ReadBytes(dir / "o.csv");
    // The same padding in a purchase list: 1 per board in a.BOM, an empty cell for b.BOM, then 1
    // needed, 0 spares, 1 to order.
    EXPECT_NE(purchase.find("\r\npa2" + empties + ",1,,1,0,1,a:R2\r\n"), std::string::npos);
    std::string wideb = "wideb";
    for (int f = 0; f < 2000; ++f) wideb += ",v";
    EXPECT_NE(purchase.find("\r\n" + wideb + ",,1,1,0,1,b:X1\r\n"), std::string::npos);
}

TEST_F(CompareTest, PartsMatchedByAPartNumberColumn)
{
    // The footprint taken for a part number: R10's new value keeps it in its part.
    const auto result = Run({"--compare", "--part-number=footprint", "old.BOM", "new.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Matched by footprint, 10k and 100n are one part: 3 + 1 = 4 in the old report, 2 + 2 + 1 = 5
    // in the new one, shown under the text 10k. The screws have no footprint and are matched by
    // their text. The column is found though its heading is spelt "Footprint".
    EXPECT_EQ(result.err, "1 added, 0 removed, 0 changed; 2 parts with another quantity\n");
    EXPECT_EQ(test::ListBody(List("newDiff.csv")), "Reference,Change,Old part,New part,Old Footprint,New Footprint\r\n"
                                                   "C2,added,,100n,,0603\r\n");
    EXPECT_EQ(test::ListBody(List("newDiffCnt.csv")), "Part,Footprint,Old qty,New qty,Difference,Added,Removed\r\n"
                                                      "10k,0603,4,5,1,C2,\r\n"
                                                      "M3 screw,,4,6,2,,\r\n");
    const std::pair<std::vector<std::string>, std::string> wrong[] = {
        {{"--part-number", "Footprint", "old.BOM"}, "--part-number needs --purchase-list or --compare"},
        {{"--compare", "--part-number=", "old.BOM", "new.BOM"}, "--part-number needs a column's heading name"},
    };
    for (const auto& [args, problem] : wrong) {
        const auto refused = Run(args);
        EXPECT_EQ(refused.exitCode, 2);
        // The usage text follows the problem, so only the first line is compared.
        EXPECT_EQ(refused.err.substr(0, refused.err.find('\n')), "kelvo-convert: " + problem);
    }
}

TEST_F(CompareTest, UsageErrors)
{
    // One file too few, one too many, each of the options that choose ordinary lists, and a
    // workbook together with a delimiter.
    const std::vector<std::string> cases[] = {
        {"--compare", "old.BOM"},
        {"--compare", "old.BOM", "new.BOM", "new.BOM"},
        {"--compare", "-a", "old.BOM", "new.BOM"},
        {"-c", "old.BOM", "new.BOM", "--compare"},
        {"--compare", "-x", "-t", "old.BOM", "new.BOM"},
    };
    for (const auto& args : cases) {
        const auto result = Run(args);
        EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.rfind("kelvo-convert: ", 0), 0u) << result.err;
    }
    // The 85 characters reach into the next line, which shows that the usage text follows the
    // problem without repeating it here.
    EXPECT_EQ(Run({"--compare", "old.BOM"}).err.substr(0, 85),
              "kelvo-convert: --compare takes two BOM files, the old one then the new one\nusage: kel");
    EXPECT_FALSE(Exists("newDiff.csv"));
}

TEST_F(CompareTest, AReportThatCannotBeReadWritesNothing)
{
    test::WriteBytes(dir / "bad.BOM", "T\r\n1\tx\tR1\tP\r\n");
    const auto result = Run({"--compare", "missing.BOM", "bad.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // The second report is still read after the first has failed, so one run names every problem.
    // Exit status 1 is a failure at work; 2 is kept for wrong usage.
    EXPECT_EQ(result.err, "missing.BOM: File Error... (missing.BOM: No such file or directory)\n"
                          "bad.BOM: 'x' is not a valid integer value (line 2)\n");
    EXPECT_FALSE(Exists("badDiff.csv"));
    EXPECT_FALSE(Exists("badDiffCnt.csv"));
}

TEST_F(CompareTest, ANegativeQuantityFailsItsReport)
{
    // Summed per part, -3 would hide three 10k parts of the other item.
    test::WriteBytes(dir / "neg.BOM", "T\r\n1\t3\tR1,R2,R3\t10k\r\n\r\n2\t-3\t\t10k\r\n");
    const auto result = Run({"--compare", "old.BOM", "neg.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "neg.BOM: negative quantity -3 (line 4)\n");
    EXPECT_FALSE(Exists("negDiff.csv"));
    EXPECT_FALSE(Exists("negDiffCnt.csv"));
}

TEST_F(CompareTest, AnOutputNeverReplacesAReportAndOneInUseIsLeftAlone)
{
    // The old report stands where the by-reference list would go.
    test::WriteBytes(dir / "newDiff.csv", oldReport);
    // A lock file of the kind a spreadsheet program leaves beside an open document. It alone marks
    // newDiffCnt.csv as being in use.
    test::WriteBytes(dir / ".~lock.newDiffCnt.csv#", "Some User,someone,host,14.12.2026 12:00,file:///x\n");
    test::WriteBytes(dir / "newDiffCnt.csv", "open in a spreadsheet");
    const auto result = Run({"--compare", "newDiff.csv", "new.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // Each list fails for its own reason and both reasons are printed: the first does not keep the
    // second from being tried.
    EXPECT_EQ(result.err.substr(0, 79),
              "new.BOM: File Error... (newDiff.csv: the list would replace the BOM newDiff.csv");
    EXPECT_NE(result.err.find("new.BOM: File in Use..."), std::string::npos) << result.err;
    EXPECT_EQ(test::ReadBytes(dir / "newDiff.csv"), oldReport);
    EXPECT_EQ(test::ReadBytes(dir / "newDiffCnt.csv"), "open in a spreadsheet");

    // Nor the new report itself, under another name.
    ASSERT_EQ(link((dir / "new.BOM").c_str(), (dir / "newDiff.txt").c_str()), 0);
    const auto itself = Run({"--compare", "-t", "old.BOM", "new.BOM"});
    EXPECT_EQ(itself.exitCode, 1);
    EXPECT_EQ(itself.out, "newDiffCnt.txt\n");
    // The other list and the summary still come out, though the exit status is 1.
    EXPECT_EQ(itself.err, "new.BOM: File Error... (newDiff.txt: the list would replace the BOM itself)\n"
                          "1 added, 0 removed, 1 changed; 4 parts with another quantity\n");
    EXPECT_EQ(test::ReadBytes(dir / "new.BOM"), newReport);
}

}  // namespace
}  // namespace kelvo
