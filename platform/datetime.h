#pragma once

#include <ctime>
#include <string>

namespace kelvo {

/// The date-time line of the lists: the short date of the LC_TIME locale, then one blank
/// and the long time, unless the time of day is exactly 00:00:00 (then the date alone).
std::string DateTimeToStr(const std::tm& moment);

/// DateTimeToStr of the current local date and time.
std::string NowText();

}  // namespace kelvo
