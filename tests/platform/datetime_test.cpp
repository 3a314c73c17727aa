/*
 * Checks how a moment becomes text: date, blank and time, or the date alone at exactly midnight.
 */
#include "datetime.h"
#include "testfiles.h"

#include <gtest/gtest.h>

#include <clocale>

namespace kelvo {
namespace {

class DateTimeTest : public testing::Test {
protected:
    // The C locale writes the short date as month/day/year, so May 6th is 05/06/24.
    void SetUp() override { std::setlocale(LC_TIME, "C"); }

    static std::tm Moment(int hour, int minute, int second) { return test::May6th2024(hour, minute, second); }
};

TEST_F(DateTimeTest, ShortDateBlankLongTime)
{
    EXPECT_EQ(DateTimeToStr(Moment(14, 3, 9)), "05/06/24 14:03:09");
    EXPECT_EQ(DateTimeToStr(Moment(0, 0, 1)), "05/06/24 00:00:01");
}

TEST_F(DateTimeTest, MidnightIsTheDateAlone)
{
    EXPECT_EQ(DateTimeToStr(Moment(0, 0, 0)), "05/06/24");
}

}  // namespace
}  // namespace kelvo
