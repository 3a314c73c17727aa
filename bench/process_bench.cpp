// Whole conversions as a user runs them, beside the floor (kelvo_floor: read each report,
// write two files of the lists' sizes through a temporary file and a rename): one
// kelvo-convert call on 1,000 reports of 200 references, and one on a report of 9,999.
// The files live on tmpfs (/dev/shm), so that the disk does not decide. Run with
// --benchmark_repetitions=10 --benchmark_report_aggregates_only=true for medians.

#include "benchreport.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

/// Runs the program with the arguments in the folder, its output to /dev/null; aborts
/// unless it succeeds.
void Run(const std::vector<std::string>& command, const fs::path& folder)
{
    std::vector<char*> argv;
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const std::string cwd = folder.string();
    posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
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

Batch& OneBigReport()
{
    static Batch batch("big", 1, 9999);
    return batch;
}

void BM_BatchKelvo(benchmark::State& state)
{
    for (auto _ : state) Run(ThousandReports().Kelvo(), ThousandReports().folder);
}
void BM_BatchFloor(benchmark::State& state)
{
    for (auto _ : state) Run(ThousandReports().Floor(), ThousandReports().folder);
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
BENCHMARK(BM_BigReportKelvo)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BigReportFloor)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
