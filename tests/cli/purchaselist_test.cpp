// The purchase list's bounds as kelvo-convert meets them: counts on the command line, the
// number of reports, their bytes in all, and options of the lists that a purchase list takes.

#include "testfiles.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace kelvo {
namespace {

const char* const report = "T\r\nItem\tQuantity\tReference\tPart\r\n1\t2\tR1,R2\t10k\r\n";

class PurchaseListTest : public testing::Test {
protected:
    test::ProcessResult Run(const std::vector<std::string>& args)
    {
        test::ProcessSetup setup;
        setup.environment = "LC_ALL=C ";
        return test::RunProcess(KELVO_CONVERT, args, dir.Path(), setup);
    }
    std::string Body(const std::string& name) const { return test::ListBody(test::ReadBytes(dir / name)); }

    test::TempDir dir;
};

// Counts past 64 bits must not wrap into counts that pass the bounds.
TEST_F(PurchaseListTest, CountsOfNineteenDigitsAndMoreAreRefused)
{
    test::WriteBytes(dir / "a.BOM", report);
    const struct {
        const char* option;
        const char* value;
        const char* needed;
    } cases[] = {
        {"--spares-extra", "9999999999999999999", "--spares-extra needs a whole number from 0 to 1000000"},
        {"--spares-extra", "18446744073709551617", "--spares-extra needs a whole number from 0 to 1000000"},
        {"--spares-extra", "999999999999999999", "--spares-extra needs a whole number from 0 to 1000000"},
        {"--boards", "9999999999999999999", "--boards needs a whole number from 1 to 1000000"},
        {"--boards", "18446744073709551617", "--boards needs a whole number from 1 to 1000000"},
        {"--spares", "9999999999999999999", "--spares needs a percent from 0 to 1000 with at most two decimals"},
        {"--spares", "18446744073709551617.5", "--spares needs a percent from 0 to 1000 with at most two decimals"},
    };
    for (const auto& c : cases) {
        const auto result = Run({"--purchase-list", "p.csv", c.option, c.value, "a.BOM"});
        EXPECT_EQ(result.exitCode, 2) << c.option << " " << c.value;
        EXPECT_EQ(result.err.substr(0, result.err.find('\n')),
                  std::string("kelvo-convert: ") + c.needed + ", not '" + c.value + "'");
        EXPECT_FALSE(test::Exists(dir / "p.csv"));
    }
    // The largest counts taken.
    const auto result = Run({"--purchase-list", "p.csv", "--spares", "1000", "--spares-extra", "1000000", "--boards",
                             "1000000", "a.BOM"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(Body("p.csv"), "Part,a.BOM x1000000,Needed,Spares,Order,References\r\n"
                             "10k,2,2000000,21000000,23000000,\"R1,R2\"\r\n");
}

TEST_F(PurchaseListTest, AHundredReportsAreTaken)
{
    std::vector<std::string> args{"--purchase-list", "p.csv"};
    for (int i = 1; i <= 100; ++i) {
        const std::string name = "r" + std::to_string(i) + ".BOM";
        test::WriteBytes(dir / name, report);
        args.push_back(name);
    }
    auto result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "p.csv\n");
    const std::string body = Body("p.csv");
    const std::string row = body.substr(body.find("\r\n") + 2);
    EXPECT_EQ(row.substr(0, row.find(",2,")), "10k");
    EXPECT_NE(row.find(",200,0,200,\"r1:R1,r1:R2,r2:R1,"), std::string::npos);

    args.push_back("r1.BOM");
    result = Run(args);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), "kelvo-convert: more than 100 BOM files for a purchase list");
}

// The reports stay in memory until the list is written: 256 MiB of them in all, no more.
TEST_F(PurchaseListTest, TheReportsMayHold256MiBInAll)
{
    const off_t largest = 64 << 20;  // each report at the most a report may hold
    std::vector<std::string> args{"--purchase-list", "p.csv"};
    for (const char* name : {"a.BOM", "b.BOM", "c.BOM", "d.BOM"}) {
        // A NUL byte ends the text of its line: the rest of the report is one blank line.
        test::WriteBytes(dir / name, std::string(report) + '\0');
        ASSERT_EQ(truncate((dir / name).c_str(), largest), 0);
        args.push_back(name);
    }
    auto result = Run(args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Body("p.csv"), "Part,a.BOM x1,b.BOM x1,c.BOM x1,d.BOM x1,Needed,Spares,Order,References\r\n"
                             "10k,2,2,2,2,8,0,8,\"a:R1,a:R2,b:R1,b:R2,c:R1,c:R2,d:R1,d:R2\"\r\n");

    test::WriteBytes(dir / "e.BOM", "E");
    args.push_back("e.BOM");
    result = Run(args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err, "e.BOM: File Error... (e.BOM: the reports are larger than 256 MiB in all)\n");
}

// --comma is the lists' default: a purchase list takes it, and its name's ending still
// decides its delimiter.
TEST_F(PurchaseListTest, CommaIsTakenAndTheEndingDecides)
{
    test::WriteBytes(dir / "a.BOM", report);
    const struct {
        std::vector<std::string> args;
        const char* list;
        const char* body;
    } cases[] = {
        {{"--comma", "--purchase-list", "p.csv", "a.BOM"}, "p.csv", "Part,a.BOM x1,Needed,Spares,Order,References\r\n"},
        {{"--purchase-list", "p.txt", "--comma", "a.BOM"}, "p.txt", "Part\ta.BOM x1\tNeeded\tSpares\tOrder\tReferences\r\n"},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out, std::string(c.list) + "\n");
        const std::string body = Body(c.list);
        EXPECT_EQ(body.substr(0, body.find("\r\n") + 2), c.body);
    }
}

}  // namespace
}  // namespace kelvo
