#pragma once

#include <ctime>
#include <ostream>
#include <string>
#include <vector>

#if __has_include("failure.h")
#include "failure.h"

namespace kelvo {
/// A failure as a test shows it: its texts and report.
inline void PrintTo(const Failure& failure, std::ostream* out)
{
    *out << "Failure{" << failure.Text() << " | " << failure.Detail() << " | report " << failure.report << "}";
}
}  // namespace kelvo
#endif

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
/// The local time of May 6th, 2024, at this time of day.
std::tm May6th2024(int hour, int minute, int second);

/// A list file's lines from its column header line on: what follows the header block.
std::string ListBody(const std::string& list);
/// Whether anything (a file, a folder, a link) is at the path.
bool Exists(const std::string& path);

struct ProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// How a process is started besides its arguments.
struct ProcessSetup {
    std::string shellPrefix{};  ///< shell commands run first in the same shell ("ulimit -f 1; ")
    std::string environment{};  ///< assignments put before the program ("LD_PRELOAD=... ")
    std::string stdoutPath{};   ///< where its stdout goes instead of the result's out
    bool stderrToStdout = false;  ///< stderr joins stdout as with `2>&1`: out holds both, in order
};

/// Runs the program with the arguments in the folder and waits for it to end.
ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const ProcessSetup& setup = {});

/// The names in a folder, sorted, "." and ".." left out.
std::vector<std::string> FolderNames(const std::string& folder);

/// While it lives, no file of this process grows beyond the given bytes: a write past it
/// fails with EFBIG, as a full disk fails one with ENOSPC.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    ~FileSizeLimit();

private:
    unsigned long previous_;
};

/// True when these tests run under AddressSanitizer, which reserves more address space
/// than a memory limit allows and must come first among preloaded libraries.
constexpr bool sanitized =
#if defined(__SANITIZE_ADDRESS__)
    true;
#else
    false;
#endif

}  // namespace kelvo::test
