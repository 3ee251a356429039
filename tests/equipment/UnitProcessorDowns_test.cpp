// Downs and usage counters of a unit tool: a down that waits for a short
// queue, for the work in process or for the next up; an unscheduled down
// that interrupts; the down and up pair; counters that call maintenance.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MachineTestSupport.h"
#include "equipment/UnitProcessor.h"
#include "factory/EquipmentState.h"
#include "model/Distribution.h"
#include "model/DownKind.h"
#include "model/EquipmentCounter.h"
#include "model/Recipe.h"

namespace unit_processor_downs_test {

namespace {

// Reads a unit tool's reaction to downs and counters from three places: the equipment state, the
// events left in the queue and the statistics records.
class UnitProcessorDownsTest : public MachineTest {
 protected:
  // The cast is not checked at run time, so it relies on the fixture having built a UnitProcessor.
  // The tests call it only after Build().
  UnitProcessor& Unit() { return static_cast<UnitProcessor&>(BuiltMachine()); }
  int State() { return manager_->GetEquipmentState(equipment_); }

  // A planned down of 1200 s. It may be put off until `latest` while the queue holds at least
  // `threshold` lots, and it can start once fewer are waiting.
  SimEvent* Planned(int id, int64_t latest, int threshold) {
    return PlannedDownEvent(DownOf(DOWN_SD, 1200), id, latest, threshold);
  }
  // The down may strike only between `from` and `to`. The event is made with the tool's current
  // time, so the clock has to be set before this is called.
  SimEvent* Unscheduled(int id, int64_t from, int64_t to) {
    return UnscheduledDownEvent(DownOf(DOWN_UD, 1200), id, from, to, Unit().GetSimTime(), 0);
  }
  // The queued events of the type addressed to the tool, as (time, down id);
  // the queue is emptied.
  std::vector<std::pair<int64_t, int>> Taken(uint32_t type) {
    std::vector<std::pair<int64_t, int>> found;
    for (SimEvent* ev : TakeEvents(type)) {
      // Events for other targets, such as the machine group, are dropped here and are gone from
      // the queue as well. A test that needs several event types has to drain the queue itself.
      if (ev->targetId == Unit().getId()) found.emplace_back(ev->time, ev->GetDownId());
    }
    return found;
  }
  // The records keep their number in one of two fields: counter records in counter_value_, down
  // and up records in thp_. The flag selects which one is read.
  std::vector<double> ValuesOf(StatEventType type, bool counter) {
    std::vector<double> values;
    for (const StatRecord* r : RecordsOfType(type)) {
      values.push_back(counter ? r->counter_value_ : r->thp_);
    }
    return values;
  }
};

TEST_F(UnitProcessorDownsTest, IdleToolPostponesAPlannedDownOnlyWhileItsQueueIsLong) {
  struct Case {
    int queued;
    bool postponed;
  };
  // With a threshold of 3, five queued lots put the down off, while two let it start at once.
  for (const Case c : {Case{5, true}, Case{2, false}}) {
    SCOPED_TRACE(c.queued);
    // The fixture is set up once per test, so each case renews it by hand. Otherwise the lots and
    // downs of the previous case would still be there. The last SetUp is matched by the
    // framework's own TearDown.
    TearDown();
    SetUp();
    Build();
    for (int i = 0; i < c.queued; ++i) QueueLot("Q" + std::to_string(i), step1_, kStart);
    const int64_t now = kStart + 60;
    // The clock is set directly instead of running the events up to this time, so the tool is
    // still idle and its lots are still queued when the down arrives.
    Unit().setSimTime(now);
    Hand(Planned(7, now + 7200, 3), now);
    // The arrival is recorded in both cases, whether or not the down is put off.
    EXPECT_EQ(ValuesOf(StatEventType::SCHEDULED_DOWN_EVENT, false), std::vector<double>{-1.0});
    EXPECT_EQ(Unit().CountLatestDowns(), c.postponed ? 1u : 0u);
    // The down's arrival wakes neither the tool nor its group.
    EXPECT_FALSE(Unit().inEndOfStep());
    EXPECT_FALSE(manager_->GetMachineSet(group_->GetId())->inEndOfStep());
    using Downs = std::vector<std::pair<int64_t, int>>;
    const Downs expected = c.postponed ? Downs{} : Downs{{now, 7}};
    EXPECT_EQ(Taken(MACH_DOWN_EVENT), expected);
  }
}

TEST_F(UnitProcessorDownsTest, APostponedDownStartsOnceAProcessEndLeavesTheQueueShort) {
  equipment_->SetCapacity(1);
  SetStepTimes(step1_, 600, 600);
  Build();
  for (int i = 0; i < 3; ++i) QueueLot("Q" + std::to_string(i), step1_, kStart);
  Unit().setSimTime(kStart);
  // Three lots wait and the threshold is 3. A queue equal to the threshold still counts as long,
  // so the down is put off.
  Hand(Planned(7, kStart + 7200, 3), kStart);
  ASSERT_EQ(Unit().CountLatestDowns(), 1u);
  testing::internal::CaptureStdout();
  // The first lot leaves two in the queue as it starts, but the down is taken up only when that
  // lot's process ends at +600. The run has to include that second.
  RunMachineUntil(kStart, kStart + 600);
  // The line gives the present time, 600 s after the start, then the latest start, 7200 s after
  // it, the tool, the two lots waiting and the threshold of 3.
  EXPECT_NE(testing::internal::GetCapturedStdout().find(
                "PROCESS_LATEST_LOWWIP,2024-01-01 00:10:00,2024-01-01 02:00:00,E1,2,3\n"),
            std::string::npos);
  EXPECT_EQ(Unit().CountLatestDowns(), 0u);
  EXPECT_EQ(State(), EQUIPMENT_SD);
}

TEST_F(UnitProcessorDownsTest, DownAndUpStopProductionAndBringBackTheDownThatArrivedMeanwhile) {
  Build();
  const int64_t now = kStart + 100;
  Unit().setSimTime(now);
  SimEvent* down = Unit().createEvent(MACH_DOWN_EVENT, now, &Unit());
  SimEvent::DownDefinition definition;
  definition.duration = 1200;
  definition.downKind = DOWN_SD;
  down->SetMachDownData(definition, 3, nullptr, 300, now, "PM");
  Hand(down, now);
  EXPECT_EQ(State(), EQUIPMENT_SD);
  EXPECT_FALSE(Unit().IsProductionAllowed());
  EXPECT_EQ(RecordsOfType(StatEventType::MACH_DOWN_EVENT).size(), 1u);

  // A second down during the down waits for the up, with the overlap line.
  testing::internal::CaptureStdout();
  // The tool is already down, so this down goes to the pending list and not to the postponed ones.
  // It arrives at +150, which is the 00:02:30 of the printed line.
  Hand(Planned(4, now + 50, 2), now + 50);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "2024-01-01 00:02:30,E1,Latest Down is set but overalap machine down state, please "
            "check the down duration\n");
  EXPECT_EQ(Unit().CountPendingDowns(), 1u);

