// How fast is a conversion against the floor of plain file copying, and how much memory
// does it take? Run: build-bench/bench/convert_bench (see README).

#include "benchreport.h"
#include "bomfile.h"
#include "jobs.h"
#include "datetime.h"
#include "writers.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <new>
#include <string>
#include <unistd.h>

// Heap accounting for the memory figures: bytes held now and the most held at once.
namespace {
std::atomic<long long> heapNow{0};
std::atomic<long long> heapPeak{0};

void Count(void* block, long long sign)
{
    if (block == nullptr) return;
    const long long now = heapNow += sign * static_cast<long long>(malloc_usable_size(block));
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

void* operator new(std::size_t size)
{
    void* block = std::malloc(size == 0 ? 1 : size);
    if (block == nullptr) throw std::bad_alloc();
    Count(block, +1);
    return block;
}
void operator delete(void* block) noexcept
{
    Count(block, -1);
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace {

constexpr int referenceCount = 9999;

std::string Report() { return kelvo::bench::Report(referenceCount); }

struct Files {
    Files()
    {
        folder = std::filesystem::temp_directory_path() / ("kelvo-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        bom = (folder / "bench.BOM").string();
        std::ofstream(bom, std::ios::binary) << Report();
    }
    ~Files() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string bom;
};

Files& Work()
{
    static Files files;
    return files;
}

std::uintmax_t Size(const std::string& path) { return std::filesystem::file_size(path); }

/// A reporter that takes the events and keeps nothing.
class QuietReporter : public kelvo::Reporter {
public:
    void Written(const kelvo::Job&, const std::string&, bool) override {}
    void Failed(const kelvo::Failure&) override { std::abort(); }
    void Warned(const kelvo::Warning&) override {}
};

/// Both lists of the report, as both programs convert it.
void Convert()
{
    QuietReporter reporter;
    if (!kelvo::Run(kelvo::ListJobs({Work().bom}, kelvo::ConvertOptions()), reporter)) std::abort();
}

/// The report read, for the writers measured alone.
void Read(kelvo::TBomFile& bom)
{
    if (bom.ReadBom(Work().bom)) std::abort();
}

void BM_Conversion(benchmark::State& state)
{
    for (auto _ : state) Convert();
}

/// The floor: read the report and write as many bytes as both lists hold, line by line
/// with plain stdio.
void BM_StdioBaseline(benchmark::State& state)
{
    Convert();
    const std::uintmax_t listBytes = Size(kelvo::AllPartsPath(Work().bom, ",")) +
                                     Size(kelvo::PartsCountPath(Work().bom, ","));
    const std::string copy = (Work().folder / "copy.csv").string();
    const std::string line = "R1234,10k 1% 0603,1\r\n";
    for (auto _ : state) {
        std::FILE* in = std::fopen(Work().bom.c_str(), "rb");
        char buffer[4096];
        std::size_t lines = 0;
        while (std::fgets(buffer, sizeof buffer, in) != nullptr) ++lines;
        std::fclose(in);
        std::FILE* out = std::fopen(copy.c_str(), "wb");
        for (std::uintmax_t written = 0; written < listBytes; written += line.size()) std::fputs(line.c_str(), out);
        std::fclose(out);
        benchmark::DoNotOptimize(lines);
    }
}

/// Writing both delimited lists from a table already read, against writing the workbook
/// of both sheets from it.
void BM_WriteLists(benchmark::State& state)
{
    kelvo::TBomFile bom;
    Read(bom);
    for (auto _ : state) {
        const std::string date = kelvo::NowText();
        if (bom.WriteAllParts(Work().bom, ",", date) || bom.WritePartsCount(Work().bom, ",", date)) std::abort();
    }
}

void BM_WriteWorkbook(benchmark::State& state)
{
    kelvo::TBomFile bom;
    Read(bom);
    using kelvo::ListTable;
    for (auto _ : state) {
        const ListTable allParts(ListTable::Kind::AllParts, bom, Work().bom, "05/06/24 14:03:09");
        const ListTable partsCount(ListTable::Kind::PartsCount, bom, Work().bom, "05/06/24 14:03:09");
        kelvo::DecodeWarning warning;
        if (kelvo::WriteWorkbook({&allParts, &partsCount}, bom, Work().bom, kelvo::WorkbookPath(Work().bom), "CP1252",
                                 warning)) {
            std::abort();
        }
    }
}

/// What the web page's core does for a report: the report's bytes in memory read, both
/// lists formatted into memory. The figure the page is measured against (web_bench.mjs).
void BM_ConversionInMemory(benchmark::State& state)
{
    const std::string report = Report();
    kelvo::TBomFile bom;
    std::string allParts;
    std::string partsCount;
    using kelvo::ListTable;
    for (auto _ : state) {
        if (bom.Parse(report)) std::abort();
        const ListTable all(ListTable::Kind::AllParts, bom, "bench.BOM", "05/06/24 14:03:09");
        const ListTable count(ListTable::Kind::PartsCount, bom, "bench.BOM", "05/06/24 14:03:09");
        if (kelvo::FormatList(all, ",", allParts) || kelvo::FormatList(count, ",", partsCount)) std::abort();
        benchmark::DoNotOptimize(allParts.data());
        benchmark::DoNotOptimize(partsCount.data());
    }
}

BENCHMARK(BM_Conversion)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ConversionInMemory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdioBaseline)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteLists)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteWorkbook)->Unit(benchmark::kMicrosecond);

/// Remembers each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Iteration) times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg.rfind("--write-report=", 0) == 0) {
            std::ofstream(arg.substr(15), std::ios::binary) << Report();
            return 0;
        }
    }
    benchmark::Initialize(&argc, argv);
    std::cout << "Report: " << referenceCount << " references, " << Size(Work().bom) << " bytes\n";

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (reporter.times.count("BM_Conversion") && reporter.times.count("BM_StdioBaseline")) {
        std::printf("Conversion / plain stdio: %.2f\n",
                    reporter.times["BM_Conversion"] / reporter.times["BM_StdioBaseline"]);
    }
    if (reporter.times.count("BM_WriteWorkbook") && reporter.times.count("BM_WriteLists")) {
        std::printf("Workbook / both lists: %.2f\n",
                    reporter.times["BM_WriteWorkbook"] / reporter.times["BM_WriteLists"]);
    }

    const long long before = heapNow;
    auto* bom = new kelvo::TBomFile;
    const long long empty = heapNow - before;
    heapPeak = heapNow.load();
    Read(*bom);
    std::printf("Table footprint: %.2f MiB empty, %.2f MiB holding the report\n", empty / 1048576.0,
                (heapNow - before) / 1048576.0);
    delete bom;
    heapPeak = heapNow.load();
    const long long start = heapNow;
    Convert();
    std::printf("Peak of one conversion: %.2f MiB, its table included\n", (heapPeak - start) / 1048576.0);
    return 0;
}
