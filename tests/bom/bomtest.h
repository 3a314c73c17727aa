#pragma once

#include "bomfile.h"
#include "datetime.h"
#include "job.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <utility>

namespace kelvo::test {

/// A report with a fifth column, as schematic tools write it and as a spreadsheet saves
/// it again: quoted fields and every line padded with tabs to the widest row.
inline const char* const footprintReport =
    "Board,Rev 1\r\n"
    "Item\tQuantity\tReference\tPart\tPCB Footprint\r\n"
    "______________\r\n"
    "\r\n"
    "1\t2\tC1,C2\t100n\tc0603\r\n"
    "2\t3\tC3,C4,\t10u\tc0805\r\n"
    "\t\tC5\r\n"
    "3\t1\tU1\tLM358\r\n";

inline const char* const footprintReportResaved =
    "\"Board,Rev 1\"\t\t\t\t\r\n"
    "\t\t\t\t\r\n"
    "\"Item\"\tQuantity\tReference\tPart\t\"PCB Footprint\"\r\n"
    "______________\t\t\t\t\r\n"
    "\t\t\t\t\r\n"
    "1\t2\t\"C1,C2\"\t100n\tc0603\r\n"
    "\t\t\t\t\r\n"
    "2\t3\t\"C3,C4,\"\t\"10u\"\tc0805\r\n"
    "\t\tC5\t\t\r\n"
    "\t\t\t\t\r\n"
    "3\t1\tU1\tLM358\t\r\n"
    "\t\t\t\t\r\n";

/// A report of n references in one item per reference, shaped like a real report.
inline std::string ReportOfReferences(int count)
{
    std::string text = "BIG BOARD\r\nItem\tQuantity\tReference\tPart\r\n";
    for (int i = 1; i <= count; ++i) {
        text += std::to_string(i) + "\t1\tR" + std::to_string(i) + "\t10k\r\n";
    }
    return text;
}

/// A TBomFile in a temporary folder.
class BomTest : public testing::Test {
protected:
    /// Parses the report's bytes; the result text.
    std::string Read(const std::string& bytes) { return Text(bom.Parse(bytes)); }

    /// Writes the report's bytes beside the others and reads the file; the result text.
    std::string ReadFile(const std::string& bytes, const std::string& name = "amp.BOM")
    {
        WriteBytes(dir / name, bytes);
        return Text(bom.ReadBom(dir / name));
    }

    /// The lists as a conversion writes them, dated now.
    Result WriteAllParts(const std::string& bomPath, const std::string& delimiter) const
    {
        return bom.WriteAllParts(bomPath, delimiter, NowText());
    }
    Result WritePartsCount(const std::string& bomPath, const std::string& delimiter) const
    {
        return bom.WritePartsCount(bomPath, delimiter, NowText());
    }

    /// The result text of a file operation: "" for success.
    static std::string Text(const Result& result) { return result ? result->Text() : std::string(); }
    /// "File Error... FILE: reason" of a failure, "" for success.
    static std::string Detail(const Result& result) { return result ? result->Text() + " " + result->Detail() : ""; }

    /// The all-parts rows as "No|Qty|Ref|Part" lines, then "|field" for each extra
    /// field; a tab shown as [TAB].
    std::string Rows() const
    {
        std::string rows;
        for (const TBomFile::PartsInfo& row : bom.Parts()) {
            rows += std::to_string(row.No) + "|" + std::to_string(row.Qty) + "|" + Shown(row.Ref) + "|" +
                    Shown(row.Part);
            for (const std::string& field : *row.Extra) rows += "|" + Shown(field);
            rows += "\n";
        }
        return rows;
    }

    /// A row of a table filled by hand: rows next to each other with the same number,
    /// quantity, texts and line make one item.
    struct Row {
        std::int32_t No;
        std::int32_t Qty;
        std::string Ref;
        std::string Part;
        std::vector<std::string> Extra = {};
        int Line = 0;
    };

    /// Fills the items by hand, as the writers see them after a read.
    void Fill(std::initializer_list<Row> rows)
    {
        bom.Items.clear();
        const Row* previous = nullptr;
        for (const Row& row : rows) {
            if (previous == nullptr || previous->No != row.No || previous->Qty != row.Qty ||
                previous->Part != row.Part || previous->Extra != row.Extra || previous->Line != row.Line) {
                bom.Items.push_back({row.No, row.Qty, {}, row.Part, row.Extra});
            }
            bom.Items.back().Refs.push_back(row.Ref);
            previous = &row;
        }
    }

    /// A small amplifier board's table: two items, the second of two references.
    void FillAmpBoard()
    {
        bom.Title = "AMP BOARD REV2";
        Fill({{1, 3, "R1", "10k"}, {1, 3, "R2", "10k"}, {1, 3, "R15", "10k"},
              {2, 2, "C1", "0.1u"}, {2, 2, "C12", "0.1u"}});
    }

    /// A list file of the folder, its date-time line masked.
    std::string List(const std::string& name) const { return MaskDateLine(ReadBytes(dir / name)); }

    /// The lines of a list file from its column header line on.
    std::string Body(const std::string& name) const { return test::ListBody(test::ReadBytes(dir / name)); }

    static std::string Shown(std::string_view text)
    {
        std::string shown;
        for (char c : text) shown += c == '\t' ? std::string("[TAB]") : std::string(1, c);
        return shown;
    }

    TempDir dir;
    TBomFile bom;
};

/// What a run of jobs told, gathered.
struct JobOutcome {
    std::vector<Failure> Failures;
    std::vector<Warning> Warnings;
    std::vector<DecodeWarning> Undecoded;
    std::vector<std::string> Written;
    std::string Summary;
    bool Ok = false;
};

/// Runs the jobs, gathering every event.
inline JobOutcome RunJobs(const std::vector<Job>& jobs)
{
    struct Gathering : Reporter {
        JobOutcome outcome;
        void Written(const Job&, const std::string& file, bool) override { outcome.Written.push_back(file); }
        void Failed(const Failure& failure) override { outcome.Failures.push_back(failure); }
        void Warned(const Warning& warning) override { outcome.Warnings.push_back(warning); }
        void Undecoded(const DecodeWarning& warning) override { outcome.Undecoded.push_back(warning); }
        void Finished(const Job&, const JobEnd& end) override { outcome.Summary = end.Summary; }
    } gathering;
    gathering.outcome.Ok = Run(jobs, gathering);
    return std::move(gathering.outcome);
}

}  // namespace kelvo::test
