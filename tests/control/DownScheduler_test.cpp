// The down scheduler: when a failure falls, the events and records of the
// planned downs, failures and capacity-reduction buckets it sends at build
// time, and the repairs it starts once maintenance operators are free.
#include "control/DownScheduler.h"

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "../equipment/MachineTestSupport.h"
#include "factory/EquipmentState.h"
#include "kernel/RunStop.h"
#include "model/CapacityReduction.h"
#include "model/OperatorGroup.h"
#include "model/ScheduledDown.h"
#include "model/Shift.h"
#include "model/UnscheduledDown.h"

namespace down_scheduler_test {

namespace {

// The failure search as a plain walk, one pass per step, for the inputs
// where the walk ends quickly.
std::optional<int64_t> WalkToFailure(int64_t start, double f, int64_t run_start,
                                     int64_t rule_start, int64_t rule_end) {
  int64_t t = start;
  for (int pass = 0; pass < 1000000; ++pass) {
    // Adding in double and cutting back to whole seconds drops the fraction at each step: from 95
    // a step of 60.5 gives 155, and a step of 1.7 moves only one second a pass.
    t = static_cast<int64_t>(static_cast<double>(t) + f);
    // Both ends of the rule's window count as inside, and a failure must also not fall before the
    // run starts.
    if (t >= run_start && t >= rule_start && t <= rule_end) return t;
    // A step below one second is cut off entirely by the cast, so without the extra second the
    // walk would stand still. With a step of 0.4 from 95 it tries 95, 96 and so on, and returns
    // 120 when the rule starts there.
    if (f < 1) t += 1;
    if (t > rule_end) return std::nullopt;
  }
  // The pass limit turns an endless walk into a test failure instead of a hang.
  ADD_FAILURE() << "walk did not end";
  return std::nullopt;
}

// The closed calculation must agree with the walk for each mix of draw, start and rule end. The
// run starts at 100 and the rule at 120, so the rule start is the later, binding bound.
TEST(DownSchedulerFailureTime, MatchesTheStepByStepWalk) {
  const double draws[] = {0.0, 0.4, 1.0, 1.7, 59.0, 60.5, 3600.0};
  // The starts lie before the run, at its start, beyond the shortest rule end of 130, and one
  // second before the end at 1000.
  const int64_t starts[] = {0, 95, 100, 150, 999};
  for (double f : draws) {
    for (int64_t start : starts) {
      for (int64_t rule_end : {int64_t{130}, int64_t{1000}, int64_t{5000}}) {
        SCOPED_TRACE("F=" + std::to_string(f) + " start=" + std::to_string(start) +
                     " end=" + std::to_string(rule_end));
        EXPECT_EQ(DownScheduler::FailureTime(start, f, 100, 120, rule_end),
                  WalkToFailure(start, f, 100, 120, rule_end));
      }
    }
  }
}

// Expected values are written out here because the walk is no usable reference: casting NaN or a
// double beyond the int64_t range is undefined, and a far start would exhaust its pass limit.
TEST(DownSchedulerFailureTime, DrawsTheWalkCouldNotHandle) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    const char* what;
    int64_t start;
    double f;
    int64_t rule_end;
    std::optional<int64_t> expected;
  };
  // Where a failure is expected at once, it comes at the latest of start, run start and rule
  // start: 120 from a start of 50, but 130 from a start of 130, which is already inside the
  // window.
  const Case cases[] = {
      // A step below a second fails at the first second of the window, at
      // once, however far before it the start lies.
      {"zero draw from far before", -4000000000LL, 0.0, 5000, 120},
      {"negative draw", 130, -0.5, 5000, 130},
      {"draw of minus one", 130, -1.0, 5000, 130},
      {"very negative draw", 50, -1e9, 5000, 120},
      {"not a number", 50, std::nan(""), 5000, 120},
      // One step of k seconds: no walk of two billion passes.
      {"one-second steps from far before", -4000000000LL, 1.0, 5000, 120},
      {"step lands past the end", 100, 4000.0, 1000, std::nullopt},
      {"step beyond 64 bits", 100, 1e30, kMax, std::nullopt},
      {"sum beyond 64 bits", kMax - 10, 100.0, kMax, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(DownScheduler::FailureTime(c.start, c.f, 100, 120, c.rule_end), c.expected);
  }
}

// The period is taken off once and not as a remainder, so an offset may still exceed the period:
// 7800 - 3600 leaves 4200, where a modulo would give 600.
TEST(DownSchedulerBucketOffset, WrapsADrawBeyondThePeriodOnce) {
  EXPECT_EQ(DownScheduler::BucketOffset(600, 3600), 600);
  EXPECT_EQ(DownScheduler::BucketOffset(4200, 3600), 600);    // 70 min: 10 min in
  EXPECT_EQ(DownScheduler::BucketOffset(7800, 3600), 4200);   // 130 min: 70 min in
  // A draw equal to the period already wraps, to the very start of it.
  EXPECT_EQ(DownScheduler::BucketOffset(3600, 3600), 0);
}

// Fixture for the tests that need a built factory. Downs and rules are added to the model and to
// E1 before Build(), because the scheduler sends its first events while the run is being built.
class DownSchedulerTest : public MachineTest {
 protected:
  // The pointer stays valid as more variables are added, since the vector moves only the
  // unique_ptrs and not what they point to. Where a rule draws a time from it, the value is in
  // minutes.
  RandomVariable* Constant(double value) {
    variables_.push_back(
        std::make_unique<RandomVariable>(std::make_shared<ConstantVariable>(value)));
    return variables_.back().get();
  }
  // The down may start up to an hour after its planned start and lasts 1800 s. It has to be known
  // to both the model and the equipment.
  ScheduledDown* Planned(int64_t start, const std::string& kind, const std::string& name) {
    auto* down = new ScheduledDown(start, start, start + 3600, 1800, nullptr, 1.0, 1, kind, name, 0);
    Model().AddScheduledDown(down);
    equipment_->AddScheduledDown(nullptr, down);
    return down;
  }
  DownScheduler& Downs() { return *manager_->GetDownScheduler(); }

