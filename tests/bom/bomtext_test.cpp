/*
 * Checks the text helpers one by one on literal inputs: what counts as a digit, how texts are
 * ordered, where a path is cut and when a list field is quoted. The natural order exists in three
 * forms, a less-than, a signed comparison that ignores ASCII letter case and a byte key drawn from
 * a cursor. One test holds the keys against the other two forms, so a change to one of them must
 * be made in all. The tests share no state and need no order.
 */
#include "bomtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvo {
namespace {

TEST(IsDigitChar, OnlyAsciiDigits)
{
    // The cast turns 128 to 255 into negative values where char is signed; none of them may pass
    // for a digit.
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(IsDigitChar(static_cast<char>(c)), c >= '0' && c <= '9') << c;
    }
}

TEST(NaturalLess, DigitRunsByValueOtherBytesByValueShorterFirst)
{
    // Each text comes before every text after it.
    const std::vector<std::string> ordered = {
        "",
        "1",
        "9",
        "10",
        "C1",
        "C1A",
        "C2",
        "C2-1",
        "C2-2",
        "C2-10",
        "C10",
        "R2",
        "R10",
        "R010",
        "R11",
        "R99999999999999999999",          // more digits than 64 bits hold
        "R100000000000000000000",
        "R0100000000000000000000",
        "R100000000000000000001",
        "U1",
        "u1",
        "\xc2\xb5",                      // bytes above 127 after ASCII
    };
    // Every pair is tried in both directions and each text against itself, because std::sort needs
    // a strict order. Equal values are no tie: R10 and R010 are both 10, and the shorter text goes
    // first.
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        EXPECT_FALSE(NaturalLess(ordered[i], ordered[i])) << ordered[i];
        for (std::size_t j = i + 1; j < ordered.size(); ++j) {
            EXPECT_TRUE(NaturalLess(ordered[i], ordered[j])) << ordered[i] << " < " << ordered[j];
            EXPECT_FALSE(NaturalLess(ordered[j], ordered[i])) << ordered[j] << " < " << ordered[i];
        }
    }
}

TEST(NaturalLess, RunsOfHundredsOfDigitsByTheirLength)
{
    // Past 254 digits a run's length takes five bytes of the key instead of one.
    const std::vector<std::string> ordered = {
        "R" + std::string(254, '9'),
        "R1" + std::string(254, '0'),
        "R1" + std::string(254, '0') + "A",
        "R2" + std::string(254, '0'),
        "R1" + std::string(255, '0'),
        "R1" + std::string(256 * 256, '0'),
    };
    // The number of digits decides before the digits do: 254 nines come before a 1 with 254 zeros,
    // which has 255 digits. The last run has 65537 digits, so its length needs more than two
    // bytes.
    for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
        EXPECT_TRUE(NaturalLess(ordered[i], ordered[i + 1])) << i;
        EXPECT_FALSE(NaturalLess(ordered[i + 1], ordered[i])) << i;
    }
}

TEST(NaturalCompareFolded, AsNaturalLessWithAsciiLettersInLowerCase)
{
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"100uF", "100UF", 0},
        {"R01", "r1", 0},   // leading zeros aside too
        {"a", "B", -1},
        {"C2", "c10", -1},  // digit runs by value
        {"Z", "a", 1},
        {"[", "A", -1},     // 'A' compares as 'a', after '['
        {"\xc3\x89", "\xc3\xa9", -1},  // only ASCII letters fold
        {"10k", "10k ", -1},
    };
    // Only the sign of the result counts, and swapping the arguments must turn it round.
    for (const auto& c : cases) {
        const int order = NaturalCompareFolded(c.a, c.b);
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " vs " << c.b;
        const int reverse = NaturalCompareFolded(c.b, c.a);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
    }
}

// The comparison sorts by the cursor's keys, every other order compares texts directly:
// both must be the one order, case folded or not.
TEST(NaturalKeyCursor, ItsKeysOrderTextsAsTheyCompare)
{
    const std::string longRun = "R" + std::string(300, '7');
    const std::vector<std::string> texts = {"", "R", "r", "R1", "R01", "R001", "R2", "R10", "R1A", "R1a", "C1", "C1/",
                                            "C1:", "R 1", "R0", "R00", "10k", "10K", "1k", "U1.2", "U1.10", "9",
                                            "a9b", "A10b", longRun, longRun + "1", "R" + std::string(254, '9'),
                                            "\xc2\xb5", "R\xff"};
    // Draws the whole key of a text until Next returns false. std::string compares its chars as
    // unsigned, so key bytes above 127 sort after the lower ones.
    const auto keyOf = [](const std::string& text, bool fold) {
        std::string key;
        NaturalKeyCursor cursor(text, fold);
        for (unsigned char byte = 0; cursor.Next(byte);) key += static_cast<char>(byte);
        return key;
    };
    const auto sign = [](int n) { return n < 0 ? -1 : n > 0 ? 1 : 0; };
    for (const std::string& a : texts) {
        for (const std::string& b : texts) {
            const int keys = sign(keyOf(a, false).compare(keyOf(b, false)));
            // Equal keys do not mean equal texts: R1 and R01 differ only in a leading zero, so the
            // shorter comes first, and texts of one length are settled by their bytes. The folded
            // comparison has no such tie-break and gives 0.
            const int byKeys = keys != 0 ? keys : a.size() != b.size() ? (a.size() < b.size() ? -1 : 1) : sign(a.compare(b));
            EXPECT_EQ(NaturalLess(a, b), byKeys < 0) << a << " / " << b;
            EXPECT_EQ(sign(NaturalCompareFolded(a, b)), sign(keyOf(a, true).compare(keyOf(b, true)))) << a << " / " << b;
        }
    }
}

