#include "convert.h"

#include "codepage.h"
#include "comparison.h"
#include "counttext.h"
#include "jobs.h"
#include "kelvoversion.h"
#include "purchaselist.h"

#include "signals.h"

#include <getopt.h>

#include <algorithm>
#include <clocale>
#include <initializer_list>
#include <optional>
#include <string_view>

namespace kelvo {

namespace {

/// One message in one piece: stderr is unbuffered, and a message in pieces could be cut
/// by another program's line on the same terminal.
void Print(std::FILE* stream, std::initializer_list<std::string_view> parts)
{
    std::string text;
    for (std::string_view part : parts) text += part;
    std::fwrite(text.data(), 1, text.size(), stream);
}

const char* const usageLine =
    "usage: kelvo-convert [-a|--all-parts] [-c|--parts-count] [-t|--tab] [--comma] [-x|--xlsx]\n"
    "                     [--encoding NAME] BOMFILE...\n"
    "       kelvo-convert --purchase-list FILE [--spares PERCENT] [--spares-extra N]\n"
    "                     [--fit-all] [--plain] [--part-number COLUMN] [--encoding NAME]\n"
    "                     [[--boards N] BOMFILE...]...\n"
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
    "      --plain        write the purchase list as an order file: the column header\n"
    "                     line first, no header block, parts not fitted left out\n"
    "      --part-number COLUMN\n"
    "                     the column (its heading, letter case ignored) that holds the\n"
    "                     manufacturer part number: items that state one are one part\n"
    "                     per number across the BOM files, whatever their part texts;\n"
    "                     with --compare, parts are matched by it where both items of\n"
    "                     a reference have one\n"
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
    bool purchaseOptions = false;  // --boards, --spares, --spares-extra, --fit-all or --plain given
    std::optional<std::string> partNumber;  // --part-number: a purchase list's or a comparison's
    PurchaseSettings purchase;
    bool listOptions = false;      // -a, -c, -t or -x given
};

// The options of no short form, numbered past every character.
enum LongOnly { Comma = 256, CompareOption, Encoding, PurchaseList, Boards, Spares, SparesExtra, FitAll, Plain, PartNumber, Help, Version };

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
    {"plain", no_argument, nullptr, Plain},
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
    case PartNumber: return "--part-number needs a column's heading name";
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
    case Plain: options.purchase.Plain = options.purchaseOptions = true; break;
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

/// --purchase-list: the job, or the usage problem.
std::optional<std::string> PurchaseJobOf(const Options& options, std::vector<Job>& jobs)
{
    if (options.idleBoards) {
        return "--boards " + *options.idleBoards + " applies to no BOM file: a count applies to the BOM files named "
               "after it, up to the next --boards";
    }
    if (options.listOptions) return "a purchase list is one file: --purchase-list with -a, -c, -t or -x";
    if (options.files.size() > PurchaseLimits::MaxReports) return "more than 100 BOM files for a purchase list";
    PurchaseSettings settings = options.purchase;
    if (options.partNumber) settings.PartNumberColumn = *options.partNumber;
    std::vector<JobReport> reports;
    for (std::size_t i = 0; i < options.files.size(); ++i) reports.push_back({options.files[i], options.boards[i]});
    jobs.push_back(PurchaseJob(reports, settings, *options.purchaseList, options.encoding));
    return std::nullopt;
}

/// Prints what a run tells: written paths on stdout, one a line, for scripts; everything
/// else on stderr as "BOMFILE: message".
class PrintingReporter : public Reporter {
public:
    PrintingReporter(std::FILE* out, std::FILE* err) : out_(out), err_(err) {}

