#include "convert.h"

#include "codepage.h"
#include "comparison.h"
#include "conversion.h"
#include "kelvoversion.h"
#include "purchaselist.h"

#include <optional>

namespace kelvo {

namespace {

const char* const usageLine =
    "usage: kelvo-convert [-a|--all-parts] [-c|--parts-count] [-t|--tab] [--comma] [-x|--xlsx]\n"
    "                     [--encoding NAME] BOMFILE...\n"
    "       kelvo-convert --purchase-list FILE [--spares PERCENT] [--spares-extra N]\n"
    "                     [--fit-all] [--encoding NAME] [--boards N] BOMFILE...\n"
    "       kelvo-convert --compare [-t|--tab] [--comma] [-x|--xlsx] [--encoding NAME]\n"
    "                     OLD.BOM NEW.BOM";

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
    "      --compare      compare two revisions of a board, OLD.BOM then NEW.BOM: what\n"
    "                     changed by reference (<new>Diff.csv or .txt) and by part\n"
    "                     (<new>DiffCnt.csv or .txt), or with -x both as the sheets of\n"
    "                     <new>Diff.xlsx; the summary goes to stderr, and the exit\n"
    "                     status is 0 whatever the differences\n"
    "      --encoding NAME\n"
    "                     the code page of reports that are not UTF-8, for the workbook\n"
    "                     (any name iconv knows: CP932, GBK, ...); by default the one\n"
    "                     Windows uses for your language (LC_ALL, LC_CTYPE, LANG)\n"
    "      --purchase-list FILE\n"
    "                     write the purchase list of the BOM files to FILE instead of\n"
    "                     their lists: a workbook for .xlsx, tab-separated for .txt,\n"
    "                     else comma-separated\n"
    "      --boards N     the boards built from each BOM file named after it (until the\n"
    "                     next --boards; 0 to 1000000, default 1)\n"
    "      --spares PERCENT\n"
    "                     spares of each part needed, rounded up (0 to 1000, at most two\n"
    "                     decimals, default 0)\n"
    "      --spares-extra N\n"
    "                     spares added to each part needed (0 to 1000000, default 0)\n"
    "      --fit-all      buy parts marked as not fitted (DNP, ...) like any other\n"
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
    bool compare = false;
    std::string encoding = DefaultCodePage();
    std::vector<std::string> files;
    // The purchase list: the board count of each file, in the order of files.
    std::optional<std::string> purchaseList;
    std::vector<std::int64_t> boards;
    std::int64_t currentBoards = 1;
    bool purchaseOptions = false;  // --boards, --spares, --spares-extra or --fit-all given
    PurchaseSettings purchase;
    bool listOptions = false;      // -a, -c, -t or -x given
};

/// "BOMFILE: text (detail)": why, where the text alone does not say it: the file and the
/// system's reason, what the reader found wrong, the line of a conversion error.
void PrintFailure(std::ostream& err, const Failure& failure)
{
    err << failure.report << ": " << failure.Text();
    const bool said = failure.kind == Failure::Kind::WouldReplace || failure.kind == Failure::Kind::Overflow ||
                      failure.kind == Failure::Kind::OutOfMemory;
    const std::string detail = failure.Detail();
    if (!said && !detail.empty()) err << " (" << detail << ")";
    err << '\n';
}

/// Prints what the conversion tells: written paths on stdout, one a line, for scripts;
/// everything else on stderr as "BOMFILE: message".
class PrintingReporter : public Reporter {
public:
    PrintingReporter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}

    void Written(const std::string&, const std::string& file, Output) override { out_ << file << '\n'; }
    void Failed(const Failure& failure) override { PrintFailure(err_, failure); }
    void Message(const std::string& report, MessageKind, const std::string& text) override
    {
        err_ << report << ": " << text << '\n';
    }

private:
    std::ostream& out_;
    std::ostream& err_;
};

/// Prints what writing a purchase list came to, as the conversion's failures are printed.
int PrintPurchaseOutcome(const PurchaseOutcome& outcome, const std::string& path, std::ostream& out, std::ostream& err)
{
    PrintingReporter reporter(out, err);
    for (const Failure& failure : outcome.Failures) {
        if (failure.kind != Failure::Kind::Overflow) {
            reporter.Failed(failure);
        } else if (failure.report != path) {
            reporter.Message(failure.report, Reporter::MessageKind::Notice, "sorry, parts count overflow...");
            reporter.Failed(failure);
        } else {
            err << path << ": " << failure.Text() << " (" << failure.reason << ")\n";  // a total past 64 bits
        }
    }
    for (const PurchaseWarning& warning : outcome.Warnings) {
        reporter.Message(warning.Report, Reporter::MessageKind::Warning, warning.Text);
    }
    if (!outcome.Written()) return 1;
    out << path << '\n';
    return 0;
}

