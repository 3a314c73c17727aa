#pragma once

#include <string>
#include <vector>

namespace kelvo::test {

/// A fresh folder under the system's temporary folder, removed with everything in it
/// when the object goes.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& Path() const { return path_; }
    /// The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
/// The file's bytes; the empty text when it cannot be read.
std::string ReadBytes(const std::string& path);
/// The text with line 3 (the date-time line of a list file) replaced by "<now>".
std::string MaskDateLine(const std::string& text);

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// Runs the program with the arguments in the folder and waits for it to end.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder);

}  // namespace kelvo::test
