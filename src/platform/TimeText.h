#pragma once
// The time text of the agent channel and its KPI rows: "%FT%T", exactly 19 characters
// ("2024-05-01T08:30:00"), no zone designator and no fraction of a second;
// whether a text is UTC or local time is fixed by the operation that writes
// or reads it. Re-entrant: the simulation and the statistics threads may call
// these at the same time.
#include <cstdint>
#include <stdexcept>
#include <string>

// The text of a simulated instant, in UTC (simulation times in KPI, reply and
// event rows). Empty when the year cannot be represented.
std::string FormatTimeUtc(int64_t seconds);
// The same instant as the console's log lines write it: "yyyy-mm-dd hh:mm:ss"
// in UTC.
std::string FormatLogTimeUtc(int64_t seconds);
// The text of an instant on the machine's local wall clock, daylight saving
// included (time stamps of requests and replies). Empty when the year cannot
// be represented.
std::string FormatTimeLocal(int64_t seconds);

// A time text that cannot be read. what() is the line that the caller prints
// on standard output: "wrong format yyyy-mm-dd " (the trailing blank is
// part of it) for a bad date, "wrong format hh:mm:ss" for a bad or missing
// time of day, or a range message for fields or a result that do not fit.
class TimeTextError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads "yyyy-mm-ddThh:mm:ss" leniently: each of the six fields is read as
// atoi reads (leading blanks and a sign, digits up to the first other
// character, no digits reading 0), so "2024-5-1T8:3:0", "...T08:30:00Z" and
// "...T08:30:00.75" are accepted; text after a second "T" is ignored. Fields
// out of range carry into the next field (2024-02-30 is 2024-03-01). Throws
// TimeTextError when the date has not three parts, when the time of day is
// missing or has not three parts, or when a field or the result does not fit.
//
// ParseTimeUtc reads the fields as UTC, whatever the machine's zone; it gives
// back exactly what FormatTimeUtc wrote.
int64_t ParseTimeUtc(std::string text);
// ParseTimeLocal reads them as the local zone's standard time: daylight
// saving is never applied, so in summer the result is one daylight-saving
// offset later than the instant whose FormatTimeLocal is the same text.
int64_t ParseTimeLocal(std::string text);
