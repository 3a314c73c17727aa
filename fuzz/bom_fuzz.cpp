// Feeds arbitrary bytes to the reader as a report held in memory and, when it reads, writes
// both lists with both delimiters and the workbook, decoding in a code page chosen by the
// input. One TBomFile serves every input, as in the window.

#include "bomfile.h"
#include "convert.h"
#include "listtable.h"
#include "writers.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

struct Workspace {
    Workspace()
    {
        char pattern[] = "/tmp/kelvo-fuzz-XXXXXX";
        folder = mkdtemp(pattern);
        bomPath = folder + "/fuzz.BOM";
    }
    // libFuzzer ends the process with exit(), which runs this: the folder goes too.
    ~Workspace()
    {
        for (const char* name : {"/fuzzAll.csv", "/fuzzAll.txt", "/fuzzCnt.csv", "/fuzzCnt.txt", "/fuzz.xlsx"}) {
            std::remove((folder + name).c_str());
        }
        rmdir(folder.c_str());
    }
    std::string folder;
    std::string bomPath;
    kelvo::TBomFile bom;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Workspace work;
    if (work.bom.Parse(std::string_view(reinterpret_cast<const char*>(data), size))) return 0;
    using kelvo::ListTable;
    const ListTable allParts(ListTable::Kind::AllParts, work.bom, work.bomPath, "05/06/24 14:03:09");
    const ListTable partsCount(ListTable::Kind::PartsCount, work.bom, work.bomPath, "05/06/24 14:03:09");
    for (const char* delimiter : {",", "\t"}) {
        if (kelvo::WriteList(allParts, kelvo::AllPartsPath(work.bomPath, delimiter), delimiter)) std::abort();
        if (kelvo::WriteList(partsCount, kelvo::PartsCountPath(work.bomPath, delimiter), delimiter)) std::abort();
    }
    const char* const encodings[] = {"CP1252", "CP932", "GBK", "CP1251"};
    std::string warning;
    if (kelvo::WriteWorkbook({&allParts, &partsCount}, work.bom, work.bomPath, kelvo::WorkbookPath(work.bomPath),
                             encodings[size % 4], warning)) {
        std::abort();
    }
    return 0;
}
