// Prints the benchmarks' report of N references (default 9,999), for measuring other
// front ends on the same bytes: build-bench/bench/bench_report > bench.BOM
#include "benchreport.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    std::cout << kelvo::bench::Report(argc > 1 ? std::atoi(argv[1]) : 9999);
    return std::cout.flush() ? 0 : 1;
}
