#pragma once

#include <ctime>
#include <functional>
#include <string>
#include <string_view>

namespace kelvo {

/// The date-time line of the lists: the short date of the LC_TIME locale, then one blank
/// and the long time, unless the time of day is exactly 00:00:00 (then the date alone).
std::string DateTimeToStr(const std::tm& moment);
/// The same line of a date and a time formatted elsewhere (the web page's, by the browser).
std::string DateTimeLine(const std::tm& moment, std::string_view date, std::string_view time);

/// DateTimeToStr of the current local date and time, as the clock tells it.
std::string NowText();

/// Where "now" comes from: the system's clock unless a test sets another. Returns the one
/// it replaces; an empty clock means the system's.
using Clock = std::function<std::time_t()>;
Clock SetClock(Clock clock);

}  // namespace kelvo
