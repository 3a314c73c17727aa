/*
 * Runs whole conversions on real files and compares the reporter's events, written out as text,
 * with an expected transcript. A table case gives files, links, reports and options; the fixture
 * lays them out in a folder, turns the reports into jobs and runs these with a recording reporter.
 * Since the transcript is compared as one text, a change in event order, message wording or output
 * name fails the case.
 */
#include "bomtest.h"
#include "jobs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace kelvo {
namespace {

/// Every event of a conversion as a line, in order, with the test's folder left out of
/// the paths.
class RecordingReporter : public Reporter {
public:
    // The added slash lets the removed prefix end at a path boundary, so folder/a.BOM becomes
    // a.BOM. It also keeps folder_ from being empty, which would make the loop in Short endless.
    explicit RecordingReporter(std::string folder) : folder_(std::move(folder) + "/") {}

    void Started(const Job& job) override { Add("Started " + Short(job.Subject())); }
    void Read(const Job&, const std::string& report) override { Add("Read " + Short(report)); }
    void Written(const Job& job, const std::string& file, bool) override
    {
        Add("Written " + Short(job.Subject()) + " " + Short(file));
    }
    void Failed(const Failure& failure) override
    {
        Add("Failed " + Short(failure.report) + " " + Short(failure.Text()) + " | " + Short(failure.Detail()));
    }
    void Warned(const Warning& warning) override { Add("Warning " + Short(warning.Report) + " " + warning.Text); }
    void Finished(const Job& job, const JobEnd&) override { Add("Finished " + Short(job.Subject())); }

    const std::string& Events() const { return events_; }

private:
    std::string Short(std::string text) const
    {
        // Repeats because a message may name more than one path. Only the folder goes:
        // folder/./a.BOM shows as ./a.BOM.
        for (std::size_t at = text.find(folder_); at != std::string::npos; at = text.find(folder_)) {
            text.erase(at, folder_.size());
        }
        return text;
    }
    void Add(const std::string& line) { events_ += line + "\n"; }

