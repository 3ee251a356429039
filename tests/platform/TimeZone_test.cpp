#include "platform/TimeZone.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "../support/ScopedTimeZone.h"

namespace time_zone_test {

namespace {

// Every test of this fixture runs in a local zone far from UTC.
class TimeZoneTest : public ::testing::Test {
 private:
  ScopedTimeZone zone_;
};

TEST_F(TimeZoneTest, ConvertsBothWaysInUtc) {
  platform::CalendarTime t;
  t.year = 2021;
  t.month = 7;
  t.day = 1;
  t.hour = 13;
  t.minute = 45;
  t.second = 10;
  int64_t seconds = 0;
  ASSERT_TRUE(platform::utcSecondsOf(t, seconds));
  EXPECT_EQ(seconds, 1625097600 + 13 * 3600 + 45 * 60 + 10);

  platform::CalendarTime back;
  ASSERT_TRUE(platform::utcCalendarOf(seconds, back));
  EXPECT_EQ(back.year, 2021);
  EXPECT_EQ(back.month, 7);
  EXPECT_EQ(back.day, 1);
  EXPECT_EQ(back.hour, 13);
  EXPECT_EQ(back.minute, 45);
  EXPECT_EQ(back.second, 10);
}

TEST_F(TimeZoneTest, NormalisesOutOfRangeFields) {
  platform::CalendarTime t;
  t.year = 2021;
  t.month = 0;  // December 2020
  t.day = 1;
  int64_t seconds = 0;
  ASSERT_TRUE(platform::utcSecondsOf(t, seconds));
  EXPECT_EQ(seconds, 1606780800);

  t.year = 1969;
  t.month = 12;
  t.day = 31;
  t.hour = 23;
  t.minute = 59;
  t.second = 59;
  ASSERT_TRUE(platform::utcSecondsOf(t, seconds));
  EXPECT_EQ(seconds, -1);  // a valid answer, not an error
}

TEST_F(TimeZoneTest, RefusesWhatCannotBeRepresented) {
  platform::CalendarTime t;
  t.year = std::numeric_limits<int>::min();
  int64_t seconds = 42;
  EXPECT_FALSE(platform::utcSecondsOf(t, seconds));
  t.year = std::numeric_limits<int>::max();
  t.month = std::numeric_limits<int>::max();
  EXPECT_FALSE(platform::utcSecondsOf(t, seconds));
  EXPECT_EQ(seconds, 42);

  platform::CalendarTime out;
  EXPECT_FALSE(platform::utcCalendarOf(std::numeric_limits<int64_t>::max(), out));
}

}  // namespace

}  // namespace time_zone_test
