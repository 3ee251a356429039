#pragma once
// One lot (or wafers split off it) at one value of a statistic variable, and
// the place in the lot's own statistics record where the lot's first value
// of each variable keeps it.
#include <cstdint>

class VariableStatInfo;

// Times in seconds. 48 bytes, so that a place holding one fills a cache line.
struct VariableLotInfo {
  // How the lot's coming to the value waits to be counted there.
  enum Arrival : uint8_t { COUNTED, AS_ARRIVAL, AS_START_WIP };

  int32_t wafers = 0;
  bool pool_in_use = false;
  Arrival arrival = COUNTED;
  // Its start at the value waits to be counted, with arrival_wafers.
  bool start_waits = false;
  uint32_t pool_slot = 0;
  // The wafers it came with, while its coming is not counted; the wafers
  // it started with, while its start is not (the same number when both wait).
  int32_t arrival_wafers = 0;
  int64_t queue_time = 0;    // queue times of the steps completed at the value
  int64_t process_time = 0;  // process times likewise
  int64_t last_update_time = 0;  // WIP time is booked from here
  int64_t entry_time = 0;        // the cycle time runs from here
  // Every figure of other; the pool's own fields stay.
  void CopyFigures(const VariableLotInfo& other) {
    wafers = other.wafers;
    arrival = other.arrival;
    start_waits = other.start_waits;
    arrival_wafers = other.arrival_wafers;
    queue_time = other.queue_time;
    process_time = other.process_time;
    last_update_time = other.last_update_time;
    entry_time = other.entry_time;
  }
  void Reset() {
    wafers = 0;
    arrival = COUNTED;
    start_waits = false;
    arrival_wafers = 0;
    queue_time = process_time = last_update_time = entry_time = 0;
  }
};
static_assert(sizeof(VariableLotInfo) == 48, "a lot place with its record fills one line");

// The lot's place at one variable: the value holding the lot there (null
// when none does) and its record, which the place keeps itself (own) or
// which is one of the collector's pool. A line each, on the lot's record:
// the record's page is the one the statistics thread has just looked up for
// the lot, so a value's lookup of the lot costs a line but no second page.
struct alignas(64) VariableLotPlace {
  VariableStatInfo* holder = nullptr;
  VariableLotInfo* record = nullptr;
  VariableLotInfo own{};
};
