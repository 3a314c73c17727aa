/*
 * Walks the archive once with minizip and reads each part to its end, handing the bytes of sheet
 * parts to a fresh RowCounter that works in constant-size pieces. After a part is closed, the
 * counter's totals are held against the SheetWritten entry picked by the number in the part's
 * name. The first mismatch ends the check with its reason; sheets never met are reported after the
 * walk.
 */
#include "checkbook.h"

#include <unzip.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kelvo {

namespace {

/// Counts the <row> elements of a sheet part fed in pieces, and keeps its last bytes.
class RowCounter {
public:
    void Feed(const char* bytes, std::size_t size)
    {
        // Joining the new piece to the kept bytes lets a tag split between two reads be found
        // whole: "<ro" and then "w r="7">" count as one row.
        pending_.append(bytes, size);
        std::size_t from = 0;  // what is not looked at yet
        bool cut = false;      // a row's start tag goes on in the next piece
        for (;;) {
            // A text never holds a raw '<': every "<row " starts a row element.
            const std::size_t row = pending_.find("<row ", from);
            if (row == std::string::npos) break;
            const std::size_t close = pending_.find('>', row);
            if (close == std::string::npos) {
                from = row;
                cut = true;
                break;
            }
            ++rows_;
            const std::size_t r = pending_.find(" r=\"", row);
            // The attribute must start before the tag's '>', or the r of a following cell would be
            // taken for the row's. A row without one gives -1.
            lastRow_ = r != std::string::npos && r < close ? std::strtoll(pending_.c_str() + r + 4, nullptr, 10) : -1;
            from = close + 1;
        }
        // Keep a cut start tag, else a tail long enough for a cut "<row " and the end tag.
        const std::size_t tail = pending_.size() > 32 ? pending_.size() - 32 : 0;
        // With 100 bytes pending and the last row tag closing at index 80, from is 81 and tail 68,
        // so 19 bytes stay. Never erasing less than from keeps a counted row from being counted
        // again.
        pending_.erase(0, cut ? from : std::max(from, tail));
    }
    std::int64_t Rows() const { return rows_; }
    std::int64_t LastRow() const { return lastRow_; }
    bool Ended() const
    {
        // White space after the end tag is allowed, as far as the kept tail reaches.
        const std::size_t end = pending_.find_last_not_of(" \t\r\n");
        const std::string tag = "</worksheet>";
        return end != std::string::npos && end + 1 >= tag.size() && pending_.compare(end + 1 - tag.size(), tag.size(), tag) == 0;
    }

private:
    std::string pending_;
    std::int64_t rows_ = 0;
    std::int64_t lastRow_ = 0;
};

struct CloseZip {
    void operator()(void* zip) const { unzClose(zip); }
};

}  // namespace

Result CheckWorkbook(const std::string& path, const std::vector<SheetWritten>& sheets)
{
    const auto damaged = [&](std::string reason) { return Fail(Failure::Kind::FileError, path, std::move(reason)); };
    const std::unique_ptr<void, CloseZip> zip(unzOpen64(path.c_str()));
    if (zip == nullptr) return damaged("the workbook written is not a readable archive");
    std::vector<bool> found(sheets.size(), false);
    std::vector<char> buffer(64 * 1024);
    for (int step = unzGoToFirstFile(zip.get()); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(zip.get())) {
        if (step != UNZ_OK) return damaged("the workbook written has a damaged table of contents");
        char name[256] = {};
        if (unzGetCurrentFileInfo64(zip.get(), nullptr, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(zip.get()) != UNZ_OK) {
            return damaged("the workbook written has a damaged part");
        }
        // Which sheet this part is, if any: xl/worksheets/sheetN.xml.
        std::size_t sheet = sheets.size();
        const char* const prefix = "xl/worksheets/sheet";
        if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) {
            char* end = nullptr;
            // Without digits strtol gives 0, which the range test below turns away.
            const long number = std::strtol(name + std::strlen(prefix), &end, 10);
            if (std::strcmp(end, ".xml") == 0 && number >= 1 && static_cast<std::size_t>(number) <= sheets.size()) {
                sheet = static_cast<std::size_t>(number) - 1;
            }
        }
        RowCounter counter;
        int got = 0;
        // Parts that are no sheet are read to the end too, since minizip compares the CRC on
        // closing only once all bytes were read.
        while ((got = unzReadCurrentFile(zip.get(), buffer.data(), static_cast<unsigned>(buffer.size()))) > 0) {
            if (sheet < sheets.size()) counter.Feed(buffer.data(), static_cast<std::size_t>(got));
        }
        // Closed before got is tested, so a read error and a CRC error share one report.
        const int closed = unzCloseCurrentFile(zip.get());
        if (got < 0 || closed != UNZ_OK) return damaged(std::string(name) + " in the workbook written does not decompress");
        if (sheet == sheets.size()) continue;
        const SheetWritten& expected = sheets[sheet];
        found[sheet] = true;
        const std::string what = "sheet \"" + expected.name + "\" of the workbook written ";
        if (!counter.Ended()) return damaged(what + "is cut short");
        if (counter.Rows() != expected.rows) {
            return damaged(what + "holds " + std::to_string(counter.Rows()) + " rows, not " + std::to_string(expected.rows));
        }
        // A sheet without rows has no last row to compare.
        if (expected.rows > 0 && counter.LastRow() != expected.lastRow) {
            return damaged(what + "ends at row " + std::to_string(counter.LastRow()) + ", not " + std::to_string(expected.lastRow));
        }
    }
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        if (!found[i]) return damaged("sheet \"" + sheets[i].name + "\" is missing from the workbook written");
    }
    return std::nullopt;
}

}  // namespace kelvo
