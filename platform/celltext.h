#pragma once

// UTF-8 as a workbook cell takes it.

#include <cstddef>
#include <string>
#include <string_view>

namespace kelvo {

/// True when the bytes are well-formed UTF-8 as RFC 3629 has it: no overlong forms (C0,
/// C1, E0 80..9F, F0 80..8F), no surrogates (ED A0..BF), nothing past U+10FFFF (F4 90..,
/// F5..FF), no sequence cut short.
bool IsUtf8(std::string_view bytes);

/// Characters of UTF-8 text: the bytes that start one (of any other text, as near as a
/// width or a count gets).
inline std::size_t Utf8Characters(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) count += (static_cast<unsigned char>(c) & 0xc0) != 0x80;
    return count;
}

/// UTF-8 text made fit for a workbook cell: U+FFFE, U+FFFF (the only code points of
/// well-formed UTF-8 that XML 1.0 forbids, apart from the C0 control characters, which
/// libxlsxwriter writes as "_xHHHH_" escapes itself) and each byte that is not part of
/// well-formed UTF-8 become U+FFFD, each counted once in *replaced. A literal "_xHHHH_" (H a
/// hex digit, either case) becomes "_x005F_xHHHH_", so that a spreadsheet shows it as it
/// stands rather than as the character it would escape.
std::string XmlCellText(std::string_view utf8, std::size_t* replaced);

}  // namespace kelvo
