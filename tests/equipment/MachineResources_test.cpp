// The shared resources a lot takes on an equipment: kanban slots with their
// records, operator bookings and reticles.
#include <algorithm>
#include <string>
#include <vector>

#include "../support/OperatorRecords.h"
#include "MachineTestSupport.h"
#include "factory/EquipmentState.h"
#include "kernel/LPManager.h"
#include "kernel/RunStop.h"
#include "model/DownKind.h"
#include "model/Kanban.h"
#include "model/OperatorGroup.h"
#include "model/Reticle.h"
#include "model/Setup.h"
#include "model/Shift.h"

namespace machine_resources_test {

namespace {

// Checks that what a machine takes for a lot or a down (kanban slots, operators, reticles) comes
// back in the right amount, at the right time and with the right records and wake-ups. A test
// fills the shared model, sets its options, calls Build and then drives the machine directly; one
// case runs the event loop instead. Results are read in three places: the counts kept by the
// manager or the factory state, the marks on the lot, and the events and statistics records left
// behind. The last test covers setups and needs only the base fixture.
class MachineResourcesTest : public MachineTest {
 protected:
  Kanban* AddKanban(const std::string& name, Step* start, Step* end, int max_lots) {
    auto* kanban = new Kanban(name, route_, start, end, max_lots);
    Model().AddKanban(kanban);
    Model().AddKanbanName(name, kanban);
    Model().AppendToList(kanban);
    // The lookups by start and by end step differ: a kanban may start and end at the same step, or
    // share its start with another that ends elsewhere.
    Model().AddKanbanStartingAt(start, kanban);
    Model().AddKanbanEndingAt(end, kanban);
    return kanban;
  }
  // The kanban records (53, 54) submitted so far, as "type:kanban id:value".
  static std::string KanbanRecords() {
    std::string out;
    for (const StatRecord* r : Records()) {
      if (r->type_ != StatEventType::CONSUME_KANBAN_EVENT &&
          r->type_ != StatEventType::RELEASE_KANBAN_EVENT) {
        continue;
      }
      // Each entry ends with a space, the last one too, so expected strings carry a trailing
      // space.
      out += std::to_string(static_cast<int>(r->type_)) + ":" + std::to_string(r->kanban_id_) +
             ":" + std::to_string(r->kanban_qty_) + " ";
    }
    return out;
  }
};

TEST_F(MachineResourcesTest, StartTakesAFreeSlotAndRejoinGivesItBack) {
  Kanban* k = AddKanban("K", step1_, step2_, 3);
  Model().SetOption(OPTION_KANBAN, true);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  Lot* other1 = NewLot("O1", step1_);
  Lot* other2 = NewLot("O2", step1_);
  // Taken through the manager, these two slots leave no record; only takes made by the machine
  // show up in KanbanRecords. Of 3 slots one is left for L.
  manager.ConsumeKanban(other1, k);
  manager.ConsumeKanban(other2, k);
  Lot* lot = NewLot("L", step1_);
  // Puts K on the lot's waiting list so that the take can be seen to clear it.
  lot->AddWaitingKanban(k);

  machine.ConsumeStepKanbans(lot);
  EXPECT_TRUE(lot->IsInKanban("K"));
  EXPECT_TRUE(lot->ViewWaitingKanbans().empty());
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 0);
  const std::string id = std::to_string(k->GetId());
  // The record's value is not the free count: it is 1 here while no slot is free, and 0 after the
  // release, when one is.
  EXPECT_EQ(KanbanRecords(), "53:" + id + ":1 ");

  // Inside the kanban already: a second start takes nothing.
  machine.ConsumeStepKanbans(lot);
  EXPECT_EQ(KanbanRecords(), "53:" + id + ":1 ");

  machine.ReleaseStepKanbans(lot);
  EXPECT_FALSE(lot->IsInKanban("K"));
  // One slot and not three, because O1 and O2 still hold theirs.
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 1);
  EXPECT_EQ(KanbanRecords(), "53:" + id + ":1 54:" + id + ":0 ");
}