    std::string folder_;
    std::string events_;
};

const std::string badNumber = "T\r\nItem\tQty\r\n1\t1\tR1\tP\r\n2\tx\tR2\tP\r\n";
// 0x81 is no character of CP1252.
const std::string undecodable = "Board \x81\r\n1\t1\tR1\t10\x81" "F\r\n";

// Sets the encoding because the expected warning text names it. The rest stays at its defaults,
// which the cases expect to give both .csv lists and no workbook.
ConvertOptions Lists()
{
    ConvertOptions options;
    options.Encoding = "CP1252";
    return options;
}

ConvertOptions AllPartsOnly()
{
    ConvertOptions options = Lists();
    options.PartsCount = false;
    return options;
}

// Turning Lists off drops both .csv lists, although PartsCount is left as it was.
ConvertOptions WorkbookOnly()
{
    ConvertOptions options = Lists();
    options.Lists = false;
    options.Workbook = true;
    return options;
}

ConvertOptions ListsAndWorkbook()
{
    ConvertOptions options = Lists();
    options.Workbook = true;
    return options;
}

// Filled by position in the table, so the order of the fields matters. Names and reports are
// relative to the case's folder.
struct Case {
    // Also names the case's folder, so it must differ between cases and hold no slash: mkdir makes
    // one level only.
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, bytes
    std::vector<std::pair<std::string, std::string>> links;  // name, target
    std::vector<std::string> reports;
    ConvertOptions options;
    const char* events;
    // False if one report has a Failed event, even when others were written; a warning alone
    // leaves it true.
    bool ok;
};

class ConversionTest : public test::BomTest {
protected:
    /// Runs the case in a folder of its own; the events.
    std::string Run(const Case& c, bool& ok)
    {
        const std::string folder = dir / c.what;
        mkdir(folder.c_str(), 0700);
        for (const auto& [name, bytes] : c.files) {
            // A trailing slash asks for a directory, and the bytes are ignored. "aAll.csv/" thus
            // occupies the path of a list, which makes its write fail with "Is a directory".
            if (name.back() == '/') {
                mkdir((folder + "/" + name).c_str(), 0700);
            } else {
                test::WriteBytes(folder + "/" + name, bytes);
            }
        }
        for (const auto& [name, target] : c.links) symlink(target.c_str(), (folder + "/" + name).c_str());
        std::vector<std::string> reports;
        for (const std::string& report : c.reports) reports.push_back(folder + "/" + report);
        RecordingReporter reporter(folder);
        // The qualifier is needed: inside the class, plain Run finds this method, which hides the
        // namespace's function.
        ok = kelvo::Run(ListJobs(reports, c.options), reporter);
        return reporter.Events();
    }
};

// A report that cannot be read gives Started, Failed and Finished without Read, and the next
// report still runs. A failed list does not stop the one after it: aCnt.csv is written although
// aAll.csv was not. x.BOM and x.bom are different reports that both lead to xAll.csv, so the
// second is refused, while ./a.BOM is a.BOM again and may write aAll.csv a second time. The file
// system must tell upper from lower case.
TEST_F(ConversionTest, EveryEventInItsOrder)
{
    const std::string good = test::footprintReport;
    // In the overflow case, 10000 references are one more than the 9999 allowed. The undecodable
    // report holds byte 0x81 twice, in the title and in the part, hence the 2 characters of its
    // warning.
    const Case cases[] = {
        {"one report", {{"a.BOM", good}}, {}, {"a.BOM"}, Lists(),
         "Started a.BOM\nRead a.BOM\nWritten a.BOM aAll.csv\nWritten a.BOM aCnt.csv\nFinished a.BOM\n", true},
        {"several reports", {{"a.BOM", good}, {"b.BOM", good}}, {}, {"a.BOM", "b.BOM"}, AllPartsOnly(),
         "Started a.BOM\nRead a.BOM\nWritten a.BOM aAll.csv\nFinished a.BOM\n"
         "Started b.BOM\nRead b.BOM\nWritten b.BOM bAll.csv\nFinished b.BOM\n",
         true},
        {"lists then the workbook", {{"a.BOM", good}}, {}, {"a.BOM"}, ListsAndWorkbook(),
         "Started a.BOM\nRead a.BOM\nWritten a.BOM aAll.csv\nWritten a.BOM aCnt.csv\nWritten a.BOM a.xlsx\n"
         "Finished a.BOM\n",
         true},
        {"a report that is not there", {{"b.BOM", good}}, {}, {"a.BOM", "b.BOM"}, AllPartsOnly(),
         "Started a.BOM\nFailed a.BOM File Error... | a.BOM: No such file or directory\nFinished a.BOM\n"
         "Started b.BOM\nRead b.BOM\nWritten b.BOM bAll.csv\nFinished b.BOM\n",
         false},
        {"no line", {{"a.BOM", ""}}, {}, {"a.BOM"}, Lists(),
         "Started a.BOM\nFailed a.BOM File Format Error... | the report holds no line\nFinished a.BOM\n", false},
        {"no item", {{"a.BOM", "Title\r\nItem\tQty\r\n"}}, {}, {"a.BOM"}, Lists(),
         "Started a.BOM\nFailed a.BOM file error | no line after the title begins with an item number and a tab\n"
         "Finished a.BOM\n",
         false},
        {"overflow", {{"a.BOM", test::ReportOfReferences(10000)}}, {}, {"a.BOM"}, Lists(),
         "Started a.BOM\n"
         "Failed a.BOM parts count overflow | more than 9999 references (an item without any counts as one)\n"
         "Finished a.BOM\n",
         false},
        {"conversion error", {{"a.BOM", badNumber}, {"b.BOM", good}}, {}, {"a.BOM", "b.BOM"}, AllPartsOnly(),
         "Started a.BOM\nFailed a.BOM 'x' is not a valid integer value | line 4\nFinished a.BOM\n"
         "Started b.BOM\nRead b.BOM\nWritten b.BOM bAll.csv\nFinished b.BOM\n",
         false},
        {"a list that cannot be written", {{"a.BOM", good}, {"aAll.csv/", ""}}, {}, {"a.BOM"}, Lists(),
         "Started a.BOM\nRead a.BOM\nFailed a.BOM File Error... | aAll.csv: Is a directory\n"
         "Written a.BOM aCnt.csv\nFinished a.BOM\n",
         false},
        {"open in a spreadsheet", {{"a.BOM", good}, {".~lock.aCnt.csv#", ""}}, {}, {"a.BOM"}, Lists(),
         "Started a.BOM\nRead a.BOM\nWritten a.BOM aAll.csv\nFailed a.BOM File in Use... | aCnt.csv is open in a "
         "spreadsheet program: close it and convert again, or delete .~lock.aCnt.csv# if no program has it open\n"
         "Finished a.BOM\n",
         false},
        {"a warning before its workbook", {{"a.BOM", undecodable}}, {}, {"a.BOM"}, WorkbookOnly(),
         "Started a.BOM\nRead a.BOM\nWarning a.BOM warning: not UTF-8 text, read as CP1252: 2 characters could not "
         "be read and show as U+FFFD in a.xlsx\n"
         "Written a.BOM a.xlsx\nFinished a.BOM\n",
         true},
        // Its sheets hold no title row: the read-back must not count one.
        {"an empty title", {{"a.BOM", "\r\n1\t1\tR1\t10k\r\n"}}, {}, {"a.BOM"}, WorkbookOnly(),
         "Started a.BOM\nRead a.BOM\nWritten a.BOM a.xlsx\nFinished a.BOM\n", true},
        {"the guard", {{"x.BOM", good}, {"x.bom", good}}, {}, {"x.BOM", "x.bom"}, AllPartsOnly(),
         "Started x.BOM\nRead x.BOM\nWritten x.BOM xAll.csv\nFinished x.BOM\n"
         "Started x.bom\nFailed x.bom would replace xAll.csv written for x.BOM | \nFinished x.bom\n",
         false},
        {"the guard after a missing report", {{"x.BOM", good}}, {}, {"x.BOM", "x.bom"}, AllPartsOnly(),
         "Started x.BOM\nRead x.BOM\nWritten x.BOM xAll.csv\nFinished x.BOM\n"
         "Started x.bom\nFailed x.bom File Error... | x.bom: No such file or directory\nFinished x.bom\n",
         false},
        {"the same report twice", {{"a.BOM", good}}, {{"link.BOM", "a.BOM"}}, {"a.BOM", "./a.BOM", "link.BOM"},
         AllPartsOnly(),
         "Started a.BOM\nRead a.BOM\nWritten a.BOM aAll.csv\nFinished a.BOM\n"
         "Started ./a.BOM\nRead ./a.BOM\nWritten ./a.BOM ./aAll.csv\nFinished ./a.BOM\n"
         "Started link.BOM\nRead link.BOM\nWritten link.BOM linkAll.csv\nFinished link.BOM\n",
         true},
        {"a report named by a link at another's list", {{"c.BOM", good}, {"d.BOM", good}}, {{"dCnt.csv", "c.BOM"}},
         {"d.BOM", "dCnt.csv"}, Lists(),
         "Started d.BOM\nRead d.BOM\nWritten d.BOM dAll.csv\n"
         "Failed d.BOM File Error... | dCnt.csv: the list would replace the BOM dCnt.csv of this run\n"
         "Finished d.BOM\n"
         "Started dCnt.csv\nRead dCnt.csv\nWritten dCnt.csv dCntAll.csv\nWritten dCnt.csv dCntCnt.csv\n"
         "Finished dCnt.csv\n",
         false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a run that left it unset could not
        // pass.
        bool ok = !c.ok;
        EXPECT_EQ(Run(c, ok), c.events) << c.what;
        EXPECT_EQ(ok, c.ok) << c.what;
    }
    // The link stays a link to the report it names.
    char target[64] = {};
    // readlink returns the length, 5 for "c.BOM", and adds no terminator; the zeroed array ends
    // the string for the comparison below. Had a list been put in the link's place, the result
    // would be -1.
    EXPECT_EQ(readlink((dir / "a report named by a link at another's list/dCnt.csv").c_str(), target, sizeof target), 5);
    EXPECT_STREQ(target, "c.BOM");
}

}  // namespace
}  // namespace kelvo
