/*
 * Checks the all-parts and parts-count lists byte for byte as they lie on disk. The tests fill the
 * fixture's bom, directly, with Fill or by Read, then call WriteAllParts or WritePartsCount with a
 * BOM path in dir. That path is the second line of the list and the base of its file name; the BOM
 * itself need not exist. The list is then read back, and List shows its date line as <now>. An
 * empty Text means success, and Detail holds the reason of a failure.
 */
#include "bomtest.h"
#include "datetime.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>

namespace kelvo {
namespace {

using WriteListTest = test::BomTest;

// The delimiter also picks the extension, .txt for a tab and .csv for a comma. The all-parts list
// has a row of quantity 1 for each reference; the parts-count list has one row for the whole item,
// so R1, R2 and R15 become R with 3.
TEST_F(WriteListTest, BothListsWithEitherDelimiter)
{
    FillAmpBoard();
    const std::string header = "AMP BOARD REV2\r\n" + (dir / "amp.BOM") + "\r\n<now>\r\n\r\n";
    const struct {
        bool allParts;
        const char* delimiter;
        const char* file;
        const char* lines;
    } cases[] = {
        {true, "\t", "ampAll.txt",
         "ref\tpart\tQ'ty\r\nR1\t10k\t1\r\nR2\t10k\t1\r\nR15\t10k\t1\r\nC1\t0.1u\t1\r\nC12\t0.1u\t1\r\n"},
        {true, ",", "ampAll.csv",
         "ref,part,Q'ty\r\nR1,10k,1\r\nR2,10k,1\r\nR15,10k,1\r\nC1,0.1u,1\r\nC12,0.1u,1\r\n"},
        {false, "\t", "ampCnt.txt",
         "No.\tref\tpart\tQ'ty\r\n1\tR\t10k\t3\r\n2\tC\t0.1u\t2\r\n"},
        {false, ",", "ampCnt.csv",
         "No.,ref,part,Q'ty\r\n1,R,10k,3\r\n2,C,0.1u,2\r\n"},
    };
    for (const auto& c : cases) {
        const Result written = c.allParts ? WriteAllParts(dir / "amp.BOM", c.delimiter)
                                          : WritePartsCount(dir / "amp.BOM", c.delimiter);
        EXPECT_EQ(Text(written), "");
        EXPECT_EQ(List(c.file), header + c.lines);
    }
}

TEST_F(WriteListTest, DateLineIsTheMomentOfWriting)
{
    FillAmpBoard();
    const auto localTime = [](int hour, int minute, int second) {
        // mktime may change the struct it is given, so it needs a variable. It takes the time as
        // local, which keeps the expected line the same in any time zone.
        std::tm moment = test::May6th2024(hour, minute, second);
        return std::mktime(&moment);
    };
    const std::pair<std::time_t, std::string> cases[] = {
        {localTime(14, 3, 9), "05/06/24 14:03:09"},
        {localTime(0, 0, 0), "05/06/24"},  // midnight: the date alone
    };
    for (const auto& [now, line] : cases) {
        // SetClock returns the clock it replaces, which goes back in before the checks so that
        // later tests do not see the fixed time.
        const Clock previous = SetClock([now = now] { return now; });
        EXPECT_EQ(Text(WriteAllParts(dir / "amp.BOM", ",")), "");
        EXPECT_EQ(Text(WritePartsCount(dir / "amp.BOM", "\t")), "");
        SetClock(previous);
        const std::string header = "AMP BOARD REV2\r\n" + (dir / "amp.BOM") + "\r\n" + line + "\r\n\r\n";
        EXPECT_EQ(test::ReadBytes(dir / "ampAll.csv").substr(0, header.size()), header);
        EXPECT_EQ(test::ReadBytes(dir / "ampCnt.txt").substr(0, header.size()), header);
    }
}

TEST_F(WriteListTest, ListGoesBesideTheBomEvenWithDotsInFolders)
{
    Fill({{1, 1, "R1", "10k"}});
    mkdir((dir / "rev.2").c_str(), 0700);
    EXPECT_EQ(Text(WriteAllParts(dir / "rev.2/amp.BOM", ",")), "");
    EXPECT_NE(test::ReadBytes(dir / "rev.2/ampAll.csv"), "");
    // Only the last extension is dropped: amp.v2.BOM gives amp.v2All.csv. A name without one, like
    // noext, just has the suffix added.
    EXPECT_EQ(Text(WriteAllParts(dir / "amp.v2.BOM", ",")), "");
    EXPECT_NE(test::ReadBytes(dir / "amp.v2All.csv"), "");
    EXPECT_EQ(Text(WriteAllParts(dir / "noext", "\t")), "");
    EXPECT_NE(test::ReadBytes(dir / "noextAll.txt"), "");
}

TEST_F(WriteListTest, FieldsThatWouldSpillAreQuoted)
{
    bom.Title = "Board \"A\"";
    // What needs quotes depends on the delimiter: the field with the tab is quoted only in the tab
    // list, "10k, 1%" and the path only in the comma list. A field that holds quotes is quoted in
    // both, with its quotes doubled.
    Fill({{1, 1, "J1\tCONN", "2P"}, {2, 1, "R1", "10k, 1%"}, {3, 1, "C1", "say \"hi\""}});
    ASSERT_EQ(Text(WriteAllParts(dir / "a,b.BOM", "\t")), "");
    EXPECT_EQ(List("a,bAll.txt"),
              "\"Board \"\"A\"\"\"\r\n" + (dir / "a,b.BOM") + "\r\n<now>\r\n\r\n"
              "ref\tpart\tQ'ty\r\n"
              "\"J1\tCONN\"\t2P\t1\r\nR1\t10k, 1%\t1\r\nC1\t\"say \"\"hi\"\"\"\t1\r\n");
    ASSERT_EQ(Text(WriteAllParts(dir / "a,b.BOM", ",")), "");
    EXPECT_EQ(List("a,bAll.csv"),
              "\"Board \"\"A\"\"\"\r\n\"" + (dir / "a,b.BOM") + "\"\r\n<now>\r\n\r\n"
              "ref,part,Q'ty\r\n"
              "J1\tCONN,2P,1\r\nR1,\"10k, 1%\",1\r\nC1,\"say \"\"hi\"\"\",1\r\n");
}

TEST_F(WriteListTest, ALineFeedInThePathGoesOutAsCrLf)
{
    // kelvo-convert takes any file name, a line feed included; the path's field is quoted
    // and its line feed written as CR LF, as everywhere in the lists.
    bom.Title = "T";
    Fill({{1, 1, "R1", "10k"}});
    const std::string bomPath = dir / "a\nb.BOM";
    const std::string quotedPath = "\"" + dir.Path() + "/a\r\nb.BOM\"";
    const struct {
        const char* delimiter;
        const char* allParts;
        const char* partsCount;
        const char* allBody;
        const char* countBody;
    } cases[] = {
        {",", "a\nbAll.csv", "a\nbCnt.csv", "ref,part,Q'ty\r\nR1,10k,1\r\n", "No.,ref,part,Q'ty\r\n1,R,10k,1\r\n"},
        {"\t", "a\nbAll.txt", "a\nbCnt.txt", "ref\tpart\tQ'ty\r\nR1\t10k\t1\r\n",
         "No.\tref\tpart\tQ'ty\r\n1\tR\t10k\t1\r\n"},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(Text(WriteAllParts(bomPath, c.delimiter)), "");
        ASSERT_EQ(Text(WritePartsCount(bomPath, c.delimiter)), "");
        for (const auto& [list, body] : {std::pair{c.allParts, c.allBody}, std::pair{c.partsCount, c.countBody}}) {
            const std::string text = test::ReadBytes(dir / list);
            // 3 is the length of the title line, T with CR LF, and 2 that of the CR LF after the
            // path. The date is not compared here; the next check takes up again at the headings,
            // counted from the end of the file.
            EXPECT_EQ(text.substr(0, 3 + quotedPath.size() + 2), "T\r\n" + quotedPath + "\r\n") << list;
            EXPECT_EQ(text.substr(text.size() - std::string(body).size()), body) << list;
        }
    }
}

TEST_F(WriteListTest, EveryRowOfTheTableIsWritten)
{
    bom.Title = "";
    Fill({{1, 1, "R1", "10k"}});
    ASSERT_EQ(Text(WriteAllParts(dir / "one.BOM", ",")), "");
    EXPECT_EQ(List("oneAll.csv"), "\r\n" + (dir / "one.BOM") + "\r\n<now>\r\n\r\nref,part,Q'ty\r\nR1,10k,1\r\n");

    // A report without items still gives a list: the block and the headings, with no row.
    Fill({});
    ASSERT_EQ(Text(WriteAllParts(dir / "none.BOM", ",")), "");
    EXPECT_EQ(List("noneAll.csv"), "\r\n" + (dir / "none.BOM") + "\r\n<now>\r\n\r\nref,part,Q'ty\r\n");

    // Item 0 and the items after it, and an item without references in the count list.
    ASSERT_EQ(Read("T\n1\t1\tR1\tP\n0\t2\tR2,R3\tQ\n2\t1\t\tPCB rev A\n3\t4\t\tM3 screw\n4\t1\tX\tXTAL\n"
                   "5\t1\tR5\tP\n"),
              "");
    // Items keep their order and numbers, 0 included. An item without references has no row in the
    // all-parts list but keeps one in the parts count, with an empty ref and its own quantity,
    // such as 4 for the screws. The reference X, which has no number, shows in neither list,
    // though its item is still counted.
    ASSERT_EQ(Text(WriteAllParts(dir / "z.BOM", ",")), "");
    ASSERT_EQ(Text(WritePartsCount(dir / "z.BOM", ",")), "");
    EXPECT_EQ(Body("zAll.csv"), "ref,part,Q'ty\r\nR1,P,1\r\nR2,Q,1\r\nR3,Q,1\r\nR5,P,1\r\n");
    EXPECT_EQ(Body("zCnt.csv"), "No.,ref,part,Q'ty\r\n1,R,P,1\r\n0,R,Q,2\r\n2,,PCB rev A,1\r\n3,,M3 screw,4\r\n"
                                "4,,XTAL,1\r\n5,R,P,1\r\n");

    ASSERT_EQ(Read(test::ReportOfReferences(9999)), "");
    ASSERT_EQ(Text(WriteAllParts(dir / "full.BOM", ",")), "");
    const std::string full = Body("fullAll.csv");
    // That is 9,999 rows and the heading line.
    EXPECT_EQ(std::count(full.begin(), full.end(), '\n'), 10000);
    const std::string last = "\r\nR9998,10k,1\r\nR9999,10k,1\r\n";
    EXPECT_EQ(full.substr(full.size() - last.size()), last);
}

TEST_F(WriteListTest, FailedOpenIsFileErrorAndLeavesTheFileAlone)
{
    Fill({{1, 1, "R1", "10k"}});
    mkdir((dir / "ampAll.csv").c_str(), 0700);
    test::WriteBytes(dir / "bAll.csv", "old list");
    // Replacing a file by rename asks for no right to the file itself, so the refusal has to come
    // from the list's own mode. Mode bits do not hold back root, so this case needs an ordinary
    // user.
    chmod((dir / "bAll.csv").c_str(), 0444);
    EXPECT_EQ(Detail(WriteAllParts(dir / "amp.BOM", ",")), "File Error... " + (dir / "ampAll.csv") + ": Is a directory");
    EXPECT_EQ(Detail(WriteAllParts(dir / "b.BOM", ",")), "File Error... " + (dir / "bAll.csv") + ": Permission denied");
    EXPECT_EQ(test::ReadBytes(dir / "bAll.csv"), "old list");
    EXPECT_EQ(Text(WriteAllParts(dir / "missing/amp.BOM", ",")), "File Error...");
}

TEST_F(WriteListTest, FullDiskIsFileErrorAndKeepsTheOldList)
{
    test::WriteBytes(dir / "ampAll.csv", "old list");
    // Each row is R,P,1 with CR LF, 7 bytes, so 9,999 of them take 69,993 bytes and cannot fit
    // under the limit of 50,000.
    bom.Items.assign(1, {7, 1, std::vector<std::string>(9999, "R"), "P", {}});
    const test::FileSizeLimit fullDisk(50000);
    EXPECT_EQ(Detail(WriteAllParts(dir / "amp.BOM", ",")), "File Error... " + (dir / "ampAll.csv") + ": File too large");
    EXPECT_EQ(test::ReadBytes(dir / "ampAll.csv"), "old list");
    // The old list is the only name left, so the failed attempt leaves no partial file beside it.
    EXPECT_EQ(test::FolderNames(dir.Path()), std::vector<std::string>{"ampAll.csv"});
}

TEST_F(WriteListTest, ExistingListIsReplaced)
{
    // The old content is far longer than the new list, so writing over it without cutting it off
    // would leave x's at the end.
    test::WriteBytes(dir / "ampAll.csv", std::string(100000, 'x'));
    Fill({{1, 1, "R1", "10k"}});
    ASSERT_EQ(Text(WriteAllParts(dir / "amp.BOM", ",")), "");
    EXPECT_EQ(List("ampAll.csv"), "\r\n" + (dir / "amp.BOM") + "\r\n<now>\r\n\r\nref,part,Q'ty\r\nR1,10k,1\r\n");
}

TEST_F(WriteListTest, ExtraColumnsOfARealReportInBothLists)
{
    const struct {
        const char* delimiter;
        const char* allParts;
        const char* partsCount;
    } cases[] = {
        {",",
         "ref,part,Q'ty,PCB Footprint\r\n"
         "C1,100n,1,c0603\r\nC2,100n,1,c0603\r\nC3,10u,1,c0805\r\nC4,10u,1,c0805\r\nC5,10u,1,c0805\r\n"
         "U1,LM358,1,\r\n",
         "No.,ref,part,Q'ty,PCB Footprint\r\n1,C,100n,2,c0603\r\n2,C,10u,3,c0805\r\n3,U,LM358,1,\r\n"},
        {"\t",
         "ref\tpart\tQ'ty\tPCB Footprint\r\n"
         "C1\t100n\t1\tc0603\r\nC2\t100n\t1\tc0603\r\nC3\t10u\t1\tc0805\r\nC4\t10u\t1\tc0805\r\n"
         "C5\t10u\t1\tc0805\r\nU1\tLM358\t1\t\r\n",
         "No.\tref\tpart\tQ'ty\tPCB Footprint\r\n1\tC\t100n\t2\tc0603\r\n2\tC\t10u\t3\tc0805\r\n"
         "3\tU\tLM358\t1\t\r\n"},
    };
    // Both forms of the report must give the same lists. U1 has no footprint, yet its row still
    // ends in a delimiter, so it has as many fields as the headings.
    for (const char* report : {test::footprintReport, test::footprintReportResaved}) {
        ASSERT_EQ(Read(report), "");
        for (const auto& c : cases) {
            const std::string header = "Board Rev 1\r\n" + (dir / "amp.BOM") + "\r\n<now>\r\n\r\n";
            ASSERT_EQ(Text(WriteAllParts(dir / "amp.BOM", c.delimiter)), "");
            EXPECT_EQ(List(AllPartsPath("amp.BOM", c.delimiter)), header + c.allParts);
            ASSERT_EQ(Text(WritePartsCount(dir / "amp.BOM", c.delimiter)), "");
            EXPECT_EQ(List(PartsCountPath("amp.BOM", c.delimiter)), header + c.partsCount);
        }
    }
}

TEST_F(WriteListTest, ExtraFieldsArePaddedNamedAndQuoted)
{
    bom.Title = "T";
    bom.Headings = {"Item", "Quantity", "Reference", "Part", "Foot, print"};
    // The item with the most extra fields sets the number of extra columns, here three. Only the
    // first of them has a heading, so the others are named by their position in the report, after
    // the four fixed columns: Column 6 and Column 7.
    Fill({{1, 1, "R1", "10k", std::vector<std::string>{"r0603", "x", "DNP"}, 1},
          {2, 1, "C1", "1u"},
          {3, 1, "C2", "1u", std::vector<std::string>{"c,0805"}, 3}});
    ASSERT_EQ(Text(WriteAllParts(dir / "x.BOM", ",")), "");
    EXPECT_EQ(Body("xAll.csv"), "ref,part,Q'ty,\"Foot, print\",Column 6,Column 7\r\n"
                                "R1,10k,1,r0603,x,DNP\r\nC1,1u,1,,,\r\nC2,1u,1,\"c,0805\",,\r\n");
}

TEST_F(WriteListTest, ReadThenWriteTheExample)
{
    ASSERT_EQ(Read(test::ReadBytes(KELVO_EXAMPLES_DIR "/amp.BOM")), "");
    ASSERT_EQ(Text(WriteAllParts(dir / "amp.BOM", ",")), "");
    const std::string list = List("ampAll.csv");
    EXPECT_EQ(list.substr(0, list.find("<now>")),
              "AMP BOARD         Revised: Monday  May 06  2024\r\n" + (dir / "amp.BOM") + "\r\n");
    EXPECT_NE(list.find("\r\nref,part,Q'ty\r\nC1,100nF,1\r\nC2,100nF,1\r\n"), std::string::npos);
    EXPECT_NE(list.find("\r\nR14,10k,1\r\nR15,4.7k,1\r\nR16,4.7k,1\r\nU1,NE5532,1\r\n"), std::string::npos);
    // 13 is the length of U1,NE5532,1 with its CR LF, so this also checks that nothing follows the
    // last row.
    EXPECT_EQ(list.substr(list.size() - 13), "U1,NE5532,1\r\n");
}

}  // namespace
}  // namespace kelvo
