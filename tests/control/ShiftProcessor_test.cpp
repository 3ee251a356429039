// The shift processor: shift starts and ends, breaks in waves, parked
// breaks, and the shifts it plans at the start of the run.
#include "control/ShiftProcessor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../equipment/MachineTestSupport.h"
#include "../support/OperatorRecords.h"
#include "control/DownScheduler.h"
#include "factory/EquipmentState.h"
#include "kernel/RunStop.h"
#include "model/Distribution.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"
#include "model/ShiftBreak.h"
#include "kernel/EndOfStepList.h"
#include "kernel/PriorityQ.h"

namespace shift_processor_test {

namespace {

constexpr int64_t kShiftStart = 1704067200 + 3600;  // 2024-01-01 01:00:00 UTC, the run's start + 1 h
constexpr int64_t kBreak = kShiftStart + 3600;

class ShiftProcessorTest : public MachineTest {
 protected:
  Shift* AddShift(const std::string& name, int64_t start, int64_t end) {
    return addShift(name, start, end);
  }
  // The shift DAY of the given length from kShiftStart with OPS's 5
  // operators and one break of 40 % at kBreak of a constant duration.
  void AddDayShift(int64_t length, double break_seconds) {
    shift_ = AddShift("DAY", kShiftStart, kShiftStart + length);
    ops_ = addOperatorGroup("OPS");
    ops_->AddShift(shift_, 5, 1.0);
    shift_->AddOperatorGroup(ops_);
    variables_.push_back(
        std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(break_seconds)));
    break_ = new ShiftBreak(kBreak, 0.4, variables_.back().get(), shift_);
    Model().AddShiftBreak(break_);
    shift_->AddBreak(break_);
  }
  // Hands every event up to `until` to its object, in event order, with the
  // end-of-instant steps after each instant; later events stay listed, so
  // that a test can act between two stretches.
  static StopResult RunUntil(int64_t until) {
    return runExpectingStop([until] {
      for (;;) {
        SimEvent* ev = PriorityQ::top();
        if (ev == nullptr || ev->time > until) break;
        ev = PriorityQ::removeTop();
        const int64_t time = ev->time;
        ev->target->setSimTime(time);
        ev->target->handleEvent(ev);
        SimEvent* next = PriorityQ::top();
        if (next == nullptr || next->time > time) {
          EndOfStepList& list = LPManager::endOfStepList();
          while (!list.isEmpty()) list.pop()->endOfStep();
        }
      }
    });
  }
  ManufManager& Operators() { return *manager_; }
  // "time:operators" of each record of the type, relative to kBreak.
  static std::string Waves(StatEventType type) {
    std::string text;
    for (const StatRecord* record : RecordsOfType(type)) {
      text += std::to_string(record->time_ - kBreak) + ":" +
              std::to_string(record->operator_qty_) + " ";
    }
    return text;
  }

  Shift* shift_ = nullptr;
  OperatorGroup* ops_ = nullptr;
  ShiftBreak* break_ = nullptr;
};

TEST_F(ShiftProcessorTest, ABreakGoesInWavesUntilEveryOperatorHadIt) {
  struct Case {
    const char* name;
    int64_t shift_length;
    double break_seconds;
    const char* starts;
    const char* ends;
  };
  const Case cases[] = {
      {"whole waves", 12 * 3600, 600, "0:2 600:2 1200:1 ", "600:2 1200:2 1800:1 "},
      // The shift ends 900 s after the break: the waves are cut there.
      {"cut at the shift's end", 3600 + 900, 600, "0:2 600:2 900:1 ", "600:2 900:2 900:1 "},
      // A duration below 0 counts as 0: no wave ends before it starts.
      {"negative duration", 12 * 3600, -600, "0:2 0:2 0:1 ", "0:2 0:2 0:1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddDayShift(c.shift_length, c.break_seconds);
    Build();
    const StopResult run = RunUntil(kShiftStart + c.shift_length);
    ASSERT_FALSE(run.stopped) << run.output;
    EXPECT_EQ(Waves(StatEventType::SHIFT_BREAK_START_EVENT), c.starts);
    EXPECT_EQ(Waves(StatEventType::SHIFT_BREAK_END_EVENT), c.ends);

    const std::vector<const StatRecord*> starts = RecordsOfType(StatEventType::SHIFT_START_EVENT);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0]->time_, kShiftStart);
    EXPECT_EQ(starts[0]->operator_group_id_, ops_->GetId());
    EXPECT_EQ(starts[0]->shift_id_, shift_->GetId());
    EXPECT_EQ(starts[0]->remaining_operator_qty_, 5);
    const std::vector<const StatRecord*> ends = RecordsOfType(StatEventType::SHIFT_END_EVENT);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->time_, kShiftStart + c.shift_length);
    EXPECT_EQ(ends[0]->remaining_operator_qty_, 5);  // everyone back from the break
    EXPECT_EQ(Operators().GetOperatorAvailable(ops_), -1);  // off duty
  }
}

