#pragma once

#include <iconv.h>

#include <string>
#include <string_view>

namespace kelvo {

/// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool IsUtf8(std::string_view bytes);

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
