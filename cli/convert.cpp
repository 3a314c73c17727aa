#include "convert.h"

#include "bomfile.h"
#include "codepage.h"
#include "kelvoversion.h"
#include "message.h"

#include <sys/stat.h>

#include <exception>
#include <functional>
#include <new>
#include <utility>

namespace kelvo {

namespace {

const char* const usageLine =
    "usage: kelvo-convert [-a|--all-parts] [-c|--parts-count] [-t|--tab] [--comma] [-x|--xlsx]\n"
    "                     [--encoding NAME] BOMFILE...";

const char* const helpText =
    "Converts BOM reports into list files beside them, as the Kelvo window does.\n"
    "\n"
    "  -a, --all-parts    write the all-parts list (<name>All.csv or .txt)\n"
    "  -c, --parts-count  write the parts-count list (<name>Cnt.csv or .txt)\n"
    "                     (neither: both lists)\n"
    "  -t, --tab          separate columns by tabs, files ending .txt\n"
    "      --comma        separate columns by commas, files ending .csv (the default)\n"
    "  -x, --xlsx         write a workbook (<name>.xlsx) instead, with a sheet for each\n"
    "                     chosen list; every part text stays text in it\n"
    "      --encoding NAME\n"
    "                     the code page of reports that are not UTF-8, for the workbook\n"
    "                     (any name iconv knows: CP932, GBK, ...; CP1252 by default)\n"
    "      --help         show this help and exit\n"
    "      --version      show the program's name and version and exit\n"
    "\n"
    "Each written file's path is printed, one a line. Exit status: 0 when every file was\n"
    "written, 1 when anything failed, 2 for a usage error.\n";

struct Options {
    bool allParts = false;
    bool partsCount = false;
    std::string delimiter = ",";
    bool delimiterChosen = false;
    bool workbook = false;
    std::string encoding = "CP1252";
    std::vector<std::string> files;
};

/// The lists that this call wrote, by the file they are on disk, so that a later BOM of
/// the same base name ("x.BOM" after "./x.bom") cannot silently replace them.
class WrittenLists {
public:
    /// The BOM whose list is now at path, or "" when this call wrote nothing there.
    std::string WrittenFor(const std::string& path) const
    {
        struct stat info {};
        if (stat(path.c_str(), &info) != 0) return std::string();
        for (const Written& list : lists_) {
            if (list.device == info.st_dev && list.inode == info.st_ino) return list.bom;
        }
        return std::string();
    }
    void Add(const std::string& path, const std::string& bom)
    {
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) lists_.push_back({info.st_dev, info.st_ino, bom});
    }

private:
    struct Written {
        dev_t device;
        ino_t inode;
        std::string bom;
    };
    std::vector<Written> lists_;
};

/// One file to write for a BOM: its path, and the writer that returns its result text.
struct Output {
    std::string path;
    std::function<std::string(std::string* detail)> write;
};

/// Reads one BOM and writes the chosen lists or workbook; false when anything failed.
bool ConvertOne(TBomFile& bom, const Options& options, const std::string& file, WrittenLists& written,
                std::ostream& out, std::ostream& err)
{
    const auto report = [&](const std::string& message, const std::string& detail) {
        err << file << ": " << message << (detail.empty() ? "" : " (" + detail + ")") << '\n';
    };
    std::vector<Output> outputs;
    if (options.workbook) {
        outputs.push_back({WorkbookPath(file), [&](std::string* detail) {
                               const TBomFile::WorkbookOptions sheets{options.allParts, options.partsCount,
                                                                      options.encoding};
                               std::size_t undecoded = 0;
                               const std::string result = bom.WriteWorkbook(file, sheets, detail, &undecoded);
                               if (undecoded > 0) {
                                   report("warning: " + std::to_string(undecoded) + " byte(s) not in " +
                                              options.encoding + " became U+FFFD",
                                          "");
                               }
                               return result;
                           }});
    } else {
        const std::string& delimiter = options.delimiter;
        if (options.allParts) {
            outputs.push_back({AllPartsPath(file, delimiter),
                               [&](std::string* detail) { return bom.WriteAllParts(file, delimiter, detail); }});
        }
        if (options.partsCount) {
            outputs.push_back({PartsCountPath(file, delimiter),
                               [&](std::string* detail) { return bom.WritePartsCount(file, delimiter, detail); }});
        }
    }
    for (const Output& output : outputs) {
        const std::string other = written.WrittenFor(output.path);
        if (!other.empty()) {
            report("would replace " + output.path + " written for " + other, "");
            return false;
        }
    }

    struct SinkGuard {
        MessageSink previous;
        ~SinkGuard() { SetMessageSink(previous); }
    } sink{SetMessageSink([&](const std::string& text) { report(text, ""); })};
    std::string detail;
    const std::string result = bom.ReadBom(file, &detail);
    if (!result.empty()) {
        report(result, detail);
        return false;
    }

    bool ok = true;
    for (const Output& output : outputs) {
        detail.clear();
        const std::string failure = output.write(&detail);
        if (failure.empty()) {
            written.Add(output.path, file);
            out << output.path << '\n';
        } else {
            report(failure, detail);
            ok = false;
        }
    }
    return ok;
}

}  // namespace