// With the option off the take does nothing at all: no mark on the lot, no slot used, no record.
TEST_F(MachineResourcesTest, KanbansAreIgnoredWithoutTheOption) {
  AddKanban("K", step1_, step2_, 3);
  ManufManager& manager = Build();
  Lot* lot = NewLot("L", step1_);
  BuiltMachine().ConsumeStepKanbans(lot);
  EXPECT_FALSE(lot->IsInKanban("K"));
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 3);
  EXPECT_EQ(KanbanRecords(), "");
}

// Both kanbans start at step 1, but A ends at step 2 and B at step 1. The flag of
// ReleaseLotKanbans chooses between the kanbans ending at the lot's step (false) and all that the
// lot is in (true).
TEST_F(MachineResourcesTest, LeavingReleasesEveryKanbanAndEndStepOnlyTheEndingOnes) {
  AddKanban("A", step1_, step2_, 2);
  AddKanban("B", step1_, step1_, 2);
  Model().SetOption(OPTION_KANBAN, true);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);
  machine.ConsumeStepKanbans(lot);
  ASSERT_TRUE(lot->IsInKanban("A") && lot->IsInKanban("B"));

  // At step 1 only B ends.
  machine.ReleaseLotKanbans(lot, false);
  EXPECT_TRUE(lot->IsInKanban("A"));
  EXPECT_FALSE(lot->IsInKanban("B"));
  EXPECT_EQ(manager.GetKanbanFreeSlots("B"), 2);

  // The lot is still in A, so only B is taken again. A second take of A would leave it with 1 free
  // slot instead of 2 after the final release.
  machine.ConsumeStepKanbans(lot);  // back inside B
  machine.ReleaseLotKanbans(lot, true);
  EXPECT_FALSE(lot->IsInKanban("A"));
  EXPECT_FALSE(lot->IsInKanban("B"));
  EXPECT_EQ(manager.GetKanbanFreeSlots("A"), 2);
  EXPECT_EQ(manager.GetKanbanFreeSlots("B"), 2);
}

TEST_F(MachineResourcesTest, FreedSlotWakesTheStartGroupsOfEveryKanbanOfItsName) {
  // Two kanbans named K share one pool; lots wait for it at both starts.
  EquipmentGroup* group2 = AddGroup("G2");
  step2_->SetEquipmentGroup(group2);
  AddKanban("K", step1_, step2_, 1);
  AddKanban("K", step2_, step2_, 1);
  Model().SetOption(OPTION_KANBAN, true);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  // The lot stands at step 2, so it enters the second K, yet its release must also wake G1, where
  // the first K starts.
  Lot* lot = NewLot("L", step2_);
  machine.ConsumeStepKanbans(lot);
  ASSERT_TRUE(lot->IsInKanban("K"));
  // Drops the wake-ups made so far, so that only those of the release are compared. TakeEvents
  // empties the whole event list, not just this type.
  TakeEvents(SIGNAL_SIMOBJ_EVENT);

  machine.ReleaseStepKanbans(lot);
  std::vector<int> woken;
  for (const SimEvent* ev : TakeEvents(SIGNAL_SIMOBJ_EVENT)) woken.push_back(ev->targetId);
  // Both sides are sorted because the order of the wake-ups does not matter; a missing or a
  // doubled one still fails the comparison.
  std::sort(woken.begin(), woken.end());
  std::vector<int> expected{manager.GetMachineSet(group_->GetId())->getId(),
                            manager.GetMachineSet(group2->GetId())->getId()};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(woken, expected);
}

// A trial changes only the free count, 3 to 2 and back to 3. The lot is not marked as inside and
// no record is written, unlike with ConsumeStepKanbans.
TEST_F(MachineResourcesTest, TrialTakeAndReturnLeaveTheCountsAsTheyWere) {
  AddKanban("K", step1_, step2_, 3);
  Model().SetOption(OPTION_KANBAN, true);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);
  machine.TakeStepKanbans(lot);
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 2);
  EXPECT_FALSE(lot->IsInKanban("K"));
  machine.ReturnStepKanbans(lot);
  EXPECT_EQ(manager.GetKanbanFreeSlots("K"), 3);
  EXPECT_EQ(KanbanRecords(), "");
}

