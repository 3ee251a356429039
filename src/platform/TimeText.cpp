#include "platform/TimeText.h"

#include <cstdio>
#include <limits>
#include <string_view>
#include <vector>

#include "platform/TimeZone.h"

namespace {

// Two digits of a field in 0..99.
void putTwoDigits(char* at, int value) {
  at[0] = static_cast<char>('0' + value / 10);
  at[1] = static_cast<char>('0' + value % 10);
}

std::string formatCalendar(const platform::CalendarTime& t) {
  // Written digit by digit: every lot row and reply header of the agent
  // channel holds such texts, and a formatted print costs several times
  // more. Fields outside their usual range take the print's form.
  const bool usual = t.year >= 0 && t.year <= 9999 && t.month >= 0 && t.month <= 99 &&
                     t.day >= 0 && t.day <= 99 && t.hour >= 0 && t.hour <= 99 &&
                     t.minute >= 0 && t.minute <= 99 && t.second >= 0 && t.second <= 99;
  if (!usual) {
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
  }
  std::string text(19, '-');
  putTwoDigits(&text[0], t.year / 100);
  putTwoDigits(&text[2], t.year % 100);
  putTwoDigits(&text[5], t.month);
  putTwoDigits(&text[8], t.day);
  text[10] = 'T';
  putTwoDigits(&text[11], t.hour);
  text[13] = ':';
  putTwoDigits(&text[14], t.minute);
  text[16] = ':';
  putTwoDigits(&text[17], t.second);
  return text;
}

// Every piece between separators, empty ones included ("a--b" has three).
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t begin = 0;
  for (;;) {
    const size_t end = text.find(separator, begin);
    if (end == std::string_view::npos) {
      parts.push_back(text.substr(begin));
      return parts;
    }
    parts.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
}

// atoi's reading without its undefined overflow: a field beyond an int is
// refused instead.
int readField(std::string_view part) {
  size_t i = 0;
  while (i < part.size() && (part[i] == ' ' || (part[i] >= '\t' && part[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < part.size() && (part[i] == '+' || part[i] == '-')) negative = part[i++] == '-';
  int64_t value = 0;
  for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i) {
    value = value * 10 + (part[i] - '0');
    if (value > std::numeric_limits<int>::max()) throw TimeTextError("time field out of range");
  }
  return static_cast<int>(negative ? -value : value);
}

platform::CalendarTime readCalendar(const std::string& text) {
  const std::vector<std::string_view> pieces = splitAt(text, 'T');
  const std::vector<std::string_view> date = splitAt(pieces[0], '-');
  if (pieces[0].empty() || date.size() != 3) throw TimeTextError("wrong format yyyy-mm-dd ");
  // A text without its time of day would leave the hour undefined: refused
  // like a malformed time.
  if (pieces.size() < 2 || pieces[1].empty()) throw TimeTextError("wrong format hh:mm:ss");
  const std::vector<std::string_view> time = splitAt(pieces[1], ':');
  if (time.size() != 3) throw TimeTextError("wrong format hh:mm:ss");
  platform::CalendarTime t;
  t.year = readField(date[0]);
  t.month = readField(date[1]);
  t.day = readField(date[2]);
  t.hour = readField(time[0]);
  t.minute = readField(time[1]);
  t.second = readField(time[2]);
  return t;
}

}  // namespace

std::string FormatTimeUtc(int64_t seconds) {
  platform::CalendarTime t;
  if (!platform::utcCalendarOf(seconds, t)) return std::string();
  return formatCalendar(t);
}

std::string FormatLogTimeUtc(int64_t seconds) {
  std::string text = FormatTimeUtc(seconds);
  if (text.size() > 10 && text[10] == 'T') text[10] = ' ';
  return text;
}

std::string FormatTimeLocal(int64_t seconds) {
  platform::CalendarTime t;
  if (!platform::localCalendarOf(seconds, t)) return std::string();
  return formatCalendar(t);
}

int64_t ParseTimeUtc(std::string text) {
  int64_t seconds = 0;
  if (!platform::utcSecondsOf(readCalendar(text), seconds)) throw TimeTextError("time out of range");
  return seconds;
}

int64_t ParseTimeLocal(std::string text) {
  int64_t seconds = 0;
  if (!platform::localStandardSecondsOf(readCalendar(text), seconds)) {
    throw TimeTextError("time out of range");
  }
  return seconds;
}