TEST(BaseName, CutsTheFileNamesExtensionOnly)
{
    // A dot counts only after the last slash, and only the last dot there, so /rev.2/amp stays
    // whole and amp.v2.BOM keeps its .v2. A name such as .BOM is all extension and leaves nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/user/rev.2/amp.BOM", "/home/user/rev.2/amp"},
        {"/pcb/amp.v2.BOM", "/pcb/amp.v2"},
        {"/pcb/amp", "/pcb/amp"},
        {"/pcb/.BOM", "/pcb/"},
        {"/rev.2/amp", "/rev.2/amp"},
        {"amp.bom", "amp"},
        {".BOM", ""},
        {"", ""},
    };
    for (const auto& [path, base] : cases) EXPECT_EQ(BaseName(path), base) << path;
}

TEST(FieldQuoting, QuotesOnlyWhatWouldSpill)
{
    struct Case {
        const char* field;
        char delimiter;
        const char* written;
    };
    // The delimiter in use decides: a comma spills only in a comma list and a tab only in a tab
    // list, while quotes and line ends spill in both. Quotes inside are doubled, so a lone quote
    // becomes four.
    const Case cases[] = {
        {"10k", ',', "10k"},
        {"", ',', ""},
        {"CONN,2P", ',', "\"CONN,2P\""},
        {"CONN,2P", '\t', "CONN,2P"},
        {"J1\tCONN", '\t', "\"J1\tCONN\""},
        {"J1\tCONN", ',', "J1\tCONN"},
        {"5\" LCD", '\t', "\"5\"\" LCD\""},
        {"\"", ',', "\"\"\"\""},
        {"a\rb", ',', "\"a\rb\""},
        {"a\nb", ',', "\"a\nb\""},
    };
    for (const Case& c : cases) {
        const FieldQuoting quoting(c.delimiter);
        EXPECT_EQ(quoting.Needed(c.field) ? FieldQuoting::Quoted(c.field) : c.field, c.written) << c.field;
    }
}

// Fields are looked at (and short ones copied) several bytes at a time: a special byte is
// seen at every place of every length, and no other byte (high bytes, bytes next to the
// special ones) is taken for one. The field is cut from a larger buffer, so that nothing past its end is read
// as its own.
TEST(FieldQuoting, SeesASpecialByteAtEveryPlace)
{
    for (const char delimiter : {',', '\t'}) {
        const FieldQuoting quoting(delimiter);
        std::string plain;
        for (int b = 1; b < 256; ++b) {
            const char c = static_cast<char>(b);
            if (c != '"' && c != '\r' && c != '\n' && c != delimiter) plain += c;
        }
        for (std::size_t size = 0; size <= 24; ++size) {
            for (std::size_t from = 0; from + size <= plain.size(); from += 7) {
                // A quote stands on either side of the field, so a look past its end would find
                // one and fail the test.
                std::string buffer = "\"" + plain.substr(from, size) + "\"";
                const std::string_view field(buffer.data() + 1, size);
                EXPECT_FALSE(quoting.Needed(field)) << "size " << size << " from " << from;
                char copy[FieldQuoting::kShortField] = {};
                if (size <= FieldQuoting::kShortField) {
                    EXPECT_TRUE(quoting.CopyUnlessNeeded(field, copy)) << "size " << size << " from " << from;
                    EXPECT_EQ(std::string_view(copy, size), field);
                }
                for (std::size_t at = 0; at < size; ++at) {
                    for (const char special : {'"', '\r', '\n', delimiter}) {
                        const char kept = buffer[1 + at];
                        // The field is a view of the buffer, so it sees this byte at once. The old
                        // byte goes back afterwards, so that only one place is special at a time.
                        buffer[1 + at] = special;
                        EXPECT_TRUE(quoting.Needed(field)) << "size " << size << " at " << at << " byte " << int(special);
                        if (size <= FieldQuoting::kShortField) {
                            EXPECT_FALSE(quoting.CopyUnlessNeeded(field, copy)) << "size " << size << " at " << at;
                        }
                        buffer[1 + at] = kept;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace kelvo
