#include "settings.h"

#include "paths.h"
#include "textfile.h"

namespace kelvo {

std::string LoadLastBom(std::string settingsPath)
{
    if (!FileExists(settingsPath)) return std::string();
    TextReader in;
    if (in.Open(settingsPath) != OpenResult::Opened) return std::string();
    std::string line;
    if (!in.ReadLine(line)) return std::string();
    return line;
}

void SaveLastBom(std::string settingsPath, std::string bomPath)
{
    TextWriter out;
    if (out.Open(settingsPath) != OpenResult::Opened) return;
    out.Write(bomPath + "\n");
    out.Close();  // a failed write only means the dialog starts empty next time
}

}  // namespace kelvo
