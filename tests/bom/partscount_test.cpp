/*
 * Fills a parts table, from rows or by reading report text, writes the parts count list and
 * compares it with the exact text expected. Together the cases settle when neighbouring items
 * share a line, how its quantity and reference prefix come about, and how separator, report name
 * and table size affect the output.
 */
#include "bomtest.h"


namespace kelvo {
namespace {

using PartsCountTest = test::BomTest;

// R7 and R8 both belong to item 3, so its quantity 4 counts once; R20 of item 4 adds 2, giving 6.
// A shared line takes the number and prefix of its first row, so R1, RN1, R2 and R3 show as R.
TEST_F(PartsCountTest, NeighbouringRowsWithTheSamePartTextShareALine)
{
    const std::vector<std::string> none;
    Fill({{3, 4, "R7", "10k", none, 1}, {3, 4, "R8", "10k", none, 1}, {4, 2, "R20", "10k", none, 2},  // one line
          {5, 1, "C1", "1u", none, 3},
          {6, 1, "R30", "10k", none, 4},                                    // not a neighbour: own line
          {7, 1, "R31", "10K", none, 5}, {8, 1, "R32", "10K ", none, 6},      // case and blanks count
          {9, 1, "R33", "10K ", none, 7},
          {10, 3, "R1", "1k", none, 8}, {10, 3, "RN1", "1k", none, 8}, {10, 3, "R2", "1k", none, 8},
          {10, 3, "R3", "1k", none, 8},
          {11, 1, "123", "X", none, 9}, {12, 1, "", "Y", none, 10}});
    ASSERT_EQ(Text(WritePartsCount(dir / "b.BOM", ",")), "");
    EXPECT_EQ(Body("bCnt.csv"), "No.,ref,part,Q'ty\r\n"
                                "3,R,10k,6\r\n"
                                "5,C,1u,1\r\n"
                                "6,R,10k,1\r\n"
                                "7,R,10K,1\r\n"
                                "8,R,10K ,2\r\n"
                                "10,R,1k,3\r\n"
                                "11,,X,1\r\n"
                                "12,,Y,1\r\n");
}

// Items 6, 7 and 8 give 9 + 2 + 1 = 12 although they hold only 8 references: the quantity column
// is summed, not the references.
TEST_F(PartsCountTest, MergedItemsShowTheSumOfTheirQuantities)
{
    // Each item line counts once, with its continuation lines; differing extra fields
    // keep items apart.
    ASSERT_EQ(Read("T\r\nItem\tQuantity\tReference\tPart\tPCB Footprint\r\n"
                   "2\t2\t\"C1,C12\"\t100uf/16V\tc7343\t\t\t\r\n"
                   "4\t2\t\"C4,C5\"\t10uf/16V\tc7343\t\t\t\r\n"
                   "5\t3\t\"C6,C8,C25\"\t10uf/16V\tc0805\t\t\t\r\n"
                   "6\t9\tR1,R2,R3,\t10k\tr0603\r\n"
                   "\t\tR4,R5\r\n"
                   "7\t2\tR6,R7\t10k\tr0603\r\n"
                   "8\t1\tR8\t10k\tr0603\t\r\n"
                   "9\t1\tR9\t1k\tr0603\r\n"     // only the first with a footprint
                   "10\t1\tR10\t1k\r\n"
                   "11\t1\tR11\t2k\r\n"           // only the second
                   "12\t1\tR12\t2k\tr0402\r\n"
                   "13\t2\tC13,R14\t3k\r\n"),     // the prefix of the first reference
              "");
    ASSERT_EQ(Text(WritePartsCount(dir / "m.BOM", ",")), "");
    EXPECT_EQ(Body("mCnt.csv"), "No.,ref,part,Q'ty,PCB Footprint\r\n"
                                "2,C,100uf/16V,2,c7343\r\n"
                                "4,C,10uf/16V,2,c7343\r\n"
                                "5,C,10uf/16V,3,c0805\r\n"
                                "6,R,10k,12,r0603\r\n"
                                "9,R,1k,1,r0603\r\n"
                                "10,R,1k,1,\r\n"
                                "11,R,2k,1,\r\n"
                                "12,R,2k,1,r0402\r\n"
                                "13,C,3k,2,\r\n");
}

TEST_F(PartsCountTest, ItemsWithoutReferencesKeepTheirLine)
{
    // A purchasing list made from the count list must still hold the board and its screws.
    ASSERT_EQ(Read("T\r\n"
                   "1\t1\tR1\tPCB\r\n"          // merged with the item after it
                   "2\t1\t\tPCB\r\n"
                   "3\t2\t\tSCREW\r\n"          // merged with the item before it: no prefix
                   "4\t1\tS1\tSCREW\r\n"
                   "5\t1\tX\tNUT\t\t\r\n"       // alone; a one-character reference is none
                   "6\t2\t\tSPACER\r\n"         // its references on a continuation line
                   "\t\tP1,P2\r\n"
                   "7\t1\t\tNUT\r\n"),
              "");
    ASSERT_EQ(Text(WritePartsCount(dir / "n.BOM", "\t")), "");
    // Items 3 and 4 sum to 3, but the prefix stays empty because the first of them has no
    // reference. The two NUT items are not neighbours and stay apart.
    EXPECT_EQ(Body("nCnt.txt"), "No.\tref\tpart\tQ'ty\r\n"
                                "1\tR\tPCB\t2\r\n"
                                "3\t\tSCREW\t3\r\n"
                                "5\t\tNUT\t1\r\n"
                                "6\tP\tSPACER\t2\r\n"
                                "7\t\tNUT\t1\r\n");
    // The same table gives one line per reference here, each with quantity 1, so items without a
    // reference drop out.
    ASSERT_EQ(Text(WriteAllParts(dir / "n.BOM", "\t")), "");
    EXPECT_EQ(Body("nAll.txt"), "ref\tpart\tQ'ty\r\nR1\tPCB\t1\r\nS1\tSCREW\t1\r\nP1\tSPACER\t1\r\nP2\tSPACER\t1\r\n");
}

TEST_F(PartsCountTest, SharesTheFramingOfTheAllPartsList)
{
    // A field is quoted only if it holds the separator in use: the part with a comma in the .csv
    // list, the reference with a tab in the .txt list.
    Fill({{1, 1, "J1\tCONN", "2P"}, {-2, -7, "R1", "10k, 1%"}});
    ASSERT_EQ(Text(WritePartsCount(dir / "rev.2.BOM", ",")), "");
    EXPECT_EQ(Body("rev.2Cnt.csv"), "No.,ref,part,Q'ty\r\n1,J1\tCONN,2P,1\r\n-2,R,\"10k, 1%\",-7\r\n");
    ASSERT_EQ(Text(WritePartsCount(dir / "rev.2.BOM", "\t")), "");
    EXPECT_EQ(Body("rev.2Cnt.txt"), "No.\tref\tpart\tQ'ty\r\n1\t\"J1\tCONN\"\t2P\t1\r\n-2\tR\t10k, 1%\t-7\r\n");
    // The missing folder is not created, and the message names the list rather than the report.
    EXPECT_EQ(Detail(WritePartsCount(dir / "missing/amp.BOM", ",")),
              "File Error... " + (dir / "missing/ampCnt.csv") + ": No such file or directory");
}

TEST_F(PartsCountTest, EmptyAndFullTables)
{
    Fill({});
    ASSERT_EQ(Text(WritePartsCount(dir / "none.BOM", ",")), "");
    EXPECT_EQ(Body("noneCnt.csv"), "No.,ref,part,Q'ty\r\n");

    Fill({{1, 1, "R1", "10k"}});
    ASSERT_EQ(Text(WritePartsCount(dir / "one.BOM", ",")), "");
    EXPECT_EQ(Body("oneCnt.csv"), "No.,ref,part,Q'ty\r\n1,R,10k,1\r\n");

    bom.Items.clear();
    // Makes 9999 items. The part text is the index, so no neighbours merge, and the last line is
    // number 9999 with part 9998.
    for (std::int32_t i = 0; i < bom.MaxParts - 1; ++i) bom.Items.push_back({i + 1, 1, {"R"}, std::to_string(i), {}});
    ASSERT_EQ(Text(WritePartsCount(dir / "full.BOM", ",")), "");
    const std::string body = Body("fullCnt.csv");
    const std::string last = "\r\n9998,R,9997,1\r\n9999,R,9998,1\r\n";
    // Compares only the tail; substr would throw if the body were shorter than that.
    EXPECT_EQ(body.substr(body.size() - last.size()), last);
}

// Digits before another character stay: C1A is kept whole and U3-1 loses only its last 1. The byte
// 0xd9 is negative where char is signed, and must still count as no digit.
TEST(RefPrefix, DropsTrailingDigitsOnly)
{
    const std::pair<const char*, const char*> cases[] = {
        {"R12", "R"}, {"TP10", "TP"}, {"U3-1", "U3-"}, {"C1A", "C1A"},
        {"123", ""},  {"", ""},       {"R\xd9", "R\xd9"},
    };
    for (const auto& [ref, prefix] : cases) EXPECT_EQ(TBomFile::RefPrefix(ref), prefix) << ref;
}

}  // namespace
}  // namespace kelvo
