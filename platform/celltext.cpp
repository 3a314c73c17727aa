#include "celltext.h"

namespace kelvo {

namespace {

/// The length of the well-formed UTF-8 sequence at p (RFC 3629), or 0 where none starts.
std::size_t SequenceLength(const unsigned char* p, const unsigned char* end)
{
    const unsigned char c = *p;
    if (c < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xbf;  // the range of the second byte
    if (c >= 0xc2 && c <= 0xdf) {
        length = 2;
    } else if (c >= 0xe0 && c <= 0xef) {
        length = 3;
        if (c == 0xe0) low = 0xa0;   // overlong
        if (c == 0xed) high = 0x9f;  // surrogates
    } else if (c >= 0xf0 && c <= 0xf4) {
        length = 4;
        if (c == 0xf0) low = 0x90;   // overlong
        if (c == 0xf4) high = 0x8f;  // beyond U+10FFFF
    } else {
        return 0;  // a continuation byte, C0 and C1 (overlong), F5..FF
    }
    if (static_cast<std::size_t>(end - p) < length || p[1] < low || p[1] > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (p[i] < 0x80 || p[i] > 0xbf) return 0;
    }
    return length;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f'); }

/// True when an escape "_xHHHH_" starts at text[i].
bool EscapeAt(std::string_view text, std::size_t i)
{
    if (text.size() - i < 7 || text[i] != '_' || text[i + 1] != 'x' || text[i + 6] != '_') return false;
    return IsHex(text[i + 2]) && IsHex(text[i + 3]) && IsHex(text[i + 4]) && IsHex(text[i + 5]);
}

}  // namespace

bool IsUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        const std::size_t length = SequenceLength(p, end);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

std::string XmlCellText(std::string_view utf8, std::size_t* replaced)
{
    static const char replacement[] = "\xef\xbf\xbd";
    std::string out;
    out.reserve(utf8.size());
    const auto* begin = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = begin + utf8.size();
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char* p = begin + i;
        const std::size_t length = SequenceLength(p, end);
        if (length == 0 || (length == 3 && p[0] == 0xef && p[1] == 0xbf && p[2] >= 0xbe)) {
            out += replacement;
            // Counted in bytes, as the bytes that do not decode are.
            if (replaced != nullptr) *replaced += length == 0 ? 1 : length;
            i += length == 0 ? 1 : length;
            continue;
        }
        if (EscapeAt(utf8, i)) out += "_x005F";  // then the "_xHHHH_" itself, as it stands
        out.append(utf8.data() + i, length);
        i += length;
    }
    return out;
}

}  // namespace kelvo
