// Whole conversions as a user runs them, beside the floor (kelvo_floor: read each report,
// write two files of the lists' sizes through a temporary file and a rename): one
// kelvo-convert call on 1,000 reports of 200 references, one on a report of 9,999, one on
// a report of one item; and kelvo-convert --help beside a C "hello world".
// And the comparison of two revisions of 9,999 references each, every reference
// differing (each with another part, or each renamed), against converting one of them.
// And a wide pair (one item of 8,000 extra fields, then 9,998 items of distinct parts,
// 218 KiB each) compared and made a purchase list of, with the peak resident memory of
// kelvo-convert as the counter peak_MiB: it grows with the reports' bytes, not with
// items times columns.
// The files live on tmpfs (/dev/shm), so that the disk does not decide. Run with
// --benchmark_repetitions=10 --benchmark_report_aggregates_only=true for medians.

#include "benchreport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

/// Runs the program with the arguments in the folder, its output and messages to /dev/null
/// (a comparison's summary would fill the table's lines); aborts, naming it, unless it
/// succeeds. Returns its peak resident memory in KiB.
long Run(const std::vector<std::string>& command, const fs::path& folder)
{
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string cwd = folder.string();
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "process_bench: %s failed in %s\n", command.front().c_str(), cwd.c_str());
        std::abort();
    }
    return usage.ru_maxrss;
}

/// A folder of reports on tmpfs, and the sizes of the lists kelvo-convert writes for them.
struct Batch {
    Batch(const char* name, int reports, int references)
    {
        folder = fs::path(fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path()) /
                 ("kelvo-bench-" + std::string(name) + "-" + std::to_string(getpid()));
        fs::create_directories(folder);
        const std::string text = kelvo::bench::Report(references);
        for (int i = 0; i < reports; ++i) {
            const std::string report = "r" + std::to_string(i) + ".BOM";
            std::ofstream(folder / report, std::ios::binary) << text;
            files.push_back(report);
        }
        Run(Kelvo(), folder);
        allBytes = std::to_string(fs::file_size(folder / "r0All.csv"));
        cntBytes = std::to_string(fs::file_size(folder / "r0Cnt.csv"));
    }
    ~Batch() { fs::remove_all(folder); }

    std::vector<std::string> Kelvo() const
    {
        std::vector<std::string> command{KELVO_CONVERT};
        command.insert(command.end(), files.begin(), files.end());
        return command;
    }
    std::vector<std::string> Floor() const
    {
        std::vector<std::string> command{KELVO_FLOOR, allBytes, cntBytes};
        command.insert(command.end(), files.begin(), files.end());
        return command;
    }

    fs::path folder;
    std::vector<std::string> files;
    std::string allBytes;
    std::string cntBytes;
};

Batch& ThousandReports()
{
    static Batch batch("batch", 1000, 200);
    return batch;
}

Batch& OneItem()
{
    static Batch batch("one", 1, 1);
    return batch;
}

Batch& OneBigReport()
{
    static Batch batch("big", 1, 9999);
    return batch;
}

/// Two revisions of a board of 9,999 references in which every reference differs.
struct Revisions {
    Revisions(const char* name, const std::string& newReport)
    {
        folder = fs::path(fs::exists("/dev/shm") ? "/dev/shm" : fs::temp_directory_path()) /
                 ("kelvo-bench-" + std::string(name) + "-" + std::to_string(getpid()));
        fs::create_directories(folder);
        std::ofstream(folder / "old.BOM", std::ios::binary) << kelvo::bench::Report(9999);
        std::ofstream(folder / "new.BOM", std::ios::binary) << newReport;
    }
    ~Revisions() { fs::remove_all(folder); }
    std::vector<std::string> Compare() const { return {KELVO_CONVERT, "--compare", "old.BOM", "new.BOM"}; }

    fs::path folder;
};

Revisions& EveryPartChanged()
{
    static Revisions revisions("changed", kelvo::bench::Report(9999, " rev B"));
    return revisions;
}

