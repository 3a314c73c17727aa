#include "settings.h"

#include "paths.h"
#include "textfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

namespace kelvo {

std::string SettingsPath(const std::string& exeName)
{
    const std::string folder = ExtractFilePath(exeName);
    const std::string beside = folder + "Kelvo.INF";
    // The system's program folders belong to the package manager, which must be able to
    // take Kelvo away whole: no file of the user's goes there, not even when root runs it.
    const bool systemFolder = folder == "/usr/bin/" || folder == "/usr/local/bin/";
    if (!systemFolder && (FileExists(beside) || access(folder.empty() ? "." : folder.c_str(), W_OK) == 0)) {
        return beside;
    }

    // A system-wide install: the user's own configuration folder, as the XDG rules say.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    if (config != nullptr && config[0] == '/') {
        base = config;
    } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
        base = std::string(home) + "/.config";
    } else {
        return beside;  // nowhere better: the last BOM is not remembered
    }
    mkdir(base.c_str(), 0700);
    mkdir((base + "/kelvo").c_str(), 0700);
    return base + "/kelvo/Kelvo.INF";
}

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