  // A MACH_DOWN_EVENT of E1 as the equipment hands it over.
  SimEvent* BegunDown(int down_id, int64_t time, OperatorGroup* group, int quantity) {
    Machine& machine = BuiltMachine();
    SimEvent* ev = machine.createEvent(MACH_DOWN_EVENT, time, &machine);
    SimEvent::DownDefinition definition;
    definition.duration = 600;
    definition.group = group;
    // With half the duration, operators are needed for 300 of the 600 s.
    definition.operatorFraction = 0.5;
    definition.operatorQuantity = quantity;
    definition.downKind = DOWN_UD;
    ev->SetMachDownData(definition, down_id, nullptr, 0, time, "REPAIR");
    return ev;
  }
  // Pending downs are worked off in endOfStep(), not when they are added. The time is set first
  // because the scheduler's messages carry it, not the time of the down's event.
  void EndInstant(int64_t time) {
    Downs().setSimTime(time);
    Downs().endOfStep();
  }

  // Owns the variables to which the rules hold plain pointers, so they must last as long as the
  // test.
  std::vector<std::unique_ptr<RandomVariable>> variables_;
};

TEST_F(DownSchedulerTest, PlannedDownsGoToTheEquipmentWithIdsFromZero) {
  Planned(kStart - 60, "SD", "BEFORE");  // before the run: skipped, no id
  Planned(kStart + 100, "UD", "BREAK");
  Planned(kStart + 200, "ENG", "CHECK");
  Build();
  std::vector<SimEvent*> unscheduled = TakeEvents(MACH_UNSCHEDULE_DOWN);
  ASSERT_EQ(unscheduled.size(), 1u);
  EXPECT_EQ(unscheduled[0]->time, kStart + 100);
  EXPECT_EQ(unscheduled[0]->GetDownId(), 0);
  EXPECT_EQ(unscheduled[0]->GetUnscheduledDownName(), "BREAK");
  EXPECT_EQ(unscheduled[0]->targetId, BuiltMachine().getId());
  const UnscheduledDownData& data = unscheduled[0]->as<UnscheduledDownData>();
  EXPECT_EQ(data.windowStart, kStart);
  // The window is that of the run, not the down's own hour of possible starts.
  EXPECT_EQ(data.windowEnd, kStart + 30 * kDay);
  EXPECT_EQ(data.duration, 1800);
  // BREAK has id 0 and CHECK id 1. CHECK is not in the event list until BREAK has arrived, so this
  // also shows that ids are given to the whole table at build time.
  EXPECT_EQ(Downs().LastDownId(), 1);
}

// The downs in the event list, taken out with every other event, in event
// order, each with "NAME@seconds after start".
std::vector<std::pair<SimEvent*, std::string>> TakeDowns(int64_t start) {
  std::vector<std::pair<SimEvent*, std::string>> downs;
  // removeTop() hands events out in event order and returns null on an empty list, which ends the
  // loop. Events of other types are lost to the caller.
  while (SimEvent* ev = PriorityQ::removeTop()) {
    const int64_t at = ev->time - start;
    if (ev->type == PLAN_MACH_SCHEDULE_DOWN) {
      downs.emplace_back(ev, ev->GetScheduledDownName() + "@" + std::to_string(at));
    } else if (ev->type == MACH_UNSCHEDULE_DOWN) {
      downs.emplace_back(ev, ev->GetUnscheduledDownName() + "@" + std::to_string(at));
    }
  }
  return downs;
}

TEST_F(DownSchedulerTest, PlannedDownsEnterTheEventListOneAtATimeInEventOrder) {
  Planned(kStart + 300, "SD", "LAST");    // id 0
  Planned(kStart + 100, "UD", "BREAK");   // id 1: a 63 comes after the 62s of its instant
  Planned(kStart + 100, "ENG", "FIRST");  // id 2
  Planned(kStart + 100, "SD", "SECOND");  // id 3
  Build();
  std::vector<std::string> order;
  // Each round empties the list, expects a single down in it and reports that one as arrived,
  // which makes the scheduler list the next. The loop ends when an arrival lists nothing more.
  for (auto listed = TakeDowns(kStart); !listed.empty(); listed = TakeDowns(kStart)) {
    // The message may read listed[1] because it is built only on failure, and an empty list never
    // gets into the loop.
    ASSERT_EQ(listed.size(), 1u) << "also listed: " << listed[1].second;
    order.push_back(listed[0].second);
    Downs().DownArrived(equipment_, *listed[0].first);
  }
  // Time decides first, then the event type, then the id: FIRST (2) comes before SECOND (3), and
  // BREAK follows despite its lower id 1.
  EXPECT_EQ(order, (std::vector<std::string>{"FIRST@100", "SECOND@100", "BREAK@100", "LAST@300"}));
}

TEST_F(DownSchedulerTest, OnlyTheListedDownOfTheTableListsTheNextOne) {
  Planned(kStart + 100, "SD", "A");
  ScheduledDown* later = Planned(kStart + 200, "SD", "B");
  Build();
  std::vector<std::pair<SimEvent*, std::string>> listed = TakeDowns(kStart);
  ASSERT_EQ(listed.size(), 1u);
  // Kept out of the list so that its arrival can be played after that of the extra down.
  SimEvent* first = listed[0].first;
  // A down sent while the run goes on (a usage counter's) is no down of the
  // table, even with the table's down as its record.
  Downs().ScheduleDown(equipment_, nullptr, later, nullptr);
  listed = TakeDowns(kStart);
  ASSERT_EQ(listed.size(), 1u);
  // If this arrival counted as one of the table's, B would be listed before A had begun.
  Downs().DownArrived(equipment_, *listed[0].first);
  EXPECT_TRUE(TakeDowns(kStart).empty());
  // The equipment's object hands the listed one over as it takes it.
  Machine& machine = BuiltMachine();
  machine.setSimTime(first->time);
  machine.handleEvent(first);
  listed = TakeDowns(kStart);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].second, "B@200");
  // B still has the id it got at build time, although another down was sent in between.
  EXPECT_EQ(listed[0].first->GetDownId(), 1);
}

