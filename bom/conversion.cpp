#include "conversion.h"

#include "datetime.h"
#include "listtable.h"
#include "writers.h"

#include <sys/stat.h>

#include <exception>
#include <new>
#include <optional>

namespace kelvo {

namespace {

/// A file by what it is on disk, so that "x.BOM", "./x.BOM" and a link to it are one.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
    bool known = false;

    static FileId Of(const std::string& path)
    {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) return {};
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
/// they are on disk, but only where the names could be one: a batch of reports with
/// outputs of other names costs no look-up at all.
class WrittenOutputs {
public:
    /// The report (as named) of another report whose output is now at path, or nothing.
    std::optional<std::string> WrittenForAnother(const std::string& path, const std::string& report) const
    {
        const std::string name = FoldedName(path);
        for (const Written& written : outputs_) {
            if (written.name != name || written.report == report) continue;
            if (FileId::Of(written.path) == FileId::Of(path) && !(FileId::Of(written.report) == FileId::Of(report))) {
                return written.report;
            }
        }
        return std::nullopt;
    }
    void Add(const std::string& path, const std::string& report) { outputs_.push_back({path, FoldedName(path), report}); }

private:
    struct Written {
        std::string path;
        std::string name;
        std::string report;
    };
    std::vector<Written> outputs_;
};

struct Planned {
    Output output;
    std::string path;
};

class Conversion {
public:
    Conversion(const ConvertOptions& options, Reporter& reporter, TBomFile& bom)
        : options_(options), reporter_(reporter), bom_(bom)
    {
    }

    bool Report(const std::string& report)
    {
        const auto failed = [&](Failure failure) {
            failure.report = report;
            reporter_.Failed(failure);
            return false;
        };
        try {
            const std::vector<Planned> outputs = Outputs(report);
            for (const Planned& planned : outputs) {
                if (auto other = written_.WrittenForAnother(planned.path, report)) {
                    return failed({Failure::Kind::WouldReplace, report, planned.path, *other});
                }
            }
            if (Result read = bom_.ReadBom(report)) {
                if (read->kind == Failure::Kind::Overflow) reporter_.Notice(report, "sorry, parts count overflow...");
                return failed(*read);
            }
            reporter_.Read(report);
            return WriteOutputs(report, outputs);
        } catch (const std::bad_alloc&) {
            return failed({Failure::Kind::OutOfMemory, report, "", ""});
        } catch (const std::exception& error) {
            // The conversion error of an item number or quantity, above all.
            return failed({Failure::Kind::ConversionError, report, "", error.what()});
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

    bool WriteOutputs(const std::string& report, const std::vector<Planned>& outputs)
    {
        const std::string date = NowText();
        std::optional<ListTable> allParts;
        std::optional<ListTable> partsCount;
        if (options_.AllParts) allParts.emplace(ListTable::Kind::AllParts, bom_, report, date);
        if (options_.PartsCount) partsCount.emplace(ListTable::Kind::PartsCount, bom_, report, date);

        bool ok = true;
        for (const Planned& planned : outputs) {
            Result result;
            if (planned.output == Output::Workbook) {
                std::vector<const ListTable*> sheets;
                if (allParts) sheets.push_back(&*allParts);
                if (partsCount) sheets.push_back(&*partsCount);
                std::string warning;
                result = WriteWorkbook(sheets, bom_, report, planned.path, options_.Encoding, warning);
                if (!warning.empty()) reporter_.Warning(report, warning);
            } else {
                const ListTable& table = planned.output == Output::AllParts ? *allParts : *partsCount;
                result = WriteList(table, planned.path, options_.Delimiter);
            }
            if (result) {
                result->report = report;
                reporter_.Failed(*result);
                ok = false;
            } else {
                written_.Add(planned.path, report);
                reporter_.Written(report, planned.path, planned.output);
            }
        }
        return ok;
    }

    const ConvertOptions& options_;
    Reporter& reporter_;
    TBomFile& bom_;
    WrittenOutputs written_;
};

}  // namespace

bool Convert(const std::vector<std::string>& reports, const ConvertOptions& options, Reporter& reporter,
             TBomFile& bom)
{
    Conversion conversion(options, reporter, bom);
    bool ok = true;
    for (const std::string& report : reports) {
        reporter.Started(report);
        ok = conversion.Report(report) && ok;
        reporter.Finished(report);
    }
    return ok;
}

}  // namespace kelvo
