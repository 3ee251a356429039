#include "platform/TimeZone.h"

#include <cerrno>
#include <ctime>
#include <initializer_list>
#include <limits>

namespace platform {

static_assert(sizeof(time_t) == 8, "UTC conversions need a 64-bit time_t");

namespace {
bool fitsInt(int64_t v) {
  return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max();
}

// Days from 1970-01-01 to the date of the proleptic Gregorian calendar
// (month 1 to 12; a day beyond the month's end runs on into the next).
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t year_of_era = year - era * 400;
  const int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The struct tm of a calendar time; false when the year or month shifted to
// the C library's bases does not fit an int.
bool toTm(const CalendarTime& time, std::tm& tm) {
  const int64_t year = static_cast<int64_t>(time.year) - 1900;
  const int64_t month = static_cast<int64_t>(time.month) - 1;
  if (!fitsInt(year) || !fitsInt(month)) return false;
  tm = std::tm{};
  tm.tm_year = static_cast<int>(year);
  tm.tm_mon = static_cast<int>(month);
  tm.tm_mday = time.day;
  tm.tm_hour = time.hour;
  tm.tm_min = time.minute;
  tm.tm_sec = time.second;
  tm.tm_isdst = 0;
  return true;
}

bool fromTm(const std::tm& tm, CalendarTime& time) {
  const int64_t year = static_cast<int64_t>(tm.tm_year) + 1900;
  if (!fitsInt(year)) return false;
  time.year = static_cast<int>(year);
  time.month = tm.tm_mon + 1;
  time.day = tm.tm_mday;
  time.hour = tm.tm_hour;
  time.minute = tm.tm_min;
  time.second = tm.tm_sec;
  return true;
}

// The zone's offset east of UTC in standard time around `seconds`: the
// offset there when daylight saving is off, else that of the nearest month
// without it (a zone that never leaves daylight saving keeps its offset).
bool standardOffsetNear(int64_t seconds, int64_t& offset) {
  constexpr int64_t kMonth = 30 * 86400;
  std::tm tm{};
  for (int64_t months = 0; months <= 12; ++months) {
    for (const int64_t sign : {-1, 1}) {
      if (months == 0 && sign > 0) break;
      const time_t probe = static_cast<time_t>(seconds + sign * months * kMonth);
      if (localtime_r(&probe, &tm) == nullptr) return false;
      if (months == 0) offset = tm.tm_gmtoff;
      if (tm.tm_isdst <= 0) {
        offset = tm.tm_gmtoff;
        return true;
      }
    }
  }
  return true;
}
}  // namespace

bool utcSecondsOf(const CalendarTime& time, int64_t& seconds) {
  // The dates of the tables lie in the usual ranges: those are plain
  // arithmetic, which gives what the C library gives without its repeated
  // calendar searches (tens of thousands of dates per model).
  if (time.year >= 1 && time.year <= 9999 && time.month >= 1 && time.month <= 12 &&
      time.day >= 1 && time.day <= 31 && time.hour >= 0 && time.hour <= 24 && time.minute >= 0 &&
      time.minute <= 60 && time.second >= 0 && time.second <= 61) {
    seconds = daysFromCivil(time.year, time.month, time.day) * 86400 + time.hour * 3600 +
              time.minute * 60 + time.second;
    return true;
  }
  // struct tm counts years from 1900 and months from 0; the shift itself
  // must not overflow an int.
  std::tm tm{};
  if (!toTm(time, tm)) return false;
  // -1 is also the valid answer for 1969-12-31 23:59:59; only errno tells an
  // overflow apart.
  errno = 0;
  const time_t result = timegm(&tm);
  if (result == static_cast<time_t>(-1) && errno != 0) return false;
  seconds = static_cast<int64_t>(result);
  return true;
}

bool utcCalendarOf(int64_t seconds, CalendarTime& time) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (gmtime_r(&t, &tm) == nullptr) return false;
  return fromTm(tm, time);
}

bool localCalendarOf(int64_t seconds, CalendarTime& time) {
  const time_t t = static_cast<time_t>(seconds);
  std::tm tm{};
  if (localtime_r(&t, &tm) == nullptr) return false;
  return fromTm(tm, time);
}

bool localStandardSecondsOf(const CalendarTime& time, int64_t& seconds) {
  // Read as UTC, then moved by the zone's standard offset at that date.
  // mktime would give the same, but it re-reads the zone file on every call
  // when TZ is unset, and the agent channel reads a time on every message.
  int64_t as_utc = 0;
  if (!utcSecondsOf(time, as_utc)) return false;
  int64_t offset = 0;
  if (!standardOffsetNear(as_utc, offset)) return false;
  seconds = as_utc - offset;
  return true;
}

}  // namespace platform