TEST_F(MachineResourcesTest, OperatorReleaseOnlyForARealGroup) {
  OperatorGroup* group = addOperatorGroup("OPS");
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);
  manager.StartShift(nullptr, group, 3);

  // The default group and a null group both mean that no operators are needed: the call returns
  // null and schedules nothing.
  EXPECT_EQ(machine.ScheduleOperatorRelease(0, lot, Model().GetDefaultOperatorGroup(), nullptr,
                                            equipment_, kStart + 10, 1, 0),
            nullptr);
  EXPECT_EQ(machine.ScheduleOperatorRelease(0, lot, nullptr, nullptr, equipment_, kStart + 10, 1,
                                            0),
            nullptr);
  EXPECT_TRUE(TakeEvents(RELEASE_OPERATOR_EVENT).empty());

  SimEvent* ev = machine.ScheduleOperatorRelease(0, lot, group, manager.GetOperatorShift(group), equipment_,
                                                 kStart + 10, 2, 0);
  ASSERT_NE(ev, nullptr);
  // The operators are taken by the call itself, 3 - 2 = 1 left; the event only gives them back at
  // its time.
  EXPECT_EQ(manager.GetOperatorAvailable(group), 1);
  const auto events = TakeEvents(RELEASE_OPERATOR_EVENT);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]->time, kStart + 10);
  EXPECT_EQ(events[0]->as<ReleaseOperatorData>().lot, lot);
  EXPECT_EQ(events[0]->as<ReleaseOperatorData>().operatorCount, 2);
}

TEST_F(MachineResourcesTest, AMaintenancesOperatorReleaseNamesItsDown) {
  // The take and the release of a down's operators share the down's id, so
  // the operators' busy time ends with the release.
  OperatorGroup* group = addOperatorGroup("OPS");
  Shift* shift = addShift("DAY", kStart, kStart + 3600);
  group->AddShift(shift, 3, 1.0);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  manager.StartShift(shift, group, 3);
  SimEvent* ev =
      machine.ScheduleOperatorRelease(0, nullptr, group, shift, equipment_, kStart + 10, 1, 7);
  ASSERT_NE(ev, nullptr);
  // Takes the event off the list but keeps it usable, since only events of other types go back to
  // their pools. It is then handled by hand below.
  ASSERT_EQ(TakeEvents(RELEASE_OPERATOR_EVENT).size(), 1u);
  machine.setSimTime(kStart + 10);
  machine.handleEvent(ev);
  const StatRecord* release = nullptr;
  for (const StatRecord* r : Records()) {
    // Keeps the latest release record, as the list runs oldest first.
    if (r->type_ == StatEventType::RELEASE_OPERATOR_EVENT) release = r;
  }
  ASSERT_NE(release, nullptr);
  EXPECT_EQ(release->down_id_, 7);
  // A down's release has no lot, which the record shows as -1.
  EXPECT_EQ(release->lot_id_, -1);
  EXPECT_EQ(manager.GetOperatorAvailable(group), 3);
}

