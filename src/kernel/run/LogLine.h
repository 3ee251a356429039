#pragma once
// The run's progress lines: "==== <text> : <local time>", followed by
// ",MEMORY:<used page-file bytes>" when the model has no output switches or
// its TRACE_TIME_MEMORY switch is on.
#include <string>

void logLine(const std::string& text);
// The line without printing it.
std::string formatLogLine(const std::string& text);
