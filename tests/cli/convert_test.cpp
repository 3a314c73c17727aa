/*
 * Runs the real kelvo-convert in a temporary folder and checks what a user can see: exit status,
 * both output streams and the files left behind. Most tests write small reports, start the program
 * through the fixture's Run and compare lists whole or by their body. Exit status 0 means all was
 * written, 1 that some report or output failed, 2 a usage error. Later tests starve the process of
 * disk, memory, descriptors or library files through a shell prefix, environment settings or a
 * preloaded library, and check that old files survive and nothing temporary stays.
 */
#include "testfiles.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kelvo {
namespace {

// One item with two references: the all-parts list has two rows of it, the parts-count list one
// row of 2. That difference tells the two lists apart by content.
const char* const goodReport = "T\r\nItem\tQuantity\tReference\tPart\r\n1\t2\tR1,R2\t10k\r\n";

// Unlike the comparison tests, the folder starts empty, so a test that lists its files knows where
// each one came from.
class ConvertTest : public testing::Test {
protected:
    /// Runs kelvo-convert in the folder, in the C locale unless the setup names another.
    test::ProcessResult Run(const std::vector<std::string>& args, test::ProcessSetup setup = {})
    {
        // The setup is a copy, so changing it here does not reach the caller. LC_ALL=C goes first
        // so that a later LC_ALL in the setup wins, and so that a setup may end with a command
        // such as "prlimit --nofile=8 " which then runs the program.
        setup.environment = "LC_ALL=C " + setup.environment;
        return test::RunProcess(KELVO_CONVERT, args, dir.Path(), setup);
    }
    // The name may contain a folder, which must exist by then. Bytes with a NUL in them need a
    // std::string of explicit length, since a plain literal would end at the first NUL.
    void Report(const std::string& name, const std::string& bytes = goodReport)
    {
        test::WriteBytes(dir / name, bytes);
    }
    bool Exists(const std::string& name) const { return test::Exists(dir / name); }
    // Leaves out the block above the column headings, whose date differs from run to run.
    std::string Body(const std::string& name) const { return test::ListBody(test::ReadBytes(dir / name)); }

    test::TempDir dir;
};

TEST_F(ConvertTest, ListChoicesAndDelimiters)
{
    struct Case {
        std::vector<std::string> options;
        std::string written;
    };
    // Naming no list means both; -a and -c add up instead of replacing each other. Of -t and
    // --comma the last one wins, and short options may share a dash, as in -ct.
    const Case cases[] = {
        {{}, "a.BOM\naAll.csv\naCnt.csv\n"},
        {{"-a"}, "a.BOM\naAll.csv\n"},
        {{"--parts-count"}, "a.BOM\naCnt.csv\n"},
        {{"-c", "--all-parts"}, "a.BOM\naAll.csv\naCnt.csv\n"},
        {{"-t"}, "a.BOM\naAll.txt\naCnt.txt\n"},
        {{"--tab", "-a"}, "a.BOM\naAll.txt\n"},
        {{"-t", "--comma"}, "a.BOM\naAll.csv\naCnt.csv\n"},
        {{"--comma", "--tab"}, "a.BOM\naAll.txt\naCnt.txt\n"},
        {{"-ct"}, "a.BOM\naCnt.txt\n"},
    };
    for (const Case& c : cases) {
        // A folder for each case, so files of an earlier case cannot pass for output of this one.
        test::TempDir fresh;
        test::WriteBytes(fresh / "a.BOM", goodReport);
        std::vector<std::string> args = c.options;
        args.push_back("a.BOM");
        const auto result = test::RunProcess(KELVO_CONVERT, args, fresh.Path());
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.err, "");
        // The expected text names the files in the folder, report first. The loop looks names up
        // in the order of those texts, All before Cnt, so the two strings can be compared
        // directly.
        std::string written = "a.BOM\n";
        for (const char* name : {"aAll.csv", "aAll.txt", "aCnt.csv", "aCnt.txt"}) {
            struct stat info {};
            if (stat((fresh / name).c_str(), &info) == 0) written += std::string(name) + "\n";
        }
        EXPECT_EQ(written, c.written) << testing::PrintToString(c.options);
        // Standard output names exactly the files written, one a line and in the same order.
        EXPECT_EQ("a.BOM\n" + result.out, c.written);
    }
}

