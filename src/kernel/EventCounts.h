#pragma once
// Events handled per event type, kept by every simulation object for the
// event-count report. A flat array: counting is one add, and the report
// walks the types in ascending order. The types of a lot's way through a
// tool come first in the array, so that the counts an equipment touches at
// its events share a cache line instead of taking one line per type.
#include <array>
#include <cstddef>
#include <cstdint>

#include "kernel/SimEventType.h"

namespace event_counts {

// One more than the highest event type.
inline constexpr int kTypes = FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT + 1;

// The array slot of each type: the frequent ones first, the rest in type
// order.
constexpr std::array<uint8_t, kTypes> MakeSlots() {
  constexpr int kFirst[] = {LOT_COMPLETE_PROCESS_EVENT, MACH_INTERVAL_COMPLETE_EVENT,
                            LOT_COMPLETE_LOAD_EVENT,    LOT_COMPLETE_UNLOAD_EVENT,
                            MACH_COMPLETE_SETUP_EVENT,  BATCH_SIZE_EXPIRE_EVENT,
                            TIME_WINDOW_EXPIRE_EVENT,   LOT_TO_MACHSET_EVENT,
                            SIGNAL_SIMOBJ_EVENT,        PRELOAD_COMPLETE_EVENT};
  std::array<uint8_t, kTypes> slots{};
  std::array<bool, kTypes> placed{};
  int next = 0;
  for (int type : kFirst) {
    slots[static_cast<size_t>(type)] = static_cast<uint8_t>(next++);
    placed[static_cast<size_t>(type)] = true;
  }
  for (int type = 0; type < kTypes; ++type) {
    if (placed[static_cast<size_t>(type)]) continue;
    slots[static_cast<size_t>(type)] = static_cast<uint8_t>(next++);
  }
  return slots;
}
inline constexpr std::array<uint8_t, kTypes> kSlots = MakeSlots();

}  // namespace event_counts

class EventCounts {
 public:
  static constexpr int kSize = event_counts::kTypes;

  // Types outside the table are not counted.
  void Add(int type) {
    if (type >= 0 && type < kSize) ++counts_[SlotOf(type)];
  }
  int64_t Get(int type) const { return type >= 0 && type < kSize ? counts_[SlotOf(type)] : 0; }
  // f(type, count) for every type counted at least once, in type order.
  template <class F>
  void ForEach(F&& f) const {
    for (int type = 0; type < kSize; ++type) {
      const int64_t count = counts_[SlotOf(type)];
      if (count != 0) f(type, count);
    }
  }

 private:
  static size_t SlotOf(int type) { return event_counts::kSlots[static_cast<size_t>(type)]; }

  std::array<int64_t, kSize> counts_{};
};
