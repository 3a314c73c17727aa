#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo {

/// True exactly for the bytes '0' to '9'; bytes 128 to 255 are never digits.
bool IsDigitChar(char c);

/// The bytes of a text's natural key, one at a time: a key whose byte order is the natural
/// order below, equal for texts equal but for leading zeros. A run of digits becomes '0'
/// (which compares with any other byte as every digit does), the count of its digits after
/// the leading zeros (one byte below 255, else 255 and four bytes), then those digits; every
/// other byte stays, an ASCII capital in lower case where case is folded. NaturalLess and
/// every sort in natural order read keys through this one cursor.
class NaturalKeyCursor {
public:
    explicit NaturalKeyCursor(std::string_view text, bool foldCase = false) : text_(text), fold_(foldCase) {}

    /// The next byte of the key; false at its end.
    bool Next(unsigned char& byte)
    {
        if (pendingAt_ < pendingSize_) {
            byte = pending_[pendingAt_++];
        } else if (at_ < runEnd_) {
            byte = static_cast<unsigned char>(text_[at_++]);
        } else if (at_ == text_.size()) {
            return false;
        } else if (!IsDigitChar(text_[at_])) {
            byte = static_cast<unsigned char>(text_[at_++]);
            if (fold_ && byte >= 'A' && byte <= 'Z') byte = static_cast<unsigned char>(byte - 'A' + 'a');
        } else {
            StartRun();
            byte = pending_[pendingAt_++];
        }
        return true;
    }

private:
    void StartRun();

    std::string_view text_;
    bool fold_;
    std::size_t at_ = 0;      // the next byte of text_ to take
    std::size_t runEnd_ = 0;  // the end of the run of digits being put
    unsigned char pending_[6] = {};
    std::size_t pendingSize_ = 0;
    std::size_t pendingAt_ = 0;
};

/// The natural order of reference designators: runs of digits compare by their value (of
/// any length: by length without leading zeros, then digit by digit), every other byte by
/// its value, and texts equal that way put the shorter first, then the lower bytes. So
/// R2 < R10, C1 < C1A, C2 < R2 < R10 < U1, R1 < R01. A strict total order on all texts.
bool NaturalLess(std::string_view a, std::string_view b);

/// How a and b compare in natural order with ASCII letter case ignored ("100uF" and
/// "100UF" equal): below, at or above 0. Not a total order: break its ties.
int NaturalCompareFolded(std::string_view a, std::string_view b);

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
