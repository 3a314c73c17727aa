#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

/// Plain decimal digits with an optional leading sign, within 32 bits; nothing for
/// anything else, the empty text, blanks and "12a" included.
std::optional<std::int32_t> StrToInt(std::string_view text);

/// The conversion error's message for a text that is not an integer:
/// "'12a' is not a valid integer value".
std::string NotAnInteger(std::string_view text);

}  // namespace kelvo
