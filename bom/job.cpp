#include "job.h"

#include "datetime.h"
#include "replacefile.h"
#include "reportguard.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kelvo {

namespace {

/// The outputs this run wrote, and for which report. Files are compared by what they are
/// on disk, looked up only where the names could be one, and each at most once: a batch
/// of reports with outputs of other names costs no look-up at all.
class WrittenOutputs {
public:
    /// The subject of another job whose output is now at path, or nothing. subject: what
    /// the asking job's outputs are made from (outputs of the same report may replace
    /// each other: a report named twice is converted twice).
    std::optional<std::string> WrittenForAnother(const std::string& path, const FileId& subject)
    {
        // Only an output of the same name can be the same file: a batch of thousands
        // looks at those alone, not at every output before it.
        const auto same = byName_.find(FoldedName(path));
        if (same == byName_.end()) return std::nullopt;
        std::optional<FileId> candidate;
        for (const std::size_t index : same->second) {
            Written& written = outputs_[index];
            if (written.subject == subject) continue;
            if (!candidate) candidate = FileId::Of(path);
            if (!written.output) written.output = FileId::Of(written.path);
            if (*written.output == *candidate) return written.subjectName;
        }
        return std::nullopt;
    }
    void Add(const std::string& path, const FileId& subject, const std::string& subjectName)
    {
        byName_[FoldedName(path)].push_back(outputs_.size());
        outputs_.push_back({path, std::nullopt, subject, subjectName});
    }

private:
    struct Written {
        std::string path;
        std::optional<FileId> output;  // looked up when first needed; the file is ours till then
        FileId subject;
        std::string subjectName;
    };
    std::vector<Written> outputs_;
    std::unordered_map<std::string, std::vector<std::size_t>> byName_;  // folded file name: its outputs, in order
};

/// Every report of every job, in order: no output of the run may replace one of them.
std::vector<std::string> AllReports(const std::vector<Job>& jobs)
{
    std::vector<std::string> reports;
    for (const Job& job : jobs) {
        for (const JobReport& report : job.Reports) reports.push_back(report.Path);
    }
    return reports;
}

/// Reads a report, refusing negative quantities where the job sums them.
Result ReadReport(TBomFile& bom, const std::string& path, bool refuseNegative)
{
    try {
        Result read = bom.ReadBom(path);
        if (!read && refuseNegative) read = bom.NegativeQuantity();
        return read;
    } catch (const std::bad_alloc&) {
        return Failure{Failure::Kind::OutOfMemory, "", "", ""};
    }
}

/// Whether the report's bytes keep the job within its bound, counting them into total.
Result WithinBytes(const Job& job, const std::string& path, std::size_t& total)
{
    struct stat info {};
    if (job.MaxReportBytes == 0 || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    total += static_cast<std::size_t>(info.st_size);
    if (total <= job.MaxReportBytes) return std::nullopt;
    return Fail(Failure::Kind::FileError, path,
                "the reports are larger than " + std::to_string(job.MaxReportBytes >> 20) + " MiB in all");
}

/// One job's way along the road: its reports read, its tables made, its outputs written.
class JobRun {
public:
    JobRun(const Job& job, std::size_t first, const ReportGuard& guard, WrittenOutputs& written,
           std::vector<TBomFile>& boms, Reporter& reporter)
        : job_(job), first_(first), guard_(guard), written_(written), boms_(boms), reporter_(reporter)
    {
    }

    JobEnd Run()
    {
        JobEnd end;
        if (job_.Refused) return Fail(*job_.Refused, end);
        if (!ReadReports()) return end;
        try {
            WriteOutputs(end);
        } catch (const std::bad_alloc&) {
            Fail(Failure{Failure::Kind::OutOfMemory, "", "", ""}, end);
        }
        end.Ok = end.Read && end.Written.size() == job_.Outputs.size();
        return end;
    }

private:
    /// Tells a failure of the job (or of one of its outputs) under the job's subject.
    JobEnd& Fail(Failure failure, JobEnd& end)
    {
        reporter_.Failed(job_.Own(std::move(failure)));
        return end;
    }

    bool ReadReports()
    {
        std::size_t total = 0;
        bool ok = true;
        if (boms_.size() < job_.Reports.size()) boms_.resize(job_.Reports.size());
        for (std::size_t i = 0; i < job_.Reports.size(); ++i) {
            const std::string& path = job_.Reports[i].Path;
            Result read = WithinBytes(job_, path, total);
            if (!read) read = ReadReport(boms_[i], path, job_.RefuseNegative);
            if (read) {
                read->report = path;
                reporter_.Failed(*read);
                ok = false;
            }
        }
        if (!ok) return false;
        // Outputs of another job of this run are never replaced: the job writes nothing.
        for (const JobOutput& output : job_.Outputs) {
            if (auto other = written_.WrittenForAnother(output.Path, SubjectId())) {
                reporter_.Failed({Failure::Kind::WouldReplace, job_.Subject(), output.Path, *other});
                return false;
            }
        }
        for (const JobReport& report : job_.Reports) reporter_.Read(job_, report.Path);
        return true;
    }

    FileId SubjectId() const { return job_.Owner ? guard_.Id(first_ + *job_.Owner) : FileId{}; }

    /// Which earlier report of the job each report is, by what it is on disk.
    std::vector<std::size_t> SameAs(bool& any) const
    {
        std::vector<std::size_t> same(job_.Reports.size());
        for (std::size_t i = 0; i < same.size(); ++i) {
            same[i] = i;
            for (std::size_t j = 0; j < i && same[i] == i; ++j) {
                if (guard_.Id(first_ + i) == guard_.Id(first_ + j)) same[i] = j;
            }
            any = any || same[i] != i;
        }
        return same;
    }

    /// The tables of the job's lists (forWorkbook false) or of its workbook, made when
    /// first needed; the first made tell the reports' warnings and the summary.
    Result Tables(bool forWorkbook, JobEnd& end)
    {
        std::optional<MadeTables>& made = forWorkbook ? workbookTables_ : listTables_;
        if (made) return std::nullopt;
        bool any = false;
        const std::vector<std::size_t> same = SameAs(any);
        std::vector<const TBomFile*> boms;
        for (std::size_t i = 0; i < job_.Reports.size(); ++i) boms.push_back(&boms_[i]);
        const JobInput input{job_.Reports, boms, same, date_, forWorkbook};
        made.emplace();
        if (Result failed = job_.Make(input, *made)) return failed;
        if (!end.Read) {
            end.Read = true;
            end.SameReports = any;
            end.Summary = made->Summary;
            for (const Warning& warning : made->Warnings) reporter_.Warned(warning);
        }
        return std::nullopt;
    }

    void WriteOutputs(JobEnd& end)
    {
        date_ = NowText();
        if (job_.Outputs.empty()) return;
        // Made before anything is written: what the reports hold is told even where no
        // output can be written.
        if (Result failed = Tables(job_.Outputs.front().Workbook(), end)) {
            Fail(*failed, end);
            return;
        }
        for (const JobOutput& output : job_.Outputs) {
            if (Result failed = Tables(output.Workbook(), end)) {
                Fail(*failed, end);
                return;
            }
            Result result = Write(output);
            if (result) {
                Fail(*result, end);
                continue;
            }
            MadeTables& made = output.Workbook() ? *workbookTables_ : *listTables_;
            for (const Warning& warning : made.OutputWarnings) reporter_.Warned(warning);
            made.OutputWarnings.clear();  // said once, however many outputs show the tables
            for (const DecodeWarning& warning : undecoded_) reporter_.Undecoded(warning);
            undecoded_.clear();
            written_.Add(output.Path, SubjectId(), job_.Subject());
            end.Written.push_back(output.Path);
            reporter_.Written(job_, output.Path, output.Workbook());
        }
    }

    Result Write(const JobOutput& output)
    {
        const std::size_t own = job_.Owner ? first_ + *job_.Owner : static_cast<std::size_t>(-1);
        const std::string harm = guard_.Harm(output.Path, own, output.Workbook() ? "the workbook" : "the list");
        if (!harm.empty()) return kelvo::Fail(Failure::Kind::FileError, output.Path, harm);
        if (!output.Workbook()) return WriteList(*listTables_->Tables.at(output.Table), output.Path, output.Delimiter);
        return WriteBook(output.Path);
    }

    Result WriteBook(const std::string& path)
    {
        std::vector<const Table*> sheets;
        for (const auto& table : workbookTables_->Tables) sheets.push_back(table.get());
        std::vector<WorkbookSource> sources;
        for (std::size_t i = 0; i < job_.Reports.size(); ++i) sources.push_back({&boms_[i], job_.Reports[i].Path});
        std::vector<Undecoded> undecoded;
        if (Result failed = WriteWorkbook(sheets, sources, path, job_.Encoding, undecoded)) return failed;
        for (std::size_t i = 0; i < undecoded.size(); ++i) {
            if (undecoded[i].Any()) {
                undecoded_.push_back(DecodeWarning::Of(job_.Reports[i].Path, path, job_.Encoding, undecoded[i]));
            }
        }
        return std::nullopt;
    }

    const Job& job_;
    std::size_t first_;  // the index of the job's first report among the run's
    const ReportGuard& guard_;
    WrittenOutputs& written_;
    std::vector<TBomFile>& boms_;
    Reporter& reporter_;
    std::string date_;
    std::optional<MadeTables> listTables_;
    std::optional<MadeTables> workbookTables_;
    std::vector<DecodeWarning> undecoded_;  // of the workbook just written, told after its warnings
};

}  // namespace

namespace {
/// Folders a run keeps open between jobs: 16 where a process may open 1,024 files (the
/// default), fewer where it may open fewer, none below 64 (a low ulimit -n): there a
/// batch over many folders needs no more descriptors than one report does.
std::size_t FoldersKeptOpen()
{
    rlimit limit {};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
    return static_cast<std::size_t>(std::min<rlim_t>(16, limit.rlim_cur / 64));
}
}  // namespace

bool Run(const std::vector<Job>& jobs, Reporter& reporter)
{
    const ReportGuard guard(AllReports(jobs));
    WrittenOutputs written;
    std::vector<TBomFile> boms;  // reused from job to job: a batch allocates once
    // A batch's folder is opened once for all its outputs, not once a report; between
    // jobs, when no replacement is under way, a run over many folders lets them go.
    SharedFolders folders;
    const std::size_t foldersKept = FoldersKeptOpen();
    bool ok = true;
    std::size_t first = 0;
    for (const Job& job : jobs) {
        reporter.Started(job);
        const JobEnd end = JobRun(job, first, guard, written, boms, reporter).Run();
        ok = ok && end.Ok;
        reporter.Finished(job, end);
        first += job.Reports.size();
        if (folders.Count() > foldersKept) folders.CloseAll();
    }
    return ok;
}

}  // namespace kelvo
