#pragma once

// The one road every output takes. A job is its reports, a table maker and its outputs:
// Run reads the reports once (within their bounds), has the maker make the tables, writes
// each output safely and tells a Reporter every event as it happens. The lists of a
// report, the purchase list and the comparison are jobs (jobs.h); a new output is a new
// table maker.

#include "bomfile.h"
#include "codepage.h"
#include "failure.h"
#include "table.h"
#include "warning.h"
#include "writers.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelvo {

/// Which job it is, for a front end to choose its words by.
enum class JobKind { Lists, PurchaseList, Comparison };

/// A report of a job, as named, and the boards built from it (1 but in a purchase list).
struct JobReport {
    std::string Path;
    std::int64_t Boards = 1;
};

/// One file a job writes: a delimited list of one of the maker's tables, or a workbook of
/// all of them, a sheet each.
struct JobOutput {
    std::string Path;
    std::string Delimiter;  ///< "," or a tab; "" for the workbook
    std::size_t Table = 0;  ///< the table a list writes
    bool Workbook() const { return Delimiter.empty(); }
};

/// What a table maker is given: the job's reports, read, and the date-time line.
struct JobInput {
    const std::vector<JobReport>& Reports;
    const std::vector<const TBomFile*>& Boms;  ///< Boms[i] read from Reports[i]
    /// For each report, the first report of the job that is the same file (itself when
    /// none is): named twice, by a link or by another name.
    const std::vector<std::size_t>& SameAs;
    std::string_view Date;
    bool ForWorkbook = false;  ///< the tables go into a workbook, whose cells hold less
};

/// The tables made for a job's lists or for its workbook; they view the reports, the
/// paths and the date.
struct MadeTables {
    std::vector<std::shared_ptr<const Table>> Tables;
    /// About the reports: said once, before the first output is written.
    std::vector<Warning> Warnings;
    /// About an output of these tables: said once that output is written.
    std::vector<Warning> OutputWarnings;
    /// What the job found ("3 added, ..."), for a front end to show; "" for nothing.
    std::string Summary;
};

/// Makes a job's tables, or fails: the failure is the job's own (a total past 64 bits).
using TableMaker = std::function<Result(const JobInput& input, MadeTables& made)>;

struct Job {
    JobKind Kind = JobKind::Lists;
    std::vector<JobReport> Reports;
    TableMaker Make;
    std::vector<JobOutput> Outputs;  ///< in the order they are written
    /// Of a report that is not UTF-8, for the workbook.
    std::string Encoding = DefaultCodePage();
    /// The report the outputs are made from (their failures name it; an output would
    /// replace "the BOM itself"), or none: the outputs are of several reports alike, and
    /// their failures are their own (Failure::ofOutput).
    std::optional<std::size_t> Owner;
    /// Quantities are summed across items: a negative one would cancel others unseen.
    bool RefuseNegative = false;
    /// The bytes of all reports together, which stay in memory till the end; 0 for no
    /// bound but each report's own.
    std::size_t MaxReportBytes = 0;
    /// A failure known before any report is read (a bound passed): the job ends with it.
    Result Refused;

    /// What the job is known by: its owner report, else its first output.
    std::string Subject() const
    {
        if (Owner) return Reports[*Owner].Path;
        return Outputs.empty() ? std::string() : Outputs.front().Path;
    }
    /// A failure of the job itself (a maker's, an output's) as the job's: under its subject,
    /// and the output's own where no one report is to blame.
    Failure Own(Failure failure) const
    {
        failure.report = Subject();
        failure.ofOutput = !Owner;
        return failure;
    }
};

/// How a job ended.
struct JobEnd {
    bool Ok = false;                   ///< every output written
    bool Read = false;                 ///< every report read and the tables made
    std::vector<std::string> Written;  ///< the outputs written, in order
    std::string Summary;               ///< MadeTables::Summary
    bool SameReports = false;          ///< two reports of the job are one file
};

/// What a front end does with the events of a run. They come synchronously, in this
/// order for each job: Started; Failed for a job refused, for each report that could not
/// be read and for a maker's failure; else Read for each report, Warned for the reports'
/// warnings, then for each output: the output's warnings, Undecoded (a workbook), Written
/// or Failed; then Finished.
class Reporter {
public:
    virtual ~Reporter() = default;
    virtual void Started(const Job& /*job*/) {}
    /// A report was read (its outputs may follow).
    virtual void Read(const Job& /*job*/, const std::string& /*report*/) {}
    virtual void Written(const Job& job, const std::string& file, bool workbook) = 0;
    virtual void Failed(const Failure& failure) = 0;
    virtual void Warned(const Warning& warning) = 0;
    /// Characters of a report that its workbook shows as U+FFFD: facts each front end
    /// words with its own remedy; by default a warning that names none.
    virtual void Undecoded(const DecodeWarning& warning) { Warned({warning.report, warning.Text("")}); }
    virtual void Finished(const Job& /*job*/, const JobEnd& /*end*/) {}
};

/// Runs each job in turn; a failure ends only its own job. No output replaces a report
/// of any job of the call (a link to one included): that output fails with FileError.
/// An output this call wrote for another job is never replaced: the whole job fails with
/// WouldReplace before writing anything. True when every output of every job was
/// written.
bool Run(const std::vector<Job>& jobs, Reporter& reporter);

}  // namespace kelvo