Revisions& EveryReferenceRenamed()
{
    static Revisions revisions("renamed", kelvo::bench::Report(9999, "", "STVWXYZ"));
    return revisions;
}

/// Two reports of one item of 8,000 extra fields, then 9,998 items of distinct parts.
Revisions& WidePair()
{
    static Revisions revisions("wide", "");
    static const bool written = [] {
        for (const char* name : {"old", "new"}) {
            std::string text = std::string("W\r\n\r\n1\t1\tX1\twide") + name;
            for (int f = 0; f < 8000; ++f) text += "\tv";
            text += "\r\n";
            for (int i = 2; i < 10000; ++i) {
                text += std::to_string(i) + "\t1\tR" + std::to_string(i) + "\tp" + name + std::to_string(i) + "\r\n";
            }
            std::ofstream(revisions.folder / (std::string(name) + ".BOM"), std::ios::binary) << text;
        }
        return true;
    }();
    (void)written;
    return revisions;
}

/// Runs the command once per iteration, the largest peak resident memory as peak_MiB.
void RunWide(benchmark::State& state, const std::vector<std::string>& command)
{
    long peak = 0;
    for (auto _ : state) peak = std::max(peak, Run(command, WidePair().folder));
    state.counters["peak_MiB"] = static_cast<double>(peak) / 1024;
}

void BM_CompareWidePair(benchmark::State& state) { RunWide(state, WidePair().Compare()); }
void BM_CompareWidePairWorkbook(benchmark::State& state)
{
    RunWide(state, {KELVO_CONVERT, "--compare", "-x", "old.BOM", "new.BOM"});
}
void BM_PurchaseListWidePair(benchmark::State& state)
{
    RunWide(state, {KELVO_CONVERT, "--purchase-list", "build.csv", "old.BOM", "new.BOM"});
}
void BM_PurchaseListWidePairWorkbook(benchmark::State& state)
{
    RunWide(state, {KELVO_CONVERT, "--purchase-list", "build.xlsx", "old.BOM", "new.BOM"});
}

void BM_CompareEveryPartChanged(benchmark::State& state)
{
    for (auto _ : state) Run(EveryPartChanged().Compare(), EveryPartChanged().folder);
}
void BM_CompareEveryReferenceRenamed(benchmark::State& state)
{
    for (auto _ : state) Run(EveryReferenceRenamed().Compare(), EveryReferenceRenamed().folder);
}

void BM_BatchKelvo(benchmark::State& state)
{
    for (auto _ : state) Run(ThousandReports().Kelvo(), ThousandReports().folder);
}
void BM_BatchFloor(benchmark::State& state)
{
    for (auto _ : state) Run(ThousandReports().Floor(), ThousandReports().folder);
}
void BM_HelpKelvo(benchmark::State& state)
{
    for (auto _ : state) Run({KELVO_CONVERT, "--help"}, OneItem().folder);
}
void BM_HelloC(benchmark::State& state)
{
    for (auto _ : state) Run({KELVO_HELLO}, OneItem().folder);
}
void BM_OneItemKelvo(benchmark::State& state)
{
    for (auto _ : state) Run(OneItem().Kelvo(), OneItem().folder);
}
void BM_OneItemFloor(benchmark::State& state)
{
    for (auto _ : state) Run(OneItem().Floor(), OneItem().folder);
}
void BM_BigReportKelvo(benchmark::State& state)
{
    for (auto _ : state) Run(OneBigReport().Kelvo(), OneBigReport().folder);
}
void BM_BigReportFloor(benchmark::State& state)
{
    for (auto _ : state) Run(OneBigReport().Floor(), OneBigReport().folder);
}

BENCHMARK(BM_BatchKelvo)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BatchFloor)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HelpKelvo)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_HelloC)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OneItemKelvo)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_OneItemFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BigReportKelvo)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BigReportFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CompareEveryPartChanged)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CompareEveryReferenceRenamed)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_CompareWidePair)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CompareWidePairWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PurchaseListWidePair)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PurchaseListWidePairWorkbook)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
