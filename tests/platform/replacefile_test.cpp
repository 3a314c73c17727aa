#include "replacefile.h"
#include "signals.h"
#include "spreadsheetlock.h"
#include "testfiles.h"
#include "textfile.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

// A file system without O_TMPFILE (FAT, older network file systems) answers EOPNOTSUPP.
// This program stands in for one when asked: its openat comes before the C library's.
// It also makes a chosen descriptor's close, or every fchmod, fail, as a network file
// system or a file system without permissions may.
namespace {
bool noTmpfile = false;
int failingClose = -1;
bool failingFchmod = false;
}

extern "C" int close(int fd)
{
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "close"));
    const int closed = real(fd);
    if (fd != failingClose || closed != 0) return closed;
    failingClose = -1;
    errno = EIO;
    return -1;
}

extern "C" int fchmod(int fd, mode_t mode)
{
    static const auto real = reinterpret_cast<int (*)(int, mode_t)>(dlsym(RTLD_NEXT, "fchmod"));
    if (!failingFchmod) return real(fd, mode);
    errno = EPERM;
    return -1;
}

extern "C" int openat(int folder, const char* path, int flags, ...)
{
    static const auto real = reinterpret_cast<int (*)(int, const char*, int, ...)>(dlsym(RTLD_NEXT, "openat"));
    va_list rest;
    va_start(rest, flags);
    const mode_t mode = (flags & (O_CREAT | __O_TMPFILE)) != 0 ? va_arg(rest, mode_t) : 0;
    va_end(rest);
    if (noTmpfile && (flags & __O_TMPFILE) == __O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return real(folder, path, flags, mode);
}

namespace kelvo {
namespace {

using Names = std::vector<std::string>;

/// Begin's descriptor for the caller, or -1 with the failure in *failed.
int Begun(FileReplacement& replacement, const std::string& path, Result* failed = nullptr)
{
    int fd = -1;
    const Result begun = replacement.Begin(path, fd);
    if (failed != nullptr) *failed = begun;
    return fd;
}

/// Runs the tests of a fixture once with O_TMPFILE and once without.
class FileReplacementTest : public testing::TestWithParam<bool> {
protected:
    FileReplacementTest() { noTmpfile = !GetParam(); }
    ~FileReplacementTest() override { noTmpfile = false; }

    /// The names in the test's folder while a replacement is in progress.
    Names Here() const { return test::FolderNames(dir.Path()); }

    test::TempDir dir;
};

INSTANTIATE_TEST_SUITE_P(, FileReplacementTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "WithTmpfile" : "InAPrivateFolder";
                         });

TEST_P(FileReplacementTest, TheLibraryPathReachesTheNewFileAndNothingElse)
{
    test::WriteBytes(dir / "amp.xlsx", "old");
    FileReplacement replacement;
    const int fd = Begun(replacement, dir / "amp.xlsx");
    ASSERT_GE(fd, 0);
    ::close(fd);  // the library opens the file by the name it is given
    EXPECT_EQ(replacement.LibraryPath().rfind("/proc/self/fd/", 0), 0U) << replacement.LibraryPath();
    std::FILE* file = std::fopen(replacement.LibraryPath().c_str(), "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::fputs("PK new workbook", file), 1);
    EXPECT_EQ(std::fclose(file), 0);

    // Read back through the descriptor before anything is replaced.
    char bytes[64] = {};
    EXPECT_EQ(pread(replacement.Descriptor(), bytes, sizeof bytes, 0), 15);
    EXPECT_STREQ(bytes, "PK new workbook");
    EXPECT_EQ(test::ReadBytes(dir / "amp.xlsx"), "old");
    if (GetParam()) {
        EXPECT_EQ(Here(), Names{"amp.xlsx"}) << "no name that another user could swap";
    } else {
        const Names names = Here();
        ASSERT_EQ(names.size(), 2U);
        EXPECT_EQ(names[0].rfind(".kelvo-", 0), 0U) << names[0];
        struct stat info {};
        ASSERT_EQ(lstat((dir / names[0]).c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700U);
    }

    ASSERT_EQ(replacement.Commit(), std::nullopt);
    EXPECT_EQ(test::ReadBytes(dir / "amp.xlsx"), "PK new workbook");
    EXPECT_EQ(Here(), Names{"amp.xlsx"});
    EXPECT_EQ(replacement.LibraryPath(), "");
    EXPECT_EQ(replacement.Descriptor(), -1);
}

TEST_P(FileReplacementTest, NothingStaysOfAReplacementGivenUp)
{
    test::WriteBytes(dir / "list.csv", "old");
    {
        FileReplacement replacement;
        const int fd = Begun(replacement, dir / "list.csv");
        ASSERT_GE(fd, 0);
        EXPECT_EQ(write(fd, "half", 4), 4);
        ::close(fd);
        replacement.Abandon();
        EXPECT_TRUE(replacement.Commit()) << "nothing left to commit";
        EXPECT_GE(Begun(replacement, dir / "new.csv"), 0);  // dropped by the destructor, never closed
    }
    EXPECT_EQ(test::ReadBytes(dir / "list.csv"), "old");
    EXPECT_EQ(Here(), Names{"list.csv"});
}

TEST_P(FileReplacementTest, ModesAndOwnersOfReplacedFilesAreKept)
{
    struct Case {
        mode_t mode;
        mode_t umask;
        uid_t owner;  // a root test hands the file to another user first
    };
    const Case cases[] = {
        {0644, 022, 0}, {0600, 077, 0}, {0666, 077, 0}, {0620, 002, 0}, {0604, 022, 65534}, {0664, 022, 65534},
    };
    for (const Case& c : cases) {
        const bool root = geteuid() == 0;
        if (c.owner != 0 && !root) continue;
        test::WriteBytes(dir / "shared", "old");
        ASSERT_EQ(chmod((dir / "shared").c_str(), c.mode), 0);
        if (c.owner != 0) {
            ASSERT_EQ(chown((dir / "shared").c_str(), c.owner, c.owner), 0);
        }
        const mode_t mask = umask(c.umask);
        FileReplacement replacement;
        const int fd = Begun(replacement, dir / "shared");
        umask(mask);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_EQ(replacement.Commit(), std::nullopt);
        struct stat info {};
        ASSERT_EQ(stat((dir / "shared").c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode) << std::oct << c.mode << " umask " << c.umask;
        if (root) {
            EXPECT_EQ(info.st_uid, c.owner) << std::oct << c.mode;
        }
    }
}

TEST_P(FileReplacementTest, ANewFileGetsTheUmasksMode)
{
    const mode_t mask = umask(027);
    FileReplacement replacement;
    const int fd = Begun(replacement, dir / "fresh");
    umask(mask);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(replacement.Commit(), std::nullopt);
    struct stat info {};
    ASSERT_EQ(stat((dir / "fresh").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640U);
}

TEST_P(FileReplacementTest, AFailedCloseOrModeChangeReplacesNothing)
{
    test::WriteBytes(dir / "list.csv", "old");
    if (!GetParam()) {
        // Where the file has a name before the commit, its close is the last word on
        // whether every write reached the disk.
        FileReplacement replacement;
        const int fd = Begun(replacement, dir / "list.csv");
        ASSERT_GE(fd, 0);
        ::close(fd);
        failingClose = replacement.Descriptor();
        const Result committed = replacement.Commit();
        failingClose = -1;
        ASSERT_TRUE(committed);
        EXPECT_EQ(committed->Detail(), (dir / "list.csv") + ": Input/output error");
        EXPECT_EQ(test::ReadBytes(dir / "list.csv"), "old");
        EXPECT_EQ(Here(), Names{"list.csv"});
    }
    // A mode the new file cannot be given: a set-id bit is always set by fchmod.
    ASSERT_EQ(chmod((dir / "list.csv").c_str(), 02664), 0);
    FileReplacement replacement;
    Result failed;
    failingFchmod = true;
    EXPECT_EQ(Begun(replacement, dir / "list.csv", &failed), -1);
    failingFchmod = false;
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->Detail(), (dir / "list.csv") + ": Operation not permitted");
    EXPECT_EQ(test::ReadBytes(dir / "list.csv"), "old");
    EXPECT_EQ(Here(), Names{"list.csv"});
}

/// The one ".kelvo-" name in the folder: a private folder in progress.
std::string PrivateName(const test::TempDir& dir)
{
    for (const std::string& name : test::FolderNames(dir.Path())) {
        if (name.rfind(".kelvo-", 0) == 0) return name;
    }
    return "";
}

TEST(PrivateFolder, AFolderPutAtItsNameIsNotRemoved)
{
    // In a folder anyone may write, another user renames our private folder away and puts
    // a folder of their own (or of ours) at its name: that one stays as it is, whether it
    // holds files or not; ours is emptied where it went.
    for (const bool holdsAFile : {false, true}) {
        test::TempDir dir;
        const int folder = open(dir.Path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        PrivateFolder temporary;
        ASSERT_EQ(temporary.Make(folder, dir / "book.xlsx"), std::nullopt);
        const std::string name = PrivateName(dir);
        ASSERT_NE(name, "");
        test::WriteBytes(temporary.Path() + "/tmp1", "the library's");
        ASSERT_EQ(rename((dir / name).c_str(), (dir / "moved").c_str()), 0);
        ASSERT_EQ(mkdir((dir / name).c_str(), 0700), 0);
        if (holdsAFile) test::WriteBytes(dir / name + "/thesis.txt", "x\n");
        temporary.Remove();
        ::close(folder);
        EXPECT_EQ(test::FolderNames(dir.Path()), (Names{name, "moved"})) << holdsAFile;
        EXPECT_EQ(test::FolderNames(dir / "moved"), Names{}) << holdsAFile;
        EXPECT_EQ(test::FolderNames(dir / name), holdsAFile ? Names{"thesis.txt"} : Names{}) << holdsAFile;
    }
}

TEST(PrivateFolder, AReplacementsFolderPutAtItsNameIsNotRemoved)
{
    noTmpfile = true;
    test::TempDir dir;
    test::WriteBytes(dir / "list.csv", "old");
    FileReplacement replacement;
    const int fd = Begun(replacement, dir / "list.csv");
    noTmpfile = false;
    ASSERT_GE(fd, 0);
    ::close(fd);
    const std::string name = PrivateName(dir);
    ASSERT_NE(name, "");
    ASSERT_EQ(rename((dir / name).c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(mkdir((dir / name).c_str(), 0700), 0);
    replacement.Abandon();
    EXPECT_EQ(test::FolderNames(dir.Path()), (Names{name, "list.csv", "moved"}));
    EXPECT_EQ(test::FolderNames(dir / "moved"), Names{}) << "the new file is gone";
    EXPECT_EQ(test::ReadBytes(dir / "list.csv"), "old");
}

TEST(SpreadsheetLock, AnOpenOutputIsNotReplaced)
{
    const std::string advice = ": close it and convert again, or delete ";
    struct Case {
        const char* lockName;
        std::string bytes;
        std::string holder;  // as the reason shows it
    };
    const Case cases[] = {
        {".~lock.amp.xlsx#", "Some User,someone,host,14.12.2026 10:00,file:///home/someone/.config/libreoffice/4;",
         " (Some User)"},
        {".~lock.amp.xlsx#", ",jdoe,host,14.12.2026 10:00,file:///x;", " (jdoe)"},  // no full name: the login
        {".~lock.amp.xlsx#", "Doe\\, Jane,jdoe,host,date,profile;", " (Doe, Jane)"},
        {".~lock.amp.xlsx#", "J\xc3\xb6rg\x01\tM\xc3\xbcller\x7f,host,u,d,p;", " (J\xc3\xb6rgM\xc3\xbcller)"},
        {".~lock.amp.xlsx#", std::string(100, 'x') + ",h,u,d,p;", " (" + std::string(64, 'x') + ")"},
        {".~lock.amp.xlsx#", "", ""},
        {"~$amp.xlsx", std::string("\x08Jane Doe") + std::string(60, ' ') + std::string("\x08\0J\0a\0", 6), " (Jane Doe)"},
        {"~$amp.xlsx", "\x04J\xf6rg", " (J\xc3\xb6rg)"},  // Excel writes its ANSI code page
        {"~$amp.xlsx", "\x40short", ""},                  // a length past what is there
        {"~$amp.xlsx", "", ""},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        test::WriteBytes(dir / "amp.xlsx", "old");
        test::WriteBytes(dir / c.lockName, c.bytes);
        const std::string reason = "amp.xlsx is open in a spreadsheet program" + c.holder + advice + c.lockName +
                                   " if no program has it open";
        FileReplacement replacement;
        Result failed;
        EXPECT_EQ(Begun(replacement, dir / "amp.xlsx", &failed), -1) << c.bytes;
        ASSERT_TRUE(failed);
        EXPECT_EQ(failed->kind, Failure::Kind::FileInUse);
        EXPECT_EQ(failed->file, dir / "amp.xlsx");
        EXPECT_EQ(failed->reason, reason);
        TextWriter writer;  // the lists are guarded the same way
        const Result inUse = writer.Open(dir / "amp.xlsx");
        ASSERT_TRUE(inUse);
        EXPECT_EQ(inUse->kind, Failure::Kind::FileInUse);
        EXPECT_EQ(inUse->reason, reason);
        EXPECT_EQ(test::ReadBytes(dir / "amp.xlsx"), "old");
        Names expected{c.lockName, "amp.xlsx"};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(test::FolderNames(dir.Path()), expected);
    }
}

TEST(SpreadsheetLock, ALockFileIsReadOnlyWhenItIsOne)
{
    test::TempDir dir;
    // A link is not followed (it could lead to a FIFO or to a file not meant to be shown).
    ASSERT_EQ(symlink("/etc/passwd", (dir / ".~lock.a.csv#").c_str()), 0);
    const Result lock = SpreadsheetLock(open(dir.Path().c_str(), O_PATH | O_CLOEXEC), "a.csv");
    ASSERT_TRUE(lock);
    EXPECT_EQ(lock->reason,
              "a.csv is open in a spreadsheet program: close it and convert again, or delete .~lock.a.csv# if no "
              "program has it open");
    // A folder is no lock; nor is a lock name too long to exist beside a legal output name.
    ASSERT_EQ(mkdir((dir / "~$d.csv").c_str(), 0700), 0);
    for (const std::string& name : {std::string("d.csv"), std::string(250, 'L') + ".csv"}) {
        test::WriteBytes(dir / name, "old");
        FileReplacement output;
        Result failed;
        const int written = Begun(output, dir / name, &failed);
        EXPECT_GE(written, 0);
        EXPECT_EQ(failed, std::nullopt) << name;
        ::close(written);
    }
    // Other files' locks and other programs' names do not count.
    test::WriteBytes(dir / ".~lock.b.csv#", "X,h,u,d,p;");
    test::WriteBytes(dir / "~$b.csv.bak", "\x01X");
    test::WriteBytes(dir / "c.csv", "old");
    FileReplacement replacement;
    Result failed;
    const int fd = Begun(replacement, dir / "c.csv", &failed);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(failed, std::nullopt);
    ::close(fd);
}

TEST(FileReplacement, OtherFailuresAreFileErrors)
{
    test::TempDir dir;
    mkdir((dir / "folder").c_str(), 0700);
    const std::pair<std::string, std::string> cases[] = {
        {dir / "folder", "Is a directory"},
        {dir / "missing/out.txt", "No such file or directory"},
        {"/dev/null", "not a regular file"},
        {dir.Path() + "/", "Is a directory"},
    };
    for (const auto& [path, reason] : cases) {
        FileReplacement replacement;
        Result failed;
        EXPECT_EQ(Begun(replacement, path, &failed), -1) << path;
        ASSERT_TRUE(failed) << path;
        EXPECT_EQ(failed->kind, Failure::Kind::FileError) << path;
        EXPECT_EQ(failed->Detail(), path + ": " + reason);
    }
    EXPECT_EQ(test::FolderNames(dir.Path()), Names{"folder"});
}

/// A child process that installs the handling, registers temporary files and a folder of
/// its own (one file's name swapped for another's), says it is ready and waits for a signal; what the parent then saw.
struct ChildEnd {
    bool signaled;
    int signal;
    int exitCode;
};

ChildEnd SignalAWaitingChild(const test::TempDir& dir, int signalNumber, bool ignoredAtStart)
{
    int ready[2];
    if (pipe(ready) != 0) return {false, 0, -1};
    const pid_t child = fork();
    if (child == 0) {
        if (ignoredAtStart) std::signal(signalNumber, SIG_IGN);  // as nohup leaves SIGHUP
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);  // a fault signal ends it without a core file
        InstallSignalHandling();
        const int folder = open(dir.Path().c_str(), O_PATH | O_DIRECTORY);
        mkdir((dir / ".kelvo-folder").c_str(), 0700);
        const int inner = open((dir / ".kelvo-folder").c_str(), O_RDONLY | O_DIRECTORY);
        RegisterTemporary(folder, ".kelvo-folder", inner, true);
        test::WriteBytes(dir / ".kelvo-folder/new", "half");
        test::WriteBytes(dir / ".kelvo-folder/tmp.library", "a file whose name no one registered");
        // A file is registered before its name is made, and removed only while the name
        // reaches it: one put at the name in its place stays.
        for (const char* name : {".kelvo-file", ".kelvo-swapped"}) {
            const int made = open((dir / name).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            RegisterTemporary(folder, name, made, false);
        }
        rename((dir / ".kelvo-swapped").c_str(), (dir / "moved").c_str());
        test::WriteBytes(dir / ".kelvo-swapped", "someone else's");
        test::WriteBytes(dir / ".kelvo-done", "complete");
        const int done = open((dir / ".kelvo-done").c_str(), O_RDONLY);
        const int kept = RegisterTemporary(folder, ".kelvo-done", done, false);
        UnregisterTemporary(kept);  // renamed into place already: not to be removed
        if (write(ready[1], "r", 1) != 1) _exit(3);
        sleep(1);  // an ignored signal does not end the wait: the time does
        _exit(0);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (started) kill(child, signalNumber);
    int status = 0;
    waitpid(child, &status, 0);
    return {WIFSIGNALED(status), WIFSIGNALED(status) ? WTERMSIG(status) : 0, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

TEST(Signals, RemoveWhatIsInProgressAndEndTheProcessAsTheSignalWould)
{
    for (const int signalNumber :
         {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT}) {
        test::TempDir dir;
        const ChildEnd end = SignalAWaitingChild(dir, signalNumber, false);
        EXPECT_TRUE(end.signaled) << signalNumber;
        EXPECT_EQ(end.signal, signalNumber);
        EXPECT_EQ(test::FolderNames(dir.Path()), (Names{".kelvo-done", ".kelvo-swapped", "moved"})) << signalNumber;
        EXPECT_EQ(test::ReadBytes(dir / ".kelvo-swapped"), "someone else's") << signalNumber;
    }
}

TEST(Signals, ASignalIgnoredAtStartStaysIgnored)
{
    test::TempDir dir;
    const ChildEnd end = SignalAWaitingChild(dir, SIGHUP, true);
    EXPECT_FALSE(end.signaled);
    EXPECT_EQ(end.exitCode, 0);
}

TEST(Signals, AFileSizeLimitIsAWriteError)
{
    const pid_t child = fork();
    if (child == 0) {
        InstallSignalHandling();
        test::TempDir dir;
        rlimit limit{1000, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &limit);
        TextWriter writer;
        if (writer.Open(dir / "big")) _exit(2);
        writer.Write(std::string(5000, 'x'));
        const Result closed = writer.Close();
        _exit(closed && closed->reason == "File too large" ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "killed by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kelvo

namespace kelvo {
namespace {

/// The descriptors this process holds.
std::size_t OpenDescriptors() { return test::FolderNames("/proc/self/fd").size(); }

/// Writes bytes at path through a replacement.
void Replace(const std::string& path, const std::string& bytes)
{
    FileReplacement replacement;
    int fd = -1;
    ASSERT_EQ(replacement.Begin(path, fd), std::nullopt) << path;
    ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    ASSERT_EQ(replacement.Commit(), std::nullopt) << path;
}

// A report's outputs open its folder once: the later ones go where the first went, by the
// descriptor, even when the folder's name is taken meanwhile; the scope's end closes it.
TEST_P(FileReplacementTest, OutputsInOneScopeShareTheFolderFirstOpened)
{
    ASSERT_EQ(mkdir((dir / "pcb").c_str(), 0700), 0);
    const std::size_t before = OpenDescriptors();
    {
        const SharedFolders folders;
        Replace(dir / "pcb/aAll.csv", "all");
        ASSERT_EQ(rename((dir / "pcb").c_str(), (dir / "moved").c_str()), 0);
        ASSERT_EQ(mkdir((dir / "pcb").c_str(), 0700), 0);
        Replace(dir / "pcb/aCnt.csv", "count");
    }
    EXPECT_EQ(OpenDescriptors(), before);
    EXPECT_EQ(test::FolderNames(dir / "moved"), (Names{"aAll.csv", "aCnt.csv"}));
    EXPECT_EQ(test::FolderNames(dir / "pcb"), Names{});
    // Without a scope each replacement looks the folder up anew.
    Replace(dir / "pcb/bAll.csv", "all");
    EXPECT_EQ(test::FolderNames(dir / "pcb"), Names{"bAll.csv"});
}

// From report to report of a batch: a folder written in is kept, checked by its name; one
// not written in is closed; one whose name now leads to another folder is opened anew.
TEST(SharedFolders, RecheckKeepsWhatTheNameStillReaches)
{
    test::TempDir dir;
    const std::string pcb = dir / "pcb";
    ASSERT_EQ(mkdir(pcb.c_str(), 0700), 0);
    const auto same = [](int fd, const std::string& path) {
        struct stat held {}, named {};
        return fstat(fd, &held) == 0 && stat(path.c_str(), &named) == 0 && held.st_ino == named.st_ino;
    };
    SharedFolders folders;
    const int first = folders.Open(pcb);
    ASSERT_GE(first, 0);
    EXPECT_EQ(folders.Open(pcb), first);
    folders.Recheck();
    EXPECT_EQ(folders.Open(pcb), first) << "written in by the last report: kept";
    folders.Recheck();
    folders.Recheck();
    EXPECT_EQ(fcntl(first, F_GETFD), -1) << "not written in by the last report: closed";
    const int again = folders.Open(pcb);
    ASSERT_GE(again, 0);
    folders.Recheck();
    ASSERT_EQ(rename(pcb.c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(mkdir(pcb.c_str(), 0700), 0);
    const int renewed = folders.Open(pcb);
    ASSERT_GE(renewed, 0);
    EXPECT_TRUE(same(renewed, pcb));
    EXPECT_EQ(folders.Open(pcb), renewed);
    // The next report writes elsewhere: the last one's folder goes before another opens.
    folders.Recheck();
    ASSERT_EQ(mkdir((dir / "other").c_str(), 0700), 0);
    const std::size_t held = OpenDescriptors();
    ASSERT_GE(folders.Open(dir / "other"), 0);
    EXPECT_EQ(OpenDescriptors(), held);
}

}  // namespace
}  // namespace kelvo