TEST_F(DownSchedulerTest, ASentDownIsCopiedIntoItsEventAndNotKept) {
  Build();
  // The two kinds travel as different event types with different data, so each has to be checked
  // for its own copy.
  for (const char* kind : {"SD", "UD"}) {
    SCOPED_TRACE(kind);
    {
      // A usage counter's down lives only as long as the call.
      const ScheduledDown down(kStart + 50, kStart + 50, kStart + 50, 900, nullptr, 1.0, 1, kind,
                               "COUNTER", 0);
      // A name passed in replaces the down's own name, COUNTER.
      const std::string name = "PM_WK";
      Downs().ScheduleDown(equipment_, nullptr, &down, &name);
    }
    const std::vector<std::pair<SimEvent*, std::string>> sent = TakeDowns(kStart);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, "PM_WK@50");
    if (sent[0].first->type == PLAN_MACH_SCHEDULE_DOWN) {
      EXPECT_EQ(sent[0].first->as<ScheduledDownData>().duration, 900);
      // The down has gone out of scope by now, so the event must carry its values and no pointer
      // to it.
      EXPECT_EQ(sent[0].first->as<ScheduledDownData>().down, nullptr);
    } else {
      EXPECT_EQ(sent[0].first->as<UnscheduledDownData>().duration, 900);
      EXPECT_EQ(sent[0].first->as<UnscheduledDownData>().definition, nullptr);
    }
  }
}

