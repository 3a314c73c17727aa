#include "convert.h"

#include "bomfile.h"
#include "message.h"

#include <exception>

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

/// Reads one BOM and writes the chosen lists; false when anything failed.
bool ConvertOne(TBomFile& bom, const Options& options, const std::string& file,
                std::ostream& out, std::ostream& err)
{
    const MessageSink previous =
        SetMessageSink([&](const std::string& text) { err << file << ": " << text << '\n'; });
    std::string result;
    try {
        result = bom.ReadBom(file);
    } catch (const std::exception& error) {
        result = error.what();
    }
    SetMessageSink(previous);
    if (!result.empty()) {
        err << file << ": " << result << '\n';
        return false;
    }

    bool ok = true;
    const auto write = [&](std::string (TBomFile::*writer)(std::string, std::string) const,
                           const std::string& listPath) {
        const std::string written = (bom.*writer)(file, options.delimiter);
        if (written.empty()) {
            out << listPath << '\n';
        } else {
            err << file << ": " << written << '\n';
            ok = false;
        }
    };
    if (options.allParts) write(&TBomFile::WriteAllParts, AllPartsPath(file, options.delimiter));
    if (options.partsCount) {
        write(&TBomFile::WritePartsCount, PartsCountPath(file, options.delimiter));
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
    bool ok = true;
    for (const std::string& file : options.files) ok = ConvertOne(bom, options, file, out, err) && ok;
    return ok ? 0 : 1;
}

}  // namespace kelvo
