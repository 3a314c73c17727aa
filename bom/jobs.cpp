#include "jobs.h"

#include "comparison.h"
#include "listtable.h"
#include "repeatedrefs.h"
#include "writers.h"

#include <memory>

namespace kelvo {

namespace {

/// The maker of one report's lists, or sheets: the chosen ones, all-parts first.
TableMaker ListsMaker(const ConvertOptions& options)
{
    const bool allParts = options.AllParts;
    const bool partsCount = options.PartsCount;
    return [allParts, partsCount](const JobInput& input, MadeTables& made) -> Result {
        const std::string& report = input.Reports.front().Path;
        for (const auto kind : {ListTable::Kind::AllParts, ListTable::Kind::PartsCount}) {
            if (kind == ListTable::Kind::AllParts ? allParts : partsCount) {
                made.Tables.push_back(std::make_unique<ListTable>(kind, *input.Boms.front(), report, input.Date));
            }
        }
        return std::nullopt;
    };
}

/// Why a purchase list cannot be asked for so (a bound passed), or nothing.
Result PurchaseRefusal(const std::vector<JobReport>& reports, const PurchaseSettings& settings, const std::string& path)
{
    if (reports.size() > PurchaseLimits::MaxReports) return Fail(Failure::Kind::FileError, "", "more than 100 reports");
    if (!PurchaseFormatOf(path)) return Fail(Failure::Kind::FileError, path, "a purchase list's name ends .csv, .txt or .xlsx");
    for (const JobReport& report : reports) {
        if (report.Boards < PurchaseLimits::MinBoards || report.Boards > PurchaseLimits::MaxBoards) {
            return Fail(Failure::Kind::FileError, report.Path, "boards not from 1 to 1000000");
        }
    }
    if (settings.SparesHundredths < 0 || settings.SparesHundredths > PurchaseLimits::MaxSparesHundredths ||
        settings.SparesExtra < 0 || settings.SparesExtra > PurchaseLimits::MaxSparesExtra) {
        return Fail(Failure::Kind::FileError, "", "spares out of bounds");
    }
    return std::nullopt;
}

/// The same report named twice counts its parts twice: maybe meant, but a buyer must see
/// it (more boards of one report are its board count).
void SameReportWarnings(const JobInput& input, std::vector<Warning>& warnings)
{
    for (std::size_t i = 0; i < input.SameAs.size(); ++i) {
        if (input.SameAs[i] == i) continue;
        warnings.push_back({input.Reports[i].Path, "warning: the same report as " + input.Reports[input.SameAs[i]].Path +
                                                       ": its parts are counted again (a board count sets how many boards)"});
    }
}

TableMaker PurchaseMaker(const PurchaseSettings& settings, const std::string& path)
{
    // The tables view their sources' texts: they keep them.
    struct PurchaseTables {
        std::vector<PurchaseSource> sources;
        FilledTable list{"Purchase list"};
        FilledTable notFitted{"Not fitted"};
    };
    return [settings, path](const JobInput& input, MadeTables& made) -> Result {
        auto tables = std::make_shared<PurchaseTables>();
        for (std::size_t i = 0; i < input.Reports.size(); ++i) {
            tables->sources.push_back({input.Boms[i], input.Reports[i].Path, input.Reports[i].Boards});
        }
        std::vector<Warning> warnings;
        // A workbook has the parts not fitted on a sheet of their own.
        FilledTable* notFitted = input.ForWorkbook ? &tables->notFitted : nullptr;
        if (Result failed = MakePurchaseList(tables->sources, settings, input.Date, input.ForWorkbook, tables->list,
                                             warnings, notFitted)) {
            return failed;
        }
        made.Tables.push_back(std::shared_ptr<const Table>(tables, &tables->list));
        if (tables->notFitted.ColumnCount() > 0) made.Tables.push_back(std::shared_ptr<const Table>(tables, &tables->notFitted));
        // Told once the list is written, the list's own (a cut cell) under its name.
        for (Warning& warning : warnings) {
            if (warning.Report.empty()) warning.Report = path;
            made.OutputWarnings.push_back(std::move(warning));
        }
        SameReportWarnings(input, made.OutputWarnings);
        return std::nullopt;
    };
}

/// The comparison's two tables, with the references listed twice and, for a workbook,
/// the cells cut; a pair of names of one report is said first.
TableMaker ComparisonMaker(const std::string& partNumber)
{
    return [partNumber](const JobInput& input, MadeTables& made) -> Result {
        const std::string& oldPath = input.Reports[0].Path;
        const std::string& newPath = input.Reports[1].Path;
        // "No differences" between a file and itself is true but not what was meant: the
        // user picked the same report twice, under two names or one. Its warnings name
        // their reports in their texts.
        if (input.SameAs[1] == 0) made.Warnings.push_back({"", "warning: " + oldPath + " and " + newPath + " are the same report"});
        // A reference listed twice is compared by its first: named as the purchase list names it.
        for (std::size_t r = 0; r < 2; ++r) {
            for (const RepeatedReference& repeat : RepeatedReferences(input.Boms[r]->Items)) {
                made.Warnings.push_back({input.Reports[r].Path, RepeatedReferenceWarning(repeat)});
            }
        }
        auto comparison = std::make_shared<Comparison>(
            Compare(*input.Boms[0], oldPath, *input.Boms[1], newPath, input.Date, input.ForWorkbook, partNumber));
        for (const std::string& text : comparison->Warnings) made.Warnings.push_back({"", text});
        for (const std::string& text : comparison->Cut) made.OutputWarnings.push_back({"", text});
        made.Summary = comparison->Summary();
        // The tables live in the comparison: each shares its ownership.
        made.Tables.push_back(std::shared_ptr<const Table>(comparison, &comparison->Changes));
        made.Tables.push_back(std::shared_ptr<const Table>(comparison, &comparison->Quantities));
        return std::nullopt;
    };
}

}  // namespace

std::vector<Job> ListJobs(const std::vector<std::string>& reports, const ConvertOptions& options)
{
    std::vector<Job> jobs;
    const TableMaker maker = ListsMaker(options);
    for (const std::string& report : reports) {
        Job job;
        job.Reports = {{report, 1}};
        job.Make = maker;
        job.Owner = 0;
        job.Encoding = options.Encoding;
        std::size_t table = 0;
        if (options.AllParts && options.Lists) job.Outputs.push_back({AllPartsPath(report, options.Delimiter), options.Delimiter, table});
        table += options.AllParts ? 1 : 0;
        if (options.PartsCount && options.Lists) job.Outputs.push_back({PartsCountPath(report, options.Delimiter), options.Delimiter, table});
        if (options.Workbook) job.Outputs.push_back({WorkbookPath(report), "", 0});
        jobs.push_back(std::move(job));
    }
    return jobs;
}

Job PurchaseJob(const std::vector<JobReport>& reports, const PurchaseSettings& settings, const std::string& path,
                const std::string& encoding)
{
    Job job;
    job.Kind = JobKind::PurchaseList;
    job.Reports = reports;
    job.Encoding = encoding;
    job.RefuseNegative = true;
    job.MaxReportBytes = PurchaseLimits::MaxReportBytes;
    job.Refused = PurchaseRefusal(reports, settings, path);
    const std::optional<PurchaseFormat> format = PurchaseFormatOf(path);
    job.Outputs.push_back({path, format == PurchaseFormat::Workbook ? "" : format == PurchaseFormat::Tab ? "\t" : ",", 0});
    job.Make = PurchaseMaker(settings, path);
    return job;
}

Job ComparisonJob(const std::string& oldPath, const std::string& newPath, const CompareOptions& options)
{
    Job job;
    job.Kind = JobKind::Comparison;
    job.Reports = {{oldPath, 1}, {newPath, 1}};
    job.Encoding = options.Encoding;
    job.Owner = 1;
    job.RefuseNegative = true;
    if (options.Lists) {
        job.Outputs.push_back({ChangesPath(newPath, options.Delimiter), options.Delimiter, 0});
        job.Outputs.push_back({QuantitiesPath(newPath, options.Delimiter), options.Delimiter, 1});
    }
    if (options.Workbook) job.Outputs.push_back({ComparisonWorkbookPath(newPath), "", 0});
    job.Make = ComparisonMaker(options.PartNumber);
    return job;
}

}  // namespace kelvo
