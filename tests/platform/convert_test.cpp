/*
 * Checks a strict conversion of text to a 32-bit integer: an optional sign and ASCII digits within
 * range give a value, anything else gives none.
 */
#include "convert.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(StrToInt, AcceptsPlainIntegers)
{
    // The lowest value is written as a subtraction because 2147483648 does not fit a 32-bit int.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"0", 0}, {"7", 7}, {"0012", 12}, {"-5", -5}, {"+5", 5},
        {"2147483647", 2147483647}, {"-2147483648", -2147483647 - 1},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(StrToInt(text), value) << text;
}

TEST(StrToInt, RejectsAnythingElse)
{
    // The last text is U+FF11, a full-width digit one.
    for (const char* text : {"", " 1", "1 ", "12a", "x", "-", "+", "+-1", "--1", "1.0",
                             "2147483648", "-2147483649", "\xef\xbc\x91"}) {
        EXPECT_EQ(StrToInt(text), std::nullopt) << text;
    }
    EXPECT_EQ(NotAnInteger("12a"), "'12a' is not a valid integer value");
}

}  // namespace
}  // namespace kelvo
