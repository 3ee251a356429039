#pragma once
// Which kinds of statistics record anybody reads in this run. A record the
// statistics would drop, or hand only to collectors whose outputs are off,
// costs the simulation thread its filling and the statistics thread its
// dispatch for nothing; the record writers ask here first and build nothing
// for a kind nobody wants.
//
// The answer follows from the outputs switched on, which do not change once
// the run has started, so it is worked out once into a table by type.
#include <array>
#include <cstddef>
#include <cstdint>

#include "stats/StatEventType.h"

class StatManager;

class StatRecordDemand {
 public:
  // How much of a record of one kind is read.
  enum class Need : uint8_t {
    kNone,
    // Only the record's keys and time: lot, batch, down, equipment and
    // setup. Its handler reads nothing else, so the writer leaves the rest
    // of the record, the costly part, unfilled.
    kKey,
    kWhole,
  };

  // Every kind wanted whole: what holds until a run has switched its outputs.
  StatRecordDemand() { needs_.fill(Need::kWhole); }

  // The kinds that the manager's switched-on outputs, its own bookkeeping
  // and the lot statistics (which also report inconsistent records on the
  // console, whatever the switches) read.
  static StatRecordDemand Of(const StatManager& stats);

  // A value outside the type table is passed on whole: the statistics drop
  // it themselves.
  Need NeedOf(StatEventType type) const {
    const auto index = static_cast<size_t>(type);
    return index < needs_.size() ? needs_[index] : Need::kWhole;
  }
  bool Wants(StatEventType type) const { return NeedOf(type) != Need::kNone; }

 private:
  std::array<Need, STAT_EVENT_TYPE_COUNT> needs_;
};
