/*
 * Chooses a Windows code page from a locale name and turns bytes into UTF-8 through iconv. For the
 * user's language, the first usable environment variable is split into its parts, which are
 * matched against fixed lists to give an encoding name. Text of the running locale goes another
 * way: the character set is asked of that category's locale, and a decoder is made for it unless
 * the text is already well-formed UTF-8. A decoder keeps one iconv descriptor, and its count of
 * lost bytes runs on across texts.
 */
#include "codepage.h"

#include "celltext.h"

#include <langinfo.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <initializer_list>

namespace kelvo {

namespace {

/// The language, territory and modifier of a locale name "ll_TT.charset@modifier".
struct LocaleName {
    // Views into the text given to Split, so that text must outlive them.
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
    // The modifier is cut off first, as it follows the charset: "sr_RS.UTF-8@latin" gives "sr",
    // "RS" and "latin".
    locale = locale.substr(0, locale.find('.'));
    const std::size_t underscore = locale.find('_');
    name.language = locale.substr(0, underscore);
    if (underscore != std::string_view::npos) name.territory = locale.substr(underscore + 1);
    return name;
}

}  // namespace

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
    // Chinese without a listed territory, a bare "zh" included, matches neither line and ends at
    // CP1252.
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
        // Copied before freelocale, since the returned text may belong to the locale.
        codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
    }
    // Malformed text in a UTF-8 locale goes on to the decoder, which replaces its bad bytes.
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
        // E2BIG only means that the buffer is full: its content is already appended and iconv has
        // moved in and inLeft on, so the loop resumes there.
        if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
        // EILSEQ or EINVAL (a sequence cut off at the end): the byte stands for nothing.
        out += "\xef\xbf\xbd";
        // Skipping a single byte lets decoding pick up at the very next one. A CP932 text that
        // ends in a lone lead byte 0x81 gets one U+FFFD and adds 1 to the count.
        ++lost_;
        ++in;
        --inLeft;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* outPtr = buffer;
    std::size_t outLeft = sizeof buffer;
    // Without input, iconv writes out what it still holds back, such as a CP1258 letter waiting
    // for a combining mark.
    iconv(cd_, nullptr, nullptr, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    return out;
}

}  // namespace kelvo
