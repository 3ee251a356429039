// Downs of the cluster tools: a chamber's down by the chamber's state, its
// filing for maintenance and its up; a down of the whole tool held for the
// queue, waiting for the lots, or interrupting them; the chambers and the
// production flag around it; the chambers a lot loses and takes back before
// its processing.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClusterTestSupport.h"
#include "equipment/ClusterProcessor.h"
#include "factory/EquipmentState.h"
#include "kernel/RunStop.h"
#include "model/Chamber.h"
#include "model/Distribution.h"
#include "model/DownKind.h"
#include "model/OperatorGroup.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Shift.h"

namespace cluster_tool_downs_test {

namespace {

// E1 as a cluster tool with chambers C1, C2 and C5 (positions 1, 2, 5): all
// three in G1, C1 and C2 also in G2. The wildcard recipe runs on all three
// at 1.0 and on C1 and C2 at 0.5.
class ClusterToolDownsTest : public ClusterTestBase {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    equipment_->SetProcessorType(4);
    AddChamberLayout();
    step1_->SetRecipe(Model().FindOrAddRecipe("RC1"));
    Recipe* any = Model().GetDefaultRecipe();
    equipment_->AddOperatingMode(any, 204800, 1.0);  // C1, C2, C5
    equipment_->AddOperatingMode(any, 196608, 0.5);  // C1, C2
    equipment_->BuildOperatingModes();
    LPManager::setEndTime(kStart + 30 * kDay);
  }
  void TearDown() override {
    taken_.clear();
    MachineTest::TearDown();
  }
  ClusterTool& BuildTool(int processor_type = 4) {
    equipment_->SetProcessorType(processor_type);
    Build();
    FactoryState::Get()->RemoveEquipmentFromGroup(nullptr, equipment_, group_);
    JoinLayoutGroups();
    return Tool();
  }
  int State() { return manager_->GetEquipmentState(equipment_); }

  // Down events addressed to the tool, 600 s long; a null chamber is the
  // whole tool.
  SimEvent* Planned(Chamber* chamber, int id, int kind, int64_t latest = 0, int threshold = 0) {
    return PlannedDownEvent(DownOf(kind, 600, chamber), id, latest, threshold);
  }
  SimEvent* Unscheduled(Chamber* chamber, int id, int kind, int64_t latest = 0,
                        int threshold = 0) {
    return UnscheduledDownEvent(DownOf(kind, 600, chamber), id, kStart - kDay, kStart + 30 * kDay,
                           latest, threshold);
  }
  SimEvent* Down(Chamber* chamber, int id, int kind, OperatorGroup* operators = nullptr) {
    SimEvent* ev = Tool().createEvent(MACH_DOWN_EVENT, Tool().GetSimTime(), &Tool());
    SimEvent::DownDefinition definition = DownOf(kind, 600, chamber);
    definition.group = operators;
    definition.operatorQuantity = operators != nullptr ? 1 : 0;
    ev->SetMachDownData(definition, id, nullptr, 300, Tool().GetSimTime(), "REPAIR");
    return ev;
  }
  SimEvent* Up(Chamber* chamber, int id, int kind) {
    SimEvent* ev = Tool().createEvent(MACH_UP_EVENT, Tool().GetSimTime(), &Tool());
    ev->SetMachUpData(id, nullptr, chamber, 300, kind, "REPAIR");
    return ev;
  }
  // The events of the type addressed to the tool, as (time, chamber name or
  // "-"), oldest first. The event list is emptied into a side list the
  // calls for other types read from.
  std::vector<std::pair<int64_t, std::string>> Taken(uint32_t type) {
    while (!PriorityQ::isEmpty()) taken_.push_back(PriorityQ::removeTop());
    std::vector<std::pair<int64_t, std::string>> found;
    std::vector<SimEvent*> rest;
    for (SimEvent* ev : taken_) {
      if (ev->type != type || ev->targetId != Tool().getId()) {
        rest.push_back(ev);
        continue;
      }
      Chamber* chamber = nullptr;
      if (type == PLAN_MACH_SCHEDULE_DOWN) chamber = ev->as<ScheduledDownData>().chamber;
      if (type == MACH_UNSCHEDULE_DOWN) chamber = ev->as<UnscheduledDownData>().chamber;
      if (type == MACH_DOWN_EVENT) chamber = ev->as<MachDownData>().chamber;
      if (type == MACH_UP_EVENT) chamber = ev->as<MachUpData>().chamber;
      found.emplace_back(ev->time, chamber != nullptr ? chamber->GetName() : "-");
    }
    taken_ = std::move(rest);
    return found;
  }
  // (group id, chamber C1 recorded, value) of the records of the type.
  std::vector<std::pair<int, double>> GroupsAndValues(StatEventType type) {
    std::vector<std::pair<int, double>> found;
    for (const StatRecord* r : RecordsOfType(type)) found.emplace_back(r->eqpt_group_id_, r->thp_);
    return found;
  }

