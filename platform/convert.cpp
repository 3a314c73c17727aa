/*
 * Parses strict 32-bit decimal integers and words the message for text that is not one.
 */
#include "convert.h"

#include <algorithm>
#include <charconv>

namespace kelvo {

std::optional<std::int32_t> StrToInt(std::string_view text)
{
    const char* first = text.data();
    const char* last = first + text.size();
    const bool hasSign = first != last && (*first == '+' || *first == '-');
    const char* digits = hasSign ? first + 1 : first;
    if (first != last && *first == '+') ++first;  // from_chars takes "-" but not "+"
    // Checks the whole text, because from_chars would stop at the "a" of "12a" and return 12. A
    // lone sign has no digits and fails.
    const bool wellFormed =
        digits != last && std::all_of(digits, last, [](char c) { return c >= '0' && c <= '9'; });
    std::int32_t value = 0;
    // 2147483648 passes the digit check but is out of range here.
    if (!wellFormed || std::from_chars(first, last, value).ec != std::errc()) return std::nullopt;
    return value;
}

std::string NotAnInteger(std::string_view text) { return "'" + std::string(text) + "' is not a valid integer value"; }

}  // namespace kelvo