int ConvertMain(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    const auto usageError = [&](const std::string& problem) {
        err << "kelvo-convert: " << problem << '\n' << usageLine << '\n';
        return 2;
    };
    Options options;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);  // "-" too: it names a file, not standard input
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            out << usageLine << "\n\n" << helpText;
            return 0;
        } else if (arg == "--version") {
            out << KELVO_PROGRAM_NAME " " KELVO_VERSION_TEXT "\n";
            return 0;
        } else if (arg == "--all-parts") {
            options.allParts = true;
        } else if (arg == "--parts-count") {
            options.partsCount = true;
        } else if (arg == "--tab" || arg == "--comma") {
            options.delimiter = arg == "--tab" ? "\t" : ",";
            options.delimiterChosen = true;
        } else if (arg == "--xlsx") {
            options.workbook = true;
        } else if (arg == "--encoding" || arg.rfind("--encoding=", 0) == 0) {
            if (arg == "--encoding" && (++i == args.size())) return usageError("--encoding needs a name");
            options.encoding = arg == "--encoding" ? args[i] : arg.substr(11);
            if (!CodePageDecoder(options.encoding).Valid()) {
                return usageError("unknown encoding '" + options.encoding + "'");
            }
        } else if (arg[1] != '-' && arg.find_first_not_of("actx", 1) == std::string::npos) {
            for (char flag : arg.substr(1)) {
                if (flag == 'a') options.allParts = true;
                if (flag == 'c') options.partsCount = true;
                if (flag == 't') options.delimiter = "\t";
                if (flag == 't') options.delimiterChosen = true;
                if (flag == 'x') options.workbook = true;
            }
        } else {
            return usageError("unknown option '" + arg + "'");
        }
    }
    if (options.files.empty()) return usageError("no BOM file named");
    if (options.workbook && options.delimiterChosen) return usageError("a workbook has no delimiter: -x with -t or --comma");
    if (!options.allParts && !options.partsCount) options.allParts = options.partsCount = true;

    TBomFile bom;
    WrittenLists written;
    bool ok = true;
    for (const std::string& file : options.files) {
        // Whatever fails for one BOM, the conversion error or memory, is that BOM's
        // failure: the batch goes on with the next.
        try {
            ok = ConvertOne(bom, options, file, written, out, err) && ok;
        } catch (const std::bad_alloc&) {
            err << file << ": out of memory\n";
            ok = false;
        } catch (const std::exception& error) {
            err << file << ": " << error.what() << '\n';
            ok = false;
        }
    }
    return ok ? 0 : 1;
}

}  // namespace kelvo
