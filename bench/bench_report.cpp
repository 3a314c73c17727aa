// Prints the benchmarks' report of N references (default 9,999), for measuring other
// front ends on the same bytes: build-bench/bench/bench_report > bench.BOM. A second
// argument: another revision of it, "parts" (every part text changed) or "references"
// (every reference renamed).
#include "benchreport.h"

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const int references = argc > 1 ? std::atoi(argv[1]) : 9999;
    const std::string revision = argc > 2 ? argv[2] : "";
    if (revision == "parts") {
        std::cout << kelvo::bench::Report(references, " rev B");
    } else if (revision == "references") {
        std::cout << kelvo::bench::Report(references, "", "STVWXYZ");
    } else {
        std::cout << kelvo::bench::Report(references);
    }
    return std::cout.flush() ? 0 : 1;
}
