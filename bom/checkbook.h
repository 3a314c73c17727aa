#pragma once

#include "failure.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

/// What the workbook writer put into one sheet, to be found there again.
struct SheetWritten {
    std::string name;         ///< the sheet's name, for the reason only
    std::int64_t rows = 0;    ///< how many rows hold cells (<row> elements)
    std::int64_t lastRow = 0; ///< the number of the last of them as a spreadsheet shows it (1-based)
};

/// Reads a finished .xlsx back before it replaces anything: every part of the archive
/// decompresses whole with a good CRC, and sheet i (xl/worksheets/sheet<i+1>.xml)
/// ends with </worksheet> and holds sheets[i].rows rows, the last numbered
/// sheets[i].lastRow. Nothing when all holds, else a FileError naming path with what
/// is wrong. A good CRC alone proves
/// nothing: the library computes it over what it wrote, which may already be cut short.
/// `path` is any name fopen takes, /proc/self/fd/N included.
Result CheckWorkbook(const std::string& path, const std::vector<SheetWritten>& sheets);

}  // namespace kelvo
