#pragma once

#include <string>
#include <string_view>

namespace kelvo {

/// True exactly for the bytes '0' to '9'; bytes 128 to 255 are never digits.
bool IsDigitChar(char c);

/// The natural order of reference designators: runs of digits compare by their value (of
/// any length: by length without leading zeros, then digit by digit), every other byte by
/// its value, and texts equal that way put the shorter first, then the lower bytes. So
/// R2 < R10, C1 < C1A, C2 < R2 < R10 < U1, R1 < R01. A strict total order on all texts.
bool NaturalLess(std::string_view a, std::string_view b);

/// The path without the extension of its file name: cut at the last "." after the last
/// "/", so a dot in a folder name never counts. A file name without "." keeps the path.
std::string BaseName(const std::string& path);

/// List fields as a spreadsheet reads them, for one delimiter: a field that holds the
/// delimiter, a double quote, CR or LF goes inside double quotes with its quotes doubled
/// (Needed tells, Quoted does it); every other field stays as it is.
class FieldQuoting {
public:
    explicit FieldQuoting(char delimiter);

    /// The bytes that make a field need quotes.
    const bool (&Special() const)[256] { return special_; }

    bool Needed(std::string_view field) const
    {
        for (char c : field) {
            if (special_[static_cast<unsigned char>(c)]) return true;
        }
        return false;
    }
    static std::string Quoted(std::string_view field);

private:
    bool special_[256] = {};
};

}  // namespace kelvo
