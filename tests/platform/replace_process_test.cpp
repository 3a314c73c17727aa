// The safe replace as kelvo-convert uses it, under what only a whole process meets: a
// signal in the middle of a replacement, another user swapping names in a shared
// folder, a system without /proc.

#include "testfiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace kelvo {
namespace {

const char* const goodReport = "T\r\nItem\tQuantity\tReference\tPart\r\n1\t2\tR1,R2\t10k\r\n";

/// Starts kelvo-convert in the folder with extra environment assignments; its pid.
/// The signals under test are not ignored in it, whatever this process inherited.
pid_t StartConvert(const std::string& folder, const std::vector<std::string>& args,
                   const std::vector<std::string>& environment)
{
    const pid_t child = fork();
    if (child != 0) return child;
    for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) std::signal(signalNumber, SIG_DFL);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    if (chdir(folder.c_str()) != 0) _exit(127);
    for (const std::string& assignment : environment) putenv(const_cast<char*>(assignment.c_str()));
    std::vector<char*> argv{const_cast<char*>(KELVO_CONVERT)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(KELVO_CONVERT, argv.data());
    _exit(127);
}

/// The files and folders in the folder named as Kelvo's temporary names are (not the
/// links another user may have put at such names).
std::vector<std::string> Temporaries(const std::string& folder)
{
    std::vector<std::string> found;
    for (const std::string& name : test::FolderNames(folder)) {
        struct stat info {};
        if (name.rfind(".kelvo-", 0) == 0 && lstat((folder + "/" + name).c_str(), &info) == 0 &&
            !S_ISLNK(info.st_mode)) {
            found.push_back(name);
        }
    }
    return found;
}

TEST(ReplaceProcess, ASignalInTheMiddleOfAReplacementLeavesNoTemporaryName)
{
    if (test::sanitized) GTEST_SKIP() << "AddressSanitizer must be the first preloaded library";
    const std::string preload = "LD_PRELOAD=" KELVO_FAULTS;
    for (const bool tmpfile : {true, false}) {
        for (const int signalNumber : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
            const std::string what = std::string(tmpfile ? "O_TMPFILE" : "private folder") + ", signal " +
                                     std::to_string(signalNumber);
            test::TempDir dir;
            test::WriteBytes(dir / "a.BOM", goodReport);
            test::WriteBytes(dir / "aAll.csv", "the old complete list\r\n");
            std::vector<std::string> environment{preload, "KELVO_STOP_AT_RENAME=1"};
            if (!tmpfile) environment.push_back("KELVO_NO_TMPFILE=1");
            const pid_t child = StartConvert(dir.Path(), {"-a", "a.BOM"}, environment);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
            ASSERT_TRUE(WIFSTOPPED(status)) << what;
            EXPECT_EQ(Temporaries(dir.Path()).size(), 1U) << what << ": the moment under test has a name";
            kill(child, signalNumber);
            kill(child, SIGCONT);
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFSIGNALED(status)) << what;
            EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, signalNumber) << what;
            EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"a.BOM", "aAll.csv"})) << what;
            EXPECT_EQ(test::ReadBytes(dir / "aAll.csv"), "the old complete list\r\n") << what;
        }
    }
}

