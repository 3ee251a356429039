#include "stats/StatUtil.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/ReaderUtil.h"

namespace stat_util_test {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
}  // namespace

TEST(StatUtilTest, TextsOfNumbersAndTimes) {
  struct Case {
    std::string got, want;
  };
  const Case cases[] = {
      {DoubleToString(2), "2.00"},
      {DoubleToString(-0.5), "-0.50"},
      {DoubleToString(0.125), "0.12"},  // the nearest, ties as formatted output rounds them
      {DoubleToString(2.675), "2.67"},  // 2.675 is stored just below
      {DoubleToString(1e20), "100000000000000000000.00"},  // never an exponent
      {IntToString(-5), "-5"},
      {IntToString(0), "0"},
      {Int64ToString(std::numeric_limits<int64_t>::min()), "-9223372036854775808"},
      {TimeToString(0), "01/01/1970 00:00:00"},
      {TimeToString(86399), "01/01/1970 23:59:59"},
      {TimeToString(1709272800), "01/03/2024 06:00:00"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StatUtilTest, TimeTextReadsEveryClockOfADay) {
  // A step of 7 seconds meets every hour, minute and second, and crosses
  // into the next day.
  const int64_t midnight = 1709251200;  // 01/03/2024 00:00:00
  char text[TIME_TEXT_SIZE];
  for (int64_t time = midnight - 70; time < midnight + 86400 + 70; time += 7) {
    char* end = WriteTimeText(text, time);
    ASSERT_NE(end, nullptr) << time;
    ASSERT_EQ(std::string(text, end), FormatDateTime(time)) << time;
  }
}

TEST(StatUtilTest, TimeTextMatchesTheCalendarInAnyOrder) {
  // The date part is kept per day: jumping between days, across midnight,
  // before 1970 and far out must still give the calendar's text.
  const int64_t times[] = {1709272800, 1709272799, 1709251200, 1709337599, 1709337600,
                           0,          -1,         -86400,     -86401,     1709272800,
                           253402300799, 253402300800, -62135596800, -62135596801,
                           int64_t{1} << 51, -(int64_t{1} << 51)};
  std::string appended = "x";
  for (int64_t time : times) {
    EXPECT_EQ(TimeToString(time), FormatDateTime(time)) << time;
    appended.resize(1);
    AppendTimeText(appended, time);
    EXPECT_EQ(appended, "x" + FormatDateTime(time)) << time;
    // The in-place form writes the usual texts and declines the others
    // (five-digit and early years) without touching its buffer.
    char text[TIME_TEXT_SIZE + 1];
    std::memset(text, '#', sizeof text);
    char* end = WriteTimeText(text, time);
    if (end == nullptr) {
      EXPECT_NE(FormatDateTime(time).size(), TIME_TEXT_SIZE) << time;
      EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '#')) << time;
    } else {
      EXPECT_EQ(std::string(text, end), FormatDateTime(time)) << time;
      EXPECT_EQ(text[TIME_TEXT_SIZE], '#') << time;
    }
  }
}

TEST(StatUtilTest, DayTimeTextFollowsTheDayOfEachTime) {
  // One writer over times that stay on its day, step just past either end
  // of it, go back to an earlier day, cross 1970 and leave the usual texts:
  // a day kept from before must never date a time of another.
  const int64_t midnight = 1709251200;  // 01/03/2024 00:00:00
  const int64_t times[] = {midnight + 21600, midnight, midnight + 86399, midnight + 86400,
                           midnight + 86399, midnight - 1, midnight + 43200, 0, -1, 86399,
                           86400, -86400, -86401, 253402300800, midnight + 5, -(int64_t{1} << 51),
                           midnight + 6, int64_t{1} << 62, midnight + 7};
  DayTimeText days;
  for (int64_t time : times) {
    char text[TIME_TEXT_SIZE + 1];
    std::memset(text, '#', sizeof text);
    char* end = days.Write(text, time);
    char alone[TIME_TEXT_SIZE];
    char* aloneEnd = WriteTimeText(alone, time);
    ASSERT_EQ(end == nullptr, aloneEnd == nullptr) << time;
    if (end == nullptr) {
      EXPECT_EQ(std::string(text, sizeof text), std::string(sizeof text, '#')) << time;
      continue;
    }
    EXPECT_EQ(std::string(text, end), FormatDateTime(time)) << time;
    EXPECT_EQ(text[TIME_TEXT_SIZE], '#') << time;
    EXPECT_TRUE(days.Holds(time)) << time;
  }
}