/// --compare: the written paths on stdout, warnings, failures and the summary on stderr.
template <typename UsageError>
int Compare(const Options& options, std::ostream& out, std::ostream& err, const UsageError& usageError)
{
    if (options.allParts || options.partsCount) return usageError("--compare writes no lists of one report: -a or -c");
    if (options.files.size() != 2) return usageError("--compare takes two BOM files, the old one then the new one");
    CompareOptions compare;
    compare.Lists = !options.workbook;
    compare.Delimiter = options.delimiter;
    compare.Workbook = options.workbook;
    compare.Encoding = options.encoding;
    const ComparisonRun run = CompareReports(options.files[0], options.files[1], compare);
    for (const std::string& path : run.Written) out << path << '\n';
    for (const std::string& warning : run.Warnings) err << warning << '\n';
    for (const Failure& failure : run.Failures) PrintFailure(err, failure);
    if (!run.Summary.empty()) err << run.Summary << '\n';
    return run.Ok() ? 0 : 1;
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
        const auto value = [&](const char* name, std::string& text) {
            const std::string equals = std::string(name) + "=";
            if (arg.rfind(equals, 0) == 0) {
                text = arg.substr(equals.size());
                return true;
            }
            if (arg != name || i + 1 == args.size()) return false;
            text = args[++i];
            return true;
        };
        const auto named = [&](const char* name) { return arg == name || arg.rfind(std::string(name) + "=", 0) == 0; };
        std::string text;
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            options.files.push_back(arg);  // "-" too: it names a file, not standard input
            options.boards.push_back(options.currentBoards);
        } else if (named("--purchase-list")) {
            if (!value("--purchase-list", text) || text.empty()) return usageError("--purchase-list needs a file name");
            options.purchaseList = text;
        } else if (named("--boards")) {
            if (!value("--boards", text) || !ParseCount(text, PurchaseLimits::MaxBoards, options.currentBoards)) {
                return usageError("--boards needs a whole number from 0 to 1000000");
            }
            options.purchaseOptions = true;
        } else if (named("--spares")) {
            if (!value("--spares", text) || !ParseSparesPercent(text, options.purchase.SparesHundredths)) {
                return usageError("--spares needs a percent from 0 to 1000 with at most two decimals");
            }
            options.purchaseOptions = true;
        } else if (named("--spares-extra")) {
            if (!value("--spares-extra", text) ||
                !ParseCount(text, PurchaseLimits::MaxSparesExtra, options.purchase.SparesExtra)) {
                return usageError("--spares-extra needs a whole number from 0 to 1000000");
            }
            options.purchaseOptions = true;
        } else if (arg == "--fit-all") {
            options.purchase.FitAll = true;
            options.purchaseOptions = true;
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help") {
            out << usageLine << "\n\n" << helpText;
            return 0;
        } else if (arg == "--version") {
            out << KELVO_PROGRAM_NAME " " KELVO_VERSION_TEXT "\n";
            return 0;
        } else if (arg == "--all-parts") {
            options.allParts = options.listOptions = true;
        } else if (arg == "--parts-count") {
            options.partsCount = options.listOptions = true;
        } else if (arg == "--tab" || arg == "--comma") {
            options.delimiter = arg == "--tab" ? "\t" : ",";
            options.delimiterChosen = true;
            options.listOptions = options.listOptions || arg == "--tab";
        } else if (arg == "--compare") {
            options.compare = true;
        } else if (arg == "--xlsx") {
            options.workbook = options.listOptions = true;
        } else if (arg == "--encoding" || arg.rfind("--encoding=", 0) == 0) {
            if (arg == "--encoding" && (++i == args.size())) return usageError("--encoding needs a name");
            options.encoding = arg == "--encoding" ? args[i] : arg.substr(11);
            if (!CodePageDecoder(options.encoding).Valid() || options.encoding.empty()) {
                return usageError("unknown encoding '" + options.encoding + "'");
            }
            // Reports are tab-separated ASCII around their texts: an encoding that reads
            // them otherwise (UTF-16, EBCDIC) would scramble every reference.
            const std::string ascii = "1\t2\tR1,R2\tPart 10k";
            if (CodePageDecoder(options.encoding).ToUtf8(ascii) != ascii) {
                return usageError("'" + options.encoding + "' is no code page of BOM reports: it does not read ASCII as ASCII");
            }
        } else if (arg[1] != '-' && arg.find_first_not_of("actx", 1) == std::string::npos) {
            options.listOptions = true;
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
    if (options.compare) {
        if (options.purchaseList || options.purchaseOptions) {
            return usageError("--compare writes no purchase list: --purchase-list, --boards, --spares, --spares-extra or --fit-all");
        }
        if (options.workbook && options.delimiterChosen) return usageError("a workbook has no delimiter: -x with -t or --comma");
        return Compare(options, out, err, usageError);
    }
    if (options.files.empty()) return usageError("no BOM file named");
    if (options.purchaseList) {
        if (options.listOptions) return usageError("a purchase list is one file: --purchase-list with -a, -c, -t or -x");
        if (options.files.size() > PurchaseLimits::MaxReports) return usageError("more than 100 BOM files for a purchase list");
        std::vector<BuildReport> reports;
        for (std::size_t i = 0; i < options.files.size(); ++i) reports.push_back({options.files[i], options.boards[i]});
        const PurchaseOutcome outcome = WritePurchaseList(reports, options.purchase, *options.purchaseList, options.encoding);
        return PrintPurchaseOutcome(outcome, *options.purchaseList, out, err);
    }
    if (options.purchaseOptions) return usageError("--boards, --spares, --spares-extra and --fit-all need --purchase-list");
    if (options.workbook && options.delimiterChosen) return usageError("a workbook has no delimiter: -x with -t or --comma");
    if (!options.allParts && !options.partsCount) options.allParts = options.partsCount = true;

    ConvertOptions convert;
    convert.AllParts = options.allParts;
    convert.PartsCount = options.partsCount;
    convert.Lists = !options.workbook;  // -x writes the workbook instead of the lists
    convert.Delimiter = options.delimiter;
    convert.Workbook = options.workbook;
    convert.Encoding = options.encoding;
    PrintingReporter reporter(out, err);
    TBomFile bom;
    const bool ok = Convert(options.files, convert, reporter, bom);
    return ok ? 0 : 1;
}

}  // namespace kelvo
