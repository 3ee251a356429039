#include "platform/TimeText.h"

#include <gtest/gtest.h>

#include <string>

#include "../support/ScopedTimeZone.h"

namespace time_text_test {

namespace {

// Central European rules written as a POSIX zone, so no zone database is
// needed: one hour ahead in winter, two in summer.
constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";

TEST(TimeTextTest, FormatsUtcWhateverTheZone) {
  ScopedTimeZone zone;
  EXPECT_EQ(FormatTimeUtc(0), "1970-01-01T00:00:00");
  EXPECT_EQ(FormatTimeUtc(3600), "1970-01-01T01:00:00");
  for (int64_t seconds : {int64_t{0}, int64_t{1714552200}, int64_t{1709164800}, int64_t{32503680000}}) {
    EXPECT_EQ(ParseTimeUtc(FormatTimeUtc(seconds)), seconds) << seconds;
  }
}

TEST(TimeTextTest, PadsShortYearsAndWritesLongOrNegativeOnesWhole) {
  struct Case {
    int64_t seconds;
    const char* text;
  };
  const Case cases[] = {
      {-62135596800, "0001-01-01T00:00:00"},
      {-62167219200, "0000-01-01T00:00:00"},
      {-62198755200, "-001-01-01T00:00:00"},
      {-30610224000, "1000-01-01T00:00:00"},
      {253402300799, "9999-12-31T23:59:59"},
      {253402300800, "10000-01-01T00:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTimeUtc(c.seconds), c.text) << c.seconds;
}

TEST(TimeTextTest, ReadsFieldsLenientlyAndNormalises) {
  ScopedTimeZone zone;
  const int64_t may1 = ParseTimeUtc("2024-05-01T08:30:00");
  EXPECT_EQ(FormatTimeUtc(may1), "2024-05-01T08:30:00");
  struct Case {
    const char* text;
    const char* read_as;
  };
  const Case cases[] = {
      {"2024-5-1T8:3:0", "2024-05-01T08:03:00"},
      {"2024-05-01T08:30:00Z", "2024-05-01T08:30:00"},
      {"2024-05-01T08:30:00.75", "2024-05-01T08:30:00"},
      {"2024-05-01T08:30:00T17:00:00", "2024-05-01T08:30:00"},  // later pieces ignored
      {" 2024-05- 1T08:30:00", "2024-05-01T08:30:00"},
      {"2024-02-30T00:00:00", "2024-03-01T00:00:00"},
      {"2024-13-01T00:00:00", "2025-01-01T00:00:00"},
      {"2024-05-01T23:59:60", "2024-05-02T00:00:00"},
      {"2024-05-xxT08:30:00", "2024-04-30T08:30:00"},  // a part without digits is 0
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatTimeUtc(ParseTimeUtc(c.text)), c.read_as) << c.text;
  }
}

TEST(TimeTextTest, RefusesMalformedTextsWithTheirLine) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"2024/05/01T08:30:00", "wrong format yyyy-mm-dd "},
      {"", "wrong format yyyy-mm-dd "},
      {"2024-05-01-02T08:30:00", "wrong format yyyy-mm-dd "},
      {"2024-05-01T08:30", "wrong format hh:mm:ss"},
      {"2024-05-01TT08:30:00", "wrong format hh:mm:ss"},
      // Left open by the format: a date alone would leave the time of day
      // undefined.
      {"2024-05-01", "wrong format hh:mm:ss"},
      {"2024-05-01T", "wrong format hh:mm:ss"},
      {"99999999999-05-01T00:00:00", "time field out of range"},
  };
  for (const Case& c : cases) {
    for (auto parse : {&ParseTimeUtc, &ParseTimeLocal}) {
      try {
        parse(c.text);
        ADD_FAILURE() << "accepted " << c.text;
      } catch (const TimeTextError& e) {
        EXPECT_STREQ(e.what(), c.line) << c.text;
      }
    }
  }
}

TEST(TimeTextTest, LocalTextsNeverApplyDaylightSaving) {
  ScopedTimeZone zone(kBerlin);
  EXPECT_EQ(FormatTimeLocal(0), "1970-01-01T01:00:00");
  EXPECT_EQ(FormatTimeLocal(ParseTimeUtc("2024-07-01T06:30:00")), "2024-07-01T08:30:00");
  // A summer text is read as standard time, so it comes back an hour later;
  // a winter text comes back unchanged.
  EXPECT_EQ(FormatTimeLocal(ParseTimeLocal("2024-07-01T08:30:00")), "2024-07-01T09:30:00");
  EXPECT_EQ(FormatTimeLocal(ParseTimeLocal("2024-01-15T08:30:00")), "2024-01-15T08:30:00");
  EXPECT_EQ(ParseTimeLocal("2024-01-15T08:30:00"), ParseTimeUtc("2024-01-15T07:30:00"));
  EXPECT_EQ(ParseTimeLocal("2024-07-01T08:30:00"), ParseTimeUtc("2024-07-01T07:30:00"));
}

TEST(TimeTextTest, LocalTextsReadTheStandardOffsetOfTheirDate) {
  // Half an hour off, east of UTC, and in daylight saving in July.
  ScopedTimeZone zone;
  EXPECT_EQ(ParseTimeLocal("2024-07-01T08:30:00"), ParseTimeUtc("2024-06-30T23:00:00"));
  EXPECT_EQ(ParseTimeLocal("2024-01-15T08:30:00"), ParseTimeUtc("2024-01-14T23:00:00"));
  EXPECT_EQ(FormatTimeLocal(ParseTimeLocal("2024-01-15T08:30:00")), "2024-01-15T08:30:00");
}

}  // namespace

}  // namespace time_text_test