TEST_F(DownSchedulerTest, PlannedDownOfAnotherKindIsAPlannedDownEvent) {
  Planned(kStart + 200, "ENG", "CHECK");
  Build();
  std::vector<SimEvent*> planned = TakeEvents(PLAN_MACH_SCHEDULE_DOWN);
  ASSERT_EQ(planned.size(), 1u);
  EXPECT_EQ(planned[0]->time, kStart + 200);
  EXPECT_EQ(planned[0]->GetDownId(), 0);
  EXPECT_EQ(planned[0]->as<ScheduledDownData>().downKind, DOWN_ENG);
  // The start at 200 s plus the hour allowed by Planned() gives 3800 s.
  EXPECT_EQ(planned[0]->as<ScheduledDownData>().latestStart, kStart + 3800);
}

TEST_F(DownSchedulerTest, FailureOfAZeroDrawComesAtTheRuleStartAndRecordsItsGivenStart) {
  auto* rule = new UnscheduledDown(Constant(0.0), Constant(30.0), kStart + kDay,
                                   kStart + 2 * kDay, nullptr, 1.0, 1, "UD", "MTTF");
  Model().AddUnscheduledDown(rule);
  equipment_->AddUnscheduledDown(nullptr, rule);
  // A rule whose first failure lies after its end ends its chain.
  auto* late = new UnscheduledDown(Constant(5000.0), Constant(30.0), kStart, kStart + 600,
                                   nullptr, 1.0, 1, "ENG", "LATE");
  Model().AddUnscheduledDown(late);
  equipment_->AddUnscheduledDown(nullptr, late);
  Build();
  std::vector<SimEvent*> failures = TakeEvents(MACH_UNSCHEDULE_DOWN);
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0]->time, kStart + kDay);
  EXPECT_EQ(failures[0]->GetDownId(), 1);  // the rule took 0
  // The drawn repair time of 30 minutes, in seconds.
  EXPECT_EQ(failures[0]->as<UnscheduledDownData>().duration, 1800);
  EXPECT_EQ(failures[0]->as<UnscheduledDownData>().failureRule, rule);
  std::vector<const StatRecord*> generated = RecordsOfType(StatEventType::GENERATE_MACH_DOWN_EVENT);
  ASSERT_EQ(generated.size(), 1u);
  EXPECT_EQ(generated[0]->time_, kStart + kDay);
  EXPECT_EQ(generated[0]->down_id_, 1);
  EXPECT_EQ(generated[0]->down_type_, DOWN_UD);
  EXPECT_EQ(FactoryState::Get()->GetEquipmentDownStart(equipment_, DOWN_UD), kStart + kDay);

  // The next failure after the repair counts from the up: the record keeps
  // the time it was asked at.
  SimEvent* next = Downs().createEvent("test", GENERATE_MACH_DOWN_EVENT, kStart + kDay + 900,
                                       Downs().getId());
  next->SetGenerateDownData(equipment_, nullptr, rule, 1);
  Downs().setSimTime(next->time);
  Downs().handleEvent(next);
  failures = TakeEvents(MACH_UNSCHEDULE_DOWN);
  ASSERT_EQ(failures.size(), 1u);
  // The time asked at lies inside the rule's window, so a zero draw fails at that very second and
  // does not fall back to the rule start.
  EXPECT_EQ(failures[0]->time, kStart + kDay + 900);
  EXPECT_EQ(failures[0]->GetDownId(), 3);
}