TEST(ReplaceProcess, ASignalLeavesWhatWasPutAtATemporaryName)
{
    if (test::sanitized) GTEST_SKIP() << "AddressSanitizer must be the first preloaded library";
    // In a folder anyone may write, another user renames the temporary name away while the
    // run waits and puts something of their own there: a file, or a folder with a file.
    for (const bool tmpfile : {true, false}) {
        const std::string what = tmpfile ? "O_TMPFILE" : "private folder";
        test::TempDir dir;
        test::WriteBytes(dir / "a.BOM", goodReport);
        test::WriteBytes(dir / "aAll.csv", "the old complete list\r\n");
        std::vector<std::string> environment{"LD_PRELOAD=" KELVO_FAULTS, "KELVO_STOP_AT_RENAME=1"};
        if (!tmpfile) environment.push_back("KELVO_NO_TMPFILE=1");
        const pid_t child = StartConvert(dir.Path(), {"-a", "a.BOM"}, environment);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
        ASSERT_TRUE(WIFSTOPPED(status)) << what;
        const std::vector<std::string> names = Temporaries(dir.Path());
        ASSERT_EQ(names.size(), 1U) << what;
        const std::string name = dir / names[0];
        ASSERT_EQ(rename(name.c_str(), (dir / "moved").c_str()), 0);
        if (tmpfile) {
            test::WriteBytes(name, "someone else's");
        } else {
            ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
            test::WriteBytes(name + "/new", "someone else's");
        }
        kill(child, SIGTERM);
        kill(child, SIGCONT);
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_EQ(WIFSIGNALED(status) ? WTERMSIG(status) : 0, SIGTERM) << what;
        EXPECT_EQ(test::ReadBytes(tmpfile ? name : name + "/new"), "someone else's") << what;
        if (!tmpfile) {
            EXPECT_EQ(test::FolderNames(dir / "moved"), std::vector<std::string>{}) << what << ": ours, emptied";
        }
        EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{names[0], "a.BOM", "aAll.csv", "moved"}))
            << what;
        EXPECT_EQ(test::ReadBytes(dir / "aAll.csv"), "the old complete list\r\n") << what;
    }
}

TEST(ReplaceProcess, OnlyWhatTheRunMadeIsRemoved)
{
    // Names like Kelvo's temporary ones, old and of this user: a folder of someone's work
    // that another user renamed so in a shared folder, or what a killed run left. No
    // output removes them, whatever it writes and however it makes its new file.
    const std::vector<std::vector<std::string>> runs{
        {"a.BOM"}, {"-x", "a.BOM"}, {"--purchase-list", "list.csv", "a.BOM"},
        {"--purchase-list", "list.xlsx", "a.BOM"}, {"--compare", "-x", "a.BOM", "b.BOM"}, {"--compare", "a.BOM", "b.BOM"}};
    for (const bool tmpfile : {true, false}) {
        if (!tmpfile && test::sanitized) continue;  // AddressSanitizer must be the first preloaded library
        for (const std::vector<std::string>& args : runs) {
            std::string what = tmpfile ? "O_TMPFILE:" : "private folder:";
            for (const std::string& arg : args) what += " " + arg;
            test::TempDir dir;
            test::WriteBytes(dir / "a.BOM", goodReport);
            test::WriteBytes(dir / "b.BOM", goodReport);
            ASSERT_EQ(mkdir((dir / ".kelvo-abcdef").c_str(), 0700), 0);
            test::WriteBytes(dir / ".kelvo-abcdef/thesis.txt", "x\n");
            test::WriteBytes(dir / ".kelvo-a1B2c3", "finished list of a killed run");
            const timespec twoHoursAgo[2] = {{time(nullptr) - 7200, 0}, {time(nullptr) - 7200, 0}};
            for (const char* name : {".kelvo-abcdef/thesis.txt", ".kelvo-abcdef", ".kelvo-a1B2c3"}) {
                ASSERT_EQ(utimensat(AT_FDCWD, (dir / name).c_str(), twoHoursAgo, AT_SYMLINK_NOFOLLOW), 0);
            }
            test::ProcessSetup setup;
            if (!tmpfile) setup.environment = "LD_PRELOAD=" KELVO_FAULTS " KELVO_NO_TMPFILE=1 ";
            const auto result = test::RunProcess(KELVO_CONVERT, args, dir.Path(), setup);
            EXPECT_EQ(result.exitCode, 0) << what << ": " << result.err;
            EXPECT_EQ(test::ReadBytes(dir / ".kelvo-abcdef/thesis.txt"), "x\n") << what;
            EXPECT_EQ(test::ReadBytes(dir / ".kelvo-a1B2c3"), "finished list of a killed run") << what;
            EXPECT_EQ(Temporaries(dir.Path()), (std::vector<std::string>{".kelvo-a1B2c3", ".kelvo-abcdef"})) << what;
        }
    }
}

