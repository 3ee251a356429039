// The setup records an equipment leaves out must leave the equipment
// statistics' wait interval as every record would: each case runs one
// sequence of setup starts, ends and bookings through the gate and through
// two collectors, one handed every record and one only the written ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "equipment/SetupRecordGate.h"
#include "stats/EqptStat.h"

namespace setup_record_gate_test {

namespace {

struct Step {
  // 'S' setup start, 'E' its end, 'C' its end cancelled, 'B' booking,
  // 'P' a start and its end that another writer (a litho chain) writes
  char kind;
  int setup;  // the setup's number: its end event
  int64_t time;
  int64_t duration = 0;  // of a start
  int32_t setup_id = 7;  // -1: the lot's step has no setup
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  bool key_only;
  std::string written;  // the records written, in order
};

// What the statistics thread does with one record or booking.
void Apply(EqptStatInfo& eqpt, char kind, int32_t setup_id, int64_t time) {
  switch (kind) {
    case 'S':
      if (setup_id != -1) eqpt.OpenWaitInterval(time);
      break;
    case 'E':
      if (setup_id != -1) eqpt.CloseWaitInterval(time);
      break;
    case 'B':
      if (eqpt.IsWaitIntervalOpen()) {
        eqpt.CloseWaitInterval(time);
        eqpt.OpenWaitInterval(time);
      }
      break;
  }
}

const int kEvents[8] = {};
const void* EndOf(int setup) { return &kEvents[setup]; }

TEST(SetupRecordGateTest, WrittenRecordsLeaveTheWaitIntervalAsEveryRecord) {
  const Case cases[] = {
      {"a setup of no time alone", {{'S', 1, 10}, {'E', 1, 10}, {'S', 2, 20, 5}, {'E', 2, 25}},
       true, "S2 E2"},
      {"a booking between its start and end",
       {{'S', 1, 10}, {'B', 0, 10}, {'E', 1, 10}}, true, ""},
      {"an interval left open by a setup that takes time",
       {{'S', 1, 0, 10}, {'S', 2, 3}, {'E', 2, 3}, {'E', 1, 10}}, true, "S1 S2 E2 E1"},
      {"another setup starting between start and end",
       {{'S', 1, 2}, {'S', 2, 2, 10}, {'E', 1, 2}, {'E', 2, 12}}, true, "S1 S2 E1 E2"},
      {"two setups of no time at one instant",
       {{'S', 1, 1}, {'S', 2, 1}, {'E', 1, 1}, {'E', 2, 1}}, true, "S1 S2 E1 E2"},
      {"its end cancelled",
       {{'S', 1, 2}, {'C', 1, 2}, {'S', 2, 7, 5}, {'E', 2, 12}}, true, "S1 S2 E2"},
      {"an earlier end cancelled keeps the interval open",
       {{'S', 1, 0, 5}, {'C', 1, 1}, {'S', 2, 3}, {'E', 2, 3}}, true, "S1 S2 E2"},
      {"an end without a setup does not close it",
       {{'S', 1, 0, 5}, {'E', 1, 5, 0, -1}, {'S', 2, 6}, {'E', 2, 6}}, true, "S1 E1 S2 E2"},
      {"a chain's pair between a held start and its end",
       {{'S', 1, 5}, {'P', 0, 5}, {'E', 1, 5}}, true, ""},
      {"a chain's pair closing an interval the gate thinks open",
       {{'S', 1, 0, 10}, {'P', 0, 3}, {'S', 2, 4}, {'E', 2, 4}, {'E', 1, 10}}, true,
       "S1 S2 E2 E1"},
      {"a step without a setup", {{'S', 1, 4, 0, -1}, {'E', 1, 4, 0, -1}}, true, "S1 E1"},
      {"records read whole", {{'S', 1, 4}, {'E', 1, 4}}, false, "S1 E1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetupRecordGate gate;
    EqptStatInfo every(1, "every", "fab");
    EqptStatInfo gated(1, "gated", "fab");
    std::string written;
    auto write = [&](char kind, int setup, int32_t setup_id, int64_t time) {
      written += (written.empty() ? "" : " ") + std::string(1, kind) + std::to_string(setup);
      Apply(gated, kind, setup_id, time);
    };
    auto write_held = [&](const SetupRecordGate::Start& held) {
      int setup = 0;
      while (EndOf(setup) != held.end) ++setup;
      write('S', setup, held.setup_id, held.time);
    };
    for (const Step& step : c.steps) {
      switch (step.kind) {
        case 'S': {
          Apply(every, 'S', step.setup_id, step.time);
          const SetupRecordGate::Start start{EndOf(step.setup), 100 + step.setup, step.setup_id,
                                             step.time};
          if (!gate.OnStart(start, step.duration, c.key_only, write_held))
            write('S', step.setup, step.setup_id, step.time);
          break;
        }
        case 'E':
        case 'C': {
          const bool cancelled = step.kind == 'C';
          if (!cancelled) Apply(every, 'E', step.setup_id, step.time);
          if (gate.OnEnd(EndOf(step.setup), cancelled, step.setup_id, write_held))
            write('E', step.setup, step.setup_id, step.time);
          break;
        }
        case 'B':
          Apply(every, 'B', -1, step.time);
          Apply(gated, 'B', -1, step.time);
          break;
        case 'P':
          for (EqptStatInfo* eqpt : {&every, &gated}) {
            Apply(*eqpt, 'S', step.setup_id, step.time);
            Apply(*eqpt, 'E', step.setup_id, step.time);
          }
          break;
      }
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(gated.GetWaitTotal(), every.GetWaitTotal());
    EXPECT_EQ(gated.IsWaitIntervalOpen(), every.IsWaitIntervalOpen());
    EXPECT_FALSE(gate.IsHolding());
  }
}

}  // namespace

}  // namespace setup_record_gate_test
