#include "settings.h"

#include "textfile.h"

#include <climits>

namespace kelvo {

std::string LoadLastBom(std::string settingsPath)
{
    TextReader in;
    if (in.Open(settingsPath) != OpenResult::Opened) return std::string();
    // No path is longer than PATH_MAX - 1 bytes; a longer first line is no path, and the
    // rest of a huge file is never read.
    std::string line;
    if (!in.ReadLine(line, PATH_MAX + 1) || line.size() >= PATH_MAX) return std::string();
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
