#include "bomtext.h"

#include <cstdint>

namespace kelvo {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

namespace {

/// The digits of the run that starts at `at`, its leading zeros left out; at moves past it.
/// The one rule of a run for the key cursor and the comparison alike.
std::string_view DigitRun(std::string_view text, std::size_t& at)
{
    while (at < text.size() && text[at] == '0') ++at;
    const std::size_t from = at;
    while (at < text.size() && IsDigitChar(text[at])) ++at;
    return text.substr(from, at - from);
}

}  // namespace

void NaturalKeyCursor::StartRun()
{
    runEnd_ = at_;
    const std::size_t digits = DigitRun(text_, runEnd_).size();
    at_ = runEnd_ - digits;  // past the leading zeros
    pendingSize_ = 0;
    pendingAt_ = 0;
    pending_[pendingSize_++] = '0';
    if (digits < 255) {
        pending_[pendingSize_++] = static_cast<unsigned char>(digits);
    } else {
        pending_[pendingSize_++] = 255;
        const auto count = static_cast<std::uint32_t>(digits);
        for (int shift = 24; shift >= 0; shift -= 8) pending_[pendingSize_++] = static_cast<unsigned char>(count >> shift);
    }
}

namespace {

/// The keys' order (what NaturalKeyCursor gives, compared byte by byte), found without
/// making them: below, at or above 0. A run of digits compares with a run by its length,
/// then its digits, and with any other byte as '0' does.
int CompareKeys(std::string_view a, std::string_view b, bool foldCase)
{
    const auto folded = [foldCase](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return foldCase && byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigitChar(a[i]) && IsDigitChar(b[j])) {
            const std::string_view x = DigitRun(a, i);
            const std::string_view y = DigitRun(b, j);
            if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
            if (const int order = x.compare(y)) return order < 0 ? -1 : 1;
            continue;
        }
        // A digit against another byte: the run's key starts with '0', like the digit.
        const unsigned char p = IsDigitChar(a[i]) ? '0' : folded(a[i]);
        const unsigned char q = IsDigitChar(b[j]) ? '0' : folded(b[j]);
        if (p != q) return p < q ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size() || j < b.size()) return i == a.size() ? -1 : 1;  // a prefix comes first
    return 0;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b)
{
    if (const int order = CompareKeys(a, b, false)) return order < 0;
    // Equal but for leading zeros: the shorter first, then the bytes, so no two texts tie.
    if (a.size() != b.size()) return a.size() < b.size();
    return a < b;
}

int NaturalCompareFolded(std::string_view a, std::string_view b) { return CompareKeys(a, b, true); }

std::string BaseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return path;
    return path.substr(0, dot);
}

FieldQuoting::FieldQuoting(char delimiter) : delimiter_(kEveryByte * static_cast<unsigned char>(delimiter)) {}

std::string FieldQuoting::Quoted(std::string_view field)
{
    std::string quoted;
    quoted.reserve(field.size() + 2);
    quoted += '"';
    // Each run up to a quote at once, the quote doubled.
    for (std::size_t from = 0; from < field.size();) {
        const std::size_t quote = field.find('"', from);
        const std::size_t end = quote == std::string_view::npos ? field.size() : quote + 1;
        quoted.append(field, from, end - from);
        if (quote != std::string_view::npos) quoted += '"';
        from = end;
    }
    quoted += '"';
    return quoted;
}

}  // namespace kelvo
