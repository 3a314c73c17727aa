// Tables of any shape through both writers, and the part key every output that merges
// parts across reports shares with the parts-count list.

#include "bomtest.h"
#include "listtable.h"
#include "partkey.h"
#include "table.h"
#include "writers.h"

#include <unordered_map>

namespace kelvo {
namespace {

using TableTest = test::BomTest;

// Eight pairs, four delimiters by two kinds of list, must agree between file and string. The
// two-character ";;" and the line feed take the comparison beyond the usual comma and tab.
TEST_F(TableTest, FormattedListHasTheBytesOfTheWrittenFile)
{
    ASSERT_EQ(Read(test::footprintReport), "");
    bom.Items.back().Extra = {"a,\"b\"\nc"};  // quotes and a line feed inside a field
    for (const std::string delimiter : {",", "\t", ";;", "\n"}) {
        for (const ListTable::Kind kind : {ListTable::Kind::AllParts, ListTable::Kind::PartsCount}) {
            const ListTable table(kind, bom, "/pcb/a\nb.BOM", "05/06/24 14:03:09");
            ASSERT_EQ(Text(WriteList(table, dir / "list.csv", delimiter)), "");
            // FormatList has to replace what the string holds: if it appended, "left over" would
            // stand before the title and the comparison would fail.
            std::string bytes = "left over";
            ASSERT_EQ(Text(FormatList(table, delimiter, bytes)), "");
            EXPECT_EQ(bytes, test::ReadBytes(dir / "list.csv")) << delimiter;
        }
    }
}

// A table filled by hand comes out as its block lines, an empty line, the headings and the rows,
// each ended by CR LF. The origins of the cells leave no trace in this text.
TEST_F(TableTest, AFilledTableOfAnyShapeIsWrittenAsAList)
{
    FilledTable table("Purchase list");
    table.AddBlockLine("Purchase list");
    table.AddBlockLine({Cell::Of("/pcb/amp.BOM", Cell::Origin::Path), Cell::OfReport("AMP", 0), Cell::OfNumber(3)});
    // This is one of the two empty lines expected below. The other separates the block from the
    // headings and comes without being added.
    table.AddBlockLine("", Cell::Origin::Own);
    table.AddBlockLine("05/06/24 14:03:09", Cell::Origin::Date);
    for (const char* column : {"Part", "Needed", "References"}) table.AddColumn(column);
    table.NewRow();
    table.AddText("10k, 1%");
    table.AddNumber(-12);
    // The argument is a temporary string that is gone after this statement, so R1,R2 can only
    // reach the output if the table keeps its own copy. Its comma also makes the field quoted.
    table.AddText(std::string(1, 'R') + "1,R2");
    table.NewRow();  // an empty row
    table.NewRow();
    // Short rows are not padded: the line is C1 alone, without the two commas that three columns
    // would give.
    table.Add(Cell::OfReport("C1", 1));  // fewer cells than columns
    std::string bytes;
    ASSERT_EQ(Text(FormatList(table, ",", bytes)), "");
    EXPECT_EQ(bytes, "Purchase list\r\n"
                     "/pcb/amp.BOM,AMP,3\r\n"
                     "\r\n"
                     "05/06/24 14:03:09\r\n"
                     "\r\n"
                     "Part,Needed,References\r\n"
                     "\"10k, 1%\",-12,\"R1,R2\"\r\n"
                     "\r\n"
                     "C1\r\n");
    ASSERT_EQ(Text(WriteList(table, dir / "p.csv", ",")), "");
    EXPECT_EQ(test::ReadBytes(dir / "p.csv"), bytes);
}

TEST_F(TableTest, TooWideATableIsRefusedInMemoryToo)
{
    FilledTable table("Wide");
    // The loop includes c equal to MaxColumns and so adds one column more than the limit. The
    // headings alone are enough for the refusal; there is no row.
    for (std::size_t c = 0; c <= Table::MaxColumns; ++c) table.AddColumn("x");
    std::string bytes;
    EXPECT_EQ(Detail(FormatList(table, ",", bytes)), "File Error... " + Table::TooManyColumns());
}

/// The cells of every sheet of a workbook as openpyxl reads them: "Sheet!A1=<type>:<value>"
/// lines, <type> n for a number, s for a text; the bold and frozen header row as "Sheet
/// header A6 bold, frozen A7".
std::string WorkbookCells(const std::string& path)
{
    // Cells without a value are skipped, so an empty cell shows as a missing coordinate. A Python
    // str is printed as s and any other type as n.
    const std::string script =
        "import sys, openpyxl\n"
        "book = openpyxl.load_workbook(sys.argv[1])\n"
        "for sheet in book.worksheets:\n"
        "    for row in sheet.iter_rows():\n"
        "        for cell in row:\n"
        "            if cell.value is None: continue\n"
        "            kind = 's' if isinstance(cell.value, str) else 'n'\n"
        "            bold = ' bold' if cell.font.b else ''\n"
        "            print(f'{sheet.title}!{cell.coordinate}={kind}:{cell.value}{bold}')\n"
        "    print(f'{sheet.title} frozen {sheet.freeze_panes} filter {sheet.auto_filter.ref}')\n";
    const test::ProcessResult run = test::RunProcess("/usr/bin/python3", {"-c", script, path}, ".");
    // EXPECT and not ASSERT, since ASSERT returns without a value and does not compile in a
    // function that returns a string.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    return run.out;
}

// The index given with a cell of a report is that report's position in the list handed to
// WriteWorkbook: 0 is utf8, 1 is cp1252. The two orders must match, or a cell is decoded by the
// other report's rule.
TEST_F(TableTest, EachCellOfAWorkbookIsDecodedByTheRuleOfItsReport)
{
    // One report all UTF-8, one in CP1252; a mark of the second (0x81) does not decode.
    TBomFile utf8;
    TBomFile cp1252;
    ASSERT_EQ(Text(utf8.Parse("Caf\xc3\xa9\r\nItem\tQuantity\tReference\tPart\tNote\r\n1\t1\tR1\t\xc3\xa9\tx\r\n")), "");
    ASSERT_EQ(Text(cp1252.Parse("Caf\xe9\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tR1\t\xe9\x81\r\n")), "");
    FilledTable table("Purchase list");
    table.AddBlockLine("Purchase list");
    table.AddBlockLine(utf8.Title, Cell::Origin::Report, 0);
    table.AddBlockLine(cp1252.Title, Cell::Origin::Report, 1);
    table.AddColumn("Part");
    table.AddColumn("Note", Cell::Origin::Report, 0);
    table.AddColumn("Needed");
    table.NewRow();
    table.Add(Cell::OfReport(utf8.Items[0].Part, 0));
    table.Add(Cell::OfReport(utf8.Items[0].Extra[0], 0));
    table.AddNumber(3);
    table.NewRow();
    table.Add(Cell::OfReport(cp1252.Items[0].Part, 1));
    // Text that looks like a number has to stay text: as a number, 0603 would lose its leading
    // zero.
    table.AddText("0603");
    table.AddNumber(2);

    FilledTable second("Second");
    second.AddColumn("Only");

    std::vector<Undecoded> undecoded;
    const std::string book = dir / "p.xlsx";
    ASSERT_EQ(Detail(WriteWorkbook({&table, &second}, {{&utf8, dir / "a.BOM"}, {&cp1252, dir / "b.BOM"}}, book,
                                   "CP1252", undecoded)),
              "");
    // Three block lines take rows 1 to 3 and row 4 stays empty, so the headings are in row 5, the
    // pane freezes at A6 and the filter covers A5:C7. The second sheet has no block, which puts
    // its headings in row 1.
    EXPECT_EQ(WorkbookCells(book), "Purchase list!A1=s:Purchase list\n"
                                   "Purchase list!A2=s:Caf\xc3\xa9\n"
                                   "Purchase list!A3=s:Caf\xc3\xa9\n"
                                   "Purchase list!A5=s:Part bold\n"
                                   "Purchase list!B5=s:Note bold\n"
                                   "Purchase list!C5=s:Needed bold\n"
                                   "Purchase list!A6=s:\xc3\xa9\n"
                                   "Purchase list!B6=s:x\n"
                                   "Purchase list!C6=n:3\n"
                                   "Purchase list!A7=s:\xc3\xa9\xef\xbf\xbd\n"
                                   "Purchase list!B7=s:0603\n"
                                   "Purchase list!C7=n:2\n"
                                   "Purchase list frozen A6 filter A5:C7\n"
                                   "Second!A1=s:Only bold\n"
                                   "Second frozen A2 filter A1\n");
    // There is one entry for each report, in their order, even where everything decoded; the
    // warning is then empty. In the second report only 0x81 counts, as both 0xE9 bytes decode.
    ASSERT_EQ(undecoded.size(), 2u);
    EXPECT_EQ(UndecodedWarning(undecoded[0], "CP1252", book, "--encoding names another code page"), "");
    EXPECT_EQ(UndecodedWarning(undecoded[1], "CP1252", book, "--encoding names another code page"),
              "warning: not UTF-8 text, read as CP1252: 1 character could not be read and shows as U+FFFD in p.xlsx "
              "(--encoding names another code page)");

    // A sheet name no spreadsheet takes is the failure's reason; the older workbook stays.
    FilledTable badName("Parts [old]");
    EXPECT_EQ(Detail(WriteWorkbook({&badName}, {}, book, "CP1252", undecoded)),
              "File Error... " + book + ": Worksheet name cannot contain invalid characters: '[ ] : * ? / \\'");
    EXPECT_NE(WorkbookCells(book).find("Second!A1=s:Only bold"), std::string::npos);
}

// Columns are matched by name, and a repeated name by its occurrence. amp gives Footprint, Value,
// Value as columns 0 to 2; psu's first Value goes to 1, its Footprint to 0, its second Value to 2,
// and MPN becomes 3.
TEST_F(TableTest, PartKeysMatchExtraColumnsByNameAndCompareAsThePartsCountList)
{
    TBomFile amp;
    TBomFile psu;
    ASSERT_EQ(Text(amp.Parse("AMP\r\nItem\tQuantity\tReference\tPart\tFootprint\tValue\tValue\r\n"
                             "1\t1\tR1\t10k\tr0603\t\t\r\n"
                             "2\t1\tR2\t10k\tr0603\r\n"          // the same part: missing fields are empty
                             "3\t1\tR3\t10k\tr0805\r\n"          // another footprint: another part
                             "4\t1\tR4\t10k\tr0603\ta\tb\r\n"
                             "5\t1\tR5\t10k \tr0603\r\n")),      // bytes compare exactly
              "");
    ASSERT_EQ(Text(psu.Parse("PSU\r\nItem\tQuantity\tReference\tPart\tValue\tFootprint\tValue\tMPN\r\n"
                             "1\t1\tR1\t10k\t\tr0603\r\n"        // the same part as amp's R1
                             "2\t1\tR2\t10k\ta\tr0603\tb\r\n"    // the same as amp's R4
                             "3\t1\tR3\t10k\t\tr0603\t\tX1\r\n"  // a column amp lacks
                             "4\t1\tR4\t10k\r\n")),
              "");
    ExtraColumnsByName columns;
    ASSERT_EQ(columns.Add(amp), 0u);
    ASSERT_EQ(columns.Add(psu), 1u);
    EXPECT_EQ(columns.Names(), (std::vector<std::string>{"Footprint", "Value", "Value", "MPN"}));
    // npos marks a column the report lacks. Otherwise FieldOf gives the index in the item's Extra,
    // so Footprint is 1 in psu.
    EXPECT_EQ(columns.FieldOf(0, 3), std::string_view::npos);
    EXPECT_EQ(columns.FieldOf(1, 0), 1u);
    EXPECT_EQ(columns.Field(1, psu.Items[2], 3), "X1");

    const auto key = [&](std::size_t r, std::size_t item) {
        return PartKeys(columns, r).Of((r == 0 ? amp : psu).Items[item]);
    };
    // Which items are one part: the same group number.
    const std::pair<PartKey, int> cases[] = {
        {key(0, 0), 1}, {key(0, 1), 1}, {key(0, 2), 2}, {key(0, 3), 3}, {key(0, 4), 4},
        {key(1, 0), 1}, {key(1, 1), 3}, {key(1, 2), 5}, {key(1, 3), 6},
    };
    // Equal keys must also hash alike. emplace leaves an existing entry alone, so at finds the
    // group stored by the first equal key, and the nine keys end as six entries.
    std::unordered_map<PartKey, int, PartKey::Hash> first;
    for (const auto& [k, group] : cases) {
        for (const auto& [other, otherGroup] : cases) {
            EXPECT_EQ(k == other, group == otherGroup) << k.Part << " " << group << " / " << otherGroup;
        }
        first.emplace(k, group);
        EXPECT_EQ(first.at(k), group);
    }
    EXPECT_EQ(first.size(), 6u);

    // Within one report the key agrees with the parts-count list's own comparison.
    for (const Item& a : amp.Items) {
        for (const Item& b : amp.Items) {
            EXPECT_EQ(PartKeys(columns, 0).Of(a) == PartKeys(columns, 0).Of(b), SamePart(a, b));
        }
    }

    // Only the columns both reports have: the MPN no longer tells psu's R3 apart.
    const std::vector<std::size_t> shared = {0, 1, 2};
    // With column 3 left out, both keys come down to 10k, r0603 and two empty values.
    EXPECT_EQ(PartKeys(columns, 1, shared).Of(psu.Items[2]), PartKeys(columns, 0, shared).Of(amp.Items[0]));
}

TEST_F(TableTest, APartKeyHoldsOnlyTheFieldsItsItemHas)
{
    // One item of 16,384 extra fields makes as many columns; the other items have one or none.
    std::string text = "WIDE\r\n1\t1\tX1\twide";
    for (std::size_t f = 0; f < Table::MaxColumns; ++f) text += "\tv";
    // The 100 tabs after the third item's part make 100 extra fields: 99 empty ones and x in
    // column 99.
    text += "\r\n2\t1\tR2\t10k\r\n3\t1\tR3\t10k" + std::string(100, '\t') + "x\r\n";
    TBomFile wide;
    ASSERT_EQ(Text(wide.Parse(text)), "");
    ExtraColumnsByName columns;
    columns.Add(wide);
    ASSERT_EQ(columns.Names().size(), Table::MaxColumns);
    std::vector<std::size_t> all(Table::MaxColumns);
    for (std::size_t c = 0; c < all.size(); ++c) all[c] = c;
    // The keys are built over all columns by default and over an explicit list of the same
    // columns; both ways have to stay small.
    for (const PartKeys& keys : {PartKeys(columns, 0), PartKeys(columns, 0, all)}) {
        const PartKey none = keys.Of(wide.Items[1]);
        EXPECT_EQ(none, (PartKey{"10k", {}}));
        EXPECT_LT(none.Extra.capacity(), 64u) << "no room kept for the columns the item lacks";
        const PartKey one = keys.Of(wide.Items[2]);
        // The item has 100 extra fields, so a capacity below 64 means the empty ones before x are
        // not stored.
        EXPECT_LT(one.Extra.capacity(), 64u);
        EXPECT_NE(one, none);
    }
}

}  // namespace
}  // namespace kelvo
