#include "platform/TimeText.h"

#include <cstdio>

#include "platform/TimeZone.h"

std::string FormatTimeUtc(int64_t seconds) {
  platform::CalendarTime t;
  if (!platform::utcCalendarOf(seconds, t)) return std::string();
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}