TEST_F(ShiftProcessorTest, ABreakWithoutFreeOperatorsWaitsForABreakEndOfTheGroup) {
  AddDayShift(12 * 3600, 600);
  Build();
  ASSERT_FALSE(RunUntil(kBreak - 1).stopped);
  Operators().ConsumeOperator(ops_, shift_, 5);  // every operator busy with lots
  ASSERT_FALSE(RunUntil(kBreak + 3000).stopped);
  EXPECT_EQ(Waves(StatEventType::SHIFT_BREAK_START_EVENT), "0:0 ");  // parked
  EXPECT_EQ(Waves(StatEventType::SHIFT_BREAK_END_EVENT), "");

  Operators().ReleaseOperator(ops_, shift_, 5);
  ASSERT_FALSE(RunUntil(kBreak + 4000).stopped);
  EXPECT_EQ(Waves(StatEventType::SHIFT_BREAK_START_EVENT), "0:0 ");  // a release wakes nothing

  // A break end of the group (here one of no operators) sends the parked
  // break now.
  ShiftProcessor& shifts = *manager_->GetShiftProcessor();
  shifts.setSimTime(kBreak + 4000);
  shifts.EndBreak(ops_, break_, 0);
  ASSERT_FALSE(RunUntil(kBreak + 4000 + 1800).stopped);
  EXPECT_EQ(Waves(StatEventType::SHIFT_BREAK_START_EVENT), "0:0 4000:2 4600:2 5200:1 ");
}

TEST_F(ShiftProcessorTest, ARepairWaitingForOperatorsStartsWhenTheyComeOnDutyOrBack) {
  // Breaks of 30 min in waves of 2, 2 and 1 of the 5 operators. A down of E1
  // asks for operators of the group: before the shift none are on duty; in
  // the break's first two waves 3 are free, in its last wave 4. The repair
  // starts at the first shift start or break end that leaves enough free,
  // and ends 600 s later.
  struct Case {
    const char* name;
    int64_t down;
    int operators;
    int64_t repair;
  };
  const Case cases[] = {
      {"at the shift's start", kStart + 600, 1, kShiftStart},
      {"at a break's end", kBreak + 600, 4, kBreak + 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    AddDayShift(12 * 3600, 1800);
    Build();
    ASSERT_FALSE(RunUntil(c.down).stopped);
    manager_->SetEquipmentState(equipment_, EQUIPMENT_UD);
    Machine& machine = BuiltMachine();
    SimEvent* down = machine.createEvent(MACH_DOWN_EVENT, c.down, &machine);
    SimEvent::DownDefinition definition;
    definition.duration = 600;
    definition.group = ops_;
    definition.operatorFraction = 0.5;
    definition.operatorQuantity = c.operators;
    definition.downKind = DOWN_UD;
    down->SetMachDownData(definition, 1, nullptr, 0, c.down, "REPAIR");
    manager_->GetDownScheduler()->AddPendingDown(equipment_, down);
    machine.free_event(down, MACH_DOWN_EVENT);

    const StopResult run = RunUntil(c.repair);
    ASSERT_FALSE(run.stopped) << run.output;
    EXPECT_NE(run.output.find("==Inconsistent Down=="), std::string::npos) << run.output;
    const std::vector<SimEvent*> ups = TakeEvents(MACH_UP_EVENT);
    ASSERT_EQ(ups.size(), 1u);
    EXPECT_EQ(ups[0]->time, c.repair + 600);
    EXPECT_EQ(manager_->GetDownScheduler()->CountPendingDowns(), 0u);
  }
}

TEST_F(ShiftProcessorTest, ABreakAtTheShiftsEndStopsTheRunWhenTheShiftStarts) {
  AddDayShift(3600, 600);  // the break starts when the shift ends
  Build();
  const StopResult run = RunUntil(kShiftStart + 7200);
  EXPECT_TRUE(run.stopped);
  EXPECT_EQ(run.code, EXIT_CODE_FAILURE);
  EXPECT_NE(run.output.find("Shift Break Time not within shift DAY\n"), std::string::npos)
      << run.output;
}

TEST_F(ShiftProcessorTest, ShiftsStartingUpToTheRunsEndAreScheduled) {
  const int64_t end = Model().GetEndTime();
  AddShift("AT_END", end, end + 3600);
  AddShift("AFTER_END", end + 1, end + 3600);
  AddShift("FIRST", kStart, kStart + 3600);
  Build();
  std::vector<int64_t> times;
  for (SimEvent* ev : TakeEvents(SHIFT_START_EVENT)) {
    times.push_back(ev->time);
    ev->target->free_event(ev, static_cast<int>(ev->type));
  }
  EXPECT_EQ(times, (std::vector<int64_t>{kStart, end}));
}

}  // namespace

}  // namespace shift_processor_test
