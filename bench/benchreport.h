#pragma once

#include <algorithm>
#include <string>

namespace kelvo::bench {

/// A report shaped like the schematic tool's: items of 1 to 24 references, wrapped after
/// six references onto continuation lines. Another revision of the board: other reference
/// letters (prefixes), or every part text with a suffix; with partNumbers, a column "MPN"
/// of a part number per part text.
inline std::string Report(int references, const std::string& partSuffix = "", const char* prefixes = "RCLUDJQ",
                          bool partNumbers = false)
{
    std::string text = "BENCH BOARD         Revised: Monday, May 06, 2024\r\n"
                       "1.0               Revision: A\r\n\r\n"
                       "Bill Of Materials        May 06,2024      14:03:09\tPage1\r\n\r\n"
                       "Item\tQuantity\tReference\tPart" + std::string(partNumbers ? "\tMPN" : "") + "\r\n"
                       "______________________________________________\r\n\r\n";
    int ref = 1;
    for (int item = 1; ref <= references; ++item) {
        const int count = std::min(1 + (item * 7) % 24, references - ref + 1);
        const std::string prefix = std::string(1, prefixes[item % 7]);
        const std::string part = std::to_string(item * 10) + "k 1% 0603" + partSuffix +
                                 (partNumbers ? "\tRC0603FR-07" + std::to_string(item * 10) + "KL" : "");
        text += std::to_string(item) + "\t" + std::to_string(count) + "\t";
        for (int i = 0; i < count; ++i, ++ref) {
            if (i > 0 && i % 6 == 0) text += i == 6 ? "\t" + part + "\r\n\t\t" : "\r\n\t\t";
            text += prefix + std::to_string(ref) + (i + 1 < count ? "," : "");
        }
        if (count <= 6) text += "\t" + part;
        text += "\r\n";
    }
    return text;
}

}  // namespace kelvo::bench