TEST_F(DownSchedulerTest, BucketsLandInsideTheirPeriodAndRenewEachPeriod) {
  // The draws are 130 minutes for the offset and 15 for the duration, in a period of 60 minutes.
  // The rule itself lasts just one period, from 3600 to 7200 s.
  auto* reduction = new CapacityReduction(Constant(130.0), Constant(15.0), 60.0, kStart + 3600,
                                          kStart + 7200, nullptr, 1.0, 1, "CR", "BUCKET");
  Model().AddCapacityReduction(reduction);
  equipment_->AddCapacityReduction(nullptr, reduction);
  Build();
  std::vector<SimEvent*> buckets = TakeEvents(MACH_UNSCHEDULE_DOWN);
  ASSERT_EQ(buckets.size(), 1u);
  // 7800 s less one period is 4200 s, so the bucket falls at 7800 s, after the rule's end at 7200
  // s, and is sent all the same.
  EXPECT_EQ(buckets[0]->time, kStart + 3600 + 4200);  // 130 min: 70 min into the rule
  EXPECT_EQ(buckets[0]->GetDownId(), 0);
  EXPECT_EQ(buckets[0]->as<UnscheduledDownData>().downKind, DOWN_CR);
  EXPECT_EQ(buckets[0]->as<UnscheduledDownData>().duration, 900);
  EXPECT_EQ(buckets[0]->as<UnscheduledDownData>().windowEnd, kStart + 7200);
  ASSERT_EQ(RecordsOfType(StatEventType::GENERATE_CAP_REDUCTION_EVENT).size(), 1u);
  // The record is dated at the start of the period, not at the bucket's own time.
  EXPECT_EQ(RecordsOfType(StatEventType::GENERATE_CAP_REDUCTION_EVENT)[0]->time_, kStart + 3600);

  // The next period comes past the rule's end too: the chain ends with the run.
  SimEvent* renew = Downs().createEvent("test", GENERATE_BUCKET_DOWN, kStart + 7200, Downs().getId());
  renew->SetBucketDownData(equipment_, nullptr, reduction, 1);
  Downs().setSimTime(renew->time);
  Downs().handleEvent(renew);
  std::vector<SimEvent*> renewals = TakeEvents(GENERATE_BUCKET_DOWN);
  ASSERT_EQ(renewals.size(), 1u);
  // One period of 3600 s after the renewal at 7200 s.
  EXPECT_EQ(renewals[0]->time, kStart + 10800);
  EXPECT_EQ(renewals[0]->GetDownId(), 3);
}

