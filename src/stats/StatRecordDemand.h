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
  StatRecordDemand() {
    needs_.fill(Need::kWhole);
    read_part_only_.fill(false);
  }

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
  // Whether nothing reads the tail of a record of this kind (see
  // StatRecord::kReadBytes): true in a run for every kind but time-window
  // starts and downs, whose readers read tw_constraint_ and counter_name_.
  // Only the general trace reads the rest of the tail, and a run never
  // writes it out; before a run has switched its outputs the whole record
  // is wanted.
  bool ReadPartOnly(StatEventType type) const {
    const auto index = static_cast<size_t>(type);
    return index < read_part_only_.size() && read_part_only_[index];
  }

 private:
  std::array<Need, STAT_EVENT_TYPE_COUNT> needs_;
  std::array<bool, STAT_EVENT_TYPE_COUNT> read_part_only_;
};
