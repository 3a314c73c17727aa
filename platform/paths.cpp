/*
 * Splits paths at their last slash, tests for files and finds the running executable.
 */
#include "paths.h"

#include <sys/stat.h>

#include <climits>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace kelvo {

std::string ExtractFilePath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string ExtractFileName(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

FolderAndName SplitPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    // For "/a.BOM" the slash is the root itself, so the folder stays "/" rather than becoming
    // empty.
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

bool FileExists(const std::string& path)
{
    struct stat info {};
    // stat follows links: a link to a folder or to nothing gives false.
    return stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string ExecutablePath()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::string();
        // readlink cuts a long path without an error, so only a length below the buffer's size
        // proves that the path is complete. It adds no terminating null, hence the explicit
        // length.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        }
        buffer.resize(buffer.size() * 2);  // the path did not fit: try a larger buffer
    }
}

}  // namespace kelvo
