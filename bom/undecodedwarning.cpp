// The words for what a workbook could not show of a report: the core's facts, with the
// remedy each front end offers in its own words. Compiled for the web page too.

#include "writers.h"

#include "paths.h"

namespace kelvo {

std::string UndecodedWarning(const Undecoded& undecoded, const std::string& encoding, const std::string& workbook,
                             const std::string& remedy)
{
    if (!undecoded.Any()) return "";
    const auto count = [](std::size_t n, const char* one, const char* many) {
        return std::to_string(n) + " " + (n == 1 ? one : many);
    };
    const std::string name = ExtractFileName(workbook);
    std::string text = "warning: ";
    if (undecoded.Unreadable > 0) {
        text += "not UTF-8 text, read as " + encoding + ": " +
                count(undecoded.Unreadable, "character could not be read and shows",
                      "characters could not be read and show") +
                " as U+FFFD in " + name;
        if (!remedy.empty()) text += " (" + remedy + ")";
    }
    if (undecoded.NotForCells > 0) {
        if (undecoded.Unreadable > 0) text += "; ";
        text += count(undecoded.NotForCells, "character", "characters") + " no cell may hold (U+FFFE, U+FFFF) " +
                (undecoded.NotForCells == 1 ? "shows" : "show") + " as U+FFFD in " + name;
    }
    return text;
}

}  // namespace kelvo
