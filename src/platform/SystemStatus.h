#pragma once
// Facts about the running system that log lines report.
#include <cstdint>
#include <string>

namespace platform {

// The system's committed memory in bytes (Committed_AS of /proc/meminfo),
// standing in for the used page-file bytes; 0 when it cannot be read.
int64_t usedPageFileBytes();

// The current local wall-clock time formatted with strftime (localtime_r).
std::string localTimeText(const char* format);
// A given time in seconds since the epoch, formatted the same way in local
// time; empty when the C library cannot convert it.
std::string localTimeTextAt(int64_t seconds, const char* format);

}  // namespace platform
