/*
 * Turns typed digits into integers without floating point: a percent is split at its first point,
 * both halves pass the same digit parser, and the output is set only on success.
 */
#include "counttext.h"

#include "bomtext.h"
#include "purchaselist.h"

namespace kelvo {

bool ParseCount(std::string_view text, std::int64_t max, std::int64_t& value)
{
    // Eighteen digits fit std::int64_t, so the loop cannot overflow before max is checked; leading
    // zeros count too.
    if (text.empty() || text.size() > 18) return false;
    std::int64_t n = 0;
    for (const char c : text) {
        if (!IsDigitChar(c)) return false;
        n = n * 10 + (c - '0');
    }
    if (n > max) return false;
    value = n;
    return true;
}

bool ParseSparesPercent(std::string_view text, std::int64_t& hundredths)
{
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    std::int64_t units = 0;
    std::int64_t fraction = 0;
    // "5", "2.5", "0.07", ".5" and "5." are decimals; ".", "1.234" and "1,5" are not.
    if (whole.empty() && decimals.empty()) return false;
    if (!whole.empty() && !ParseCount(whole, PurchaseLimits::MaxSparesHundredths / 100, units)) return false;
    if (decimals.size() > 2 || (!decimals.empty() && !ParseCount(decimals, 99, fraction))) return false;
    // A lone decimal means tenths: "2.5" gives 2 * 100 + 50 = 250.
    if (decimals.size() == 1) fraction *= 10;
    const std::int64_t value = units * 100 + fraction;
    // A whole part at its limit passed above, so a fraction can still exceed the maximum.
    if (value > PurchaseLimits::MaxSparesHundredths) return false;
    hundredths = value;
    return true;
}

}  // namespace kelvo
