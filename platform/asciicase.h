#pragma once

// Letter case of ASCII only: names of files, headings and marks compared as a file system
// that ignores case or a spreadsheet compares them, whatever the user's locale says.

#include <algorithm>
#include <string>
#include <string_view>

namespace kelvo {

/// A–Z as a–z; every other byte as it is.
inline char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

/// The text with A–Z as a–z.
inline std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

/// True when the texts differ at most in the letter case of A–Z.
inline bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

}  // namespace kelvo