TEST(ReplaceProcess, AFileSizeLimitIsAFileErrorNotADeath)
{
    std::string report = "T\r\n";
    for (int i = 1; i <= 3000; ++i) report += std::to_string(i) + "\t1\tR" + std::to_string(i) + "\t10k\r\n";
    test::TempDir dir;
    test::WriteBytes(dir / "a.BOM", report);
    test::WriteBytes(dir / "aAll.csv", "the old complete list\r\n");
    // No trap: the default action of SIGXFSZ would end the process with status 153.
    const auto result = test::RunProcess(KELVO_CONVERT, {"-a", "a.BOM"}, dir.Path(), {"ulimit -f 40; "});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "a.BOM: File Error... (aAll.csv: File too large)\n");
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"a.BOM", "aAll.csv"}));
    EXPECT_EQ(test::ReadBytes(dir / "aAll.csv"), "the old complete list\r\n");
}

TEST(ReplaceProcess, AnotherUsersSymlinksNeverRedirectAnOutput)
{
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to run the other user's process as nobody";
    if (std::system("command -v setpriv >/dev/null") != 0) GTEST_SKIP() << "setpriv is not installed";
    // A folder anyone may write, without the sticky bit: any user can rename any name in
    // it. Beside it, a file of root's that nobody may write.
    test::TempDir dir;
    chmod(dir.Path().c_str(), 0755);
    const std::string shared = dir / "shared";
    mkdir(shared.c_str(), 0777);
    chmod(shared.c_str(), 0777);
    test::WriteBytes(dir / "victim", "root's precious file");
    test::WriteBytes(shared + "/a.BOM", goodReport);
    // The other user: puts a link to the victim over every temporary name and every
    // output it sees, as fast as it can, until the file "stop" appears.
    const std::string attack =
        "import os, sys\n"
        "folder, victim = sys.argv[1], sys.argv[2]\n"
        "n = 0\n"
        "while not os.path.exists(os.path.join(folder, 'stop')):\n"
        "    for name in os.listdir(folder):\n"
        "        if name.startswith('.kelvo-') or name in ('aAll.csv', 'aCnt.csv', 'a.xlsx'):\n"
        "            link = os.path.join(folder, '.link%d' % n); n += 1\n"
        "            try:\n"
        "                os.symlink(victim, link); os.rename(link, os.path.join(folder, name))\n"
        "            except OSError:\n"
        "                pass\n"
        "            for inner in ('new',):\n"
        "                try: os.symlink(victim, os.path.join(folder, name, inner))\n"
        "                except OSError: pass\n";
    test::WriteBytes(dir / "attack.py", attack);
    const std::string command = "setpriv --reuid=nobody --regid=nogroup --clear-groups /usr/bin/python3 " +
                                dir / "attack.py" + " " + shared + " " + dir / "victim" + " &";
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<std::vector<std::string>> runs{{"a.BOM"}, {"-x", "a.BOM"}};
    // Where preloading works, every other pair of runs makes its files as on a file
    // system without O_TMPFILE: in a private folder.
    const std::vector<std::string> noTmpfile{"LD_PRELOAD=" KELVO_FAULTS, "KELVO_NO_TMPFILE=1"};
    for (int round = 0; round < 40; ++round) {
        const bool privateFolder = !test::sanitized && round % 4 >= 2;
        const pid_t child = StartConvert(shared, runs[round % 2], privateFolder ? noTmpfile : std::vector<std::string>{});
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << round;
    }
    test::WriteBytes(shared + "/stop", "");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(test::ReadBytes(dir / "victim"), "root's precious file");
    struct stat info {};
    ASSERT_EQ(stat((dir / "victim").c_str(), &info), 0);
    EXPECT_EQ(info.st_size, 20);
    EXPECT_EQ(Temporaries(shared), std::vector<std::string>{});
}

