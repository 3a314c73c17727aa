#pragma once

// A component value as a part text spells it: "100nF", "0.1uF", "4k7", "2u2H". The purchase
// list warns where two parts differ only in how they spell one value.

#include <optional>
#include <string>
#include <string_view>

namespace kelvo {

/// The value a part text states, and the rest of the text around it.
struct SpelledValue {
    /// The value, the same for every spelling of it: its significant digits, "e" and the
    /// power of ten ("47e2" for 4k7, 4.7k and 4700; "0" for zero).
    std::string Value;
    /// The unit letter: 'F', 'H' or 'R' (R and the ohm sign alike), or 0 where none is
    /// written.
    char Unit = 0;
    /// The text with the value's word taken out (its blanks kept), to compare the rest.
    std::string Rest;
};

/// The first word of the text (words are cut at blanks) that is a value: a number of
/// digits with at most one decimal point ("4.7", ".1", "100"), or digits with an SI prefix
/// letter as the decimal mark ("4k7", "2u2"), then an SI prefix (p n u, µ, m k K M G; none
/// after a prefix used as the decimal mark) and an optional unit letter (F H R, Ω, or
/// none). Nothing where no word is a value.
std::optional<SpelledValue> ValueOf(std::string_view text);

}  // namespace kelvo
