#include "codepage.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <initializer_list>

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

/// The language, territory and modifier of a locale name "ll_TT.charset@modifier".
struct LocaleName {
    std::string_view language, territory, modifier;
};

LocaleName Split(std::string_view locale)
{
    LocaleName name;
    const std::size_t at = locale.find('@');
    if (at != std::string_view::npos) {
        name.modifier = locale.substr(at + 1);
        locale = locale.substr(0, at);
    }
    locale = locale.substr(0, locale.find('.'));
    const std::size_t underscore = locale.find('_');
    name.language = locale.substr(0, underscore);
    if (underscore != std::string_view::npos) name.territory = locale.substr(underscore + 1);
    return name;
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
            if (replaced != nullptr) ++*replaced;
            i += length == 0 ? 1 : length;
            continue;
        }
        if (EscapeAt(utf8, i)) out += "_x005F";  // then the "_xHHHH_" itself, as it stands
        out.append(utf8.data() + i, length);
        i += length;
    }
    return out;
}

std::string CodePageOfLocale(std::string_view locale)
{
    const LocaleName name = Split(locale);
    const std::string_view l = name.language;
    const std::string_view t = name.territory;
    const auto in = [](std::string_view word, std::initializer_list<std::string_view> words) {
        for (const std::string_view w : words) {
            if (word == w) return true;
        }
        return false;
    };
    if (l == "ja") return "CP932";
    if (l == "zh" && in(t, {"CN", "SG"})) return "CP936";
    if (l == "zh" && in(t, {"TW", "HK", "MO"})) return "CP950";
    if (l == "ko") return "CP949";
    // Serbian and Uzbek are written in both scripts: the modifier names the other one.
    if (l == "sr") return name.modifier == "latin" ? "CP1250" : "CP1251";
    if (l == "uz") return name.modifier == "cyrillic" ? "CP1251" : "CP1254";
    if (l == "az") return t == "IR" ? "CP1256" : "CP1254";
    if (in(l, {"ru", "uk", "be", "bg", "mk", "kk", "ky", "tt", "mn", "tg", "ba"})) return "CP1251";
    if (in(l, {"pl", "cs", "sk", "hu", "ro", "hr", "sl", "sq", "bs"})) return "CP1250";
    if (l == "el") return "CP1253";
    if (l == "tr") return "CP1254";
    if (l == "he") return "CP1255";
    if (in(l, {"ar", "fa", "ur", "ps", "ckb", "ug", "sd"})) return "CP1256";
    if (in(l, {"lt", "lv", "et"})) return "CP1257";
    if (l == "vi") return "CP1258";
    if (l == "th") return "CP874";
    return "CP1252";
}

std::string DefaultCodePage()
{
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return CodePageOfLocale(value);
    }
    return CodePageOfLocale("C");
}

std::string LocaleTextToUtf8(std::string_view text, int category)
{
    // The character set belongs to the category's locale, which need not be LC_CTYPE's
    // (kelvo-convert sets LC_TIME only).
    const char* name = std::setlocale(category, nullptr);
    std::string codeset = "ANSI_X3.4-1968";
    if (const locale_t locale = newlocale(LC_CTYPE_MASK, name != nullptr ? name : "C", static_cast<locale_t>(0))) {
        codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    }
    if (codeset == "UTF-8" && IsUtf8(text)) return std::string(text);
    CodePageDecoder decoder(codeset);
    if (decoder.Valid()) return decoder.ToUtf8(text);
    return CodePageDecoder("UTF-8").ToUtf8(text);  // a character set iconv lacks: at least well-formed
}

CodePageDecoder::CodePageDecoder(const std::string& encoding) : cd_(iconv_open("UTF-8", encoding.c_str())) {}

CodePageDecoder::~CodePageDecoder()
{
    if (Valid()) iconv_close(cd_);
}

std::string CodePageDecoder::ToUtf8(std::string_view bytes)
{
    std::string out;
    if (!Valid()) return out;
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state for every text
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[1024];
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        const std::size_t done = iconv(cd_, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut off at the end): the byte stands for nothing.
        out += "\xef\xbf\xbd";
        ++lost_;
        ++in;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    return out;
}

}  // namespace kelvo