TEST(StatUtilTest, IntTextIsTheDecimalText) {
  // Each width the quick way writes, its edges, and the numbers it leaves
  // to the general way, negative ones included.
  const int64_t values[] = {0,     1,     9,      10,     11,     42,        99,
                            100,   101,   999,    1000,   1001,   9999,      10000,
                            10001, 25000, -1,     -9,     -10,    -9999,     -10000,
                            std::numeric_limits<int64_t>::max(),  std::numeric_limits<int64_t>::min()};
  for (int64_t value : values) {
    char text[INT_TEXT_SIZE + 1];
    std::memset(text, '#', sizeof text);
    char* end = WriteIntText(text, value);
    EXPECT_EQ(std::string(text, end), std::to_string(value)) << value;
    EXPECT_EQ(*end, '#') << value;
  }
}

// The general formatter's text, which the quick path must reproduce: the
// fixed form with two decimals, as a formatted print of "%.2f" gives it.
std::string FormatterText(double value) {
  char text[400];
  return std::string(text, std::to_chars(text, text + sizeof text, value,
                                         std::chars_format::fixed, 2).ptr);
}

std::string PrintedText(double value) {
  char text[400];
  const int size = std::snprintf(text, sizeof text, "%.2f", value);
  return std::string(text, static_cast<size_t>(size));
}

TEST(StatUtilTest, DoubleTextIsTheFixedFormWithTwoDecimals) {
  // Ties between hundredths, values a hair beside them, both signs of zero,
  // values that round to a signed zero, tiny and huge magnitudes, the edges
  // of the quick path's range and what only the general way can print.
  const double values[] = {
      0.0, -0.0, 0.005, -0.005, 0.015, 0.025, 0.125, 0.375, -0.125, 0.625, 1.005, 2.675,
      1.125, 2.5, 0.001, -0.001, -0.004999, 0.0049999999999999996, 0.0050000000000000001,
      std::nextafter(0.125, 0.0), std::nextafter(0.125, 1.0), std::nextafter(0.005, 0.0),
      std::nextafter(0.005, 1.0), 0.994999999, 0.995, 0.99500000001, 9.995, 99.995, 1e-300,
      -1e-300, std::numeric_limits<double>::denorm_min(), 12345.675, 7.0 / 60.0, 1.0 / 3.0,
      -2.0 / 3.0, 0x1p46, std::nextafter(0x1p46, 0.0), -std::nextafter(0x1p46, 0.0),
      0x1p46 + 0.125, 70368744177663.995, 50000000000000.125, 50000000000000.375,
      -50000000000000.375, 1e14, 1e15 + 0.5, 1e20, -1e20, 1e308,
      std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
      std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(), kNaN,
      -kNaN};
  for (double value : values) {
    const std::string want = FormatterText(value);
    EXPECT_EQ(DoubleToString(value), want) << value;
    if (std::isfinite(value)) {
      EXPECT_EQ(want, PrintedText(value)) << value;
    }
  }
}

