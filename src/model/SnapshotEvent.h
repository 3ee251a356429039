#pragma once
// The move a lot was in at a snapshot instant. The names are the texts of the
// EVENT column of snapshot_wip; the codes are their order there.
#include <string>

enum class SnapshotEvent : int {
  START_TRAVEL = 0,
  ARRIVAL = 1,
  START_LOAD = 2,
  START_PROCESS = 3,
  START_UNLOAD = 4,
};

// The EVENT text of the event; empty for a value outside the five.
const char* SnapshotEventName(SnapshotEvent event);

// The event whose name equals the text exactly; ARRIVAL for any other text,
// the empty one included.
SnapshotEvent SnapshotEventFromName(const std::string& text);
