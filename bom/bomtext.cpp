#include "bomtext.h"

#include <cstdint>

namespace kelvo {

bool IsDigitChar(char c) { return c >= '0' && c <= '9'; }

void NaturalKeyCursor::StartRun()
{
    while (at_ < text_.size() && text_[at_] == '0') ++at_;
    runEnd_ = at_;
    while (runEnd_ < text_.size() && IsDigitChar(text_[runEnd_])) ++runEnd_;
    const std::size_t digits = runEnd_ - at_;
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

/// The keys' order: below, at or above 0.
int CompareKeys(std::string_view a, std::string_view b, bool foldCase)
{
    NaturalKeyCursor x(a, foldCase);
    NaturalKeyCursor y(b, foldCase);
    for (;;) {
        unsigned char p = 0;
        unsigned char q = 0;
        const bool more = x.Next(p);
        const bool otherMore = y.Next(q);
        if (!more || !otherMore) return more == otherMore ? 0 : more ? 1 : -1;  // a prefix comes first
        if (p != q) return p < q ? -1 : 1;
    }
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

FieldQuoting::FieldQuoting(char delimiter)
{
    for (char c : {'"', '\r', '\n', delimiter}) special_[static_cast<unsigned char>(c)] = true;
}

std::string FieldQuoting::Quoted(std::string_view field)
{
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

}  // namespace kelvo