    void Written(const Job&, const std::string& file, bool) override { Print(out_, {file, "\n"}); }
    /// "BOMFILE: text (detail)": why, where the text alone does not say it: the file and
    /// the system's reason, what the reader found wrong, the line of a conversion error.
    void Failed(const Failure& failure) override
    {
        // A report past the rows a list holds is announced as the old program did; a total
        // of the purchase list past 64 bits names the part.
        if (failure.kind == Failure::Kind::Overflow && !failure.ofOutput) {
            Tell({failure.report, ": sorry, parts count overflow...\n"});
        }
        const std::string detail = failure.kind == Failure::Kind::Overflow && failure.ofOutput ? failure.reason : failure.Detail();
        const bool withDetail = (!failure.TextSaysAll() || failure.ofOutput) && !detail.empty();
        Tell({failure.report, ": ", failure.Text(), withDetail ? " (" : "", withDetail ? detail : "",
              withDetail ? ")" : "", "\n"});
    }
    /// A warning whose text names its reports stands alone.
    void Warned(const Warning& warning) override
    {
        Tell({warning.Report, warning.Report.empty() ? "" : ": ", warning.Text, "\n"});
    }
    /// What a workbook could not show, with kelvo-convert's way to choose another code page.
    void Undecoded(const DecodeWarning& warning) override
    {
        Warned({warning.report, warning.Text("--encoding names another code page")});
    }
    /// The comparison's summary comes last, whatever was written.
    void Finished(const Job& job, const JobEnd& end) override
    {
        if (job.Kind == JobKind::Comparison && !end.Summary.empty()) Tell({end.Summary, "\n"});
    }

private:
    /// A message on stderr after the paths printed before it: stdout to a file or a pipe
    /// is buffered, and a log of both (2>&1) would show the messages first.
    void Tell(std::initializer_list<std::string_view> parts)
    {
        std::fflush(out_);
        Print(err_, parts);
    }

    std::FILE* out_;
    std::FILE* err_;
};

/// The job the options ask for, or the usage problem of a --compare or a --purchase-list.
std::optional<std::string> JobsOf(Options& options, std::vector<Job>& jobs)
{
    if (options.compare) {
        if (options.purchaseList || options.purchaseOptions) {
            return "--compare writes no purchase list: --purchase-list, --boards, --spares, --spares-extra, --fit-all or "
                   "--plain";
        }
        if (options.workbook && options.delimiterChosen) return "a workbook has no delimiter: -x with -t or --comma";
        if (options.allParts || options.partsCount) return "--compare writes no lists of one report: -a or -c";
        if (options.files.size() != 2) return "--compare takes two BOM files, the old one then the new one";
        CompareOptions compare;
        compare.Lists = !options.workbook;
        compare.Delimiter = options.delimiter;
        compare.Workbook = options.workbook;
        compare.Encoding = options.encoding;
        compare.PartNumber = options.partNumber.value_or("");
        jobs.push_back(ComparisonJob(options.files[0], options.files[1], compare));
        return std::nullopt;
    }
    if (options.files.empty()) return "no BOM file named";
    if (options.purchaseList) return PurchaseJobOf(options, jobs);
    if (options.purchaseOptions) return "--boards, --spares, --spares-extra, --fit-all and --plain need --purchase-list";
    if (options.partNumber) return "--part-number needs --purchase-list or --compare";
    if (options.workbook && options.delimiterChosen) return "a workbook has no delimiter: -x with -t or --comma";
    if (!options.allParts && !options.partsCount) options.allParts = options.partsCount = true;
    ConvertOptions convert;
    convert.AllParts = options.allParts;
    convert.PartsCount = options.partsCount;
    convert.Lists = !options.workbook;  // -x writes the workbook instead of the lists
    convert.Delimiter = options.delimiter;
    convert.Workbook = options.workbook;
    convert.Encoding = options.encoding;
    jobs = ListJobs(options.files, convert);
    return std::nullopt;
}

}  // namespace

int ConvertMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const auto usageError = [&](const std::string& problem) {
        Print(err, {"kelvo-convert: ", problem, "\n", usageLine, "\n"});
        return 2;
    };
    Options options;
    std::string problem;
    switch (Parse(args, options, problem)) {
    case Parsed::Usage: return usageError(problem);
    case Parsed::Help: Print(out, {usageLine, "\n\n", helpText}); return 0;
    case Parsed::Version: Print(out, {KELVO_PROGRAM_NAME " " KELVO_VERSION_TEXT "\n"}); return 0;
    case Parsed::Run: break;
    }
    std::vector<Job> jobs;
    if (std::optional<std::string> wrong = JobsOf(options, jobs)) return usageError(*wrong);
    // Only a run that writes files needs these: --help and a usage error start faster.
    InstallSignalHandling();  // no temporary file outlives a signal; SIGXFSZ is a write error
    std::setlocale(LC_TIME, "");  // the lists' date-time line follows the user's locale
    PrintingReporter reporter(out, err);
    return Run(jobs, reporter) ? 0 : 1;
}

}  // namespace kelvo
