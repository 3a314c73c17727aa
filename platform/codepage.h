#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace kelvo {

/// The Windows ANSI code page of a locale name ("ja_JP.UTF-8" -> "CP932", "sr_RS@latin"
/// -> "CP1250"), as iconv names it; "CP1252" for any other language, "C" and "POSIX".
std::string CodePageOfLocale(std::string_view locale);
/// The code page of the user's language: CodePageOfLocale of the first of LC_ALL,
/// LC_CTYPE and LANG that is set and not empty. Read as text, so it works for a locale
/// that is not installed (where setlocale fails).
std::string DefaultCodePage();

/// A text in the character set of the locale that `category` uses after the program's
/// setlocale (LC_TIME: the date-time line strftime made), as UTF-8; bytes that do not
/// decode become U+FFFD.
std::string LocaleTextToUtf8(std::string_view text, int category);

/// Turns text in one code page into UTF-8, through iconv.
class CodePageDecoder {
public:
    /// encoding is any name iconv knows ("CP1252", "CP932", "GBK"); see Valid.
    explicit CodePageDecoder(const std::string& encoding);
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    ~CodePageDecoder();

    /// False when iconv does not know the encoding.
    bool Valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    /// The text in UTF-8; each byte that does not decode becomes U+FFFD and counts in Lost.
    std::string ToUtf8(std::string_view bytes);
    /// How many bytes did not decode since the decoder was made.
    std::size_t Lost() const { return lost_; }

private:
    iconv_t cd_;
    std::size_t lost_ = 0;
};

}  // namespace kelvo
