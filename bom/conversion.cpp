#include "conversion.h"

#include "datetime.h"
#include "listtable.h"
#include "writers.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>

namespace kelvo {

namespace {

/// A file by what it is on disk, so that "x.BOM", "./x.BOM" and a link to it are one.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    /// The file a path reaches, through links.
    static FileId Of(const std::string& path)
    {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) return {};
        return {info.st_dev, info.st_ino, true};
    }
    /// What stands at the name itself, a link as a link: what replacing the name takes away.
    static FileId AtName(const std::string& path)
    {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0) return {};
        return {info.st_dev, info.st_ino, true};
    }
    bool operator==(const FileId& other) const
    {
        return known && other.known && device == other.device && inode == other.inode;
    }
};

/// The file name of a path in ASCII lower case: outputs are replaced by a rename, so only
/// an output of the same name (in some letter case, where the file system ignores it)
/// can be one written before.
std::string FoldedName(const std::string& path)
{
    std::string name = path.substr(path.rfind('/') + 1);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return name;
}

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

/// The reports of one call by what they are on disk, so that no output of the call
/// replaces one of them, whatever name or link reaches it.
class ReportFiles {
public:
    explicit ReportFiles(const std::vector<std::string>& reports)
    {
        for (const std::string& report : reports) {
            struct stat info {};
            NamedReport named{report, FoldedName(report), {}, {}};
            if (lstat(report.c_str(), &info) == 0) {
                named.atName = {info.st_dev, info.st_ino, true};
                named.id = S_ISLNK(info.st_mode) ? FileId::Of(report) : named.atName;
                // A report reached through a link, or with another name for its file,
                // may stand at any output's name; others only at their own name.
                allPlain_ = allPlain_ && S_ISREG(info.st_mode) && info.st_nlink == 1;
            }
            reports_.push_back(std::move(named));
        }
    }

    const std::string& Name(std::size_t index) const { return reports_[index].name; }
    const FileId& Id(std::size_t index) const { return reports_[index].id; }

    /// Why writing path, an output of report index, would destroy a report of this call
    /// (that one, or another, reached through a link or by another name, or the link a
    /// report was named by), or "".
    std::string Harm(const std::string& path, std::size_t index, bool workbook) const
    {
        if (allPlain_) {
            const std::string name = FoldedName(path);
            const auto named = [&](const NamedReport& r) { return r.folded == name; };
            if (std::none_of(reports_.begin(), reports_.end(), named)) return std::string();
        }
        const FileId atName = FileId::AtName(path);
        if (!atName.known) return std::string();
        const char* what = workbook ? "the workbook" : "the list";
        // A regular file at the name is the report itself when it is what the report's name
        // reaches; anything at the name is a report's when that report was named by it.
        const auto is = [&](const NamedReport& r) { return atName == r.atName || atName == r.id; };
        if (is(reports_[index])) return std::string(what) + " would replace the BOM itself";
        for (const NamedReport& other : reports_) {
            if (is(other)) return std::string(what) + " would replace the BOM " + other.name + " of this run";
        }
        return std::string();
    }

private:
    struct NamedReport {
        std::string name;
        std::string folded;  // its file name, as FoldedName gives it
        FileId id;           // the file its name reaches
        FileId atName;       // what stands at its name: the link, where it was named by one
    };
    std::vector<NamedReport> reports_;
    bool allPlain_ = true;  // every report a file of one name, reached by no link
};

struct Planned {
    Output output;
    std::string path;
};

class Conversion {
public:
    /// reports: every report of the call, none of which an output may replace.
    Conversion(const ConvertOptions& options, Reporter& reporter, TBomFile& bom, const std::vector<std::string>& reports)
        : options_(options), reporter_(reporter), bom_(bom), reports_(reports)
    {
    }

    bool Report(std::size_t index)
    {
        const std::string& report = reports_.Name(index);
        const FileId& id = reports_.Id(index);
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
        const std::string& report = reports_.Name(index);
        const std::string date = NowText();
        bool ok = true;
        for (const Planned& planned : outputs) {
            Result result;
            if (std::string harm = reports_.Harm(planned.path, index, planned.output == Output::Workbook); !harm.empty()) {
                result = Fail(Failure::Kind::FileError, planned.path, harm);
            } else if (planned.output == Output::Workbook) {
                std::optional<ListTable> allParts;
                std::optional<ListTable> partsCount;
                std::vector<const Table*> sheets;
                if (options_.AllParts) sheets.push_back(&allParts.emplace(ListTable::Kind::AllParts, bom_, report, date));
                if (options_.PartsCount) {
                    sheets.push_back(&partsCount.emplace(ListTable::Kind::PartsCount, bom_, report, date));
                }
                std::string warning;
                result = WriteWorkbook(sheets, bom_, report, planned.path, options_.Encoding, warning);
                if (!warning.empty()) reporter_.Message(report, Reporter::MessageKind::Warning, warning);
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
                written_.Add(planned.path, reports_.Id(index), report);
                reporter_.Written(report, planned.path, planned.output);
            }
        }
        return ok;
    }

    const ConvertOptions& options_;
    Reporter& reporter_;
    TBomFile& bom_;
    ReportFiles reports_;
    WrittenOutputs written_;
};

}  // namespace

std::string ReplacesAReport(const std::string& path, const std::vector<std::string>& reports, std::size_t index,
                            bool workbook)
{
    return ReportFiles(reports).Harm(path, index, workbook);
}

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
