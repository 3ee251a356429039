/*
 * Reads committed memory from /proc/meminfo and formats local times for log lines.
 */
#include "platform/SystemStatus.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform {

int64_t usedPageFileBytes() {
  std::FILE* f = std::fopen("/proc/meminfo", "r");
  if (!f) return 0;
  char line[256];
  long long kib = 0;
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "Committed_AS:", 13) == 0) {
      // Without a readable number kib stays 0, and so does the result.
      std::sscanf(line + 13, "%lld", &kib);
      break;
    }
  }
  std::fclose(f);
  return static_cast<int64_t>(kib) * 1024;
}

std::string localTimeText(const char* format) {
  return localTimeTextAt(static_cast<int64_t>(std::time(nullptr)), format);
}

std::string localTimeTextAt(int64_t seconds, const char* format) {
  const auto when = static_cast<std::time_t>(seconds);
  std::tm local{};
  if (localtime_r(&when, &local) == nullptr) return std::string();
  char buf[128];
  // strftime gives 0 when the text does not fit; building from n then yields an empty string, not
  // the buffer's undefined contents.
  size_t n = std::strftime(buf, sizeof buf, format, &local);
  return std::string(buf, n);
}

}  // namespace platform