TEST_F(ConvertTest, WritesTheListsOfTheExample)
{
    const std::string example = KELVO_EXAMPLES_DIR "/amp.BOM";
    test::WriteBytes(dir / "amp.BOM", test::ReadBytes(example));
    const auto result = Run({"amp.BOM"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The ref column here holds only the letters of the references: C1, C2 and C5 become one row
    // "C,100nF,3".
    EXPECT_EQ(Body("ampCnt.csv"), "No.,ref,part,Q'ty\r\n1,C,100nF,3\r\n2,C,10uF,2\r\n3,J,CONN 2P,1\r\n"
                                  "4,R,10k,14\r\n5,R,4.7k,2\r\n6,U,NE5532,1\r\n");
    const std::string allParts = "ref,part,Q'ty\r\nC1,100nF,1\r\nC2,100nF,1\r\nC5,100nF,1\r\n";
    // Only the first rows are checked, enough to show one row for each reference in order.
    EXPECT_EQ(Body("ampAll.csv").substr(0, allParts.size()), allParts);
}

// Texts a spreadsheet might take for formulas are real part texts: every list keeps their
// bytes (the README points to the workbook for reports from someone else).
TEST_F(ConvertTest, TextsThatLookLikeFormulasKeepTheirBytes)
{
    Report("rails.BOM", "RAILS\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tJ1\t+5V\r\n2\t1\tJ2\t-12V\r\n"
                        "3\t1\tJ3\t=SUM(A1)\r\n4\t1\tJ4\t@home\r\n");
    auto result = Run({"-t", "rails.BOM"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Body("railsAll.txt"), "ref\tpart\tQ'ty\r\nJ1\t+5V\t1\r\nJ2\t-12V\t1\r\nJ3\t=SUM(A1)\t1\r\nJ4\t@home\t1\r\n");
    result = Run({"--purchase-list", "p.csv", "rails.BOM"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The row in full: 1 per board, 1 needed, 0 spares, 1 to order, and J3 without a report's
    // prefix, as there is only one report. No quote or space is put before the equals sign.
    EXPECT_NE(test::ReadBytes(dir / "p.csv").find("\r\n=SUM(A1),1,1,0,1,J3\r\n"), std::string::npos)
        << test::ReadBytes(dir / "p.csv");
}

// An overflow of the purchase list's own totals is the list's, said once with its reason;
// one of a report (10,000 rows) is the report's, announced first as for its lists.
TEST_F(ConvertTest, APurchaseListsOwnOverflowIsTheListsAReportsIsTheReports)
{
    // 9,000 rows stay under the limit of a report, and their sum for one board, about 1.9 x 10^13,
    // fits in 64 bits. Only a million boards take it to about 1.9 x 10^19, past the 9.2 x 10^18
    // that a signed 64-bit number holds.
    std::string screws = "BIG\r\n";
    for (int i = 1; i <= 9000; ++i) screws += std::to_string(i) + "\t2147483647\t\tscrew\r\n";
    Report("screws.BOM", screws);
    auto result = Run({"--purchase-list", "p.csv", "--boards", "1000000", "screws.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "p.csv: parts count overflow (the quantities of part \"screw\" pass 9223372036854775807)\n");
    EXPECT_FALSE(Exists("p.csv"));

    std::string rows = "ROWS\r\n";
    // Quantities of 1 cannot overflow a sum, so here it is the number of rows alone that is
    // refused.
    for (int i = 1; i <= 10000; ++i) rows += std::to_string(i) + "\t1\t\tscrew\r\n";
    Report("rows.BOM", rows);
    result = Run({"--purchase-list", "p.csv", "rows.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "rows.BOM: sorry, parts count overflow...\nrows.BOM: parts count overflow\n");
    EXPECT_FALSE(Exists("p.csv"));
}

TEST_F(ConvertTest, OneBadFileAmongSeveral)
{
    Report("a.BOM");
    Report("bad.BOM", "T\r\n1\tx\tR1\tP\r\n");
    Report("c.BOM");
    // A folder with a report's name: the name exists, so this failure differs from the missing
    // file's and gives the system's own reason.
    mkdir((dir / "folder.BOM").c_str(), 0700);
    const auto result = Run({"-a", "a.BOM", "missing.BOM", "bad.BOM", "folder.BOM", "c.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    // Reports before and after the failures are converted. One failure is enough for exit status
    // 1, whatever else succeeded.
    EXPECT_EQ(result.out, "aAll.csv\ncAll.csv\n");
    EXPECT_EQ(result.err, "missing.BOM: File Error... (missing.BOM: No such file or directory)\n"
                          "bad.BOM: 'x' is not a valid integer value (line 2)\n"
                          "folder.BOM: File Error... (folder.BOM: Is a directory)\n");
    EXPECT_FALSE(Exists("badAll.csv"));
    EXPECT_FALSE(Exists("folderAll.csv"));
}

// A batch over many folders keeps some of them open between reports; where descriptors are
// few (ulimit -n), it needs no more of them than one report does.
TEST_F(ConvertTest, ABatchOverManyFoldersFitsFewDescriptors)
{
    std::vector<std::string> reports;
    std::string written;
    for (int i = 0; i < 20; ++i) {
        const std::string folder = "d" + std::to_string(i);
        mkdir((dir / folder).c_str(), 0700);
        Report(folder + "/r.BOM");
        reports.push_back(folder + "/r.BOM");
        written += folder + "/rAll.csv\n" + folder + "/rCnt.csv\n";
    }
    test::ProcessSetup fewDescriptors;
    // The prefix stands before the environment settings, and prlimit takes a command, not
    // settings: env is there to apply them. Twenty folders against 12 descriptors, three of them
    // the standard streams, means that keeping every folder open would fail.
    fewDescriptors.shellPrefix = "prlimit --nofile=12 env ";  // the shell's own redirections need more
    const auto result = Run(reports, fewDescriptors);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, written);
}

TEST_F(ConvertTest, UnwritableListDoesNotStopTheOther)
{
    Report("a.BOM");
    // A folder stands where the list should go, so the new list cannot take that name. It is a
    // simple way to make one output fail and leave the other free.
    mkdir((dir / "aAll.csv").c_str(), 0700);
    const auto result = Run({"a.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "aCnt.csv\n");
    EXPECT_EQ(result.err, "a.BOM: File Error... (aAll.csv: Is a directory)\n");
}

TEST_F(ConvertTest, ReaderResultTextsGoToStderr)
{
    Report("empty.BOM", "");
    Report("title.BOM", "Only a title\r\n");
    // 10,000 references on one item give as many rows, which is over the limit though the report
    // has a single item line.
    std::string big = "T\r\n1\t10000\t";
    for (int i = 1; i <= 10000; ++i) big += "R" + std::to_string(i) + ",";
    Report("big.BOM", big + "\tP\r\n");
    const auto result = Run({"empty.BOM", "title.BOM", "big.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // Three different endings of reading: no line at all, a title without any item after it, and
    // too many rows. The last is said twice, once as the announcement and once as the result.
    EXPECT_EQ(result.err, "empty.BOM: File Format Error... (the report holds no line)\n"
                          "title.BOM: file error (no line after the title begins with an item number and a tab)\n"
                          "big.BOM: sorry, parts count overflow...\n"
                          "big.BOM: parts count overflow\n");
    EXPECT_FALSE(Exists("bigAll.csv"));
}

TEST_F(ConvertTest, OptionsEndAndDashIsAFile)
{
    // Without the "--" this name would be read as a group of short options beginning with -a.
    Report("-a.BOM");
    auto result = Run({"--", "-a.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "-aAll.csv\n-aCnt.csv\n");
    // A single dash is an ordinary file name here and does not stand for standard input: the run
    // looks for a file called "-".
    result = Run({"-"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "-: File Error... (-: No such file or directory)\n");
}

TEST_F(ConvertTest, UsageHelpAndVersion)
{
    // Kept in full because every usage error must end with exactly this text. A new option has to
    // be added here and in the table of errors it can cause.
    const std::string usage =
        "usage: kelvo-convert [-a|--all-parts] [-c|--parts-count] [-t|--tab] [--comma] [-x|--xlsx]\n"
        "                     [--encoding NAME] BOMFILE...\n"
        "       kelvo-convert --purchase-list FILE [--spares PERCENT] [--spares-extra N]\n"
        "                     [--fit-all] [--plain] [--part-number COLUMN] [--encoding NAME]\n"
        "                     [[--boards N] BOMFILE...]...\n"
        "       kelvo-convert --compare [-t|--tab] [--comma] [-x|--xlsx] [--encoding NAME]\n"
        "                     [--part-number COLUMN] OLD.BOM NEW.BOM\n";
    // One name over the limit of 100. Repeating the same name is enough, as the names are only
    // counted at this stage.
    std::vector<std::string> tooMany(101, "a.BOM");
    tooMany.insert(tooMany.begin(), {"--purchase-list", "p.csv"});
    const std::string noBoards = " applies to no BOM file: a count applies to the BOM files named after it, up to the next "
                                 "--boards";
    const std::string listEndings = ": the purchase list's name must end in .csv, .txt or .xlsx (it comes right after "
                                    "--purchase-list)";
    // No report is written in this test: a.BOM does not exist, so each of these errors must be
    // found before a file is opened. Otherwise the message would be the file's and the status 1.
    const std::pair<std::vector<std::string>, std::string> usageErrors[] = {
        {{"-y", "a.BOM"}, "unknown option '-y'"},
        {{"-ay", "a.BOM"}, "unknown option '-y' in '-ay'"},
        {{"--tabs", "a.BOM"}, "unknown option '--tabs'"},
        {{"--tabs=2", "a.BOM"}, "unknown option '--tabs=2'"},
        {{"--com", "a.BOM", "b.BOM"}, "ambiguous option '--com': --comma or --compare"},
        {{"--fit-all=yes", "a.BOM"}, "--fit-all takes no value"},
        {{"--all=1", "a.BOM"}, "--all-parts takes no value"},
        {{"-a"}, "no BOM file named"},
        {{"-x", "-t", "a.BOM"}, "a workbook has no delimiter: -x with -t or --comma"},
        {{"--comma", "--xlsx", "a.BOM"}, "a workbook has no delimiter: -x with -t or --comma"},
        {{"-xt", "a.BOM"}, "a workbook has no delimiter: -x with -t or --comma"},
        {{"-x", "--encoding", "NO-SUCH-CODE-PAGE", "a.BOM"}, "unknown encoding 'NO-SUCH-CODE-PAGE'"},
        {{"-x", "a.BOM", "--encoding"}, "--encoding needs a name"},
        {{"-x", "--encoding=", "a.BOM"}, "unknown encoding ''"},
        {{"-x", "--encoding=UTF-16", "a.BOM"}, "'UTF-16' is no code page of BOM reports: it does not read ASCII as ASCII"},
        {{"--purchase-list", "p.csv", "-a", "a.BOM"}, "a purchase list is one file: --purchase-list with -a, -c, -t or -x"},
        {{"-x", "--purchase-list=p.xlsx", "a.BOM"}, "a purchase list is one file: --purchase-list with -a, -c, -t or -x"},
        {{"a.BOM", "--purchase-list"}, "--purchase-list needs a file name"},
        {{"--purchase-list=", "a.BOM"}, "--purchase-list needs a file name"},
        {{"--purchase-list", "a.BOM", "b.BOM"}, "--purchase-list a.BOM" + listEndings},
        {{"--purchase-list=p.xls", "a.BOM"}, "--purchase-list p.xls" + listEndings},
        {{"--purchase-list", "p.csv", "a.BOM", "--boards", "5"}, "--boards 5" + noBoards},
        {{"--purchase-list", "p.csv", "--boards=2", "--boards", "3", "a.BOM"}, "--boards 2" + noBoards},
        {{"--purchase-list", "p.csv", "--boards", "0", "a.BOM"}, "--boards needs a whole number from 1 to 1000000, not '0'"},
        {{"--purchase-list", "p.csv", "--purchase-list=q.csv", "a.BOM"}, "one purchase list a call: --purchase-list p.csv and q.csv"},
        {{"--purchase-list", "p.csv", "a.BOM", "--boards"}, "--boards needs a whole number from 1 to 1000000"},
        {{"--boards", "2", "a.BOM"}, "--boards, --spares, --spares-extra, --fit-all and --plain need --purchase-list"},
        {{"--purchase-list", "p.csv", "--boards", "1000001", "a.BOM"},
         "--boards needs a whole number from 1 to 1000000, not '1000001'"},
        {{"--purchase-list", "p.csv", "--boards=-1", "a.BOM"}, "--boards needs a whole number from 1 to 1000000, not '-1'"},
        {{"--purchase-list", "p.csv", "--spares", "2.555", "a.BOM"},
         "--spares needs a percent from 0 to 1000 with at most two decimals, not '2.555'"},
        {{"--purchase-list", "p.csv", "--spares", "1000.5", "a.BOM"},
         "--spares needs a percent from 0 to 1000 with at most two decimals, not '1000.5'"},
        {{"--purchase-list", "p.csv", "--spares-extra", "x", "a.BOM"},
         "--spares-extra needs a whole number from 0 to 1000000, not 'x'"},
        {{"--compare", "--purchase-list", "p.csv", "a.BOM", "b.BOM"},
         "--compare writes no purchase list: --purchase-list, --boards, --spares, --spares-extra, --fit-all or --plain"},
        {{"--compare", "--boards", "2", "a.BOM", "b.BOM"},
         "--compare writes no purchase list: --purchase-list, --boards, --spares, --spares-extra, --fit-all or --plain"},
        {tooMany, "more than 100 BOM files for a purchase list"},
        {{"--plain", "a.BOM"}, "--boards, --spares, --spares-extra, --fit-all and --plain need --purchase-list"},
        {{"-a", "--part-number", "MPN", "a.BOM"},
         "--part-number needs --purchase-list or --compare"},
        {{"--purchase-list", "p.csv", "a.BOM", "--part-number"}, "--part-number needs a column's heading name"},
        {{"--purchase-list", "p.csv", "--part-number=", "a.BOM"}, "--part-number needs a column's heading name"},
        {{"--plain=1", "a.BOM"}, "--plain takes no value"},
        {{"--compare", "--plain", "a.BOM", "b.BOM"},
         "--compare writes no purchase list: --purchase-list, --boards, --spares, --spares-extra, --fit-all or --plain"},
    };
    for (const auto& [args, problem] : usageErrors) {
        const auto result = Run(args);
        EXPECT_EQ(result.exitCode, 2) << testing::PrintToString(args);
        // The whole of standard error is compared, so an error may bring neither a second message
        // nor a changed usage text.
        EXPECT_EQ(result.err, "kelvo-convert: " + problem + "\n" + usage) << testing::PrintToString(args);
    }

    auto result = Run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    // Help is asked for, not an error: the same usage text goes to standard output, with exit
    // status 0 and the options explained after it.
    EXPECT_EQ(result.out.substr(0, usage.size()), usage);
    for (const char* option : {"--all-parts", "--parts-count", "--tab", "--comma", "--xlsx", "--compare", "--encoding",
                               "--version", "--purchase-list", "--boards", "--spares", "--spares-extra", "--fit-all",
                               "--plain", "--part-number"}) {
        EXPECT_NE(result.out.find(option), std::string::npos) << option;
    }
    result = Run({"--version"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "Kelvo/B v1.30\n");
}

TEST_F(ConvertTest, APlainOrderFileByPartNumber)
{
    // C1, C2 and C3 share a part number, but C3's text ends in NM and marks it as not fitted. R1
    // and R2 have an empty part number and can only be matched by their texts.
    Report("amp.BOM", "AMP\r\nItem\tQuantity\tReference\tPart\tMPN\r\n"
                      "1\t2\tC2,C1\t100nF\tGRM188R71H104KA93D\r\n"
                      "2\t1\tR1\t10k\t\r\n"
                      "3\t1\tC3\t100nF NM\tGRM188R71H104KA93D\r\n"
                      "4\t1\tR2\t4k7\t\r\n");
    Report("psu.BOM", "PSU\r\nItem\tQuantity\tReference\tPart\tmpn\r\n"
                      "1\t1\tC5\t0.1uF\tGRM188R71H104KA93D\r\n"
                      "2\t1\tR1\t4.7k\t\r\n");
    Report("old.BOM", "OLD\r\nItem\tQuantity\tReference\tPart\r\n1\t3\tC1,C2\t100nF\r\n");
    // "Mpn" finds both the MPN and the mpn heading, as letter case does not count in the search.
    // The third report has no such column, which gives a warning and not a failure.
    auto result = Run({"--purchase-list", "order.csv", "--plain", "--part-number", "Mpn", "--boards", "2", "amp.BOM",
                       "--boards", "1", "psu.BOM", "old.BOM"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "order.csv\n");
    // Warnings about one report bear its name, those about the whole list the list's. Two texts
    // under one part number are bought as one part; two spellings of one value without a number
    // are bought as two.
    EXPECT_EQ(result.err, "old.BOM: warning: no column \"Mpn\": its parts are matched by their texts\n"
                          "old.BOM: warning: item 1 states quantity 3 but lists 2 references; 3 counted\n"
                          "order.csv: warning: MPN GRM188R71H104KA93D: 100nF, 0.1uF\n"
                          "order.csv: warning: one value spelt 2 ways, bought as different parts: 4k7, 4.7k\n"
                          "order.csv: warning: 1 part not fitted is left out of the order file\n");
    // With --plain the file starts at its headings, ready for import. 100nF is 2 x 2 boards of amp
    // plus 1 of psu, so 5; the report prefixes lose their ending. The old report's 100nF stays a
    // part of its own because it has no part number, and it counts the 3 its item states, not the
    // 2 references listed.
    EXPECT_EQ(test::ReadBytes(dir / "order.csv"),
              "Part,MPN,mpn,amp.BOM x2,psu.BOM x1,old.BOM x1,Needed,Spares,Order,References\r\n"
              "100nF,GRM188R71H104KA93D,,2,1,,5,0,5,\"amp:C1,amp:C2,psu:C5\"\r\n"
              "10k,,,1,,,2,0,2,amp:R1\r\n"
              "4k7,,,1,,,2,0,2,amp:R2\r\n"
              "4.7k,,,,1,,1,0,1,psu:R1\r\n"
              "100nF,,,,,3,3,0,3,\"old:C1,old:C2\"\r\n");
}

TEST_F(ConvertTest, PurchaseListOfReportsWithTheirBoards)
{
    Report("amp.BOM", "AMP\r\nItem\tQuantity\tReference\tPart\r\n1\t2\tR2,R1\t10k\r\n2\t1\tC1\t100n DNP\r\n"
                      "3\t1\tC2\t1u\r\n");
    Report("psu.BOM", "PSU\r\nItem\tQuantity\tReference\tPart\r\n1\t1\tR1\t10k\r\n2\t2\tC5\t1u\r\n");
    // 10k: 2 x 3 boards + 1 x 2 boards = 8 needed. Five percent of 8 is 0.4, rounded up to 1, plus
    // the 1 extra gives 2 spares and an order of 10. 1u: 3 + 4 = 7 needed, 2 spares by the same
    // steps, 9 to order.
    auto result = Run({"--purchase-list", "build.csv", "--spares", "5", "--spares-extra", "1", "--boards", "3", "amp.BOM",
                       "--boards", "2", "psu.BOM"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out, "build.csv\n");
    EXPECT_EQ(result.err, "psu.BOM: warning: item 2 states quantity 2 but lists 1 reference; 2 counted\n");
    const std::string list = test::ReadBytes(dir / "build.csv");
    // The date line changes, so the position of its line end is found by skipping the 15
    // characters of the psu.BOM line. What stands before and after the date is then compared
    // exactly.
    const std::size_t date = list.find("\r\n", list.find("psu.BOM,PSU,2\r\n") + 15);
    EXPECT_EQ(list.substr(0, list.find("PSU,2\r\n") + 7), "Purchase list\r\namp.BOM,AMP,3\r\npsu.BOM,PSU,2\r\n");
    // A part not fitted keeps its count per board but needs, spares and orders nothing. It moves
    // below a "Not fitted" line, so nobody takes it for a forgotten part.
    EXPECT_EQ(list.substr(date), "\r\n\r\n"
                                 "Part,amp.BOM x3,psu.BOM x2,Needed,Spares,Order,References\r\n"
                                 "10k,2,1,8,2,10,\"amp:R1,amp:R2,psu:R1\"\r\n"
                                 "1u,1,2,7,2,9,\"amp:C2,psu:C5\"\r\n"
                                 "Not fitted\r\n"
                                 "100n DNP,1,,0,0,0,amp:C1\r\n");

    // --fit-all treats the DNP part like any other, so it returns to its place in the report's
    // order. Without --boards each report counts for one board.
    result = Run({"--purchase-list", "build.txt", "--fit-all", "amp.BOM"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Body("build.txt"), "Part\tamp.BOM x1\tNeeded\tSpares\tOrder\tReferences\r\n"
                                 "10k\t2\t2\t0\t2\tR1,R2\r\n"
                                 "100n DNP\t1\t1\t0\t1\tC1\r\n"
                                 "1u\t1\t1\t0\t1\tC2\r\n");

    // A report that cannot be read: each failure printed, nothing written.
    Report("bad.BOM", "T\r\n1\tx\tR1\t10k\r\n");
    result = Run({"--purchase-list", "build.csv", "amp.BOM", "gone.BOM", "bad.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "gone.BOM: File Error... (gone.BOM: No such file or directory)\n"
                          "bad.BOM: 'x' is not a valid integer value (line 2)\n");
    // The list of the first run is still there byte for byte: a failed run leaves an existing list
    // as it was.
    EXPECT_EQ(test::ReadBytes(dir / "build.csv"), list);

    // The same report twice (by another name too) is counted twice, and says so.
    result = Run({"--purchase-list", "twice.txt", "psu.BOM", "./psu.BOM"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "psu.BOM: warning: item 2 states quantity 2 but lists 1 reference; 2 counted\n"
                          "./psu.BOM: warning: item 2 states quantity 2 but lists 1 reference; 2 counted\n"
                          "./psu.BOM: warning: the same report as psu.BOM: its parts are counted again (a board count "
                          "sets how many boards)\n");
    EXPECT_EQ(Body("twice.txt"), "Part\tpsu.BOM x1\t./psu.BOM x1\tNeeded\tSpares\tOrder\tReferences\r\n"
                                 "10k\t1\t1\t2\t0\t2\tpsu:R1,./psu:R1\r\n"
                                 "1u\t2\t2\t4\t0\t4\tpsu:C5,./psu:C5\r\n");

    // A report may bear a list's name: the list never replaces it.
    Report("psu.txt", test::ReadBytes(dir / "psu.BOM"));
    result = Run({"--purchase-list", "psu.txt", "amp.BOM", "psu.txt"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "psu.txt: File Error... (psu.txt: the list would replace the BOM psu.txt of this run)\n");
}

TEST_F(ConvertTest, APurchaseListNamesAFileOfAListsEnding)
{
    // The list's name forgotten: the first report would be taken for it. Nothing is read
    // or written, and the usage error names the endings.
    Report("amp.BOM");
    Report("psu.BOM", "PSU\r\n1\t1\tR1\t10k\r\n");
    // An existing report, an ending of another kind, and a name with .csv in the middle: only the
    // last ending counts.
    for (const char* name : {"amp.BOM", "x.pdf", "build.csv.bak"}) {
        const auto result = Run({"--purchase-list", name, "psu.BOM"});
        EXPECT_EQ(result.exitCode, 2) << name;
        EXPECT_EQ(result.out, "") << name;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                  std::string("kelvo-convert: --purchase-list ") + name +
                      ": the purchase list's name must end in .csv, .txt or .xlsx (it comes right after --purchase-list)")
            << name;
        EXPECT_EQ(test::ReadBytes(dir / "amp.BOM"), goodReport) << name;
        EXPECT_EQ(test::ReadBytes(dir / "psu.BOM"), "PSU\r\n1\t1\tR1\t10k\r\n") << name;
        // The folder holds exactly the two reports, so not even a temporary or empty file was made
        // before the refusal.
        EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"amp.BOM", "psu.BOM"})) << name;
    }

    // The endings in any letter case.
    auto result = Run({"--purchase-list", "B.CSV", "amp.BOM", "psu.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "B.CSV\n");
    EXPECT_EQ(Body("B.CSV").substr(0, 22), "Part,amp.BOM x1,psu.BO");
    result = Run({"--purchase-list", "b.Xlsx", "amp.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::ReadBytes(dir / "b.Xlsx").substr(0, 2), "PK");
    result = Run({"--purchase-list", "b.TXT", "amp.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Body("b.TXT").substr(0, 16), "Part\tamp.BOM x1\t");
}

TEST_F(ConvertTest, BoardsCountForTheReportsNamedAfterThem)
{
    for (const char* name : {"a.BOM", "b.BOM", "c.BOM", "-d.BOM"}) Report(name);
    // Options in any of their forms; after "--" every word is a report.
    const auto result = Run({"--purchase-list=build.txt", "--boards", "3", "a.BOM", "b.BOM", "--boards=2", "c.BOM",
                             "--fit-all", "--", "-d.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "build.txt\n");
    const std::string list = test::ReadBytes(dir / "build.txt");
    EXPECT_EQ(list.substr(0, list.find("-d.BOM\tT\t2\r\n") + 12),
              "Purchase list\r\na.BOM\tT\t3\r\nb.BOM\tT\t3\r\nc.BOM\tT\t2\r\n-d.BOM\tT\t2\r\n");
    // Every report needs 2 per board, so 2 x (3 + 3 + 2 + 2) = 20.
    EXPECT_EQ(Body("build.txt"), "Part\ta.BOM x3\tb.BOM x3\tc.BOM x2\t-d.BOM x2\tNeeded\tSpares\tOrder\tReferences\r\n"
                                 "10k\t2\t2\t2\t2\t20\t0\t20\ta:R1,a:R2,b:R1,b:R2,c:R1,c:R2,-d:R1,-d:R2\r\n");
}

TEST_F(ConvertTest, APurchaseListRefusesANegativeQuantityTheListsKeepIt)
{
    // The 14 of one report and the -14 of the other would add up to 0, and the list would order no
    // 10k at all. Refusing the report avoids a total that looks valid.
    Report("amp.BOM", "AMP\r\n1\t14\tR1,R2,R3,R4,R5,R6,R7,R8,R9,R10,R11,R12,R13,R14\t10k\r\n");
    Report("psu.BOM", "PSU\r\nItem\tQuantity\tReference\tPart\r\n\r\n\r\n1\t-14\t\t10k\r\n");
    auto result = Run({"--purchase-list", "build.csv", "amp.BOM", "psu.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "psu.BOM: negative quantity -14 (line 5)\n");
    EXPECT_FALSE(Exists("build.csv"));

    // A parts-count list shows one report as it is, so there the negative quantity stays visible
    // and the run succeeds.
    result = Run({"-c", "psu.BOM"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Body("psuCnt.csv"), "No.,ref,part,Q'ty\r\n1,,10k,-14\r\n");
}

TEST_F(ConvertTest, EveryReportOfAPurchaseListPrefixesItsReferencesItsOwnWay)
{
    // Three files whose names become "amp" once the ending is dropped, two of them differing only
    // in letter case. This needs a file system that tells upper from lower case.
    Report("amp.BOM", "A\r\n1\t1\tR1\t10k\r\n");
    Report("amp.bom", "B\r\n1\t1\tR1\t10k\r\n");
    Report("amp", "C\r\n1\t1\tR1\t10k\r\n");
    const auto result = Run({"--purchase-list", "build.csv", "amp.BOM", "amp.bom", "amp"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    const std::string list = test::ReadBytes(dir / "build.csv");
    EXPECT_EQ(list.substr(0, list.find("amp,C,1\r\n") + 9), "Purchase list\r\namp.BOM,A,1\r\namp.bom,B,1\r\namp,C,1\r\n");
    // Since the short prefix would be shared, the full name is used, and the name that differs
    // only by case gets "(2)". Each R1 can then be traced to its report, while the block at the
    // top keeps the plain file names.
    EXPECT_EQ(Body("build.csv"), "Part,amp.BOM x1,amp.bom (2) x1,amp x1,Needed,Spares,Order,References\r\n"
                                 "10k,1,1,1,3,0,3,\"amp.BOM:R1,amp.bom (2):R1,amp:R1\"\r\n");
}

TEST_F(ConvertTest, WorkbookInsteadOfLists)
{
    Report("a.BOM");
    auto result = Run({"-x", "--encoding=CP932", "a.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "a.xlsx\n");
    // The folder shows that the workbook comes instead of the lists and leaves nothing else
    // behind.
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"a.BOM", "a.xlsx"}));
    EXPECT_EQ(test::ReadBytes(dir / "a.xlsx").substr(0, 2), "PK");

    // One workbook name for both, so the second may not replace the first's.
    Report("a.bom");
    result = Run({"a.BOM", "-x", "a.bom"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "a.bom: would replace a.xlsx written for a.BOM\n");
}

// The workbook library and the crypto library it pulls in are loaded by the runs that
// write a workbook, and by no other.
TEST_F(ConvertTest, TheWorkbookLibraryIsLoadedOnlyToWriteAWorkbook)
{
    Report("a.BOM");
    test::ProcessSetup loaderSays;
    // LD_DEBUG=libs makes the glibc loader write each library it looks for to standard error, so
    // the names can be searched for there. For the same reason err is not expected to be empty in
    // this test.
    loaderSays.environment = "LD_DEBUG=libs ";
    const auto lists = Run({"a.BOM"}, loaderSays);
    EXPECT_EQ(lists.exitCode, 0) << lists.err;
    for (const char* library : {"libxlsxwriter", "libcrypto", "libminizip", "kelvo-workbook"}) {
        EXPECT_EQ(lists.err.find(library), std::string::npos) << library;
    }
    const auto workbook = Run({"-x", "a.BOM"}, loaderSays);
    EXPECT_EQ(workbook.exitCode, 0) << workbook.err;
    // The opposite check guards the first: if the loader's log were missing or worded differently,
    // finding no name above would prove nothing.
    for (const char* library : {"libxlsxwriter", "kelvo-workbook.so"}) {
        EXPECT_NE(workbook.err.find(library), std::string::npos) << library;
    }
}

// A program without its workbook module (copied away from its installation) still
// writes lists; a workbook fails with the loader's reason. So does one beside the module of
// another version (an upgrade while the window was open), which is never called.
TEST_F(ConvertTest, WithoutItsWorkbookModuleOnlyTheWorkbookFails)
{
    Report("a.BOM");
    std::filesystem::create_directory(dir / "bin");
    const std::string program = dir / "bin/kelvo-convert";
    // Copying through WriteBytes carries over the bytes but no permission to execute, hence the
    // chmod.
    test::WriteBytes(program, test::ReadBytes(KELVO_CONVERT));
    ASSERT_EQ(chmod(program.c_str(), 0755), 0);
    // The module is looked for relative to the program's own folder. The path is normalised
    // because the expected message contains it in that form, without "..".
    const std::string module = (std::filesystem::path(dir / "bin") / KELVO_WORKBOOK_MODULE).lexically_normal();
    const auto missing = test::RunProcess(program, {"-x", "a.BOM"}, dir.Path());
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "a.BOM: File Error... (a.xlsx: " + module +
                               ": cannot open shared object file: No such file or directory)\n");
    EXPECT_FALSE(Exists("a.xlsx"));
    // The same copied program without -x: the missing module must not keep it from starting, which
    // a library linked in the usual way would do.
    const auto lists = test::RunProcess(program, {"a.BOM"}, dir.Path());
    EXPECT_EQ(lists.exitCode, 0) << lists.err;
    EXPECT_EQ(lists.out, "aAll.csv\naCnt.csv\n");

    std::filesystem::create_directories(std::filesystem::path(module).parent_path());
    // A module of another build put exactly where the program looks. It can be opened, so the
    // refusal comes from the program's own check and names no loader error.
    test::WriteBytes(module, test::ReadBytes(KELVO_OTHER_MODULE));
    const auto other = test::RunProcess(program, {"-x", "a.BOM"}, dir.Path());
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_EQ(other.err, "a.BOM: File Error... (a.xlsx: " + module +
                             ": not the workbook module of this version of Kelvo (start Kelvo again))\n");
    EXPECT_FALSE(Exists("a.xlsx"));
}

/// Input no report should hold: each gives its message and exit status, writes no list it
/// should not, and ends (the test's timeout catches a hang).
TEST_F(ConvertTest, BadInput)
{
    std::string garbage;
    // Fixed arithmetic instead of random numbers: the bytes look arbitrary but are the same in
    // every run, so a failure can be repeated. The largest product is below 800 million and fits
    // an int.
    for (int i = 0; i < 100000; ++i) garbage += static_cast<char>((i * 7919 + i / 256) % 256);
    std::string manyRefs = "T\r\n1\t100000\t";
    for (int i = 1; i <= 100000; ++i) manyRefs += "R" + std::to_string(i) + ",";
    mkdir((dir / "folder.BOM").c_str(), 0700);
    mkfifo((dir / "fifo.BOM").c_str(), 0600);  // without a writer: an open that waits hangs
    Report("empty.BOM", "");
    Report("title.BOM", "Only a title");
    Report("garbage.BOM", garbage);
    // One line of 50 MiB, below the 64 MiB a report may have, so it has to be read and judged by
    // its contents.
    Report("noLineEnd.BOM", std::string(50 * 1024 * 1024, 'x'));
    // About 21 million empty fields in one item, and in the next report two million short ones:
    // the width of a list depends on its widest item.
    Report("tabsOnly.BOM", "T\r\n1\t1\t" + std::string(20 * 1024 * 1024, '\t') + "P\r\n");
    Report("tabFields.BOM", "T\r\n1\t1\t" + [] {
        std::string fields;
        for (int i = 0; i < 2000000; ++i) fields += "ab\t";
        return fields;
    }());
    Report("manyRefs.BOM", manyRefs + "\tP\r\n");
    // The explicit length keeps the NUL bytes in the string. The 30 bytes end at Q, so the last
    // line also has no line end.
    Report("nul.BOM", std::string("T\r\n1\t2\tR1,\0R2\tP\r\n\0\0\0\r\n2\t1\tC1\tQ\r\n", 30));

    struct Case {
        std::string file;
        int exitCode;
        std::string err;
        std::vector<std::string> written;
    };
    // Both lists of such a report fail, each with its own message, so the expected text is built
    // for the two names.
    const auto columns = [](const std::string& name) {
        std::string err;
        for (const char* list : {"All", "Cnt"}) {
            err += name + ".BOM: File Error... (" + name + list + ".csv: more than 16384 columns, the most a "
                   "spreadsheet holds)\n";
        }
        return err;
    };
    const Case cases[] = {
        {"missing.BOM", 1, "missing.BOM: File Error... (missing.BOM: No such file or directory)\n", {}},
        {"folder.BOM", 1, "folder.BOM: File Error... (folder.BOM: Is a directory)\n", {}},
        {"fifo.BOM", 1, "fifo.BOM: File Error... (fifo.BOM: not a regular file)\n", {}},
        {"/dev/zero", 1, "/dev/zero: File Error... (/dev/zero: not a regular file)\n", {}},
        {"empty.BOM", 1, "empty.BOM: File Format Error... (the report holds no line)\n", {}},
        {"title.BOM", 1, "title.BOM: file error (no line after the title begins with an item number and a tab)\n", {}},
        {"noLineEnd.BOM", 1, "noLineEnd.BOM: file error (no line after the title begins with an item number and a tab)\n", {}},
        // More columns than a sheet holds: no list a spreadsheet would cut (or 100 MB of tabs).
        {"tabsOnly.BOM", 1, columns("tabsOnly"), {}},
        {"tabFields.BOM", 1, columns("tabFields"), {}},
        {"manyRefs.BOM", 1, "manyRefs.BOM: sorry, parts count overflow...\nmanyRefs.BOM: parts count overflow\n", {}},
        {"nul.BOM", 0, "", {"nulAll.csv", "nulCnt.csv"}},
    };
    for (const Case& c : cases) {
        const auto result = Run({c.file});
        EXPECT_EQ(result.exitCode, c.exitCode) << c.file;
        EXPECT_EQ(result.err, c.err) << c.file;
        std::string expectedOut;
        for (const std::string& list : c.written) expectedOut += list + "\n";
        EXPECT_EQ(result.out, expectedOut) << c.file;
        const std::string base = c.file.substr(0, c.file.find('.'));
        for (const char* suffix : {"All.csv", "Cnt.csv"}) {
            const bool expected = std::find(c.written.begin(), c.written.end(), base + suffix) != c.written.end();
            // Checked in both directions: a list named in the case must exist, and one not named
            // must not.
            EXPECT_EQ(Exists(base + suffix), expected) << base + suffix;
        }
    }
    // A line is read up to its first NUL: item 1 keeps R1 but loses R2 and its part, and the line
    // that starts with NUL bytes yields nothing. Item 2 after it is complete.
    EXPECT_EQ(Body("nulAll.csv"), "ref,part,Q'ty\r\nR1,,1\r\nC1,Q,1\r\n");

    // Binary garbage may hold a line that starts like an item and then fails to convert:
    // either way it is a message and exit status 1, never a crash.
    const auto result = Run({"garbage.BOM"});
    EXPECT_TRUE(result.exitCode == 0 || result.exitCode == 1) << result.exitCode;
    // A failure must be a message about this report. A crash would show as another exit status.
    EXPECT_TRUE(result.exitCode == 0 || result.err.rfind("garbage.BOM: ", 0) == 0) << result.err;
}

/// A report whose all-parts list is about 60 KB and whose parts-count list is one line.
std::string LargeReport()
{
    std::string report = "T\r\n1\t5000\t";
    for (int i = 1; i <= 5000; ++i) report += "R" + std::to_string(i) + ",";
    // 5,000 references stay below the row limit and take about 29 KB as a report. All share the
    // part 10k, hence the single row in the parts count.
    return report + "\t10k\r\n";
}

TEST_F(ConvertTest, FullDiskKeepsTheOldLists)
{
    // The file size limit fails a write as a full disk does, without root.
    Report("a.BOM", LargeReport());
    test::WriteBytes(dir / "aAll.csv", "the old complete list\r\n");
    // Beyond the file size limit the system sends SIGXFSZ, which would kill the process. An
    // ignored signal stays ignored in the program the shell starts, so the write returns an error
    // instead. The limit lies between the sizes of the two lists.
    const auto result = Run({"a.BOM"}, {"trap '' XFSZ; ulimit -f 40; "});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "aCnt.csv\n");
    EXPECT_EQ(result.err, "a.BOM: File Error... (aAll.csv: File too large)\n");
    EXPECT_EQ(test::ReadBytes(dir / "aAll.csv"), "the old complete list\r\n");
    // The old list survives because the new one only takes its name once complete, and the
    // unfinished file is gone too.
    EXPECT_EQ(test::FolderNames(dir.Path()), (std::vector<std::string>{"a.BOM", "aAll.csv", "aCnt.csv"}));
}

TEST_F(ConvertTest, FullDiskOfASmallFileSystem)
{
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string disk = dir / "disk";
    mkdir(disk.c_str(), 0700);
    if (mount("kelvo-test", disk.c_str(), "tmpfs", 0, "size=48k") != 0) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    }
    // Unmounts when the test leaves the scope, also after a failed ASSERT. As a local it is
    // destroyed before the fixture's folder, which could not be removed with a file system still
    // mounted in it; MNT_DETACH works even if something there is busy.
    struct Unmount {
        std::string path;
        ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
    } unmount{disk};
    // The report and the old list leave little of the 48 KB, far too little for the roughly 60 KB
    // of the new list.
    test::WriteBytes(disk + "/a.BOM", LargeReport());
    test::WriteBytes(disk + "/aAll.csv", "the old complete list\r\n");
    const auto result = test::RunProcess(KELVO_CONVERT, {"-a", "a.BOM"}, disk);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "a.BOM: File Error... (aAll.csv: No space left on device)\n");
    EXPECT_EQ(test::ReadBytes(disk + "/aAll.csv"), "the old complete list\r\n");
    // The partly written file was removed from the full disk, which also gives its space back.
    EXPECT_EQ(test::FolderNames(disk), (std::vector<std::string>{"a.BOM", "aAll.csv"}));
    // The workbook library's temporary files go beside the workbook: the full disk is
    // the workbook's own, and the reason the system's, which the library does not give.
    const auto workbook = test::RunProcess(KELVO_CONVERT, {"-x", "a.BOM"}, disk);
    EXPECT_EQ(workbook.exitCode, 1);
    EXPECT_EQ(workbook.err, "a.BOM: File Error... (a.xlsx: No space left on device)\n");
    EXPECT_EQ(test::FolderNames(disk), (std::vector<std::string>{"a.BOM", "aAll.csv"}));

    // Room for the finished workbook (about 30 KB) but not for the library's temporary
    // files (about 300 KB): they are on this disk too, not in /tmp.
    const std::string roomy = dir / "roomy";
    mkdir(roomy.c_str(), 0700);
    // An ASSERT, not a skip: the first mount has worked by now, so this one should too. Its guard
    // is created only after the mount exists.
    ASSERT_EQ(mount("kelvo-test", roomy.c_str(), "tmpfs", 0, "size=160k"), 0) << std::strerror(errno);
    const Unmount unmountRoomy{roomy};
    test::WriteBytes(roomy + "/a.BOM", LargeReport());
    const auto beside = test::RunProcess(KELVO_CONVERT, {"-x", "a.BOM"}, roomy);
    EXPECT_EQ(beside.err, "a.BOM: File Error... (a.xlsx: No space left on device)\n");
    EXPECT_EQ(test::FolderNames(roomy), std::vector<std::string>{"a.BOM"});
}

TEST_F(ConvertTest, RunningOutOfMemoryWhileReadingIsAFailure)
{
    if (test::sanitized) GTEST_SKIP() << "AddressSanitizer needs more address space than the limit";
    // Sparse files that take no room on the disk: a line of 60 MB of NUL bytes is more
    // than the memory the process may have; one of 1.5 GB is more than a report may be.
    Report("big.BOM", "T\r\n1\t1\tR1\tP\r\n");
    // Growing a file with truncate leaves a hole that reads as NUL bytes, so after the first lines
    // comes one endless line. At 60 MiB it passes the size check and fails for lack of memory.
    ASSERT_EQ(truncate((dir / "big.BOM").c_str(), 60L * 1024 * 1024), 0);
    Report("huge.BOM", "T\r\n1\t1\tR1\tP\r\n");
    ASSERT_EQ(truncate((dir / "huge.BOM").c_str(), 1500L * 1024 * 1024), 0);
    Report("b.BOM");
    // The limit is in KiB, about 51 MB of address space. The small report comes last to show that
    // the memory of the failed one was given back.
    const auto result = Run({"big.BOM", "huge.BOM", "b.BOM"}, {"ulimit -v 50000; "});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "big.BOM: File Error... (big.BOM: Cannot allocate memory)\n"
                          "huge.BOM: File Error... (huge.BOM: larger than 64 MiB)\n");
    EXPECT_EQ(result.out, "bAll.csv\nbCnt.csv\n");
    EXPECT_FALSE(Exists("bigAll.csv"));
}

TEST_F(ConvertTest, AReadErrorIsAFileErrorWhereverItHappens)
{
    if (test::sanitized) GTEST_SKIP() << "AddressSanitizer must be the first preloaded library";
    std::string report = "T\r\nItem\tQuantity\tReference\tPart\r\n";
    for (int i = 1; i <= 3000; ++i) report += std::to_string(i) + "\t1\tR" + std::to_string(i) + "\t10k\r\n";
    Report("a.BOM", report);  // about 50 KB: a failure at 20000 bytes falls among the items
    // The failure falls on the very first read, inside the heading line, or among the items. In
    // all three cases no list may be made from the part already read.
    for (const char* after : {"0", "10", "20000"}) {
        test::ProcessSetup failingDisk;
        // The preloaded library stands between the program and the system and makes reads fail
        // after this many bytes, which a healthy disk would not do on request.
        failingDisk.environment = std::string("LD_PRELOAD=" KELVO_FAULTS " KELVO_FAIL_READ_AFTER=") + after + " ";
        const auto result = Run({"a.BOM"}, failingDisk);
        EXPECT_EQ(result.exitCode, 1) << after;
        EXPECT_EQ(result.err, "a.BOM: File Error... (a.BOM: Input/output error)\n") << after;
        EXPECT_EQ(result.out, "") << after;
    }
}

TEST_F(ConvertTest, RunningOutOfMemoryInAWriterEndsOnlyThatBom)
{
    if (test::sanitized) GTEST_SKIP() << "AddressSanitizer must be the first preloaded library";
    Report("a.BOM");
    Report("b.BOM");
    test::WriteBytes(dir / "aAll.csv", "the old complete list\r\n");
    test::ProcessSetup failInFirstList;
    failInFirstList.environment = "LD_PRELOAD=" KELVO_FAULTS " KELVO_FAIL_ALLOC_AFTER_CREATE=1 ";
    const auto result = Run({"a.BOM", "b.BOM"}, failInFirstList);
    EXPECT_EQ(result.exitCode, 1);
    // Running out of memory ends the whole report: aCnt.csv is not tried, unlike after a file
    // error, where the other list is still written. The next report starts afresh.
    EXPECT_EQ(result.err, "a.BOM: out of memory\n");
    EXPECT_EQ(result.out, "bAll.csv\nbCnt.csv\n");
    EXPECT_EQ(test::ReadBytes(dir / "aAll.csv"), "the old complete list\r\n");
    // The unfinished file is cleaned up on this path as well, and the old aAll.csv is the only
    // list of a.BOM left.
    EXPECT_EQ(test::FolderNames(dir.Path()),
              (std::vector<std::string>{"a.BOM", "aAll.csv", "b.BOM", "bAll.csv", "bCnt.csv"}));
}

TEST_F(ConvertTest, ASymbolicLinkAtAListsNameIsReplaced)
{
    Report("a.BOM");
    test::WriteBytes(dir / "target", "someone else's file");
    ASSERT_EQ(symlink("target", (dir / "aAll.csv").c_str()), 0);
    const auto result = Run({"-a", "a.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(test::ReadBytes(dir / "target"), "someone else's file");
    EXPECT_EQ(Body("aAll.csv"), "ref,part,Q'ty\r\nR1,10k,1\r\nR2,10k,1\r\n");
    struct stat info {};
    // lstat looks at the name itself. stat would follow a link and report a regular file even if
    // the link were still there.
    ASSERT_EQ(lstat((dir / "aAll.csv").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(ConvertTest, ABomDoesNotReplaceTheOutputsOfAnEarlierOne)
{
    Report("x.BOM");
    // On a file system that keeps upper and lower case apart this is a second report, with
    // contents of its own, whose lists have the same names as those of x.BOM.
    Report("x.bom", "Other\r\n1\t1\tU1\tIC\r\n");
    ASSERT_EQ(symlink("x.BOM", (dir / "link.BOM").c_str()), 0);
    // The same report named again, by any name, is converted again; another report whose
    // list would land on the same file is not converted at all.
    const auto result = Run({"x.BOM", "x.bom", "./x.BOM", "x.BOM", "-a"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "xAll.csv\n./xAll.csv\nxAll.csv\n");
    EXPECT_EQ(result.err, "x.bom: would replace xAll.csv written for x.BOM\n");
    EXPECT_EQ(Body("xAll.csv"), "ref,part,Q'ty\r\nR1,10k,1\r\nR2,10k,1\r\n");
    // The workbook is guarded too, and so is a list of the other kind.
    const auto books = Run({"-x", "x.bom", "x.BOM"});
    EXPECT_EQ(books.exitCode, 1);
    EXPECT_EQ(books.out, "x.xlsx\n");
    EXPECT_EQ(books.err, "x.BOM: would replace x.xlsx written for x.bom\n");
    // The link is the same report, but its lists are named after the link, so nothing is shared
    // with the other two.
    const auto twice = Run({"x.BOM", "x.BOM", "link.BOM"});
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_EQ(twice.out, "xAll.csv\nxCnt.csv\nxAll.csv\nxCnt.csv\nlinkAll.csv\nlinkCnt.csv\n");
}

TEST_F(ConvertTest, NoOutputReplacesAReportOfTheRun)
{
    // A report reached through a link named like its own list, and a report of the same
    // run named like another's list: neither may be lost.
    Report("xAll.csv");
    ASSERT_EQ(symlink("xAll.csv", (dir / "x.BOM").c_str()), 0);
    Report("y.BOM");
    Report("yAll.csv", "Mine\r\n1\t1\tU1\tIC\r\n");
    const auto result = Run({"x.BOM", "yAll.csv", "y.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "x.BOM: File Error... (xAll.csv: the list would replace the BOM itself)\n"
                          "y.BOM: File Error... (yAll.csv: the list would replace the BOM yAll.csv of this run)\n");
    // Only the list in conflict is dropped. The other list is still written, and yAll.csv is
    // converted under names that add to its own: yAllAll.csv and yAllCnt.csv.
    EXPECT_EQ(result.out, "xCnt.csv\nyAllAll.csv\nyAllCnt.csv\nyCnt.csv\n");
    EXPECT_EQ(test::ReadBytes(dir / "xAll.csv"), goodReport);
    EXPECT_EQ(test::ReadBytes(dir / "yAll.csv"), "Mine\r\n1\t1\tU1\tIC\r\n");
}

TEST_F(ConvertTest, RunningOutOfFileDescriptorsIsAFileError)
{
    if (test::sanitized) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
    // Wherever the descriptors run out (the report, the new file, the workbook library's
    // temporary files), the result is a failure with its reason: never a crash, never
    // a workbook cut short.
    Report("amp.BOM");
    // Three descriptors are the standard streams, so 4 leaves room for one more. Each further step
    // moves the point of failure to a later stage of writing the workbook.
    for (int limit = 4; limit <= 16; ++limit) {
        test::ProcessSetup fewDescriptors;
        fewDescriptors.environment = "prlimit --nofile=" + std::to_string(limit) + " ";
        const auto result = Run({"-x", "amp.BOM"}, fewDescriptors);
        // (At the lowest limits the loader itself may find no descriptor: exit 127.)
        EXPECT_LT(result.exitCode, 128) << limit << ": killed by signal " << result.exitCode - 128;
        if (result.exitCode == 1) {
            // One line of Kelvo's own: none of the library's, even with no descriptor left.
            EXPECT_EQ(result.err.rfind("amp.BOM: File Error... (", 0), 0U) << limit << ": " << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << limit << ": " << result.err;
        }
        // Nothing temporary is left beside the workbook, a private folder included.
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            // Temporary files and folders begin with ".kelvo-". They are looked for after each
            // limit, whether the run failed or not.
            EXPECT_NE(entry.path().filename().string().rfind(".kelvo-", 0), 0U) << limit << ": " << entry.path();
        }
    }
}

TEST_F(ConvertTest, ABatchOverManyFoldersNeedsNoMoreDescriptorsThanOneReport)
{
    if (test::sanitized) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
    // A report in each of 20 folders, with descriptors enough for converting one of them:
    // the folders of reports done are not kept open at the cost of the next ones.
    std::vector<std::string> args;
    std::string written;
    for (int i = 1; i <= 20; ++i) {
        const std::string folder = "pcb" + std::to_string(i);
        ASSERT_EQ(mkdir((dir / folder).c_str(), 0700), 0);
        Report(folder + "/a.BOM");
        args.push_back(folder + "/a.BOM");
        written += folder + "/aAll.csv\n" + folder + "/aCnt.csv\n";
    }
    // The fewest that one report of them needs (what the process inherits counts too).
    test::ProcessSetup fewDescriptors;
    // Found by trying, as the number depends on the system and the inherited descriptors. The loop
    // stops at the first limit that works and leaves it in fewDescriptors, so the batch below runs
    // with exactly what one report needs.
    for (int limit = 4; limit <= 64; ++limit) {
        fewDescriptors.environment = "prlimit --nofile=" + std::to_string(limit) + " ";
        if (Run({args.front()}, fewDescriptors).exitCode == 0) break;
    }
    const auto result = Run(args, fewDescriptors);
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, written);
}

TEST_F(ConvertTest, AnOutputOpenInASpreadsheetIsNotReplaced)
{
    Report("amp.BOM");
    test::WriteBytes(dir / "ampAll.csv", "the list open in Calc");
    // Fields separated by commas; the first is the name shown in the message to tell the user who
    // has the file open.
    test::WriteBytes(dir / ".~lock.ampAll.csv#", "Some User,someone,host,14.12.2026 12:00,file:///home/someone/.config\n");
    // The other form of lock file: one byte with the length of the name, 9 for "Excel Ann", then
    // the name and padding. The literal is split because "\x09E" would be read as one longer
    // hexadecimal escape.
    test::WriteBytes(dir / "~$amp.xlsx", std::string("\x09" "Excel Ann") + std::string(40, ' '));
    const auto result = Run({"amp.BOM"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "amp.BOM: File in Use... (ampAll.csv is open in a spreadsheet program (Some User): close it "
                          "and convert again, or delete .~lock.ampAll.csv# if no program has it open)\n");
    // The second lock file names the workbook and does not hinder the lists.
    EXPECT_EQ(result.out, "ampCnt.csv\n") << "the other outputs are still written";
    EXPECT_EQ(test::ReadBytes(dir / "ampAll.csv"), "the list open in Calc");
    const auto book = Run({"-x", "amp.BOM"});
    EXPECT_EQ(book.exitCode, 1);
    EXPECT_EQ(book.err, "amp.BOM: File in Use... (amp.xlsx is open in a spreadsheet program (Excel Ann): close it and "
                        "convert again, or delete ~$amp.xlsx if no program has it open)\n");
    // The workbook does not exist yet, and the lock file alone is enough to hold it back.
    EXPECT_FALSE(Exists("amp.xlsx"));
}

TEST_F(ConvertTest, ReportsOfTheUsersCodePage)
{
    // The workbook decodes a report that is not UTF-8 with the code page of the user's
    // language; --encoding names another.
    Report("jp.BOM", "\x95\x94\x95\x69\r\n1\t1\tR1\t\x92\xef\x8d\x52\r\n");  // CP932
    const std::pair<std::string, std::string> cases[] = {
        {"LANG=ja_JP.UTF-8 LC_ALL= ", ""},
        {"LC_ALL=ja_JP ", ""},
        {"", "jp.BOM: warning: not UTF-8 text, read as CP1252: 1 character could not be read and shows as "
                "U+FFFD in jp.xlsx (--encoding names another code page)\n"},  // the C locale
    };
    for (const auto& [locale, err] : cases) {
        test::ProcessSetup setup;
        setup.environment = locale;
        const auto result = Run({"-x", "jp.BOM"}, setup);
        EXPECT_EQ(result.exitCode, 0) << locale;
        EXPECT_EQ(result.err, err) << locale;
    }
    const auto named = Run({"-x", "--encoding", "CP932", "jp.BOM"});
    // Still in the C locale, so the named code page alone makes the warning go away.
    EXPECT_EQ(named.err, "");
}

// A log made with 2>&1 tells each report's paths and messages in the order they happened,
// though stdout to a file is buffered and stderr is not.
TEST_F(ConvertTest, PathsAndMessagesKeepTheirOrderInOneStream)
{
    Report("a.BOM");
    Report("c.BOM");
    // The byte 81 is no valid UTF-8 and has no character in CP1252, which gives the warning the
    // order is checked with.
    Report("jp.BOM", "T\r\n1\t1\tR1\t\x81\r\n");
    const std::string undecoded = "jp.BOM: warning: not UTF-8 text, read as CP1252: 1 character could not be read and "
                                  "shows as U+FFFD in jp.xlsx (--encoding names another code page)\n";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"-a", "a.BOM", "missing.BOM", "c.BOM"},
         "aAll.csv\nmissing.BOM: File Error... (missing.BOM: No such file or directory)\ncAll.csv\n"},
        {{"-x", "a.BOM", "jp.BOM"}, "a.xlsx\n" + undecoded + "jp.xlsx\n"},
        {{"--compare", "a.BOM", "c.BOM"}, "cDiff.csv\ncDiffCnt.csv\n0 added, 0 removed, 0 changed; 0 parts with another quantity: no differences\n"},
    };
    test::ProcessSetup oneStream;
    // Both streams share one destination, so out holds them in the order they arrived; kept apart,
    // their order could not be seen.
    oneStream.stderrToStdout = true;
    for (const auto& [args, out] : cases) {
        const auto result = Run(args, oneStream);
        EXPECT_EQ(result.out, out) << testing::PrintToString(args);
    }
}

TEST_F(ConvertTest, StdoutThatCannotBeWrittenIsAFailure)
{
    Report("a.BOM");
    test::ProcessSetup fullStdout;
    // Every write to /dev/full fails with "No space left on device", while the folder of the lists
    // has room.
    fullStdout.stdoutPath = "/dev/full";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"a.BOM"}, {"--help"}, {"--version"}}) {
        const auto result = Run(args, fullStdout);
        EXPECT_EQ(result.exitCode, 1) << args[0];
        EXPECT_EQ(result.err, "kelvo-convert: write error: No space left on device\n") << args[0];
    }
    // Only naming the lists failed, not writing them. A script that reads the paths still has to
    // learn of it, hence exit status 1.
    EXPECT_TRUE(Exists("aAll.csv"));
}

}  // namespace
}  // namespace kelvo
