// The name an output and a report are matched by before the guard looks at the disk: on a
// file system that ignores letter case (a USB stick, a Windows share), "AMP.TXT" is "amp.txt".

#include "reportguard.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(FoldedName, TheFileNameInAsciiLowerCase)
{
    const std::pair<const char*, const char*> cases[] = {
        {"amp.BOM", "amp.bom"},
        {"AMP.TXT", "amp.txt"},
        {"/pcb/Rev B/Amp.Csv", "amp.csv"},        // the folders are no part of it
        {"../PCB/aMP", "amp"},
        {"\xc3\x84MP.xlsx", "\xc3\x84mp.xlsx"},   // only ASCII letters fold: a UTF-8 name keeps its bytes
        {"\xc4MP.XLSX", "\xc4mp.xlsx"},           // and a name that is not UTF-8 too
        {"@[`{Z.BOM", "@[`{z.bom"},               // the bytes beside A-Z and a-z stay
        {"pcb/", ""},
    };
    for (const auto& [path, folded] : cases) EXPECT_EQ(FoldedName(path), folded) << path;
}

}  // namespace
}  // namespace kelvo