  using Timed = std::vector<std::pair<int64_t, std::string>>;
  std::vector<SimEvent*> taken_;
};

const ChamberMask kC1 = ChamberMask::FromText("1");

// ---------------------------------------------------------------------------
// Chamber downs
// ---------------------------------------------------------------------------

// Each case puts C1 into a state (held by `holders` lots), hands it a down
// announcement at now and reads what follows.
TEST_F(ClusterToolDownsTest, ChamberAnnouncementByChamberState) {
  struct Case {
    const char* name;
    int state;
    int holders;
    bool unscheduled;
    int state_after;
    bool starts;             // MACH_DOWN_EVENT for C1 at now
    bool reannounced;        // copy at the chamber's free time (now + 1: no lot)
    bool put_aside;          // waits in the chamber's pending downs
  };
  const Case cases[] = {
      {"idle, planned", EQUIPMENT_IDLE, 0, false, EQUIPMENT_IDLE, true, false, false},
      {"idle, unscheduled", EQUIPMENT_IDLE, 0, true, EQUIPMENT_IDLE, true, false, false},
      {"busy, planned", EQUIPMENT_BUSY, 1, false, EQUIPMENT_PENDING_DOWN, false, true, false},
      {"busy, unscheduled", EQUIPMENT_BUSY, 1, true, EQUIPMENT_BUSY, true, false, false},
      {"pending down, still held", EQUIPMENT_PENDING_DOWN, 1, false, EQUIPMENT_PENDING_DOWN,
       false, true, false},
      {"pending down, no lot left", EQUIPMENT_PENDING_DOWN, 0, false, EQUIPMENT_IDLE, true, false,
       false},
      {"pending down, unscheduled", EQUIPMENT_PENDING_DOWN, 1, true, EQUIPMENT_PENDING_DOWN,
       true, false, false},
      {"down, planned", EQUIPMENT_SD, 0, false, EQUIPMENT_SD, false, false, true},
      {"down, unscheduled", EQUIPMENT_UD, 0, true, EQUIPMENT_UD, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool();
    for (int i = 0; i < c.holders; ++i) tool.OccupyChambers(kC1);
    tool.SetChamberState(c1_, c.state);
    const int64_t now = kStart + 100;
    tool.setSimTime(now);
    Hand(c.unscheduled ? Unscheduled(c1_, 5, DOWN_SD) : Planned(c1_, 5, DOWN_SD), now);
    EXPECT_EQ(tool.GetChamberState(c1_), c.state_after);
    EXPECT_EQ(Taken(MACH_DOWN_EVENT), (c.starts ? Timed{{now, "C1"}} : Timed{}));
    EXPECT_EQ(Taken(PLAN_MACH_SCHEDULE_DOWN),
              (c.reannounced ? Timed{{now + 1, "C1"}} : Timed{}));
    SimEvent* aside = tool.TakePendingChamberDown(c1_);
    EXPECT_EQ(aside != nullptr, c.put_aside);
    if (aside != nullptr) {
      EXPECT_EQ(aside->time, now);
    }
    EXPECT_EQ(RecordsOfType(StatEventType::SCHEDULED_DOWN_EVENT).size(), 1u);
    EXPECT_EQ(RecordsOfType(StatEventType::SCHEDULED_DOWN_EVENT)[0]->chamber_ids_[0],
              c1_->GetId());
    // The tool as a whole is not touched.
    EXPECT_EQ(State(), EQUIPMENT_IDLE);
  }
}

TEST_F(ClusterToolDownsTest, APendingDownChamberTakesNoFurtherLot) {
  ClusterTool& tool = BuildTool();
  tool.OccupyChambers(kC1);
  tool.SetChamberOpen(c1_, true);  // its lot's interval ended
  EXPECT_EQ(tool.GetEquipmentGroupChamberMask(group_).ToText(), "110010000000000000");
  Hand(Planned(c1_, 5, DOWN_SD), kStart + 100);
  EXPECT_EQ(tool.GetEquipmentGroupChamberMask(group_).ToText(), "010010000000000000");
  // Still working for the lot that holds it.
  EXPECT_TRUE(FactoryState::Get()->IsChamberUp(c1_));
  EXPECT_EQ(tool.GetAvailableChamberMask(nullptr).ToText(), "110010000000000000");
}

TEST_F(ClusterToolDownsTest, AnnouncementOnADownChamberWarnsOnlyWithAThreshold) {
  struct Case {
    int processor_type;
    bool unscheduled;
    int threshold;
    bool warned;
  };
  const Case cases[] = {{4, false, 2, true}, {4, false, 0, false}, {4, true, 2, true},
                        {5, false, 2, true}, {5, true, 2, false}};
  const std::string warning =
      "2024-01-01 00:01:40,E1,Latest Down is set but overalap machine down state, please check "
      "the down duration\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.processor_type << "/" << c.unscheduled << "/"
                                    << c.threshold);
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool(c.processor_type);
    tool.SetChamberState(c1_, EQUIPMENT_UD);
    tool.setSimTime(kStart + 100);
    SimEvent* ev = c.unscheduled ? Unscheduled(c1_, 5, DOWN_SD, kStart + 900, c.threshold)
                                 : Planned(c1_, 5, DOWN_SD, kStart + 900, c.threshold);
    testing::internal::CaptureStdout();
    Hand(ev, kStart + 100);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.warned ? warning : "");
    EXPECT_NE(tool.TakePendingChamberDown(c1_), nullptr);
  }
}

