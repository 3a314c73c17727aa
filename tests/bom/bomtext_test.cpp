#include "bomtext.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(IsDigitChar, OnlyAsciiDigits)
{
    for (int c = 0; c < 256; ++c) {
        EXPECT_EQ(IsDigitChar(static_cast<char>(c)), c >= '0' && c <= '9') << c;
    }
}

TEST(BaseName, CutsTheFileNamesExtensionOnly)
{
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

}  // namespace
}  // namespace kelvo
