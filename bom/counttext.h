#pragma once

// The numbers a user types for a purchase list: board counts and the spares.

#include <cstdint>
#include <string_view>

namespace kelvo {

/// "2.5" -> 250: a decimal from 0 to 1,000 with at most two decimals, digits and one
/// point only. False for anything else.
bool ParseSparesPercent(std::string_view text, std::int64_t& hundredths);
/// A whole number from 0 to max, digits only. False for anything else.
bool ParseCount(std::string_view text, std::int64_t max, std::int64_t& value);

}  // namespace kelvo
