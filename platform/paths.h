#pragma once

#include <string>

namespace kelvo {

/// The folder part of a path: everything up to and including its last "/"; the empty
/// text when the path holds no "/".
std::string ExtractFilePath(const std::string& path);

/// The file name of a path: everything after its last "/" (the whole path where it holds
/// none; "" where it ends in "/").
std::string ExtractFileName(const std::string& path);

/// Where a path's file is: the folder to open ("." for a bare name, "/" at the root) and
/// the name in it ("" where the path ends in "/").
struct FolderAndName {
    std::string folder;
    std::string name;
};
FolderAndName SplitPath(const std::string& path);

/// True for an existing regular file (or a link to one); false for a folder.
bool FileExists(const std::string& path);

/// The running executable's full path, from /proc/self/exe; empty if it cannot be read.
std::string ExecutablePath();

}  // namespace kelvo
