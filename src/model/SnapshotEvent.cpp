/*
 * Translates snapshot events to their column texts and back through one table indexed by code.
 */
#include "model/SnapshotEvent.h"

namespace {
// Indexed by the event's code.
constexpr const char* kEventNames[] = {"START_TRAVEL", "ARRIVAL", "START_LOAD", "START_PROCESS",
                                       "START_UNLOAD"};
// Taken from the table, so both lookups follow its length.
constexpr int kEventCount = static_cast<int>(sizeof(kEventNames) / sizeof(kEventNames[0]));
}  // namespace

const char* SnapshotEventName(SnapshotEvent event) {
  const int code = static_cast<int>(event);
  // Code 5 fails the check and gives the empty text, not a read past the table.
  return code >= 0 && code < kEventCount ? kEventNames[code] : "";
}

SnapshotEvent SnapshotEventFromName(const std::string& text) {
  for (int code = 0; code < kEventCount; ++code) {
    if (text == kEventNames[code]) return static_cast<SnapshotEvent>(code);
  }
  return SnapshotEvent::ARRIVAL;
}
