#include "platform/TimeZone.h"

#include <gtest/gtest.h>

#include <ctime>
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

// Dates in the usual field ranges are converted without the C library; the
// answer must be the library's, at the edges of every field and across the
// leap-year rules, day overflows (31 April) and the 24th hour included.
TEST_F(TimeZoneTest, UsualFieldsGiveTheCLibrarysAnswer) {
  for (int year : {1, 4, 100, 400, 1600, 1899, 1900, 1969, 1970, 2000, 2018, 2020, 2100, 9999}) {
    for (int month = 1; month <= 12; ++month) {
      for (int day : {1, 28, 29, 30, 31}) {
        for (int hour : {0, 23, 24}) {
          for (int minute : {0, 59, 60}) {
            for (int second : {0, 59, 61}) {
              std::tm tm{};
              tm.tm_year = year - 1900;
              tm.tm_mon = month - 1;
              tm.tm_mday = day;
              tm.tm_hour = hour;
              tm.tm_min = minute;
              tm.tm_sec = second;
              const int64_t expected = timegm(&tm);
              platform::CalendarTime t{year, month, day, hour, minute, second};
              int64_t seconds = 0;
              ASSERT_TRUE(platform::utcSecondsOf(t, seconds));
              ASSERT_EQ(seconds, expected) << year << "-" << month << "-" << day << " " << hour
                                           << ":" << minute << ":" << second;
            }
          }
        }
      }
    }
  }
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
