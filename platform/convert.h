#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kelvo {

/// The conversion error: a text that is not a 32-bit integer. The message names the text.
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Plain decimal digits with an optional leading sign, within 32 bits. Anything else,
/// the empty text, blanks and "12a" included, throws EConvertError.
std::int32_t StrToInt(const std::string& text);

/// Plain decimal: a "-" for negative values, no leading zeros, no blanks.
std::string IntToStr(std::int32_t value);

}  // namespace kelvo
