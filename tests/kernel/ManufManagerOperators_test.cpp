// Operators and shifts: duty, consume and release, the compliance factor and
// the events that wait for operators across shift changes.
#include <memory>
#include <string>

#include "../support/OperatorRecords.h"
#include "KernelTestSupport.h"
#include "ManufManagerServicesFixture.h"
#include "kernel/PriorityQ.h"
#include "model/Equipment.h"
#include "model/OperatorGroup.h"
#include "model/Shift.h"
#include "model/ShiftBreak.h"

namespace manuf_manager_operators_test {

namespace {

class OperatorsTest : public ManufManagerServicesTest {
 protected:
  Shift* AddShift(const std::string& name, int64_t start, int64_t end) {
    return addShift(name, start, end);
  }
  OperatorGroup* AddOperatorGroup(const std::string& name) {
    return addOperatorGroup(name);
  }
  // The group works in the shift with that many operators.
  static void Staff(OperatorGroup* group, Shift* shift, int operators, double compliance = 0.0) {
    group->AddShift(shift, operators, compliance);
    shift->AddOperatorGroup(group);
  }
};

TEST_F(OperatorsTest, ConsumeAndReleaseStayWithinTheShiftCount) {
  ManufManager& manager = Manager();
  Shift* a = AddShift("A", 0, 1000);
  OperatorGroup* g = AddOperatorGroup("G");
  Staff(g, a, 3);
  manager.StartShift(a, g, 3);

  manager.ConsumeOperator(g, a, 3);
  EXPECT_EQ(manager.GetOperatorAvailable(g), 0);
  EXPECT_FALSE(manager.HasOperators(g, 1));
  StopResult over = runExpectingStop([&] { manager.ConsumeOperator(g, a, 1); });
  EXPECT_TRUE(over.stopped);
  EXPECT_EQ(over.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(over.output, "Gunable to consume operator \n");

  manager.ReleaseOperator(g, a, 3);
  EXPECT_EQ(manager.GetOperatorAvailable(g), 3);
  StopResult beyond = runExpectingStop([&] { manager.ReleaseOperator(g, a, 1); });
  EXPECT_TRUE(beyond.stopped);
  EXPECT_EQ(beyond.output, "unable to release operator, capacity more than in the shift A\n");
}

TEST_F(OperatorsTest, RequestsOutsideTheGroupsShiftChangeNothing) {
  ManufManager& manager = Manager();
  Shift* a = AddShift("A", 0, 1000);
  Shift* b = AddShift("B", 1000, 2000);
  OperatorGroup* g = AddOperatorGroup("G");
  OperatorGroup* idle = AddOperatorGroup("IDLE");
  Staff(g, a, 3);
  Staff(g, b, 3);
  manager.StartShift(a, g, 3);

  testing::internal::CaptureStdout();
  manager.ConsumeOperator(g, b, 2);  // another shift than the current one
  manager.ReleaseOperator(g, b, 2);
  manager.ConsumeOperator(idle, a, 1);  // never on duty
  OperatorGroup* none = Model().GetDefaultOperatorGroup();
  manager.ConsumeOperator(none, a, 1);
  manager.ReleaseOperator(none, a, 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(manager.GetOperatorAvailable(g), 3);
  EXPECT_EQ(manager.GetOperatorAvailable(idle), -1);
  EXPECT_TRUE(manager.HasOperators(none, 99));
  EXPECT_TRUE(manager.HasOperators(nullptr, 99));
  EXPECT_EQ(manager.GetOperatorShift(none), nullptr);
  EXPECT_EQ(manager.GetOperatorShift(g), a);

  // Off duty after the shift: -1 and no shift; the counts read 0.
  manager.AddBreakOperators(g, 2);
  EXPECT_EQ(manager.GetBreakOperators(g), 2);
  manager.EndShift(a);
  EXPECT_EQ(manager.GetOperatorAvailable(g), -1);
  EXPECT_EQ(manager.GetOperatorShift(g), nullptr);
  EXPECT_EQ(manager.GetShiftOperators(g), 0);
  EXPECT_EQ(manager.GetBreakOperators(g), 0);
  EXPECT_EQ(manager.GetOperatorAvailable(g), -1);  // reading the counts puts it on no duty
  EXPECT_TRUE(manager.GetActiveShifts().empty());
}

TEST_F(OperatorsTest, OperatorFactorIsTheBestScoreOfTheLastScoringShift) {
  ManufManager& manager = Manager();
  Shift* a = AddShift("A", 0, 1000);
  Shift* b = AddShift("B", 1000, 2000);
  OperatorGroup* x = AddOperatorGroup("X");
  OperatorGroup* y = AddOperatorGroup("Y");
  auto* equipment = new Equipment("E");
  Model().AddEquipment(equipment);
  Model().AppendToList(equipment);
  Staff(x, a, 1, 0.8);
  Staff(y, a, 1, 0.9);
  Model().SetShiftOperator(OPERATOR_LOAD, a, equipment, x);
  Model().SetShiftOperator(OPERATOR_LOAD, b, equipment, y);

  EXPECT_DOUBLE_EQ(manager.GetOperatorFactor(equipment), 1.0);  // no shift active

  // Y scores nothing in B: the last scoring shift is A, best 0.9.
  Staff(y, b, 1, 0.0);
  manager.StartShift(a, x, 1);
  manager.StartShift(b, y, 1);
  ASSERT_EQ(manager.GetActiveShifts(), (std::vector<Shift*>{a, b}));
  EXPECT_DOUBLE_EQ(manager.GetOperatorFactor(equipment), 0.9);

  // With 0.7 in B, B is the last scoring shift.
  OperatorGroup* y2 = AddOperatorGroup("Y2");
  Staff(y2, a, 1, 0.9);
  Staff(y2, b, 1, 0.7);
  Model().SetShiftOperator(OPERATOR_LOAD, b, equipment, y2);
  EXPECT_DOUBLE_EQ(manager.GetOperatorFactor(equipment), 0.7);
}

// A parked event is never lost with its group's shift: it waits out the
// time off duty and goes back into the event list when the group's next
// shift starts, at that time.
TEST_F(OperatorsTest, WaitingEventsResumeAtTheGroupsNextShiftStart) {
  ManufManager& manager = Manager();
  Shift* a = AddShift("A", kStart, kStart + 1000);
  Shift* b = AddShift("B", kStart + 5000, kStart + 9000);
  OperatorGroup* g = AddOperatorGroup("G");
  Staff(g, a, 1);
  Staff(g, b, 2);
  ShiftBreak lunch(kStart + 500, 0.5, nullptr, a);
  a->AddBreak(&lunch);

  SetClock(kStart);
  manager.StartShift(a, g, 1);
  SetClock(kStart + 100);
  SimEvent* load = NewEvent(LOT_TO_MACHSET_EVENT, kStart + 100);
  load->SetLotToMachSetData(NewLot("L1"), 0);
  SimEvent* unload = NewEvent(LOT_COMPLETE_UNLOAD_EVENT, kStart + 100);
  unload->SetUnloadData(nullptr, NewLot("L2"));
  SimEvent* pause = NewEvent(SHIFT_BREAK_START_EVENT, kStart + 500);
  pause->SetShiftBreakStartData(g, &lunch);
  const EventRef pause_ref(pause);
  manager.AddOperatorWaitingEvent(g, load);
  manager.AddOperatorWaitingEvent(g, pause);
  manager.AddOperatorWaitingEvent(g, unload);

  SetClock(kStart + 1000);
  manager.EndShift(a);
  // The break belonged to shift A and ends with it; the lot events stay.
  EXPECT_FALSE(pause_ref.isLive());
  EXPECT_TRUE(PriorityQ::isEmpty());
  // An event parked while the group is off duty waits for the next shift too.
  SetClock(kStart + 2000);
  SimEvent* late = NewEvent(LOT_TO_MACHSET_EVENT, kStart + 2000);
  late->SetLotToMachSetData(NewLot("L3"), 0);
  manager.AddOperatorWaitingEvent(g, late);

  SetClock(kStart + 5000);
  manager.StartShift(b, g, 2);
  EXPECT_EQ(manager.PopOperatorWaitingEvent(g), nullptr);
  std::vector<SimEvent*> reissued;
  while (!PriorityQ::isEmpty()) reissued.push_back(PriorityQ::removeTop());
  ASSERT_EQ(reissued.size(), 3u);
  for (SimEvent* ev : reissued) EXPECT_EQ(ev->time, kStart + 5000);
  EXPECT_EQ(reissued, (std::vector<SimEvent*>{load, late, unload}));  // by type, then lot
}

TEST_F(OperatorsTest, WaitingEventsComeOutFirstInFirstOut) {
  ManufManager& manager = Manager();
  OperatorGroup* g = AddOperatorGroup("G");
  SimEvent* first = NewEvent(LOT_PENDING_LOAD_PROCESS_EVENT, 10);
  SimEvent* second = NewEvent(LOT_PENDING_LOAD_PROCESS_EVENT, 10);
  EXPECT_EQ(manager.PopOperatorWaitingEvent(g), nullptr);
  manager.AddOperatorWaitingEvent(g, first);
  manager.AddOperatorWaitingEvent(g, second);
  EXPECT_EQ(manager.PopOperatorWaitingEvent(g), first);
  EXPECT_EQ(manager.PopOperatorWaitingEvent(g), second);
  EXPECT_EQ(manager.PopOperatorWaitingEvent(g), nullptr);
}

}  // namespace

}  // namespace manuf_manager_operators_test
