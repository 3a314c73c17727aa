#include "convert.h"

#include "bomfile.h"
#include "message.h"

#include <sys/stat.h>

#include <exception>
#include <new>
#include <utility>

namespace kelvo {

namespace {

const char* const usageLine =
    "usage: kelvo-convert [-a|--all-parts] [-c|--parts-count] [-t|--tab] [--comma] BOMFILE...";

const char* const helpText =
    "Converts BOM reports into list files beside them, as the Kelvo window does.\n"
    "\n"
    "  -a, --all-parts    write the all-parts list (<name>All.csv or .txt)\n"
    "  -c, --parts-count  write the parts-count list (<name>Cnt.csv or .txt)\n"
    "                     (neither: both lists)\n"
    "  -t, --tab          separate columns by tabs, files ending .txt\n"
    "      --comma        separate columns by commas, files ending .csv (the default)\n"
    "      --help         show this help and exit\n"
    "      --version      show the program's name and version and exit\n"
    "\n"
    "Each written list's path is printed, one a line. Exit status: 0 when every list was\n"
    "written, 1 when anything failed, 2 for a usage error.\n";

struct Options {
    bool allParts = false;
    bool partsCount = false;
    std::string delimiter = ",";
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

using Writer = std::string (TBomFile::*)(std::string, std::string, std::string*) const;

/// Reads one BOM and writes the chosen lists; false when anything failed.
bool ConvertOne(TBomFile& bom, const Options& options, const std::string& file, WrittenLists& written,
                std::ostream& out, std::ostream& err)
{
    const auto report = [&](const std::string& message, const std::string& detail) {
        err << file << ": " << message << (detail.empty() ? "" : " (" + detail + ")") << '\n';
    };
    std::vector<std::pair<Writer, std::string>> lists;
    if (options.allParts) lists.emplace_back(&TBomFile::WriteAllParts, AllPartsPath(file, options.delimiter));
    if (options.partsCount) lists.emplace_back(&TBomFile::WritePartsCount, PartsCountPath(file, options.delimiter));
    for (const auto& list : lists) {
        const std::string other = written.WrittenFor(list.second);
        if (!other.empty()) {
            report("would replace " + list.second + " written for " + other, "");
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
    for (const auto& [writer, path] : lists) {
        detail.clear();
        const std::string failure = (bom.*writer)(file, options.delimiter, &detail);
        if (failure.empty()) {
            written.Add(path, file);
            out << path << '\n';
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
    Options options;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);  // "-" too: it names a file, not standard input
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            out << usageLine << "\n\n" << helpText;
            return 0;
        } else if (arg == "--version") {
            out << "Kelvo/B v1.30\n";
            return 0;
        } else if (arg == "--all-parts") {
            options.allParts = true;
        } else if (arg == "--parts-count") {
            options.partsCount = true;
        } else if (arg == "--tab") {
            options.delimiter = "\t";
        } else if (arg == "--comma") {
            options.delimiter = ",";
        } else if (arg[1] != '-' && arg.find_first_not_of("act", 1) == std::string::npos) {
            for (char flag : arg.substr(1)) {
                if (flag == 'a') options.allParts = true;
                if (flag == 'c') options.partsCount = true;
                if (flag == 't') options.delimiter = "\t";
            }
        } else {
            err << "kelvo-convert: unknown option '" << arg << "'\n" << usageLine << '\n';
            return 2;
        }
    }
    if (options.files.empty()) {
        err << "kelvo-convert: no BOM file named\n" << usageLine << '\n';
        return 2;
    }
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