// E1, a tool of each kind, holds the only OPS operator until +600 s. EX
// fails at +100 s; its repair of 1800 s needs that operator. Whatever kind
// of tool gives the operator back, the repair starts then.
TEST_F(MachineResourcesTest, OperatorsGivenBackOnAnyToolStartARepairWaitingForThem) {
  struct Case {
    const char* name;
    int processor_type;
  };
  const Case cases[] = {{"unit tool", 2},
                        {"batch tool", 3},
                        {"cluster tool", 4},
                        {"batch cluster tool", 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp once, so each case clears that state and builds a
    // fresh one; the framework's own TearDown cleans up after the last case.
    TearDown();
    SetUp();
    // Only E1, the tool giving the operator back, changes its kind; EX stays type 2 throughout.
    equipment_->SetProcessorType(c.processor_type);
    Equipment* failing = AddEquipment("EX", 2);
    OperatorGroup* group = addOperatorGroup("OPS");
    Shift* shift = addShift("DAY", kStart, kStart + kDay);
    group->AddShift(shift, 1, 1.0);
    shift->AddOperatorGroup(group);
    ManufManager& manager = Build();
    RunMachineUntil(kStart, kStart);  // the shift starts
    // Takes the shift's single operator at once and returns it at +600 s, so none is free when EX
    // fails.
    ASSERT_NE(BuiltMachine().ScheduleOperatorRelease(0, nullptr, group, shift, equipment_,
                                                     kStart + 600, 1, 9),
              nullptr);

    Machine& ex = *manager.GetMachine(failing->GetId());
    SimEvent::DownDefinition repair = DownOf(DOWN_UD, 1800);
    repair.group = group;
    repair.operatorFraction = 1.0;
    repair.operatorQuantity = 1;
    SimEvent* failure = ex.createEvent(MACH_UNSCHEDULE_DOWN, kStart + 100, &ex);
    failure->SetUnscheduledDownData(repair, 3, nullptr, nullptr, kStart + 100, kStart,
                                    kStart + kDay, 0, 0, 0, "FAIL");
    SimObj::schedule(failure);

    // The run ends at the very second the repair should finish, and an event at the end time is
    // still handled.
    LPManager::setEndTime(kStart + 2400);
    LPManager::run();
    EXPECT_EQ(manager.GetEquipmentState(failing), EQUIPMENT_IDLE);
    std::vector<int64_t> ups;
    for (const StatRecord* r : RecordsOfType(StatEventType::MACH_UP_EVENT)) {
      if (r->eqpt_id_ == failing->GetId()) ups.push_back(r->time_);
    }
    // Exactly one up, at 600 + 1800 = 2400 s. A repair that did not wait for the operator would
    // end at 100 + 1800 = 1900 s.
    EXPECT_EQ(ups, std::vector<int64_t>{kStart + 2400});
  }
}

TEST_F(MachineResourcesTest, AReticleTheEquipmentDoesNotHoldStopsTheRun) {
  auto* reticle = new Reticle("RT", 1);
  Model().AddReticle(reticle);
  Model().AppendToList(reticle);
  Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);
  // GrabReticle and ReturnReticle get only the lot, so the reticle is found through the id set
  // here.
  lot->SetReticleId(reticle->GetId());

  machine.GrabReticle(lot);
  EXPECT_EQ(FactoryState::Get()->CountReticleUsers(reticle), 1u);
  machine.ReturnReticle(lot);
  EXPECT_EQ(FactoryState::Get()->CountReticleUsers(reticle), 0u);

  // Another equipment's lot: the release fails and the run stops naming both.
  auto* other = new Equipment("E2");
  other->SetFab(fab_);
  Model().AddEquipment(other);
  // The model has a single copy, so once E2 holds it E1 has none to return.
  FactoryState::Get()->GrabReticle(other, reticle);  // moves the idle copy to E2
  // The message goes to standard output, so capturing must begin before the call that throws.
  testing::internal::CaptureStdout();
  EXPECT_THROW(machine.ReturnReticle(lot), RunStop);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Lot:" + std::to_string(lot->GetId()) +
                     ", Eqt:" + std::to_string(equipment_->GetId())),
            std::string::npos)
      << out;
}

}  // namespace

namespace {

TEST_F(MachineTest, StartSetupSchedulesItsCompletionAndRecordsTheStart) {
  Build();
  Machine& machine = BuiltMachine();
  machine.SetSimTime(kStart + 10);
  Lot* lot = NewLot("L", step1_);
  ::Setup* setup = Model().FindOrAddSetup("SU");
  machine.StartSetup(equipment_, lot, setup, 300);
  const auto events = TakeEvents(MACH_COMPLETE_SETUP_EVENT);
  ASSERT_EQ(events.size(), 1u);
  // The clock stands at +10 s and the setup takes 300 s, hence +310 s.
  EXPECT_EQ(events[0]->time, kStart + 310);
  EXPECT_EQ(events[0]->as<SetupCompleteData>().lot, lot);
  EXPECT_EQ(events[0]->as<SetupCompleteData>().setup, setup);
  // The completion event was taken off the list but never handled, so the start is still the last
  // record, stamped with the start time.
  EXPECT_EQ(LastRecord().type_, StatEventType::MACH_START_SETUP_EVENT);
  EXPECT_EQ(LastRecord().lot_id_, lot->GetId());
  EXPECT_EQ(LastRecord().time_, kStart + 10);
}

}  // namespace

}  // namespace machine_resources_test