// A batch keeps its folders open from report to report, but each report's lists go where
// its name leads when the report is converted: a folder renamed away meanwhile (archived)
// and a new one put at its name must not get the new reports' lists into the old folder,
// over the lists of the reports that folder still holds.
TEST(ReplaceProcess, AFolderReplacedDuringABatchGetsNoListOfTheNewReports)
{
    if (test::sanitized) GTEST_SKIP() << "AddressSanitizer must be the first preloaded library";
    test::TempDir dir;
    ASSERT_EQ(mkdir((dir / "pcb").c_str(), 0700), 0);
    test::WriteBytes(dir / "pcb/a.BOM", goodReport);
    test::WriteBytes(dir / "pcb/aAll.csv", "the old complete list\r\n");  // the run stops at its rename
    test::WriteBytes(dir / "pcb/b.BOM", goodReport);
    test::WriteBytes(dir / "pcb/bAll.csv", "the list of the archived b.BOM\r\n");
    const pid_t child = StartConvert(dir.Path(), {"-a", "pcb/a.BOM", "pcb/b.BOM"},
                                     {"LD_PRELOAD=" KELVO_FAULTS, "KELVO_STOP_AT_RENAME=1"});
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, WUNTRACED), child);
    ASSERT_TRUE(WIFSTOPPED(status));
    ASSERT_EQ(rename((dir / "pcb").c_str(), (dir / "archive").c_str()), 0);
    ASSERT_EQ(mkdir((dir / "pcb").c_str(), 0700), 0);
    test::WriteBytes(dir / "pcb/b.BOM", "T\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tU1\tNE5532\r\n");
    kill(child, SIGCONT);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    // a.BOM's list was under way in the folder first opened, and ends there.
    EXPECT_EQ(test::FolderNames(dir / "archive"), (std::vector<std::string>{"a.BOM", "aAll.csv", "b.BOM", "bAll.csv"}));
    EXPECT_EQ(test::ReadBytes(dir / "archive/bAll.csv"), "the list of the archived b.BOM\r\n");
    EXPECT_EQ(test::FolderNames(dir / "pcb"), (std::vector<std::string>{"b.BOM", "bAll.csv"}));
    EXPECT_EQ(test::ListBody(test::ReadBytes(dir / "pcb/bAll.csv")), "ref,part,Q'ty\r\nU1,NE5532,1\r\n");
}

TEST(ReplaceProcess, WithoutProcNothingIsReplaced)
{
    if (test::sanitized) GTEST_SKIP() << "AddressSanitizer itself needs /proc";
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to unmount /proc in a mount namespace of its own";
    if (std::system("unshare --mount --propagation private true 2>/dev/null") != 0) {
        GTEST_SKIP() << "cannot make a mount namespace here";
    }
    test::TempDir dir;
    test::WriteBytes(dir / "a.BOM", goodReport);
    test::WriteBytes(dir / "aAll.csv", "the old complete list\r\n");
    test::WriteBytes(dir / "a.xlsx", "the old workbook");
    const test::ProcessSetup noProc{
        "exec unshare --mount --propagation private sh -c 'umount -l /proc && exec \"$0\" \"$@\"' "};
    const auto lists = test::RunProcess(KELVO_CONVERT, {"-a", "a.BOM"}, dir.Path(), noProc);
    EXPECT_EQ(lists.exitCode, 1);
    EXPECT_EQ(lists.err, "a.BOM: File Error... (aAll.csv: /proc is not mounted)\n");
    const auto book = test::RunProcess(KELVO_CONVERT, {"-x", "a.BOM"}, dir.Path(), noProc);
    EXPECT_EQ(book.exitCode, 1);
    EXPECT_NE(book.err.find("a.BOM: File Error... (a.xlsx: "), std::string::npos) << book.err;
    EXPECT_EQ(test::ReadBytes(dir / "aAll.csv"), "the old complete list\r\n");
    EXPECT_EQ(test::ReadBytes(dir / "a.xlsx"), "the old workbook");
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"a.BOM", "a.xlsx", "aAll.csv"}));
}

}  // namespace
}  // namespace kelvo
