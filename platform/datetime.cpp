/*
 * Builds the date-time line from a moment, with the current time taken from a replaceable clock
 * that all callers in the process share.
 */
#include "datetime.h"

#include <utility>

namespace kelvo {

namespace {

Clock& CurrentClock()
{
    static Clock clock;
    return clock;
}

std::string Format(const char* format, const std::tm& moment)
{
    char text[256];
    // strftime returns 0 when the result does not fit, which gives an empty text.
    const std::size_t length = std::strftime(text, sizeof text, format, &moment);
    return std::string(text, length);
}

}  // namespace

std::string DateTimeToStr(const std::tm& moment)
{
    return DateTimeLine(moment, Format("%x", moment), Format("%X", moment));
}

std::string DateTimeLine(const std::tm& moment, std::string_view date, std::string_view time)
{
    std::string text(date);
    if (moment.tm_hour != 0 || moment.tm_min != 0 || moment.tm_sec != 0) {
        text += ' ';
        text += time;
    }
    return text;
}

std::string NowText()
{
    const Clock& clock = CurrentClock();
    const std::time_t now = clock ? clock() : std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return DateTimeToStr(local);
}

Clock SetClock(Clock clock)
{
    // After the swap the parameter holds the previous clock, which goes back to the caller for
    // restoring later.
    std::swap(clock, CurrentClock());
    return clock;
}

}  // namespace kelvo
