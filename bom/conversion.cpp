#include "conversion.h"

#include "datetime.h"
#include "listtable.h"
#include "reportguard.h"
#include "writers.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>

namespace kelvo {

namespace {

/// The outputs this conversion wrote, and for which report. Files are compared by what
/// they are on disk, looked up only where the names could be one, and each at most once:
/// a batch of reports with outputs of other names costs no look-up at all.
class WrittenOutputs {
public:
    /// The report (as named) of another report whose output is now at path, or nothing.
    std::optional<std::string> WrittenForAnother(const std::string& path, const FileId& report)
    {
        const std::string name = FoldedName(path);
        std::optional<FileId> candidate;
        for (Written& written : outputs_) {
            if (written.name != name || written.report == report) continue;
            if (!candidate) candidate = FileId::Of(path);
            if (!written.output) written.output = FileId::Of(written.path);
            if (*written.output == *candidate) return written.reportName;
        }
        return std::nullopt;
    }
    void Add(const std::string& path, const FileId& report, const std::string& reportName)
    {
        outputs_.push_back({FoldedName(path), path, std::nullopt, report, reportName});
    }

private:
    struct Written {
        std::string name;
        std::string path;
        std::optional<FileId> output;  // looked up when first needed; the file is ours till then
        FileId report;
        std::string reportName;
    };
    std::vector<Written> outputs_;
};

struct Planned {
    Output output;
    std::string path;
};

class Conversion {
public:
    /// reports: every report of the call, none of which an output may replace.
    Conversion(const ConvertOptions& options, Reporter& reporter, TBomFile& bom, const std::vector<std::string>& reports)
        : options_(options), reporter_(reporter), bom_(bom), reports_(reports), guard_(reports)
    {
    }

    bool Report(std::size_t index)
    {
        const std::string& report = reports_[index];
        const FileId& id = guard_.Id(index);
        const auto failed = [&](Failure failure) {
            failure.report = report;
            reporter_.Failed(failure);
            return false;
        };
        try {
            // Read first: a report that is not there is that, whatever else holds.
            if (Result read = bom_.ReadBom(report)) {
                if (read->kind == Failure::Kind::Overflow) {
                    reporter_.Message(report, Reporter::MessageKind::Notice, "sorry, parts count overflow...");
                }
                return failed(*read);
            }
            const std::vector<Planned> outputs = Outputs(report);
            for (const Planned& planned : outputs) {
                if (auto other = written_.WrittenForAnother(planned.path, id)) {
                    return failed({Failure::Kind::WouldReplace, report, planned.path, *other});
                }
            }
            reporter_.Read(report);
            return WriteOutputs(index, outputs);
        } catch (const std::bad_alloc&) {
            return failed({Failure::Kind::OutOfMemory, report, "", ""});
        }
    }

private:
    std::vector<Planned> Outputs(const std::string& report) const
    {
        std::vector<Planned> outputs;
        if (options_.Lists && options_.AllParts) {
            outputs.push_back({Output::AllParts, AllPartsPath(report, options_.Delimiter)});
        }
        if (options_.Lists && options_.PartsCount) {
            outputs.push_back({Output::PartsCount, PartsCountPath(report, options_.Delimiter)});
        }
        if (options_.Workbook) outputs.push_back({Output::Workbook, WorkbookPath(report)});
        return outputs;
    }

    bool WriteOutputs(std::size_t index, const std::vector<Planned>& outputs)
    {
        const std::string& report = reports_[index];
        const std::string date = NowText();
        bool ok = true;
        for (const Planned& planned : outputs) {
            Result result;
            const char* what = planned.output == Output::Workbook ? "the workbook" : "the list";
            if (std::string harm = guard_.Harm(planned.path, index, what); !harm.empty()) {
                result = Fail(Failure::Kind::FileError, planned.path, harm);
            } else if (planned.output == Output::Workbook) {
                std::optional<ListTable> allParts;
                std::optional<ListTable> partsCount;
                std::vector<const Table*> sheets;
                if (options_.AllParts) sheets.push_back(&allParts.emplace(ListTable::Kind::AllParts, bom_, report, date));
                if (options_.PartsCount) {
                    sheets.push_back(&partsCount.emplace(ListTable::Kind::PartsCount, bom_, report, date));
                }
                DecodeWarning warning;
                result = WriteWorkbook(sheets, bom_, report, planned.path, options_.Encoding, warning);
                if (warning.Any()) reporter_.Undecoded(warning);
            } else if (planned.output == Output::AllParts) {
                result = bom_.WriteAllParts(report, options_.Delimiter, date);
            } else {
                result = bom_.WritePartsCount(report, options_.Delimiter, date);
            }
            if (result) {
                result->report = report;
                reporter_.Failed(*result);
                ok = false;
            } else {
                written_.Add(planned.path, guard_.Id(index), report);
                reporter_.Written(report, planned.path, planned.output);
            }
        }
        return ok;
    }

    const ConvertOptions& options_;
    Reporter& reporter_;
    TBomFile& bom_;
    const std::vector<std::string>& reports_;
    ReportGuard guard_;
    WrittenOutputs written_;
};

}  // namespace

bool Convert(const std::vector<std::string>& reports, const ConvertOptions& options, Reporter& reporter,
             TBomFile& bom)
{
    Conversion conversion(options, reporter, bom, reports);
    bool ok = true;
    for (std::size_t i = 0; i < reports.size(); ++i) {
        reporter.Started(reports[i]);
        ok = conversion.Report(i) && ok;
        reporter.Finished(reports[i]);
    }
    return ok;
}

}  // namespace kelvo