// The start and end records go to the groups the chamber is in; their value
// is the wildcard recipe's factor on the chambers that still work (C2 and
// C5 have no mode: their share of the chambers, 2/3).
TEST_F(ClusterToolDownsTest, ChamberDownAndUpRecordPerGroupOfTheChamber) {
  struct Case {
    const char* name;
    bool c1;  // else C5
    int kind;
    int state;
    bool counts_as_working;
    StatEventType start_type;
    StatEventType end_type;
    bool in_g2;
    double value;
  };
  const Case cases[] = {
      {"C1, in both groups", true, DOWN_SD, EQUIPMENT_SD, false, StatEventType::MACH_DOWN_EVENT,
       StatEventType::MACH_UP_EVENT, true, 2.0 / 3.0},
      {"C5, only in G1", false, DOWN_UD, EQUIPMENT_UD, false, StatEventType::MACH_DOWN_EVENT,
       StatEventType::MACH_UP_EVENT, false, 0.5},
      {"C5, toggle down", false, DOWN_TG, EQUIPMENT_TG, true,
       StatEventType::TOGGLE_START_IDLE_EVENT, StatEventType::TOGGLE_END_IDLE_EVENT, false, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool();
    Chamber* chamber = c.c1 ? c1_ : c5_;
    const int64_t now = kStart + 100;
    Hand(Down(chamber, 9, c.kind), now);
    EXPECT_EQ(tool.GetChamberState(chamber), c.state);
    EXPECT_EQ(FactoryState::Get()->IsChamberUp(chamber), c.counts_as_working);
    EXPECT_TRUE(tool.IsChamberAwaitingService(chamber));
    EXPECT_EQ(State(), EQUIPMENT_IDLE);
    std::vector<std::pair<int, double>> starts = {{group_->GetId(), c.value}};
    if (c.in_g2) starts.emplace_back(group2_->GetId(), c.value);
    EXPECT_EQ(GroupsAndValues(c.start_type), starts);

    // The repair starts in the next pass: no operators needed.
    tool.endOfStep();
    EXPECT_EQ(tool.CountChamberDownsAwaitingService(), 0u);
    EXPECT_EQ(Taken(MACH_UP_EVENT), (Timed{{now + 600, chamber->GetName()}}));
    EXPECT_EQ(FactoryState::Get()->GetStoredEquipmentFreeTime(equipment_), now + 600);
    EXPECT_EQ(RecordsOfType(StatEventType::CONSUME_OPERATOR_EVENT).size(), 1u);
    EXPECT_EQ(RecordsOfType(StatEventType::RELEASE_OPERATOR_EVENT).size(), 1u);

    // The up: idle and open again, every chamber works at 1.0.
    tool.SetChamberOpen(chamber, false);
    Hand(Up(chamber, 9, c.kind), now + 600);
    EXPECT_EQ(tool.GetChamberState(chamber), EQUIPMENT_IDLE);
    EXPECT_TRUE(tool.IsChamberOpen(chamber));
    EXPECT_TRUE(FactoryState::Get()->IsChamberUp(chamber));
    std::vector<std::pair<int, double>> ends = starts;
    for (auto& entry : ends) entry.second = 1.0;
    EXPECT_EQ(GroupsAndValues(c.end_type), ends);
    // A chamber's up delays no production.
    EXPECT_TRUE(TakeEvents(DELAY_PRODUCTION_EVENT).empty());
  }
}

TEST_F(ClusterToolDownsTest, ASecondDownWaitsForTheFirstsUpAndIsAnnouncedThen) {
  ClusterTool& tool = BuildTool();
  const int64_t now = kStart + 100;
  Hand(Down(c1_, 1, DOWN_UD), now);
  Hand(Planned(c1_, 2, DOWN_SD), now + 50);
  EXPECT_TRUE(Taken(MACH_DOWN_EVENT).empty());
  Hand(Up(c1_, 1, DOWN_UD), now + 600);
  const std::vector<SimEvent*> again = TakeEvents(PLAN_MACH_SCHEDULE_DOWN);
  ASSERT_EQ(again.size(), 1u);
  EXPECT_EQ(again[0]->time, now + 600);
  EXPECT_EQ(again[0]->GetDownId(), 2);
  EXPECT_EQ(tool.TakePendingChamberDown(c1_), nullptr);
}

TEST_F(ClusterToolDownsTest, ASecondDownFiledBeforeTheRepairIsDropped) {
  ClusterTool& tool = BuildTool();
  auto* operators = new OperatorGroup("MAINT");  // off duty: the first waits
  Model().AddOperatorGroup(operators);
  const int64_t now = kStart + 100;
  Hand(Down(c1_, 1, DOWN_UD, operators), now);
  testing::internal::CaptureStdout();
  Hand(Down(c1_, 2, DOWN_UD, operators), now + 5);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            std::to_string(now + 5) + "same chamber down twice before servicing C1 eqt: E1\n");
  EXPECT_EQ(tool.CountChamberDownsAwaitingService(), 1u);
}

