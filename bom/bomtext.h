#pragma once

#include <string>
#include <string_view>

namespace kelvo {

/// Removes every CR and then every LF, wherever they stand.
std::string CutCrLf(std::string text);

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
    explicit FieldQuoting(std::string_view delimiter);

    /// The bytes that alone make a field need quotes.
    const bool (&Special() const)[256] { return special_; }
    /// Quotes are needed for more than its bytes alone: a delimiter of several bytes.
    bool MultiByteDelimiter() const { return delimiter_.size() > 1; }

    bool Needed(std::string_view field) const
    {
        for (char c : field) {
            if (special_[static_cast<unsigned char>(c)]) return true;
        }
        return delimiter_.size() > 1 && field.find(delimiter_) != std::string_view::npos;
    }
    static std::string Quoted(std::string_view field);

private:
    std::string delimiter_;
    bool special_[256] = {};  // the bytes that alone make a field need quotes
};

}  // namespace kelvo
