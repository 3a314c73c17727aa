// Is a purchase list of 100 reports as cheap as converting them? The purchase list of 100
// reports of 1,000 references each against converting the same reports to their two
// lists, both on files in /dev/shm. Run: build-bench/bench/purchase_bench (see README).

#include "benchreport.h"
#include "jobs.h"
#include "purchaselist.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int reportCount = 100;
constexpr int referenceCount = 1000;

struct Reports {
    explicit Reports(bool partNumbers = false)
    {
        char folder[] = "/dev/shm/kelvo-purchase-XXXXXX";
        if (mkdtemp(folder) == nullptr) std::abort();
        dir = folder;
        for (int i = 0; i < reportCount; ++i) {
            const std::string path = dir + "/board" + std::to_string(i) + ".BOM";
            std::ofstream(path, std::ios::binary) << kelvo::bench::Report(referenceCount, "", "RCLUDJQ", partNumbers);
            paths.push_back(path);
            build.push_back({path, 1 + i % 5});
        }
    }
    ~Reports() { std::filesystem::remove_all(dir); }

    std::string dir;
    std::vector<std::string> paths;
    std::vector<kelvo::JobReport> build;
};

const Reports& Files()
{
    static const Reports reports;
    return reports;
}

/// The same reports with a column of part numbers.
const Reports& FilesWithPartNumbers()
{
    static const Reports reports(true);
    return reports;
}

class Quiet : public kelvo::Reporter {
public:
    void Written(const kelvo::Job&, const std::string&, bool) override {}
    void Failed(const kelvo::Failure&) override { std::abort(); }
    void Warned(const kelvo::Warning&) override {}
};

void ConvertToTwoLists(benchmark::State& state)
{
    kelvo::ConvertOptions options;
    Quiet quiet;
    for (auto _ : state) benchmark::DoNotOptimize(kelvo::Run(kelvo::ListJobs(Files().paths, options), quiet));
}
BENCHMARK(ConvertToTwoLists)->Unit(benchmark::kMillisecond);

void ConvertWithPartNumbersToTwoLists(benchmark::State& state)
{
    kelvo::ConvertOptions options;
    Quiet quiet;
    for (auto _ : state) benchmark::DoNotOptimize(kelvo::Run(kelvo::ListJobs(FilesWithPartNumbers().paths, options), quiet));
}
BENCHMARK(ConvertWithPartNumbersToTwoLists)->Unit(benchmark::kMillisecond);

void PurchaseList(benchmark::State& state, const char* name)
{
    kelvo::PurchaseSettings settings;
    settings.SparesHundredths = 250;
    settings.SparesExtra = 2;
    const std::string path = Files().dir + "/" + name;
    for (auto _ : state) {
        Quiet quiet;
        if (!kelvo::Run({kelvo::PurchaseJob(Files().build, settings, path, "CP1252")}, quiet)) std::abort();
    }
}
BENCHMARK_CAPTURE(PurchaseList, csv, "build.csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(PurchaseList, xlsx, "build.xlsx")->Unit(benchmark::kMillisecond);

/// By part number (the value-spelling check is always on).
void PurchaseListByPartNumber(benchmark::State& state)
{
    kelvo::PurchaseSettings settings;
    settings.SparesHundredths = 250;
    settings.SparesExtra = 2;
    settings.PartNumberColumn = "mpn";
    const std::string path = FilesWithPartNumbers().dir + "/build.csv";
    for (auto _ : state) {
        Quiet quiet;
        if (!kelvo::Run({kelvo::PurchaseJob(FilesWithPartNumbers().build, settings, path, "CP1252")}, quiet)) std::abort();
    }
}
BENCHMARK(PurchaseListByPartNumber)->Unit(benchmark::kMillisecond);

/// The web page's figure (bench/web_bench.mjs --purchase): 20 of the reports, the same
/// board counts and spares, into a .csv.
void PurchaseListOf20(benchmark::State& state)
{
    kelvo::PurchaseSettings settings;
    settings.SparesHundredths = 250;
    settings.SparesExtra = 2;
    const std::string path = Files().dir + "/build20.csv";
    const std::vector<kelvo::JobReport> build(Files().build.begin(), Files().build.begin() + 20);
    for (auto _ : state) {
        Quiet quiet;
        if (!kelvo::Run({kelvo::PurchaseJob(build, settings, path, "CP1252")}, quiet)) std::abort();
    }
}
BENCHMARK(PurchaseListOf20)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
