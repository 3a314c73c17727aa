/*
 * Checks how arguments are divided between Qt and the list of reports, first by calling the parser
 * directly and then by starting the built program. The program cases are compiled only when
 * KELVO_PROGRAM is defined. Each runs a private copy in a temporary folder and judges it by exit
 * status and output, in one case also by the files left behind. Their environment prefixes decide
 * whether a display can be reached.
 */
#include "commandline.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

namespace kelvo {
namespace {

using Action = CommandLine::Action;
using Args = std::vector<std::string>;

TEST(CommandLine, SortsQtsOptionsFromReports)
{
    struct Case {
        Args arguments;  // after argv[0]
        Action action;
        Args qt;         // after argv[0]
        Args reports;
        std::string error;
    };
    // Help and version win over an unknown option before them, and the first of the two wins when
    // both appear. Outside Run, both lists are expected empty even if a report was already seen:
    // a.BOM --help gives no reports. With several unknown options the first is named, so
    // --all-parts is reported and -y is not.
    const Case cases[] = {
        {{}, Action::Run, {}, {}, ""},
        {{"a.BOM", "b.bom"}, Action::Run, {}, {"a.BOM", "b.bom"}, ""},
        {{"-platform", "offscreen", "a.BOM", "-style=Fusion", "-reverse"}, Action::Run,
         {"-platform", "offscreen", "-style=Fusion", "-reverse"}, {"a.BOM"}, ""},
        {{"--style", "Fusion", "-session", "1234", "-display", ":1", "-widgetcount"}, Action::Run,
         {"--style", "Fusion", "-session", "1234", "-display", ":1", "-widgetcount"}, {}, ""},
        // A value that looks like an option is still the option's value.
        {{"-qwindowtitle", "-x", "a.BOM"}, Action::Run, {"-qwindowtitle", "-x"}, {"a.BOM"}, ""},
        {{"--", "-reverse", "--help", "-", "a.BOM"}, Action::Run, {}, {"-reverse", "--help", "-", "a.BOM"}, ""},
        {{"a.BOM", "--help"}, Action::Help, {}, {}, ""},
        {{"-x", "--version"}, Action::Version, {}, {}, ""},
        {{"--help", "--version"}, Action::Help, {}, {}, ""},
        {{"-x", "a.BOM"}, Action::UsageError, {}, {}, "unknown option '-x'"},
        {{"a.BOM", "--all-parts", "-y"}, Action::UsageError, {}, {}, "unknown option '--all-parts'"},
        {{"-"}, Action::UsageError, {}, {}, "unknown option '-'"},
        {{"-h"}, Action::UsageError, {}, {}, "unknown option '-h'"},
        {{"a.BOM", "-platform"}, Action::UsageError, {}, {}, "option '-platform' needs a value"},
        {{"-platformx", "y"}, Action::UsageError, {}, {}, "unknown option '-platformx'"},
    };
    for (const Case& c : cases) {
        // The program's name goes in front because the parser takes a whole argv; qtArguments has
        // to keep it too, since Qt also expects argv[0] first.
        Args arguments{"kelvo"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const CommandLine line = ParseCommandLine(arguments);
        std::string shown;
        for (const std::string& a : c.arguments) shown += " " + a;
        Args qt{"kelvo"};
        qt.insert(qt.end(), c.qt.begin(), c.qt.end());
        EXPECT_EQ(line.action, c.action) << shown;
        EXPECT_EQ(line.qtArguments, qt) << shown;
        EXPECT_EQ(line.reports, c.reports) << shown;
        EXPECT_EQ(line.error, c.error) << shown;
    }
}

#ifdef KELVO_PROGRAM
// The window program as a user starts it, with no display to open: --help, --version and a
// usage error must not need one.
class KelvoProgram : public testing::Test {
protected:
    test::ProcessResult Run(const Args& arguments)
    {
        test::ProcessSetup setup;
        // With xcb forced and no display named, an attempt to start the window would fail, so exit
        // status 0 shows that the arguments were handled first.
        setup.environment = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb ";
        return test::RunProcess(dir / "kelvo", arguments, dir.Path(), setup);
    }
    KelvoProgram()
    {
        // A copy, so that the settings file it names is in this test's folder.
        test::WriteBytes(dir / "kelvo", test::ReadBytes(KELVO_PROGRAM));
        // Only bytes are copied, not permissions, so the copy must be made executable before Run
        // can start it.
        chmod((dir / "kelvo").c_str(), 0755);
    }
    test::TempDir dir;
};

TEST_F(KelvoProgram, HelpAndVersionNeedNoDisplay)
{
    const test::ProcessResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    // Searching backwards from position 0 can match only at the start, so this tests a prefix.
    EXPECT_EQ(help.out.rfind("Usage: kelvo [QT-OPTION]... [--] [BOMFILE]...\n", 0), 0u) << help.out;
    EXPECT_NE(help.out.find("remembered in " + (dir / "Kelvo.INF") + ".\n"), std::string::npos) << help.out;

    const test::ProcessResult version = Run({"b.BOM", "--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, "Kelvo/B v1.30\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(test::FolderNames(dir.Path()), Args{"kelvo"}) << "nothing converted, nothing remembered";
}

TEST_F(KelvoProgram, UnknownOptionIsAUsageError)
{
    const test::ProcessResult result = Run({"-x", "a.BOM"});
    // Status 2 sets a usage error apart from the status 1 expected for a missing display or failed
    // output.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "kelvo: unknown option '-x'\nTry 'kelvo --help' for more information.\n");
}

TEST_F(KelvoProgram, QtsOptionReachesQt)
{
    // Qt fails on a platform it does not have, and names it: the option got there, and
    // was not taken for a report.
    const test::ProcessResult result = Run({"-platform", "kelvo-no-such-platform", "a.BOM"});
    EXPECT_NE(result.exitCode, 0);
    EXPECT_NE(result.err.find("\"kelvo-no-such-platform\""), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("File Error"), std::string::npos) << result.err;
}

TEST_F(KelvoProgram, NoDisplayIsASentenceAndExitStatusOne)
{
    // QT_QPA_PLATFORM is removed so that a value inherited from the test run, such as offscreen,
    // cannot let the window open. The second case names a display expected not to exist, and the
    // message must repeat it.
    const std::pair<std::string, std::string> cases[] = {
        {"env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ",
         "kelvo: cannot open a display: use kelvo-convert on the command line\n"},
        {"env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY=:2147 ",
         "kelvo: cannot open a display (DISPLAY=:2147): use kelvo-convert on the command line\n"},
    };
    for (const auto& [environment, err] : cases) {
        test::ProcessSetup setup;
        setup.environment = environment;
        const test::ProcessResult result = test::RunProcess(dir / "kelvo", {"a.BOM"}, dir.Path(), setup);
        EXPECT_EQ(result.exitCode, 1) << environment;
        EXPECT_EQ(result.err, err);
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(KelvoProgram, OffscreenNeedsNoDisplay)
{
    // The window opens and waits for the user: still running when the time is up.
    test::ProcessSetup setup;
    setup.environment = "env -u DISPLAY -u WAYLAND_DISPLAY timeout 2 ";
    const test::ProcessResult result = test::RunProcess(dir / "kelvo", {"-platform", "offscreen"}, dir.Path(), setup);
    // timeout exits with 124 when it had to stop the command; a program that ended by itself would
    // pass on its own status.
    EXPECT_EQ(result.exitCode, 124) << result.err;
    EXPECT_EQ(result.err.find("cannot open"), std::string::npos) << result.err;
}

TEST_F(KelvoProgram, HelpThatCannotBeWrittenFails)
{
    test::ProcessSetup setup;
    setup.environment = "env -u DISPLAY ";
    // /dev/full can be opened, but writes to it fail with ENOSPC. A short line may wait in a
    // buffer until a flush, so a failure there has to reach the exit status too.
    setup.stdoutPath = "/dev/full";
    EXPECT_EQ(test::RunProcess(dir / "kelvo", {"--version"}, dir.Path(), setup).exitCode, 1);
}
#endif

}  // namespace
}  // namespace kelvo
