// Feeds arbitrary bytes to the reader as a BOM file and, when it reads, writes both lists
// with both delimiters. One TBomFile serves every input, as in the window, so rows left
// by an earlier input are in play too.

#include "bomfile.h"
#include "convert.h"
#include "message.h"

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
        kelvo::SetMessageSink([](const std::string&) {});
    }
    // libFuzzer ends the process with exit(), which runs this: the folder goes too.
    ~Workspace()
    {
        for (const char* name : {"/fuzz.BOM", "/fuzzAll.csv", "/fuzzAll.txt", "/fuzzCnt.csv", "/fuzzCnt.txt"}) {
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
    std::FILE* file = std::fopen(work.bomPath.c_str(), "wb");
    if (file == nullptr) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
    std::fclose(file);

    std::string result;
    try {
        result = work.bom.ReadBom(work.bomPath);
    } catch (const kelvo::EConvertError&) {
        return 0;
    }
    if (!result.empty()) return 0;
    for (const char* delimiter : {",", "\t"}) {
        if (!work.bom.WriteAllParts(work.bomPath, delimiter).empty()) std::abort();
        if (!work.bom.WritePartsCount(work.bomPath, delimiter).empty()) std::abort();
    }
    return 0;
}
