#pragma once
// Events handled per event type, kept by every simulation object for the
// event-count report. A flat array indexed by type: counting is one add, and
// the report walks the types in ascending order.
#include <array>
#include <cstdint>

#include "kernel/SimEventType.h"

class EventCounts {
 public:
  // One more than the highest event type.
  static constexpr int kSize = FORECAST_SCHEDULE_LOT_ARRIVAL_EVENT + 1;

  // Types outside the table are not counted.
  void Add(int type) {
    if (type >= 0 && type < kSize) ++counts_[static_cast<size_t>(type)];
  }
  int64_t Get(int type) const {
    return type >= 0 && type < kSize ? counts_[static_cast<size_t>(type)] : 0;
  }
  // f(type, count) for every type counted at least once, in type order.
  template <class F>
  void ForEach(F&& f) const {
    for (int type = 0; type < kSize; ++type) {
      if (counts_[static_cast<size_t>(type)] != 0) f(type, counts_[static_cast<size_t>(type)]);
    }
  }

 private:
  std::array<int64_t, kSize> counts_{};
};
