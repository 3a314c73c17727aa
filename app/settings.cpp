#include "settings.h"

#include "paths.h"
#include "textfile.h"
#include "textlines.h"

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
    // No path is longer than PATH_MAX - 1 bytes: a first line longer than that, its line
    // end and a CR before it is no path, and the rest of a huge file is never read.
    constexpr std::size_t longest = PATH_MAX + 1;
    std::string bytes;
    if (ReadFileStart(settingsPath, longest + 1, bytes)) return std::string();
    const std::size_t end = bytes.find('\n');
    if (end == std::string::npos ? bytes.size() > longest : end >= longest) return std::string();
    TextLines lines(bytes);
    std::string_view line;
    if (!lines.Next(line) || line.size() >= PATH_MAX) return std::string();
    return std::string(line);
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
    if (out.Open(settingsPath)) return;
    out.Write(absolute + "\n");
    // A failed write only means the dialog starts empty next time.
    [[maybe_unused]] const Result closed = out.Close();
}

}  // namespace kelvo
