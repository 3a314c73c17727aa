#pragma once

#include <string>
#include <string_view>

namespace kelvo {

/// Removes every CR and then every LF, wherever they stand.
std::string CutCrLf(std::string text);

/// True exactly for the bytes '0' to '9'; bytes 128 to 255 are never digits.
bool IsDigitChar(char c);

/// The path without the extension of its file name: cut at the last "." after the last
/// "/", so a dot in a folder name never counts. A file name without "." keeps the path.
std::string BaseName(const std::string& path);

/// A list field as a spreadsheet reads it: inside double quotes, inner quotes doubled,
/// when it holds the delimiter, a double quote, CR or LF; otherwise unchanged.
std::string QuoteField(std::string_view field, std::string_view delimiter);

/// QuoteField for one delimiter, for writing many fields: Needed tells whether a field
/// goes in quotes, Quoted puts it there.
class FieldQuoting {
public:
    explicit FieldQuoting(std::string_view delimiter);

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
