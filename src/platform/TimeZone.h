#pragma once
// Calendar conversions. The model's dates carry no time zone and no daylight
// saving, so they must never go through the local-time calls; the agent
// channel's wall-clock texts are the one use of local time. This file is the
// only place that asks the C library for any of these conversions.
#include <cstdint>

namespace platform {

// A broken-down time; month counts from 1, day of the month from 1.
struct CalendarTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Seconds since 1970-01-01 00:00:00 UTC of the given time read as UTC.
// Fields out of their usual range are normalised the way the C library's
// calendar conversion does (day 32 of January is 1 February, month 0 is
// December of the year before). False, and seconds left alone, when the
// result cannot be represented.
bool utcSecondsOf(const CalendarTime& time, int64_t& seconds);

// The UTC calendar time of a count of seconds since the epoch. False when the
// year does not fit the C library's calendar.
bool utcCalendarOf(int64_t seconds, CalendarTime& time);

// The local wall-clock calendar time of a count of seconds since the epoch,
// daylight saving included where the zone has it at that date. False when
// the C library cannot convert it.
bool localCalendarOf(int64_t seconds, CalendarTime& time);

// Seconds since the epoch of the given time read as the local zone's
// standard time: daylight saving is never applied, whatever the date, so a
// summer text reads one daylight-saving offset later than the wall clock
// showed. Fields out of range are normalised as in utcSecondsOf. False when
// the result cannot be represented.
bool localStandardSecondsOf(const CalendarTime& time, int64_t& seconds);

}  // namespace platform
