/*
 * Fixes the rules by which the lines of a parts list become titles, headings and items, with
 * tables of input lines and expected fields. Taking off quotes and dropping padding tabs are
 * tested alone first, then as the line readers combine them with splitting at tabs and commas.
 * Lists of fields are compared as one joined string, with a separate count in places where an
 * empty result would be ambiguous.
 */
#include "bomline.h"
#include "convert.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

/// Fields joined by "|", so that an empty field still shows.
std::string Joined(const std::vector<std::string>& fields)
{
    std::string joined;
    // No fields and one empty field both join to an empty string, so a test that must tell them
    // apart checks the size as well.
    for (std::size_t i = 0; i < fields.size(); ++i) joined += (i > 0 ? "|" : "") + fields[i];
    return joined;
}

TEST(Unquoted, TakesOffTheQuotesASpreadsheetPutsOn)
{
    // Quotes come off only when they enclose the whole field and each quote inside is doubled.
    // "5"" LCD" loses its outer pair and gives 5" LCD, while "a"b" has a single quote inside and
    // stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"U4,U5,U6", "U4,U5,U6"},
        {"\"U4,U5,U6\"", "U4,U5,U6"},
        {"\"PMV65XP,215\"", "PMV65XP,215"},
        {"\"5\"\" LCD\"", "5\" LCD"},
        {"\"\"\"\"", "\""},
        {"\"\"", ""},
        {"\"", "\""},
        {"\"\"\"", "\"\"\""},                                       // a lone quote inside
        {"\"Quoted\" board \"X\"", "\"Quoted\" board \"X\""},      // quotes, but not a quoted field
        {"\"a\"b\"", "\"a\"b\""},
        {"\"open", "\"open"},
        {"close\"", "close\""},
        {"", ""},
    };
    for (const auto& [field, unquoted] : cases) {
        std::string storage;
        EXPECT_EQ(Unquoted(field, storage), unquoted) << field;
    }
}

TEST(DropPadding, DropsTabsAtTheEndOnly)
{
    EXPECT_EQ(DropPadding("\t\tC5\t\t\t"), "\t\tC5");
    EXPECT_EQ(DropPadding("\t\t\t"), "");
    EXPECT_EQ(DropPadding("R1 \t"), "R1 ");
    EXPECT_EQ(DropPadding(""), "");
}

TEST(ReadTitleLine, PaddingQuotesCommasAndTheIdRule)
{
    // The ID rule is applied after unquoting: "ID,Board" in quotes becomes ID,Board, then ID
    // Board, then xID Board. It depends on case, so Id stays.
    const std::pair<const char*, const char*> cases[] = {
        {"Board,Rev 1", "Board Rev 1"},
        {"\"Board,Rev 1\"\t\t\t\t", "Board Rev 1"},
        {"\"Board \"\"A\"\"\"", "Board \"A\""},
        {"\"Quoted\" board \"X\"", "\"Quoted\" board \"X\""},
        {"ID,Board\t", "xID Board"},
        {"\"ID,Board\"", "xID Board"},
        {"Id,Board", "Id Board"},
        {"a\tb\t", "a\tb"},
        {"\t\t", ""},
    };
    for (const auto& [line, title] : cases) EXPECT_EQ(ReadTitleLine(line), title) << line;
}

TEST(ReadHeadingLine, FieldsUnquotedWithoutPadding)
{
    EXPECT_EQ(Joined(ReadHeadingLine("Item\tQuantity\tReference\tPart\tPCB Footprint")),
              "Item|Quantity|Reference|Part|PCB Footprint");
    EXPECT_EQ(Joined(ReadHeadingLine("\"Item\"\tQuantity\tReference\t\"Part, value\"\t\t\t")),
              "Item|Quantity|Reference|Part, value");
    EXPECT_EQ(Joined(ReadHeadingLine("Item\t\tReference\tPart\t\tNote")), "Item||Reference|Part||Note");
    EXPECT_EQ(ReadHeadingLine("").size(), 1U);
}