TEST(StatUtilTest, DoubleTextMatchesTheFormatterOverManyValues) {
  // Minutes of whole seconds, every quarter of a hundredth (exact ties among
  // them), and random magnitudes over the whole quick range and beyond.
  std::vector<double> values;
  for (int seconds = -600; seconds < 200000; seconds += 7) values.push_back(seconds / 60.0);
  for (int quarters = -4000; quarters < 40000; ++quarters) values.push_back(quarters / 400.0);
  std::mt19937_64 random(20240301);
  std::uniform_real_distribution<double> exponent(-12.0, 16.0);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  for (int i = 0; i < 200000; ++i) values.push_back(unit(random) * std::pow(10.0, exponent(random)));
  // Exact ties and their nearest neighbours at every power of two of the
  // quick range: where the rounding is read from the bits below the
  // hundredths, each width of those bits is met.
  for (int power = 0; power < 47; ++power) {
    for (double fraction : {0.125, 0.375, 0.625, 0.875, 0.5, 0.25}) {
      const double tie = std::ldexp(1.0, power) + fraction;
      for (double value : {tie, std::nextafter(tie, 0.0), std::nextafter(tie, 1e300)}) {
        values.push_back(value);
        values.push_back(-value);
      }
    }
  }
  int mismatches = 0;
  for (double value : values) {
    std::string appended = "x";
    AppendDoubleText(appended, value);
    if (appended != "x" + FormatterText(value) && ++mismatches <= 5)
      ADD_FAILURE() << value << ": " << appended;
    char text[DOUBLE_TEXT_SIZE];
    if (char* end = WriteDoubleText(text, value)) {
      if (std::string(text, end) != FormatterText(value) && ++mismatches <= 5)
        ADD_FAILURE() << value << ": " << std::string(text, end);
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(StatUtilTest, SplitStringReadsPiecesUpToEachAt) {
  struct Case {
    const char* text;
    std::vector<std::string> pieces;
  };
  const Case cases[] = {
      {"3@12", {"3", "12"}},
      {"3@", {"3"}},
      {"@5", {"", "5"}},
      {"3@@5", {"3", "", "5"}},
      {"17", {"17"}},
      {"", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitString(c.text), c.pieces) << c.text;
}

TEST(StatUtilTest, TimeDiffOfAnUnsetTimeIsZeroWithOneLine) {
  const int64_t day = 86400;
  struct Case {
    int64_t a, b, diff;
    const char* line;
  };
  const Case cases[] = {
      {100, 40, 60, ""},
      {40, 100, -60, ""},  // negative, without a message
      {0, day, 0, "Trace Management: Invalid Time:01/01/1970 00:00:00 86400\n"},
      {day, 0, 0, "Trace Management: Invalid Time:02/01/1970 00:00:00 0\n"},
      {0, 0, 0, "Trace Management: Invalid Time:01/01/1970 00:00:00 0\n"},
      {-5, 0, 0, "Trace Management: Invalid Time:31/12/1969 23:59:55 0\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(TimeDiff(c.a, c.b), c.diff) << c.a << " " << c.b;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.line) << c.a << " " << c.b;
  }
}

TEST(StatUtilTest, ReductionsOfSampleLists) {
  struct Case {
    const char* what;
    double got, want;
  };
  const std::vector<int32_t> noInt;
  const std::vector<int64_t> noInt64;
  const std::vector<double> noDouble;
  const Case cases[] = {
      // Empty lists give 0, single samples a deviation of 0.
      {"sum int empty", static_cast<double>(CalcSumInt(noInt)), 0},
      {"sum int64 empty", static_cast<double>(CalcSumInt64(noInt64)), 0},
      {"sum double empty", CalcSumDouble(noDouble), 0},
      {"mean int empty", CalcMeanInt(noInt), 0},
      {"mean int64 empty", CalcMeanInt64(noInt64), 0},
      {"mean double empty", CalcMeanDouble(noDouble), 0},
      {"stddev int empty", CalcStdDevInt(noInt), 0},
      {"stddev int64 empty", CalcStdDevInt64(noInt64), 0},
      {"stddev double empty", CalcStdDevDouble(noDouble), 0},
      {"max int empty", static_cast<double>(CalcMaxInt(noInt)), 0},
      {"max int64 empty", static_cast<double>(CalcMaxInt64(noInt64)), 0},
      {"max double empty", CalcMaxDouble(noDouble), 0},
      {"min double empty", CalcMinDouble(noDouble), 0},
      {"stddev int one", CalcStdDevInt({7}), 0},
      {"stddev int64 one", CalcStdDevInt64({7}), 0},
      {"stddev double one", CalcStdDevDouble({7.5}), 0},
      // Sample deviation: divided by n - 1.
      {"stddev int 1,2", CalcStdDevInt({1, 2}), 0.70710678},
      {"stddev int64 1,2", CalcStdDevInt64({1, 2}), 0.70710678},
      {"stddev double 0.5,1.5", CalcStdDevDouble({0.5, 1.5}), 0.70710678},
      {"stddev int 2,4,4,4,5,5,7,9", CalcStdDevInt({2, 4, 4, 4, 5, 5, 7, 9}), 2.13808994},
      {"mean int64 1,2", CalcMeanInt64({1, 2}), 1.5},
      {"mean int 1,2,4", CalcMeanInt({1, 2, 4}), 7.0 / 3.0},
      {"mean double", CalcMeanDouble({0.5, 1.0}), 0.75},
      {"sum int", static_cast<double>(CalcSumInt({-3, 5, 9})), 11},
      {"sum int64", static_cast<double>(CalcSumInt64({int64_t{1} << 40, -1})), 1099511627775.0},
      {"sum double", CalcSumDouble({0.25, 0.5}), 0.75},
      {"max int negatives", static_cast<double>(CalcMaxInt({-7, -3, -5})), -3},
      {"max int64", static_cast<double>(CalcMaxInt64({-1, int64_t{1} << 40, 3})), 1099511627776.0},
      {"max double", CalcMaxDouble({1.5, -2, 3.25}), 3.25},
      {"min double", CalcMinDouble({1.5, -2, 3.25}), -2},
      // A NaN never replaces a number.
      {"max double with NaN", CalcMaxDouble({1.5, kNaN, 0.5}), 1.5},
      {"min double with NaN", CalcMinDouble({1.5, kNaN, 2.5}), 1.5},
      // 32-bit samples are summed in 64 bits.
      {"sum int large", static_cast<double>(CalcSumInt({kMax32, kMax32, 2})), 4294967296.0},
      {"stddev int large equal", CalcStdDevInt({kMax32, kMax32}), 0},
      {"stddev int large", CalcStdDevInt({kMax32, kMax32 - 2}), std::sqrt(2.0)},
      {"mean int large", CalcMeanInt({kMax32, kMax32}), 2147483647.0},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.got, c.want, 1e-8) << c.what;
}

}  // namespace stat_util_test
