#include "settings.h"

#include "paths.h"
#include "textfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string_view>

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

std::string AbsoluteBomPath(const std::string& bomPath)
{
    if (bomPath.empty() || bomPath[0] == '/') return bomPath;
    // The current folder is the one Kelvo started in (neither Kelvo nor its dialog changes
    // it), named as the user's shell names it ($PWD) when that is the same folder, so that
    // the links the user went through stay in the path.
    char* folder = get_current_dir_name();
    if (folder == nullptr) return std::string();
    std::string path = folder;
    std::free(folder);
    std::string_view rest = bomPath;
    while (rest.substr(0, 2) == "./") {
        rest.remove_prefix(2);
        while (!rest.empty() && rest[0] == '/') rest.remove_prefix(1);
    }
    if (path.back() != '/') path += '/';
    return path.append(rest);
}

void SaveLastBom(std::string settingsPath, std::string bomPath)
{
    // One line cannot hold a path with a line break: the previous one stays.
    if (bomPath.find_first_of("\r\n") != std::string::npos) return;
    const std::string absolute = AbsoluteBomPath(bomPath);
    if (absolute.empty() && !bomPath.empty()) return;
    TextWriter out;
    if (out.Open(settingsPath) != OpenResult::Opened) return;
    out.Write(absolute + "\n");
    out.Close();  // a failed write only means the dialog starts empty next time
}

}  // namespace kelvo
