/*
 * Gives tests scratch folders, exact file bytes, child processes run through the shell, and a cap
 * on file size. RunProcess builds one shell command, sends the output to files in a TempDir of its
 * own and reads them back before that folder goes. TempDir and FileSizeLimit undo their effect in
 * their destructors, so a test that throws still cleans up.
 */
#include "testfiles.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

namespace kelvo::test {

TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvo-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    std::error_code ignored;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string MaskDateLine(const std::string& text)
{
    std::size_t start = 0;
    for (int line = 1; line < 3; ++line) {
        start = text.find('\n', start);
        if (start == std::string::npos) return text;
        ++start;
    }
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) return text;
    return text.substr(0, start) + "<now>" + text.substr(end);
}

std::tm May6th2024(int hour, int minute, int second)
{
    std::tm moment{};
    moment.tm_year = 2024 - 1900;
    // Months count from 0, so 4 is May.
    moment.tm_mon = 4;
    moment.tm_mday = 6;
    moment.tm_hour = hour;
    moment.tm_min = minute;
    moment.tm_sec = second;
    moment.tm_isdst = -1;
    return moment;
}

std::string ListBody(const std::string& list)
{
    const std::size_t end = list.find("\r\n\r\n");
    return end == std::string::npos ? list : list.substr(end + 4);
}

bool Exists(const std::string& path)
{
    struct stat info {};
    // lstat does not follow links, so a dangling link counts as present.
    return lstat(path.c_str(), &info) == 0;
}

namespace {

std::string ShellQuoted(const std::string& text)
{
    std::string quoted = "'";
    // A single quote cannot stand inside single quotes: a'b becomes 'a'\''b'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

}  // namespace

ProcessResult RunProcess(const std::string& program, const std::vector<std::string>& args,
                         const std::string& folder, const ProcessSetup& setup)
{
    TempDir capture;
    std::string command = "cd " + ShellQuoted(folder) + " && " + setup.shellPrefix + setup.environment +
                          ShellQuoted(program);
    for (const std::string& arg : args) command += " " + ShellQuoted(arg);
    const std::string out = setup.stdoutPath.empty() ? capture / "out" : setup.stdoutPath;
    // Stdout is redirected first, so that 2>&1 sends stderr to the same file. A relative
    // stdoutPath is resolved in folder, after the cd.
    command += " >" + ShellQuoted(out) + (setup.stderrToStdout ? " 2>&1" : " 2>" + ShellQuoted(capture / "err")) +
               " </dev/null";
    const int status = std::system(command.c_str());
    ProcessResult result;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (setup.stdoutPath.empty()) result.out = ReadBytes(capture / "out");
    // With stderrToStdout no "err" file is made, and err stays empty.
    result.err = ReadBytes(capture / "err");
    return result;
}

}  // namespace kelvo::test

namespace kelvo::test {

std::vector<std::string> FolderNames(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no defined order.
    std::sort(names.begin(), names.end());
    return names;
}

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    // The kernel would end the process with SIGXFSZ instead of failing the write.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    previous_ = limit.rlim_cur;
    // Only the soft limit drops; the hard one stays, so the destructor may raise it again.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) throw std::runtime_error("setrlimit failed");
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

}  // namespace kelvo::test