  SimEvent* up = Unit().createEvent(MACH_UP_EVENT, now + 1200, &Unit());
  // The up carries the id, kind and name of the down it ends: 3, DOWN_SD and "PM".
  up->SetMachUpData(3, nullptr, nullptr, 300, DOWN_SD, "PM");
  Hand(up, now + 1200);
  EXPECT_EQ(State(), EQUIPMENT_IDLE);
  // The tool is idle again, yet the up alone does not allow production.
  EXPECT_FALSE(Unit().IsProductionAllowed());
  EXPECT_EQ(ValuesOf(StatEventType::MACH_UP_EVENT, false), std::vector<double>{1.0});
  EXPECT_EQ(Unit().CountPendingDowns(), 0u);
  // The waiting down comes back as a new planned event at the time of the up, +1200, and not at
  // the +50 when it first arrived. It keeps its id, 4.
  EXPECT_EQ(Taken(PLAN_MACH_SCHEDULE_DOWN), (std::vector<std::pair<int64_t, int>>{{now + 1200, 4}}));
}

TEST_F(UnitProcessorDownsTest, BusyToolLetsAPlannedDownWaitButAnUnscheduledOneInterrupts) {
  struct Case {
    int type;
    int64_t at;  // after the start of the process
    int state;
    std::vector<std::pair<int64_t, int>> downs;  // MACH_DOWN_EVENT
    std::vector<std::pair<int64_t, int>> again;  // the down re-issued
  };
  // The planned down lets the 3600 s process finish: the tool turns to pending down and the event
  // is issued again for +3600. An unscheduled one inside its window queues the down at once, and
  // the state still reads busy because that event has not been handled yet. At +21 the window is
  // over, so the down is dropped and not issued again.
  const std::vector<Case> cases = {
      {PLAN_MACH_SCHEDULE_DOWN, 10, EQUIPMENT_PENDING_DOWN, {}, {{kStart + 3600, 5}}},
      // The rule is active from +10 to +20, ends included.
      {MACH_UNSCHEDULE_DOWN, 10, EQUIPMENT_BUSY, {{kStart + 10, 5}}, {}},
      {MACH_UNSCHEDULE_DOWN, 20, EQUIPMENT_BUSY, {{kStart + 20, 5}}, {}},
      {MACH_UNSCHEDULE_DOWN, 21, EQUIPMENT_BUSY, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    TearDown();
    SetUp();
    equipment_->SetCapacity(1);
    SetStepTimes(step1_, 3600, 3600);
    Build();
    Lot* lot = QueueLot("A", step1_, kStart);
    RunMachineUntil(kStart, kStart + 1);
    ASSERT_EQ(State(), EQUIPMENT_BUSY);
    Unit().setSimTime(kStart + c.at);
    SimEvent* ev = c.type == PLAN_MACH_SCHEDULE_DOWN ? Planned(5, kStart, 0)
                                                     : Unscheduled(5, kStart + 10, kStart + 20);
    // True only for the two unscheduled cases inside the window. The one at +21 expects no down,
    // so its process must go on undisturbed.
    const bool interrupts = !c.downs.empty() && c.type == MACH_UNSCHEDULE_DOWN;
    Hand(ev, kStart + c.at);
    EXPECT_EQ(State(), c.state);
    EXPECT_EQ(Unit().CountPendingDowns(), 0u);
    std::vector<SimEvent*> rejoins;
    std::vector<std::pair<int64_t, int>> downs;
    std::vector<std::pair<int64_t, int>> again;
    // The queue is drained in one pass because several event types are compared. Taking them one
    // type at a time would empty the queue at the first call.
    while (!PriorityQ::isEmpty()) {
      SimEvent* queued = PriorityQ::removeTop();
      if (queued->targetId != Unit().getId()) continue;
      if (queued->type == LOT_REJOIN_QUEUE_EVENT) rejoins.push_back(queued);
      if (queued->type == MACH_DOWN_EVENT) downs.emplace_back(queued->time, queued->GetDownId());
      if (queued->type == static_cast<uint32_t>(c.type)) {
        again.emplace_back(queued->time, queued->GetDownId());
      }
      // An interrupted process leaves its completion event in the queue, marked as cancelled,
      // instead of removing it. Whoever takes it out has to look at the mark.
      if (queued->type == LOT_COMPLETE_PROCESS_EVENT) {
        EXPECT_EQ(queued->isCancelled(), interrupts);
      }
    }
    EXPECT_EQ(downs, c.downs);
    EXPECT_EQ(again, c.again);
    // The interrupted lot goes back to the queue exactly once; in the other cases it stays on the
    // tool.
    ASSERT_EQ(rejoins.size(), interrupts ? 1u : 0u);
    if (interrupts) {
      EXPECT_EQ(rejoins[0]->as<LotRejoinData>().lot, lot);
      EXPECT_EQ(rejoins[0]->as<LotRejoinData>().flag, 1);
    }
  }
}

TEST_F(UnitProcessorDownsTest, APlannedDownMeetingALoadWaitsForTheFixedProcessTime) {
  // The process time is drawn between 1000 and 3000 s; its fixed value is
  // 2000. The down's estimate of the free time must not draw (a draw would
  // move every later process time of the tool).
  equipment_->SetCapacity(1);
  equipment_->SetEquipmentType(2);
  variables_.push_back(
      std::make_unique<RandomVariable>(std::make_shared<UniformVariable>(1000, 3000)));
  variables_.back()->SetNominalValue(2000);
  RandomVariable* process = variables_.back().get();
  // The same variable fills two of the time slots, so either one gives a draw between 1000 and
  // 3000 and a fixed value of 2000.
  time_entries_.push_back(std::make_unique<EquipmentTime>(nullptr, nullptr, nullptr, nullptr,
                                                          nullptr, process, process, nullptr,
                                                          nullptr));
  // The table is looked up by equipment id, then product id, then stage id. The default product
  // and stage are used as keys here.
  auto table = std::make_shared<EquipmentTimeTable>();
  (*table)[equipment_->GetId()][Model().GetDefaultProduct()->GetId()]
          [Model().GetDefaultStage()->GetId()] = time_entries_.back().get();
  step1_->SetEquipmentTimeTable(table, nullptr);
  // A constant load time of 600 s keeps the tool loading when the down arrives at +10.
  variables_.push_back(std::make_unique<RandomVariable>(600.0));
  equipment_->SetLoadTime(variables_.back().get());
  Build();
  QueueLot("A", step1_, kStart);
  RunMachineUntil(kStart, kStart + 1);
  ASSERT_EQ(State(), EQUIPMENT_BUSY);
  ASSERT_TRUE(TakeEvents(LOT_COMPLETE_PROCESS_EVENT).empty()) << "still loading";
  Unit().setSimTime(kStart + 10);
  Hand(Planned(5, kStart, 0), kStart + 10);
  EXPECT_EQ(State(), EQUIPMENT_PENDING_DOWN);
  // The down returns at +2010: the present +10 plus the fixed 2000. The 590 s of loading still
  // left are not added. A drawn process time would give a different value on most runs.
  EXPECT_EQ(Taken(PLAN_MACH_SCHEDULE_DOWN),
            (std::vector<std::pair<int64_t, int>>{{kStart + 10 + 2000, 5}}));
}

TEST_F(UnitProcessorDownsTest, CounterCallsMaintenanceAtItsLimitAndStartsAgain) {
  struct Case {
    double high;
    StatEventType trigger;
    std::vector<double> counted;
    double left;
  };
  // The unscheduled down interrupts the third lot as it starts; with no
  // duration the tool is up again at once and the lot counts anew.
  const std::vector<Case> cases = {
      {5, StatEventType::COUNTER_TRIGGER_SD_EVENT, {1, 2, 3}, 0.0},
      {3, StatEventType::COUNTER_TRIGGER_UD_EVENT, {1, 2, 3, 1}, 1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high);
    TearDown();
    SetUp();
    equipment_->SetCapacity(1);
    SetStepTimes(step1_, 600, 600);
    EquipmentCounter counter("CNT", equipment_, nullptr, Model().GetDefaultRecipe(), 1.0,
                             EquipmentCounter::kPerLot, 3, c.high, 0, nullptr, nullptr, 0.0, 0);
    // Counted per batch: nothing on a unit tool.
    EquipmentCounter batches("BAT", equipment_, nullptr, Model().GetDefaultRecipe(), 1.0,
                             EquipmentCounter::kPerBatch, 1, 1, 0, nullptr, nullptr, 0.0, 0);
    equipment_->AddCounter(&counter);
    equipment_->AddCounter(&batches);
    Build();
    for (int i = 0; i < 3; ++i) QueueLot("L" + std::to_string(i), step1_, kStart);
    // Lots are counted as their process starts, at 0, 600 and 1200, so the third is already in
    // when the run stops one second before its end at 1800.
    RunMachineUntil(kStart, kStart + 3 * 600 - 1);
    std::vector<double> cnt;
    for (const StatRecord* r : RecordsOfType(StatEventType::INCREASE_COUNTER_EVENT)) {
      if (r->counter_name_ == "CNT") cnt.push_back(r->counter_value_);
    }
    EXPECT_EQ(cnt, c.counted);
    // The trigger is recorded with the value that reached the limit, 3, and the reset with the 0
    // it starts from again.
    EXPECT_EQ(ValuesOf(c.trigger, true), std::vector<double>{3});
    EXPECT_EQ(ValuesOf(StatEventType::RESET_COUNTER_EVENT, true), std::vector<double>{0});
    EXPECT_EQ(Unit().GetCounterValue(&counter), c.left);
    // Its limits are 1, so a single count would already have called maintenance. It has a value,
    // 0, unlike a counter for which the tool keeps none.
    EXPECT_EQ(Unit().GetCounterValue(&batches), 0.0);
  }
}

TEST_F(UnitProcessorDownsTest, CountersCountOnlyTheirRecipeInTheirUnitAndShareAValueByName) {
  equipment_->SetCapacity(1);
  SetStepTimes(step1_, 600, 600);
  Recipe* const own = Model().FindOrAddRecipe("RC1");
  Recipe* const other = Model().FindOrAddRecipe("RC2");
  struct Case {
    const char* name;
    Recipe* recipe;
    int unit;
    double rate;
    double initial;
  };
  // Kept in the equipment's list order; two records of "WAF" share a value.
  const std::vector<Case> cases = {
      {"NONE", nullptr, EquipmentCounter::kPerLot, 1.0, 0},  // no recipe: never counts
      {"WAF", Model().GetDefaultRecipe(), EquipmentCounter::kPerWafer, 2.0, 10},
      {"SEC", own, EquipmentCounter::kPerSecond, 0.01, 0},
      {"OTHER", other, EquipmentCounter::kPerLot, 1.0, 0},  // another recipe
      {"WAF", own, EquipmentCounter::kPerLot, 1.0, 500},    // the first's initial wins
  };
  std::vector<std::unique_ptr<EquipmentCounter>> counters;
  for (const Case& c : cases) {
    // Limits of 1e9 are far out of reach, so no maintenance resets the values while they are being
    // compared.
    counters.push_back(std::make_unique<EquipmentCounter>(c.name, equipment_, nullptr, c.recipe,
                                                          c.rate, c.unit, 1e9, 1e9, c.initial,
                                                          nullptr, nullptr, 0.0, 0));
    equipment_->AddCounter(counters.back().get());
  }
  Build();
  for (int i = 0; i < 2; ++i) {
    Lot* lot = QueueLot("L" + std::to_string(i), step1_, kStart);
    // The lots run recipe RC1. The counter set to the default recipe counts them all the same,
    // while the one for RC2 does not.
    lot->SetPosition(route_->GetId(), step1_->GetId(), own->GetId(), group_->GetId());
  }
  RunMachineUntil(kStart, kStart + 2 * 600 - 1);
  std::vector<std::pair<std::string, double>> counted;
  for (const StatRecord* r : RecordsOfType(StatEventType::INCREASE_COUNTER_EVENT)) {
    counted.emplace_back(r->counter_name_.Str(), r->counter_value_);
  }
  // 25 wafers at 2 each, 600 s at 0.01, one lot at 1, per lot in list order.
  const std::vector<std::pair<std::string, double>> expected = {
      {"WAF", 60}, {"SEC", 6}, {"WAF", 61}, {"WAF", 111}, {"SEC", 12}, {"WAF", 112}};
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(Unit().GetCounterValue(counters[1].get()), 112.0);
  // No value at all, rather than 0, is the answer for a counter that does not apply to the recipes
  // run here.
  EXPECT_EQ(Unit().GetCounterValue(counters[0].get()), std::nullopt);
  EXPECT_EQ(Unit().GetCounterValue(counters[3].get()), std::nullopt);
}

// The tool keeps what it counts from the equipment's counter list: a record
// added to the list after the tool counted is counted from the next lot on,
// and one of a name already counted shares that value.
TEST_F(UnitProcessorDownsTest, CounterAddedAfterCountingCountsFromTheNextLot) {
  equipment_->SetCapacity(1);
  SetStepTimes(step1_, 600, 600);
  auto counter = [&](const char* name) {
    return std::make_unique<EquipmentCounter>(name, equipment_, nullptr,
                                              Model().GetDefaultRecipe(), 1.0,
                                              EquipmentCounter::kPerLot, 1e9, 1e9, 0, nullptr,
                                              nullptr, 0.0, 0);
  };
  const auto first = counter("A");
  const auto added = counter("B");
  const auto same_name = counter("A");
  equipment_->AddCounter(first.get());
  Build();
  QueueLot("L0", step1_, kStart);
  // Stops one second before L0 ends, so L0 has been counted once and is still in process when the
  // two records are added.
  RunMachineUntil(kStart, kStart + 600 - 1);
  equipment_->AddCounter(added.get());
  equipment_->AddCounter(same_name.get());
  QueueLot("L1", step1_, kStart + 600);
  RunMachineUntil(kStart + 600, kStart + 2 * 600 - 1);
  std::vector<std::pair<std::string, double>> counted;
  for (const StatRecord* r : RecordsOfType(StatEventType::INCREASE_COUNTER_EVENT)) {
    counted.emplace_back(r->counter_name_.Str(), r->counter_value_);
  }
  // L0 counts the first record to 1. L1 then goes through the list in order: "A" to 2, the new "B"
  // to 1, and the second "A" record raises the shared value to 3.
  const std::vector<std::pair<std::string, double>> expected = {
      {"A", 1}, {"A", 2}, {"B", 1}, {"A", 3}};
  EXPECT_EQ(counted, expected);
  EXPECT_EQ(Unit().GetCounterValue(same_name.get()), 3.0);
}

}  // namespace

}  // namespace unit_processor_downs_test
