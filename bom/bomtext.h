#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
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

    /// Looks at eight bytes at a time (a short field as CopyUnlessNeeded does): lists are
    /// made of millions of short fields.
    bool Needed(std::string_view field) const
    {
        const char* bytes = field.data();
        const std::size_t size = field.size();
        if (size <= kShortField) {
            char scratch[kShortField];
            return !CopyUnlessNeeded(field, scratch);
        }
        for (std::size_t at = 0; at + 8 <= size; at += 8) {
            if (AnySpecial(Load<std::uint64_t>(bytes + at))) return true;
        }
        return size % 8 != 0 && AnySpecial(Load<std::uint64_t>(bytes + size - 8));
    }
    /// The longest field CopyUnlessNeeded takes.
    static constexpr std::size_t kShortField = 16;
    /// Copies a field of at most kShortField bytes that needs no quotes to `to`, which has
    /// room for kShortField bytes (the bytes past the field's may be overwritten), and
    /// returns true; returns false for a field that needs them. One look and one copy of
    /// the same one or two words.
    bool CopyUnlessNeeded(std::string_view field, char* to) const
    {
        const char* bytes = field.data();
        const std::size_t size = field.size();
        if (size >= 8) {
            const auto first = Load<std::uint64_t>(bytes);
            const auto last = Load<std::uint64_t>(bytes + size - 8);
            if (AnySpecial(first) || AnySpecial(last)) return false;
            Store(to, first);
            Store(to + size - 8, last);
            return true;
        }
        if (size >= 4) {
            // Two looks that may overlap, the field's first four bytes and its last four.
            const auto first = Load<std::uint32_t>(bytes);
            const auto last = Load<std::uint32_t>(bytes + size - 4);
            if (AnySpecial(first | std::uint64_t{last} << 32)) return false;
            Store(to, first);
            Store(to + size - 4, last);
            return true;
        }
        for (std::size_t at = 0; at < size; ++at) {
            if (IsSpecial(bytes[at])) return false;
            to[at] = bytes[at];
        }
        return true;
    }
    static std::string Quoted(std::string_view field);

private:
    template <class Word>
    static Word Load(const char* bytes)
    {
        Word word;
        std::memcpy(&word, bytes, sizeof word);
        return word;
    }
    template <class Word>
    static void Store(char* to, Word word)
    {
        std::memcpy(to, &word, sizeof word);
    }
    static bool HasZeroByte(std::uint64_t word)
    {
        return ((word - 0x0101010101010101u) & ~word & 0x8080808080808080u) != 0;
    }
    /// Whether one of the eight bytes is special; no special byte is 0.
    bool AnySpecial(std::uint64_t word) const
    {
        return HasZeroByte(word ^ quote_) || HasZeroByte(word ^ cr_) || HasZeroByte(word ^ lf_) ||
               HasZeroByte(word ^ delimiter_);
    }
    bool IsSpecial(char c) const
    {
        return c == '"' || c == '\r' || c == '\n' || c == static_cast<char>(delimiter_ & 0xff);
    }

    // Each special byte in all eight bytes of a word.
    static constexpr std::uint64_t kEveryByte = 0x0101010101010101u;
    std::uint64_t quote_ = kEveryByte * '"';
    std::uint64_t cr_ = kEveryByte * '\r';
    std::uint64_t lf_ = kEveryByte * '\n';
    std::uint64_t delimiter_;
};

}  // namespace kelvo