TEST(ReadItemLine, ReferencesPartTextAndExtraFields)
{
    struct Case {
        const char* line;
        const char* refs;
        const char* part;
        const char* extra;
    };
    // A piece that ends at a comma counts even when empty, but the piece after the last comma
    // needs at least two characters: X,Y gives X, and C3,C4, gives two references. Fields after
    // the part go to Extra with inner empty ones kept, so 10k, an empty field and DNP give |DNP.
    const Case cases[] = {
        {"1\t3\tR1,R2,R3\t10K", "R1|R2|R3", "10K", ""},
        {"1\t1\tJ1\tCONN,2P", "J1", "CONN,2P", ""},             // commas after the references are text
        {"71\t1\tSW53\t,", "SW53", ",", ""},
        {"49\t1\tR3\t0,DNM", "R3", "0,DNM", ""},
        {"2\t1\tX\tXTAL", "", "XTAL", ""},                      // one character last: no reference
        {"2\t1\tX,Y\tXTAL", "X", "XTAL", ""},                   // one character before a comma counts
        {"3\t2\tR5,R6", "R5|R6", "", ""},
        {"4\t1\tR7\t", "R7", "", ""},
        {"5\t1\t,,R8\tDIODE", "||R8", "DIODE", ""},             // empty pieces before commas count
        {"5\t3\tC3,C4,\t10u", "C3|C4", "10u", ""},
        {"6\t1\tR9\tPART\tNOTE", "R9", "PART", "NOTE"},
        {"1\t2\tC1,C2\t100n\tc0603", "C1|C2", "100n", "c0603"},
        {"1\t1\tR1\t\t\tc0603", "R1", "", "|c0603"},
        {"1\t1\tR1\t10k\t\tDNP", "R1", "10k", "|DNP"},
        {"7\t1\t\t\t", "", "", ""},                            // padding only
        {"1\t1\t\tXTAL", "", "XTAL", ""},
        {"1\t1\tR1\t10k\t\t\t", "R1", "10k", ""},
        {"1\t3\t\"U4,U5,U6\"\t\"PMV65XP,215\"\t\t\t", "U4|U5|U6", "PMV65XP,215", ""},
        {"1\t1\t\"R1\"\t\"5\"\" LCD\"\t\"c,0805\"", "R1", "5\" LCD", "c,0805"},
        {"1\t1\tR1\t\"Quoted\" board \"X\"", "R1", "\"Quoted\" board \"X\"", ""},
        {"1\t1\tR1 ,R2 \tP ", "R1 |R2 ", "P ", ""},
    };
    // Sharing it shows that nothing is left over from the line before: the case with c,0805 is
    // followed by one whose Extra must be empty.
    Item item;  // one for all lines, as the reader uses it
    for (const Case& c : cases) {
        EXPECT_EQ(ReadItemLine(c.line, item), std::nullopt) << c.line;
        EXPECT_EQ(Joined(item.Refs), c.refs) << c.line;
        EXPECT_EQ(item.Part, c.part) << c.line;
        EXPECT_EQ(Joined(item.Extra), c.extra) << c.line;
    }
    EXPECT_EQ(ReadItemLine("12\t-3\tR1\tP", item), std::nullopt);
    EXPECT_EQ(item.No, 12);
    EXPECT_EQ(item.Qty, -3);
}

TEST(ReadItemLine, NumbersThatAreNoIntegersAreTheConversionError)
{
    // A number needs a tab after it to count: in the first case the quantity 1 ends the line and
    // is reported as empty, not as 1.
    const std::pair<const char*, const char*> cases[] = {
        {"7\t1", "''"},
        {"9", "''"},
        {"8\tx\tR1\tP", "'x'"},
        {"12a\t1\tR1\tP", "'12a'"},
        {"1\t\t\tR1\tP", "''"},
    };
    for (const auto& [line, named] : cases) {
        Item item;
        const Result result = ReadItemLine(line, item);
        // A Result that holds a value is a failure. The assertion ends the test here because the
        // next checks dereference it.
        ASSERT_TRUE(result) << line << " was read";
        EXPECT_EQ(result->kind, Failure::Kind::ConversionError);
        EXPECT_EQ(result->Text(), std::string(named) + " is not a valid integer value");
    }
}

TEST(ReadContinuationLine, ReferencesAfterTheIndentation)
{
    struct Case {
        const char* line;
        const char* refs;
        std::size_t count;
    };
    // The first two characters are skipped whatever they are, so Total 25 gives tal 25. Three tabs
    // are all padding and give nothing, while -- leaves one empty reference. Unlike in an item
    // line, a last piece of one character is kept: three spaces give one space.
    const Case cases[] = {
        {"\t\tC45,C47,", "C45|C47", 2},
        {"  C4,C5", "C4|C5", 2},
        {"\t\tC5\t\t\t", "C5", 1},
        {"\t\t\"C45,C47\"\t\t", "C45|C47", 2},
        {"\t\t\t", "", 0},                      // padding alone: an empty line
        {"--", "", 1},                          // one empty reference
        {"Total 25", "tal 25", 1},
        {"   ", " ", 1},
        {" 2\t1\tR2,R3\tQ", "\t1\tR2|R3\tQ", 2},  // tabs inside are text
        {"\t\tC1,,C2", "C1||C2", 3},
    };
    std::vector<std::string> refs;
    for (const Case& c : cases) {
        // Cleared so that each count covers one line only.
        refs.clear();
        ReadContinuationLine(c.line, refs);
        EXPECT_EQ(Joined(refs), c.refs) << c.line;
        EXPECT_EQ(refs.size(), c.count) << c.line;
    }
}

}  // namespace
}  // namespace kelvo
