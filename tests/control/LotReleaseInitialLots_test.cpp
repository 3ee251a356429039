// Start-of-run lots of the wip and snapshot_wip tables, and the expiries of
// the time windows they start in.
#include <algorithm>
#include <string>
#include <vector>

#include "LotReleaseTestSupport.h"
#include "model/Kanban.h"
#include "model/Location.h"
#include "model/TimeWindow.h"

namespace lot_release_initial_lots_test {

namespace {

constexpr int64_t kHour = 3600;

class LotReleaseStartTest : public LotReleaseTest {
 protected:
  WipLot* AddWip(const std::string& name, Step* step, WipLotState state, int64_t arrival) {
    auto* row = new WipLot(fab_, name, product_, kStart - 2 * kDay, kStart + 5 * kDay, arrival,
                           10, step, state);
    row->SetLotType("PROD");
    Model().AddWipLot(row);
    Model().AppendToList(row);
    Model().RegisterLotName(name, LOT_NAME);
    return row;
  }
  SnapshotLot* AddSnapshot(const std::string& name, Step* step, SnapshotEvent event, int64_t time) {
    auto* row = new SnapshotLot(name, product_, route_, step, kStart - kDay, kStart + 5 * kDay, 10,
                                9999, "PROD");
    row->SetStepEntryTime(time);
    row->SetEquipment(equipment_);
    row->SetEvent(event, time);
    Model().AddSnapshotLot(row);
    Model().AppendToList(row);
    Model().RegisterLotName(name, LOT_NAME);
    return row;
  }
  // Step S3 (or another name) of R1 with two alternative members S3A and
  // S3B.
  Step* AddStepWithMembers(const std::string& main_name = "S3") {
    Step* main = AddStep(main_name, "STAGE_C");
    for (const std::string& name : {main_name + "A", main_name + "B"}) {
      auto* member = new Step(name, route_);
      member->SetStepType(Step::kSubStep);
      member->SetEquipmentGroup(group_);
      member->SetStage(main->GetStage());
      Model().AddStep(member);
      main->AddSubStep(member);
      member->SetGroupStep(main);
    }
    return main;
  }
  // The group arrivals waiting in the event list, in event order.
  static std::vector<std::pair<std::string, int64_t>> Arrivals() {
    std::vector<std::pair<std::string, int64_t>> arrivals;
    for (SimEvent* ev : TakeEvents(LOT_TO_MACHSET_EVENT)) {
      arrivals.emplace_back(ev->as<LotToMachSetData>().lot->GetName(), ev->time);
    }
    return arrivals;
  }
};

TEST_F(LotReleaseStartTest, WaitingLotJoinsEachMemberOfItsStepAtTheStart) {
  Step* step = AddStepWithMembers();
  AddWip("W1", step, WipLotState::Waiting, kStart - kHour);
  AddWip("W2", step2_, WipLotState::Waiting, kStart + kHour);
  Build();
  // Arrivals from before the run wait for its start; the lot at its first
  // member, a child lot at the second.
  EXPECT_EQ(Arrivals(), (std::vector<std::pair<std::string, int64_t>>{
                            {"W1", kStart}, {"W1", kStart}, {"W2", kStart + kHour}}));
  EXPECT_EQ(CountRecords(StatEventType::START_LOT_EVENT), 2u);
  EXPECT_EQ(CountRecords(StatEventType::START_TRAVELLING_EVENT), 3u);
  const std::vector<Lot*> lots = ProductLots();
  ASSERT_EQ(lots.size(), 2u);  // child lots are not entered on their own
  for (const Lot* lot : lots) {
    if (lot->GetName() != "W1") continue;
    EXPECT_EQ(lot->GetStepId(), step->ViewSubSteps()[0]->GetId());
    ASSERT_EQ(lot->ViewChildren().size(), 1u);
    EXPECT_EQ(lot->ViewChildren()[0]->GetStepId(), step->ViewSubSteps()[1]->GetId());
  }
  // Entered without workload, counted once at their stages.
  EXPECT_EQ(FactoryState::Get()->GetStageLotCount(step->GetStage()->GetId()), 1);
  EXPECT_EQ(FactoryState::Get()->GetStageLotCount(step2_->GetStage()->GetId()), 1);
}

TEST_F(LotReleaseStartTest, InProcessLotIsHandedToItsMachine) {
  auto* row = new WipLot(fab_, "P", product_, kStart - kDay, kStart + kDay, kStart - kHour,
                         kStart - kHour, kStart - kHour, 10, step1_, equipment_,
                         WipLotState::InProcess);
  Model().AddWipLot(row);
  Model().AppendToList(row);
  Build();
  EXPECT_TRUE(Arrivals().empty());
  ASSERT_EQ(ProductLots().size(), 1u);
  std::vector<StatEventType> types;
  for (const StatRecord* record : AllRecords()) types.push_back(record->type_);
  EXPECT_EQ(types, (std::vector<StatEventType>{StatEventType::START_LOT_EVENT,
                                               StatEventType::START_TRAVELLING_EVENT}));
  EXPECT_EQ(AllRecords()[0]->time_, kStart - kDay);
  EXPECT_EQ(AllRecords()[1]->time_, kStart - kHour);
}

// Kanban K over S1..S2 holds one lot. A lot in process at S1, or standing
// at S2, is inside K from the start; lots waiting at S1 are not: they take K
// at dispatch like any arriving lot, so the second never runs inside a full
// kanban.
TEST_F(LotReleaseStartTest, StartOfRunLotsAreInsideAKanbanOnlyPastItsStart) {
  struct Row {
    const char* name;
    int step;  // 1 or 2
    WipLotState state;
  };
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::string> inside;
    int32_t free_slots;
  };
  const Case cases[] = {
      {"two lots waiting at the start step",
       {{"W1", 1, WipLotState::Waiting}, {"W2", 1, WipLotState::Waiting}},
       {},
       1},
      {"a lot waiting at a covered step", {{"W", 2, WipLotState::Waiting}}, {"W"}, 0},
      {"a lot in process at the start step", {{"P", 1, WipLotState::InProcess}}, {"P"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto* kanban = new Kanban("K", route_, step1_, step2_, 1);
    Model().AddKanban(kanban);
    Model().AddKanbanName("K", kanban);
    Model().AppendToList(kanban);
    Model().AddKanbanStartingAt(step1_, kanban);
    Model().AddKanbanEndingAt(step2_, kanban);
    Model().AddKanbanOfRoute(route_, kanban);
    Model().SetOption(OPTION_KANBAN, true);
    for (const Row& row : c.rows) {
      Step* step = row.step == 1 ? step1_ : step2_;
      if (row.state == WipLotState::Waiting) {
        AddWip(row.name, step, WipLotState::Waiting, kStart - kHour);
        continue;
      }
      auto* wip = new WipLot(fab_, row.name, product_, kStart - kDay, kStart + kDay,
                             kStart - kHour, kStart - kHour, kStart - kHour, 10, step, equipment_,
                             row.state);
      Model().AddWipLot(wip);
      Model().AppendToList(wip);
    }
    Build();
    std::vector<std::string> inside;
    for (const Lot* lot : ProductLots()) {
      if (lot->IsInKanban("K")) inside.push_back(lot->GetName());
    }
    std::sort(inside.begin(), inside.end());
    EXPECT_EQ(inside, c.inside);
    EXPECT_EQ(manager_->GetKanbanFreeSlots("K"), c.free_slots);
  }
}

TEST_F(LotReleaseStartTest, SnapshotLotsResumeTheirMove) {
  AddSnapshot("TRAVEL", step1_, SnapshotEvent::START_TRAVEL, kStart + 60);
  AddSnapshot("ARRIVE", step1_, SnapshotEvent::ARRIVAL, kStart + 120);
  AddSnapshot("UNLOAD_LAST", step2_, SnapshotEvent::START_UNLOAD, kStart + 180);
  AddSnapshot("UNLOAD", step1_, SnapshotEvent::START_UNLOAD, kStart + 240);
  Build();
  // No travel-time entry: the travelling lot arrives at the event time. The
  // lot unloading at its route's last step goes to no group, the one at S1
  // goes on to S2.
  EXPECT_EQ(Arrivals(), (std::vector<std::pair<std::string, int64_t>>{
                            {"TRAVEL", kStart + 60}, {"ARRIVE", kStart + 120},
                            {"UNLOAD", kStart + 240}}));
  EXPECT_EQ(ProductLots().size(), 4u);
  for (const Lot* lot : ProductLots()) {
    if (lot->GetName() == "UNLOAD") {
      EXPECT_EQ(lot->GetStepId(), step2_->GetId());
    }
    if (lot->GetName() == "UNLOAD_LAST") {
      EXPECT_EQ(lot->GetStepId(), step2_->GetId());
    }
  }
}

TEST_F(LotReleaseStartTest, SnapshotLotUnloadingFromTheLastStepLeavesAsItsUnloadEnds) {
  struct Case {
    const char* name;
    int64_t event_time;
    int64_t leaves;  // the unload takes 120 s; nothing leaves before the run
  };
  const Case cases[] = {
      {"unload during the run", kStart + 180, kStart + 300},
      {"unload ending before the run", kStart - 600, kStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetUnloadTime(Constant(120));
    AddSnapshot("LAST", step2_, SnapshotEvent::START_UNLOAD, c.event_time);
    Build();
    EXPECT_TRUE(RunRelease(c.leaves - 1).empty());
    ASSERT_EQ(ProductLots().size(), 1u);
    EXPECT_EQ(CountRecords(StatEventType::LOT_COMPLETE_ROUTE_EVENT), 0u);

    EXPECT_TRUE(RunRelease(c.leaves).empty());
    EXPECT_TRUE(ProductLots().empty());
    const std::vector<const StatRecord*> records = AllRecords();
    ASSERT_EQ(RecordTypes(), (std::vector<StatEventType>{StatEventType::START_LOT_EVENT,
                                                         StatEventType::LOT_COMPLETE_ROUTE_EVENT}));
    EXPECT_EQ(records[0]->time_, kStart - kDay);  // the lot's release
    EXPECT_EQ(records[1]->time_, c.leaves);
  }
}

TEST_F(LotReleaseStartTest, ALotWaitingAtEveryMemberOfItsStepEntersItsWindowOnce) {
  Step* step = AddStepWithMembers();
  auto* window = new TimeWindow("TW", route_, step1_, step, 2 * kHour, {}, {}, 7);
  Model().AddTimeWindow(window);
  Model().AppendToList(window);
  Model().AddTimeWindowOfRoute(route_, window);
  window->AddStep(step);
  for (Step* member : step->ViewSubSteps()) window->AddStep(member);
  AddWip("TWLOT", step, WipLotState::Waiting, kStart + kHour);
  Build();
  ASSERT_EQ(Arrivals().size(), 2u);  // a copy at each member
  std::vector<int32_t> entered;
  for (const StatRecord* record : AllRecords()) {
    if (record->type_ == StatEventType::START_TIME_WINDOW_EVENT ||
        record->type_ == StatEventType::TIME_WINDOW_START_MVOUT) {
      EXPECT_EQ(record->time_window_id_, window->GetId());
      entered.push_back(record->lot_id_);
    }
  }
  ASSERT_EQ(entered.size(), 2u);  // the start and the move-out, of one lot
  EXPECT_EQ(entered[0], entered[1]);
}

TEST_F(LotReleaseStartTest, SnapshotLotWaitingAtOneAlternativeWaitsAtEachUnlessChosenByRate) {
  // S3 takes every alternative, S4 one by rate; each row names the second.
  Model().SetOption(OPTION_ALTERNATIVE_BY_RATE, true);
  Step* every = AddStepWithMembers("S3");
  Step* by_rate = AddStepWithMembers("S4");
  by_rate->SetAlternativeByRate(true);
  AddSnapshot("EVERY", every->ViewSubSteps()[1], SnapshotEvent::ARRIVAL, kStart + 60);
  AddSnapshot("RATE", by_rate->ViewSubSteps()[1], SnapshotEvent::START_TRAVEL, kStart + 60);
  Build();
  std::vector<std::string> arrivals;
  for (SimEvent* ev : TakeEvents(LOT_TO_MACHSET_EVENT)) {
    const Lot* lot = ev->as<LotToMachSetData>().lot;
    EXPECT_EQ(ev->time, kStart + 60);
    arrivals.push_back(lot->GetName() + "@" + Model().GetStep(lot->GetStepId())->GetName());
  }
  std::sort(arrivals.begin(), arrivals.end());
  EXPECT_EQ(arrivals, (std::vector<std::string>{"EVERY@S3A", "EVERY@S3B", "RATE@S4B"}));
  EXPECT_EQ(CountRecords(StatEventType::START_LOT_EVENT), 2u);
  EXPECT_EQ(CountRecords(StatEventType::START_TRAVELLING_EVENT), 3u);
}

TEST_F(LotReleaseStartTest, SnapshotLotsTravelTheTimeOfTheirTravelEntry) {
  // The table's travel entries keep the minutes in their first value and 0
  // in their second.
  auto* here = new Location("BAY1");
  auto* there = new Location("BAY2");
  Model().AddLocation(here);
  Model().AddLocation(there);
  equipment_->SetLocation(here);
  auto* far_group = new EquipmentGroup(there, fab_, "G2");
  Model().AddEquipmentGroup(far_group);
  Model().AppendToList(far_group);
  step1_->SetEquipmentGroup(far_group);
  step2_->SetEquipmentGroup(far_group);
  Model().SetTravelTime(here, there, Model().MakeDistribution("0", 600.0, 0.0));
  AddSnapshot("TRAVEL", step1_, SnapshotEvent::START_TRAVEL, kStart + 60);
  AddSnapshot("UNLOAD", step1_, SnapshotEvent::START_UNLOAD, kStart + 240);
  Build();
  EXPECT_EQ(Arrivals(), (std::vector<std::pair<std::string, int64_t>>{
                            {"TRAVEL", kStart + 660}, {"UNLOAD", kStart + 840}}));
}

// A snapshot row carries its lot's whole quantity, 10 wafers here. At a step
// that samples 4 the restart runs the sample and keeps the other 6 aside
// until the step ends, whatever move the row resumes, as the run before the
// snapshot did; the lot's start still counts every wafer.
TEST_F(LotReleaseStartTest, SnapshotLotAtASampledStepRunsTheSampleAndKeepsTheRest) {
  struct Case {
    const char* name;
    bool wip_row;  // a wip row in process instead of a snapshot row
    SnapshotEvent event;
    bool at_members;  // the row names S3B of S3, whose two members both sample
    int sampling_size;
    int runs;   // the wafers each lot placed runs
    int aside;  // its saved quantity, 0 for none
  };
  const Case cases[] = {
      {"travelling", false, SnapshotEvent::START_TRAVEL, false, 4, 4, 10},
      {"arrived", false, SnapshotEvent::ARRIVAL, false, 4, 4, 10},
      {"arrived at one of every member", false, SnapshotEvent::ARRIVAL, true, 4, 4, 10},
      {"loading", false, SnapshotEvent::START_LOAD, false, 4, 4, 10},
      {"processing", false, SnapshotEvent::START_PROCESS, false, 4, 4, 10},
      {"unloading, sampled at the next step", false, SnapshotEvent::START_UNLOAD, false, 4, 4,
       10},
      {"a sample no smaller than the lot", false, SnapshotEvent::START_PROCESS, false, 10, 10, 0},
      // The row of the wip table names the wafers on the equipment.
      {"wip row in process", true, SnapshotEvent::START_PROCESS, false, 4, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    step1_->SetSampling(Constant(1), c.sampling_size);
    step2_->SetSampling(Constant(1), c.sampling_size);
    Step* at = step1_;
    if (c.at_members) {
      Step* main = AddStepWithMembers();
      for (Step* member : main->ViewSubSteps()) member->SetSampling(Constant(1), c.sampling_size);
      at = main->ViewSubSteps()[1];
    }
    if (c.wip_row) {
      auto* row = new WipLot(fab_, "L", product_, kStart - kDay, kStart + kDay, kStart - kHour,
                             kStart - kHour, kStart - kHour, 10, at, equipment_,
                             WipLotState::InProcess);
      Model().AddWipLot(row);
      Model().AppendToList(row);
    } else {
      AddSnapshot("L", at, c.event, kStart + 60);
    }
    Build();
    ASSERT_EQ(ProductLots().size(), 1u);
    std::vector<const Lot*> placed{ProductLots()[0]};
    for (const Lot* child : placed[0]->ViewChildren()) placed.push_back(child);
    ASSERT_EQ(placed.size(), c.at_members ? 2u : 1u);
    for (const Lot* lot : placed) {
      EXPECT_EQ(lot->GetQuantity(), c.runs);
      EXPECT_EQ(lot->GetSavedQuantity(), c.aside);
    }
    EXPECT_EQ(CountRecords(StatEventType::START_LOT_EVENT), 1u);
    EXPECT_EQ(CountRecords(StatEventType::START_TRAVELLING_EVENT), placed.size());
    for (const StatRecord* record : AllRecords()) {
      if (record->type_ == StatEventType::START_LOT_EVENT) {
        EXPECT_EQ(record->wafer_qty_, 10);
      } else if (record->type_ == StatEventType::START_TRAVELLING_EVENT) {
        EXPECT_EQ(record->wafer_qty_, c.runs);
        EXPECT_EQ(record->total_wafer_qty_, 10);
      }
    }
  }
}

TEST_F(LotReleaseStartTest, WindowExpiriesOfAStartOfRunLot) {
  // Window over S1..S2 without trigger times and with one priority.
  auto* window = new TimeWindow("TW", route_, step1_, step2_, 2 * kHour, {}, {5}, 7);
  Model().AddTimeWindow(window);
  Model().AppendToList(window);
  Model().AddTimeWindowOfRoute(route_, window);
  window->AddStep(step2_);
  AddWip("TWLOT", step2_, WipLotState::Waiting, kStart + kHour);  // TW_START_TIME 0
  Build();
  std::vector<SimEvent*> expiries = TakeEvents(TIME_WINDOW_EXPIRE_EVENT);
  ASSERT_EQ(expiries.size(), 3u);
  Lot* lot = nullptr;
  for (SimEvent* ev : expiries) {
    EXPECT_EQ(ev->time, kStart + 3 * kHour);  // ARRIVAL_TIME + limit for every level
    lot = ev->as<TimeWindowExpireData>().lot;
  }
  EXPECT_TRUE(manager_->HasPendingLotEvents(lot, TIME_WINDOW_EXPIRE_EVENT));
  EXPECT_EQ(lot->GetTimeWindowEntryTime(window->GetId()), kStart + kHour);

  for (SimEvent* ev : expiries) {
    Release().setSimTime(ev->time);
    Release().handleEvent(ev);
  }
  std::vector<std::pair<StatEventType, int>> written;
  std::vector<int64_t> times;
  for (const StatRecord* record : AllRecords()) {
    if (record->time_window_id_ == window->GetId()) {
      written.emplace_back(record->type_, record->tw_priority_);
      times.push_back(record->time_);
    }
  }
  // The window's start and move-out, at the time the window began, with the
  // window's priority; then levels 0, 1, 2 with priorities 5, then 9999 for
  // the levels without one.
  EXPECT_EQ(written, (std::vector<std::pair<StatEventType, int>>{
                         {StatEventType::START_TIME_WINDOW_EVENT, 7},
                         {StatEventType::TIME_WINDOW_START_MVOUT, 7},
                         {StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT, 5},
                         {StatEventType::TIME_WINDOW_CRITICAL_EVENT, 9999},
                         {StatEventType::TIME_WINDOW_CRITICAL_2_EVENT, 9999}}));
  ASSERT_EQ(times.size(), 5u);
  EXPECT_EQ(times[0], kStart + kHour);
  EXPECT_EQ(times[1], kStart + kHour);
  EXPECT_TRUE(lot->HasTimeWindowKind(window->GetId(), 0));
  EXPECT_EQ(lot->GetMinTimeWindowPriority(), 5);
  EXPECT_FALSE(manager_->HasPendingLotEvents(lot, TIME_WINDOW_EXPIRE_EVENT));
}

TEST_F(LotReleaseStartTest, CancelledExpiryDoesNothing) {
  auto* window = new TimeWindow("TW", route_, step1_, step2_, kHour, {}, {}, 7);
  Model().AddTimeWindow(window);
  Model().AppendToList(window);
  Model().AddTimeWindowOfRoute(route_, window);
  AddWip("TWLOT", step2_, WipLotState::Waiting, kStart);
  Build();
  std::vector<SimEvent*> expiries = TakeEvents(TIME_WINDOW_EXPIRE_EVENT);
  ASSERT_EQ(expiries.size(), 3u);
  manager_->CancelLotEventsFor(expiries[0]->as<TimeWindowExpireData>().lot, window);
  for (SimEvent* ev : expiries) {
    Release().setSimTime(ev->time);
    Release().handleEvent(ev);
  }
  EXPECT_EQ(CountRecords(StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT), 0u);
}

}  // namespace

}  // namespace lot_release_initial_lots_test
