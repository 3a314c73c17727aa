#include "convert.h"

#include "codepage.h"
#include "comparison.h"
#include "conversion.h"
#include "kelvoversion.h"
#include "purchaselist.h"

#include <getopt.h>

#include <algorithm>
#include <optional>

namespace kelvo {

namespace {

const char* const usageLine =
    "usage: kelvo-convert [-a|--all-parts] [-c|--parts-count] [-t|--tab] [--comma] [-x|--xlsx]\n"
    "                     [--encoding NAME] BOMFILE...\n"
    "       kelvo-convert --purchase-list FILE [--spares PERCENT] [--spares-extra N]\n"
    "                     [--fit-all] [--encoding NAME] [[--boards N] BOMFILE...]...\n"
    "       kelvo-convert --compare [-t|--tab] [--comma] [-x|--xlsx] [--encoding NAME]\n"
    "                     [--part-number COLUMN] OLD.BOM NEW.BOM";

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
    "      --part-number COLUMN\n"
    "                     with --compare: match parts by the part numbers of that column\n"
    "                     where both items have one\n"
    "      --encoding NAME\n"
    "                     the code page of reports that are not UTF-8, for the workbook\n"
    "                     (any name iconv knows: CP932, GBK, ...); by default the one\n"
    "                     Windows uses for your language (LC_ALL, LC_CTYPE, LANG)\n"
    "      --purchase-list FILE\n"
    "                     write the purchase list of the BOM files to FILE instead of\n"
    "                     their lists: a workbook for .xlsx, tab-separated for .txt,\n"
    "                     comma-separated for .csv (no other ending is taken)\n"
    "      --boards N     the boards built from each BOM file named after it (until the\n"
    "                     next --boards; 1 to 1000000, default 1)\n"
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
    std::optional<std::string> pendingBoards;  // a --boards no file has followed yet, as given
    std::optional<std::string> idleBoards;     // the first --boards that applies to no file
    bool purchaseOptions = false;  // --boards, --spares, --spares-extra or --fit-all given
    PurchaseSettings purchase;
    bool listOptions = false;      // -a, -c, -t or -x given
    std::string partNumber;        // the column of part numbers, "" for none
};

// The options of no short form, numbered past every character.
enum LongOnly {
    Comma = 256,
    CompareOption,
    Encoding,
    PurchaseList,
    Boards,
    Spares,
    SparesExtra,
    FitAll,
    PartNumber,
    Help,
    Version
};

const option longOptions[] = {
    {"all-parts", no_argument, nullptr, 'a'},
    {"parts-count", no_argument, nullptr, 'c'},
    {"tab", no_argument, nullptr, 't'},
    {"comma", no_argument, nullptr, Comma},
    {"xlsx", no_argument, nullptr, 'x'},
    {"compare", no_argument, nullptr, CompareOption},
    {"encoding", required_argument, nullptr, Encoding},
    {"purchase-list", required_argument, nullptr, PurchaseList},
    {"boards", required_argument, nullptr, Boards},
    {"spares", required_argument, nullptr, Spares},
    {"spares-extra", required_argument, nullptr, SparesExtra},
    {"fit-all", no_argument, nullptr, FitAll},
    {"part-number", required_argument, nullptr, PartNumber},
    {"help", no_argument, nullptr, Help},
    {"version", no_argument, nullptr, Version},
    {nullptr, 0, nullptr, 0},
};

// "-" first: every file comes back in its place among the options, so a --boards counts for
// the files after it; ":" next: a missing value is told apart from an unknown option.
const char* const shortOptions = "-:actx";

/// What an option whose value is missing or wrong needs.
std::string ValueNeeded(int id)
{
    switch (id) {
    case Encoding: return "--encoding needs a name";
    case PurchaseList: return "--purchase-list needs a file name";
    case Boards: return "--boards needs a whole number from 1 to 1000000";
    case Spares: return "--spares needs a percent from 0 to 1000 with at most two decimals";
    case PartNumber: return "--part-number needs a column name";
    default: return "--spares-extra needs a whole number from 0 to 1000000";
    }
}

/// Why the encoding cannot read reports, or nothing.
std::optional<std::string> EncodingProblem(const std::string& encoding)
{
    if (!CodePageDecoder(encoding).Valid() || encoding.empty()) return "unknown encoding '" + encoding + "'";
    // Reports are tab-separated ASCII around their texts: an encoding that reads
    // them otherwise (UTF-16, EBCDIC) would scramble every reference.
    const std::string ascii = "1\t2\tR1,R2\tPart 10k";
    if (CodePageDecoder(encoding).ToUtf8(ascii) != ascii) {
        return "'" + encoding + "' is no code page of BOM reports: it does not read ASCII as ASCII";
    }
    return std::nullopt;
}

void AddFile(Options& options, const std::string& file)
{
    options.files.push_back(file);  // "-" too: it names a file, not standard input
    options.boards.push_back(options.currentBoards);
    options.pendingBoards.reset();
}

/// What an option needs, and the value given that is not it.
std::string WrongValue(int id, const std::string& value) { return ValueNeeded(id) + ", not '" + value + "'"; }

/// Takes one option and its value; the usage problem when the value is wrong.
std::optional<std::string> TakeOption(int id, const std::string& value, Options& options)
{
    switch (id) {
    case 'a': options.allParts = options.listOptions = true; break;
    case 'c': options.partsCount = options.listOptions = true; break;
    case 't':
        options.delimiter = "\t";
        options.delimiterChosen = options.listOptions = true;
        break;
    case Comma:
        options.delimiter = ",";
        options.delimiterChosen = true;
        break;
    case 'x': options.workbook = options.listOptions = true; break;
    case CompareOption: options.compare = true; break;
    case PartNumber:
        if (value.empty()) return ValueNeeded(id);
        options.partNumber = value;
        break;
    case Encoding:
        options.encoding = value;
        return EncodingProblem(value);
    case PurchaseList:
        if (value.empty()) return ValueNeeded(id);
        // A forgotten name would make the first report the list: only a list's own endings.
        if (!PurchaseFormatOf(value)) {
            return "--purchase-list " + value + ": the purchase list's name must end in .csv, .txt or .xlsx (it comes "
                   "right after --purchase-list)";
        }
        // One list a call: a second name would leave the first unwritten, unsaid.
        if (options.purchaseList && *options.purchaseList != value) {
            return "one purchase list a call: --purchase-list " + *options.purchaseList + " and " + value;
        }
        options.purchaseList = value;
        break;
    case Boards:
        if (!ParseCount(value, PurchaseLimits::MaxBoards, options.currentBoards) ||
            options.currentBoards < PurchaseLimits::MinBoards) {
            return WrongValue(id, value);
        }
        if (options.pendingBoards && !options.idleBoards) options.idleBoards = options.pendingBoards;
        options.pendingBoards = value;
        options.purchaseOptions = true;
        break;
    case Spares:
        if (!ParseSparesPercent(value, options.purchase.SparesHundredths)) return WrongValue(id, value);
        options.purchaseOptions = true;
        break;
    case SparesExtra:
        if (!ParseCount(value, PurchaseLimits::MaxSparesExtra, options.purchase.SparesExtra)) {
            return WrongValue(id, value);
        }
        options.purchaseOptions = true;
        break;
    case FitAll: options.purchase.FitAll = options.purchaseOptions = true; break;
    }
    return std::nullopt;
}

/// The usage problem of an option getopt did not take: unknown, ambiguous, or given a
/// value it takes none of. argument is the command-line word it stood in.
std::string UnknownOption(const std::string& argument, int shortOption)
{
    if (argument.rfind("--", 0) != 0) {
        const std::string flag = std::string("-") + static_cast<char>(shortOption);
        // In a group ("-a.BOM", a file named without "--" before it) the word says more.
        return "unknown option '" + flag + "'" + (argument == flag ? "" : " in '" + argument + "'");
    }
    const std::string name = argument.substr(2, argument.find('=') - 2);
    if (name.empty()) return "unknown option '" + argument + "'";
    std::string matches;
    for (const option* known = longOptions; known->name != nullptr; ++known) {
        if (std::string(known->name) == name) return "--" + name + " takes no value";
        if (std::string(known->name).rfind(name, 0) == 0) matches += std::string(matches.empty() ? "" : " or ") + "--" + known->name;
    }
    if (matches.find(" or ") != std::string::npos) return "ambiguous option '" + argument + "': " + matches;
    if (!matches.empty()) return matches + " takes no value";
    return "unknown option '" + argument + "'";
}

enum class Parsed { Run, Help, Version, Usage };

/// Reads the command line into options, in order: each file with the board count given
/// before it. On Usage, problem says why.
Parsed Parse(const std::vector<std::string>& args, Options& options, std::string& problem)
{
    std::vector<std::string> words = args;
    words.insert(words.begin(), "kelvo-convert");
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int argc = static_cast<int>(words.size());
    opterr = 0;  // Kelvo's own usage errors, not getopt's
    optind = 0;  // from the start, whatever an earlier parse left
    for (;;) {
        const int at = std::max(optind, 1);
        const int id = getopt_long(argc, argv.data(), shortOptions, longOptions, nullptr);
        if (id == -1) break;
        std::optional<std::string> wrong;
        if (id == 1) {
            AddFile(options, optarg);
        } else if (id == Help || id == Version) {
            return id == Help ? Parsed::Help : Parsed::Version;
        } else if (id == ':') {
            wrong = ValueNeeded(optopt);
        } else if (id == '?') {
            wrong = UnknownOption(words[at], optopt);
        } else {
            wrong = TakeOption(id, optarg != nullptr ? optarg : "", options);
        }
        if (wrong) {
            problem = *wrong;
            return Parsed::Usage;
        }
    }
    for (int i = optind; i < argc; ++i) AddFile(options, words[i]);  // after "--"
    if (options.pendingBoards && !options.idleBoards) options.idleBoards = options.pendingBoards;
    return Parsed::Run;
}

/// "BOMFILE: text (detail)": why, where the text alone does not say it: the file and the
/// system's reason, what the reader found wrong, the line of a conversion error.
void PrintFailure(std::ostream& err, const Failure& failure)
{
    err << failure.report << ": " << failure.Text();
    const std::string detail = failure.Detail();
    if (!failure.TextSaysAll() && !detail.empty()) err << " (" << detail << ")";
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
        } else if (!failure.ofOutput) {
            reporter.Message(failure.report, Reporter::MessageKind::Notice, "sorry, parts count overflow...");
            reporter.Failed(failure);
        } else {
            err << path << ": " << failure.Text() << " (" << failure.reason << ")\n";  // a total past 64 bits
        }
    }
    for (const PurchaseWarning& warning : outcome.Warnings) {
        reporter.Message(warning.Report, Reporter::MessageKind::Warning, warning.Text);
    }
    for (const DecodeWarning& warning : outcome.Undecoded) reporter.Undecoded(warning);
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
    compare.PartNumber = options.partNumber;
    const ComparisonRun run = CompareReports(options.files[0], options.files[1], compare);
    for (const std::string& path : run.Written) out << path << '\n';
    for (const std::string& warning : run.Warnings) err << warning << '\n';
    for (const DecodeWarning& warning : run.Undecoded) err << warning.report << ": " << warning.Text() << '\n';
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
    std::string problem;
    switch (Parse(args, options, problem)) {
    case Parsed::Usage: return usageError(problem);
    case Parsed::Help: out << usageLine << "\n\n" << helpText; return 0;
    case Parsed::Version: out << KELVO_PROGRAM_NAME " " KELVO_VERSION_TEXT "\n"; return 0;
    case Parsed::Run: break;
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
        if (options.idleBoards) {
            return usageError("--boards " + *options.idleBoards + " applies to no BOM file: a count applies to the BOM "
                              "files named after it, up to the next --boards");
        }
        if (options.listOptions) return usageError("a purchase list is one file: --purchase-list with -a, -c, -t or -x");
        if (options.files.size() > PurchaseLimits::MaxReports) return usageError("more than 100 BOM files for a purchase list");
        std::vector<BuildReport> reports;
        for (std::size_t i = 0; i < options.files.size(); ++i) reports.push_back({options.files[i], options.boards[i]});
        const PurchaseOutcome outcome = WritePurchaseList(reports, options.purchase, *options.purchaseList, options.encoding);
        return PrintPurchaseOutcome(outcome, *options.purchaseList, out, err);
    }
    if (options.purchaseOptions) return usageError("--boards, --spares, --spares-extra and --fit-all need --purchase-list");
    if (!options.partNumber.empty()) return usageError("--part-number needs --compare");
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