TEST_F(DownSchedulerTest, RepairStartsAtTheEndOfTheInstantAndASecondDownIsDropped) {
  Build();
  const int64_t now = kStart + 500;
  // The equipment must already be in a down state when the instant ends, or the scheduler stops
  // the run.
  manager_->SetEquipmentState(equipment_, EQUIPMENT_UD);
  testing::internal::CaptureStdout();
  Downs().AddPendingDown(equipment_, BegunDown(4, now, nullptr, 1));
  Downs().AddPendingDown(equipment_, BegunDown(5, now, nullptr, 1));
  // An equipment has at most one pending down. The second is dropped as it is added and the first
  // is kept, as id 4 below confirms.
  EXPECT_EQ(Downs().CountPendingDowns(), 1u);
  EndInstant(now);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "more than one equipment is down E1 " + std::to_string(now) + "\n");
  EXPECT_EQ(Downs().CountPendingDowns(), 0u);
  std::vector<SimEvent*> ups = TakeEvents(MACH_UP_EVENT);
  ASSERT_EQ(ups.size(), 1u);
  EXPECT_EQ(ups[0]->time, now + 600);
  EXPECT_EQ(ups[0]->GetDownId(), 4);
  EXPECT_EQ(ups[0]->as<MachUpData>().downKind, DOWN_UD);
  EXPECT_EQ(ups[0]->GetMachUpName(), "REPAIR");
  EXPECT_EQ(FactoryState::Get()->GetEquipmentDownEnd(equipment_, DOWN_UD), now + 600);
  // No operators were booked: taken and released at once.
  EXPECT_EQ(RecordsOfType(StatEventType::CONSUME_OPERATOR_EVENT).size(), 1u);
  EXPECT_EQ(RecordsOfType(StatEventType::RELEASE_OPERATOR_EVENT).size(), 1u);
}

TEST_F(DownSchedulerTest, RepairWaitsUntilTheGroupHasFreeOperators) {
  auto* operators = new OperatorGroup("MAINT");
  Model().AddOperatorGroup(operators);
  auto* shift = new Shift("DAY", kStart, kStart + kDay);
  shift->AddOperatorGroup(operators);
  Model().AddShift(shift);
  Build();
  // One operator on duty against the two the repair asks for.
  manager_->StartShift(shift, operators, 1);
  manager_->SetEquipmentState(equipment_, EQUIPMENT_UD);
  const int64_t now = kStart + 500;
  Downs().AddPendingDown(equipment_, BegunDown(7, now, operators, 2));
  testing::internal::CaptureStdout();
  EndInstant(now);
  // The down stays pending and is tried again at the end of each instant, with one message per
  // failed try.
  EndInstant(now + 10);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "==Inconsistent Down==,2024-01-01 00:08:20,E1,101\n"
            "==Inconsistent Down==,2024-01-01 00:08:30,E1,101\n");
  EXPECT_TRUE(TakeEvents(MACH_UP_EVENT).empty());

  manager_->StartShift(shift, operators, 2);
  EndInstant(now + 20);
  EXPECT_EQ(TakeEvents(MACH_UP_EVENT).size(), 1u);
  // Half the repair's 600 s with two of the group's operators.
  EXPECT_EQ(manager_->GetOperatorAvailable(operators), 0);
  // The operators are still at work, since their release lies 300 s ahead.
  EXPECT_EQ(RecordsOfType(StatEventType::RELEASE_OPERATOR_EVENT).size(), 0u);
}

TEST_F(DownSchedulerTest, PendingDownOfAnEquipmentThatIsUpStopsTheRun) {
  Build();
  // The equipment was never put into a down state, which contradicts having a pending down.
  Downs().AddPendingDown(equipment_, BegunDown(1, kStart + 5, nullptr, 1));
  testing::internal::CaptureStdout();
  try {
    EndInstant(kStart + 5);
    // Reached only if endOfStep() returns normally, so a missing stop cannot pass unnoticed.
    ADD_FAILURE() << "no stop";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.code(), EXIT_CODE_FAILURE);
  }
  // Read after the try block, so that the capture is ended whether or not the stop came.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "SchedMaintenanceMachine inconsistent state, only down state\n");
}

}  // namespace

}  // namespace down_scheduler_test