// The maintenance group works in shift DAY; NIGHT has no such group. The
// last shift to have started decides.
TEST_F(ClusterToolDownsTest, ChamberRepairWaitsForItsOperatorsOnTheLastShift) {
  struct Case {
    const char* name;
    std::vector<const char*> shifts;  // started in this order
    bool repaired;
  };
  const Case cases[] = {{"DAY last", {"NIGHT", "DAY"}, true},
                        {"NIGHT last", {"DAY", "NIGHT"}, false},
                        {"no shift", {}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto* operators = new OperatorGroup("MAINT");
    Model().AddOperatorGroup(operators);
    auto* other = new OperatorGroup("OTHER");
    Model().AddOperatorGroup(other);
    auto* day = new Shift("DAY", kStart, kStart + kDay);
    day->AddOperatorGroup(operators);
    Model().AddShift(day);
    auto* night = new Shift("NIGHT", kStart, kStart + kDay);
    night->AddOperatorGroup(other);
    Model().AddShift(night);
    ClusterTool& tool = BuildTool();
    for (const char* name : c.shifts) {
      if (std::string(name) == "DAY") manager_->StartShift(day, operators, 1);
      if (std::string(name) == "NIGHT") manager_->StartShift(night, other, 1);
    }
    Hand(Down(c1_, 1, DOWN_UD, operators), kStart + 100);
    tool.endOfStep();
    EXPECT_EQ(tool.CountChamberDownsAwaitingService(), c.repaired ? 0u : 1u);
    EXPECT_EQ(Taken(MACH_UP_EVENT).size(), c.repaired ? 1u : 0u);
    if (c.repaired) {
      EXPECT_EQ(manager_->GetOperatorAvailable(operators), 0);
    }
  }
}

TEST_F(ClusterToolDownsTest, AFiledChamberThatIsNotDownStopsTheRun) {
  ClusterTool& tool = BuildTool();
  auto* operators = new OperatorGroup("MAINT");  // off duty: checked all the same
  Model().AddOperatorGroup(operators);
  Hand(Down(c1_, 1, DOWN_UD, operators), kStart + 100);
  tool.SetChamberState(c1_, EQUIPMENT_IDLE);
  const StopResult r = runExpectingStop([&] { tool.endOfStep(); });
  EXPECT_EQ(r.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(r.output, std::to_string(kStart + 100) +
                          " Chamber Processor SchedMaintenanceChamber inconsistent state, only "
                          "down state E1, chamber C1\n");
}

// ---------------------------------------------------------------------------
// Downs of the whole tool
// ---------------------------------------------------------------------------

TEST_F(ClusterToolDownsTest, IdleToolHoldsItsDownForTheQueueUntilTheLatestStart) {
  struct Case {
    int threshold;
    int queued;
    int64_t latest;  // after now
    bool held;
  };
  const Case cases[] = {{3, 5, 7200, true}, {3, 2, 7200, false}, {0, 1, 7200, true},
                        {0, 0, 7200, false}, {3, 5, 0, false}};
  for (const Case& c : cases) {
    for (bool unscheduled : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.threshold << "/" << c.queued << "/" << c.latest << "/"
                                      << unscheduled);
      TearDown();
      SetUp();
      ClusterTool& tool = BuildTool();
      for (int i = 0; i < c.queued; ++i) QueueLot("Q" + std::to_string(i), step1_, kStart);
      const int64_t now = kStart + 60;
      tool.setSimTime(now);
      SimEvent* ev = unscheduled ? Unscheduled(nullptr, 7, DOWN_SD, now + c.latest, c.threshold)
                                 : Planned(nullptr, 7, DOWN_SD, now + c.latest, c.threshold);
      Hand(ev, now);
      EXPECT_EQ(tool.CountLatestDowns(), c.held ? 1u : 0u);
      EXPECT_EQ(Taken(MACH_DOWN_EVENT), (c.held ? Timed{} : Timed{{now, "-"}}));
    }
  }
}

TEST_F(ClusterToolDownsTest, PlannedDownOnABusyToolWaitsForItsFreeTime) {
  ClusterTool& tool = BuildTool();
  tool.ConsumeCapacity();
  const int64_t now = kStart + 60;
  Hand(Planned(nullptr, 7, DOWN_SD), now);
  EXPECT_EQ(State(), EQUIPMENT_PENDING_DOWN);
  EXPECT_EQ(FactoryState::Get()->GetEquipmentStateText(equipment_), "PENDING_DOWN");
  EXPECT_EQ(Taken(PLAN_MACH_SCHEDULE_DOWN), (Timed{{now + 1, "-"}}));
  EXPECT_TRUE(Taken(MACH_DOWN_EVENT).empty());
}

TEST_F(ClusterToolDownsTest, UnscheduledDownOnABusyToolCancelsTheLotEventsAndStartsAtOnce) {
  ClusterTool& tool = BuildTool();
  Lot* lot = QueueLot("L1", step1_, kStart);
  tool.ConsumeCapacity();
  tool.OccupyChambers(kC1);
  const int64_t now = kStart + 60;
  tool.setSimTime(now);
  SimEvent* process = tool.createEvent(LOT_COMPLETE_PROCESS_EVENT, now + 500, &tool);
  process->SetLotProcessData(lot, nullptr, 1.0, "100000000000000000");
  SimObj::schedule(process);
  tool.AddLotPendingEvent(lot, process);
  Hand(Unscheduled(nullptr, 7, DOWN_UD), now);
  EXPECT_TRUE(process->isCancelled());
  EXPECT_EQ(Taken(MACH_DOWN_EVENT), (Timed{{now, "-"}}));
  EXPECT_EQ(FactoryState::Get()->GetEquipmentIdleStart(equipment_), now);
}

TEST_F(ClusterToolDownsTest, UnscheduledDownBeforeTheStartOnABusyToolStopsTheRun) {
  ClusterTool& tool = BuildTool();
  tool.ConsumeCapacity();
  SimEvent* ev = Unscheduled(nullptr, 7, DOWN_UD);
  tool.setSimTime(kStart - 10);
  ev->time = kStart - 10;
  const StopResult r = runExpectingStop([&] { tool.handleEvent(ev); });
  EXPECT_EQ(r.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(r.output, "Equipment Warm Start: Currently the equipment is busy: E1\n");
}

TEST_F(ClusterToolDownsTest, EquipmentDownEmptiesTheChambersThatAreNotDownThemselves) {
  for (int processor_type : {4, 5}) {
    SCOPED_TRACE(processor_type);
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool(processor_type);
    tool.OccupyChambers(ChamberMask::FromText("11"));  // C1, C2 busy
    tool.SetChamberState(c2_, EQUIPMENT_PENDING_DOWN);
    tool.SetChamberState(c5_, EQUIPMENT_ENG);
    const int64_t now = kStart + 100;
    Hand(Down(nullptr, 3, DOWN_UD), now);
    EXPECT_EQ(State(), EQUIPMENT_UD);
    for (Chamber* chamber : {c1_, c2_}) {
      EXPECT_EQ(tool.GetChamberState(chamber), EQUIPMENT_IDLE);
      EXPECT_EQ(tool.GetChamberUseCount(chamber), 0);
      EXPECT_TRUE(tool.IsChamberOpen(chamber));
    }
    EXPECT_EQ(tool.GetChamberState(c5_), EQUIPMENT_ENG);
    EXPECT_EQ(GroupsAndValues(StatEventType::MACH_DOWN_EVENT),
              (std::vector<std::pair<int, double>>{{group_->GetId(), 0.0},
                                                   {group2_->GetId(), 0.0}}));
    EXPECT_EQ(tool.IsProductionAllowed(), processor_type == 5);

    // A down announced meanwhile starts with the up.
    Hand(Planned(nullptr, 4, DOWN_SD), now + 10);
    EXPECT_EQ(tool.CountPendingDowns(), 1u);
    TakeEvents(MACH_UP_EVENT);
    Hand(Up(nullptr, 3, DOWN_UD), now + 600);
    EXPECT_EQ(State(), EQUIPMENT_IDLE);
    EXPECT_EQ(Taken(PLAN_MACH_SCHEDULE_DOWN), (Timed{{now + 600, "-"}}));
  }
}

TEST_F(ClusterToolDownsTest, ProductionResumesAfterTheDelayOnlyOnAClusterTool) {
  for (int processor_type : {4, 5}) {
    SCOPED_TRACE(processor_type);
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool(processor_type);
    const int64_t now = kStart + 100;
    Hand(Down(nullptr, 3, DOWN_SD), now);
    TakeEvents(MACH_DOWN_EVENT);
    Hand(Up(nullptr, 3, DOWN_SD), now + 600);
    // The up's value: the wildcard recipe on every working chamber.
    EXPECT_EQ(GroupsAndValues(StatEventType::MACH_UP_EVENT),
              (std::vector<std::pair<int, double>>{{group_->GetId(), 1.0},
                                                   {group2_->GetId(), 1.0}}));
    const std::vector<SimEvent*> delays = TakeEvents(DELAY_PRODUCTION_EVENT);
    if (processor_type == 5) {
      EXPECT_TRUE(delays.empty());
      EXPECT_TRUE(tool.IsProductionAllowed());
      continue;
    }
    ASSERT_EQ(delays.size(), 1u);
    EXPECT_EQ(delays[0]->time, now + 900);
    EXPECT_FALSE(tool.IsProductionAllowed());
    Hand(delays[0], now + 900);
    EXPECT_TRUE(tool.IsProductionAllowed());
  }
}

// ---------------------------------------------------------------------------
// A chamber down before the lot's processing
// ---------------------------------------------------------------------------

// L1 starts on C1 to C3 with a 600 s load, at the last step of its route, so
// that it leaves the factory after its unload. C3 breaks down for 1200 s at
// the start, before L1's processing; L1 goes on with C1 and C2 and takes C3
// back at its up, while it is processing.
class ClusterChamberLossTest : public ClusterPhaseTest {
 protected:
  enum class Phase { kWaitingToLoad, kLoading, kWaitingToProcess };

  Lot* LotIn(Phase phase) {
    variables_.push_back(
        std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(600.0)));
    equipment_->SetLoadTime(variables_.back().get());
    SetStepTimes(step2_, 3600, 3000);
    BuildTool();
    Lot* lot = phase == Phase::kWaitingToProcess ? LoadedLot("L1", kAll) : StartedLot("L1", kAll);
    lot->SetPosition(route_->GetId(), step2_->GetId(), recipe_->GetId(), group_->GetId());
    if (phase == Phase::kLoading) {
      EndInstantAt(kStart);
      EXPECT_EQ(EventTimes(LOT_COMPLETE_LOAD_EVENT), std::vector<int64_t>{kStart + 600});
    }
    return lot;
  }
  void BreakDown(Chamber* chamber, int64_t time) {
    ClusterTool& tool = Tool();
    SimEvent* ev = tool.createEvent(MACH_DOWN_EVENT, time, &tool);
    ev->SetMachDownData(DownOf(DOWN_UD, 1200, chamber), 1, nullptr, 0, time, "BREAK");
    Hand(ev, time);
  }
  std::vector<int> UseCounts() {
    std::vector<int> counts;
    for (Chamber* chamber : chambers_) counts.push_back(Tool().GetChamberUseCount(chamber));
    return counts;
  }
};

TEST_F(ClusterChamberLossTest, AChamberLostBeforeProcessingIsGivenBackAndCanGoDownLater) {
  struct Case {
    const char* name;
    Phase phase;
  };
  const Case cases[] = {
      {"waiting to load", Phase::kWaitingToLoad},
      {"loading", Phase::kLoading},
      {"waiting to process", Phase::kWaitingToProcess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    Lot* lot = LotIn(c.phase);
    ClusterTool& tool = Tool();
    Chamber* c3 = chambers_[2];
    BreakDown(c3, kStart);
    EXPECT_EQ(UseCounts(), (std::vector<int>{1, 1, 0}));
    // Use counts only: the chambers' records are for a lot in process.
    EXPECT_TRUE(RecordsOfType(StatEventType::UPDATE_CHAMBER_STR_EVENT).empty());

    // The lot processes, takes C3 back at its up, ends and leaves.
    RunMachineUntil(kStart, kStart + 4 * 3600);
    EXPECT_FALSE(FactoryState::Get()->OwnsLot(lot));  // destroyed: not read any more
    EXPECT_EQ(RecordsOfType(StatEventType::CONSUME_EXTRA_CHAMBER_EVENT).size(), 1u);
    EXPECT_EQ(RecordsOfType(StatEventType::LOT_COMPLETE_PROCESS_EVENT).size(), 1u);
    EXPECT_EQ(UseCounts(), (std::vector<int>{0, 0, 0}));
    for (Chamber* chamber : chambers_) EXPECT_EQ(tool.GetChamberState(chamber), EQUIPMENT_IDLE);

    // A planned down of C3 on the empty tool starts at once.
    const int64_t now = kStart + 4 * 3600;
    tool.setSimTime(now);
    Hand(PlannedDownEvent(DownOf(DOWN_SD, 600, c3), 2, 0, 0), now);
    EXPECT_EQ(EventTimes(MACH_DOWN_EVENT), std::vector<int64_t>{now});
    EXPECT_TRUE(EventTimes(PLAN_MACH_SCHEDULE_DOWN).empty());
  }
}

}  // namespace

}  // namespace cluster_tool_downs_test
