// Time windows on equipment: opening and closing with their records, the
// expiry events and their levels.
#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "MachineTestSupport.h"
#include "model/TimeWindow.h"

namespace machine_time_windows_test {

namespace {

class MachineTimeWindowsTest : public MachineTest {
 protected:
  TimeWindow* AddWindow(const std::string& name, Step* start, Step* end, int64_t constraint,
                        std::vector<int64_t> triggers, std::vector<int> priorities = {}) {
    auto* window = new TimeWindow(name, route_, start, end, constraint, std::move(triggers),
                                  std::move(priorities), 5);
    Model().AddTimeWindow(window);
    Model().AppendToList(window);
    Model().AddTimeWindowStartingAt(start, window);
    Model().AddTimeWindowEndingAt(end, window);
    return window;
  }
  // "type:lot:window:parent" of the window records, oldest first.
  static std::vector<std::string> WindowRecords() {
    std::vector<std::string> out;
    for (const StatRecord* r : Records()) {
      if (r->time_window_id_ < 0) continue;
      out.push_back(std::to_string(static_cast<int>(r->type_)) + ":" +
                    std::to_string(r->lot_id_) + ":" + std::to_string(r->time_window_id_) + ":" +
                    std::to_string(r->parent_lot_id_));
    }
    return out;
  }
};

TEST_F(MachineTimeWindowsTest, ExpiriesUseTheConstraintForMissingTriggers) {
  struct Case {
    std::vector<int64_t> triggers;
    int64_t level1;
    int64_t level2;
  };
  const Case cases[] = {
      {{}, 7200, 7200},           // no trigger: all three at the constraint
      {{3600}, 3600, 3600},       // only the first: the second follows it
      {{3600, 5400}, 3600, 5400}  // both given
  };
  for (const Case& c : cases) {
    SetUp();
    AddWindow("W", step1_, step2_, 7200, c.triggers);
    Model().SetOption(OPTION_TIME_WINDOW, true);
    ManufManager& manager = Build();
    Machine& machine = BuiltMachine();
    machine.SetSimTime(kStart + 100);
    Lot* lot = NewLot("L", step1_);
    machine.StartTimeWindows(lot);
    EXPECT_EQ(lot->GetTimeWindowEntryTime(Model().ViewAllTimeWindows()[0]->GetId()), kStart + 100);
    machine.ScheduleTimeWindowExpiries(lot);
    EXPECT_TRUE(manager.HasPendingLotEvents(lot, TIME_WINDOW_EXPIRE_EVENT));
    std::vector<std::pair<int, int64_t>> got;
    for (SimEvent* ev : TakeEvents(TIME_WINDOW_EXPIRE_EVENT)) {
      got.emplace_back(ev->as<TimeWindowExpireData>().level, ev->time - (kStart + 100));
    }
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<int, int64_t>> want = {{0, 7200}, {1, c.level1}, {2, c.level2}};
    EXPECT_EQ(got, want) << c.triggers.size() << " triggers";
    TearDown();
  }
}

TEST_F(MachineTimeWindowsTest, EveryWindowEndingAtTheStepIsRecordedAndLeavingClosesTheRest) {
  TimeWindow* opened = AddWindow("W1", step1_, step2_, 7200, {});
  TimeWindow* other = AddWindow("W2", step2_, step2_, 7200, {});
  Model().SetOption(OPTION_TIME_WINDOW, true);
  Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);
  machine.StartTimeWindows(lot);
  machine.SetLotStep(lot, step2_);
  machine.EndTimeWindows(lot, false);
  const std::string id = std::to_string(lot->GetId());
  const std::vector<std::string> want = {
      "39:" + id + ":" + std::to_string(opened->GetId()) + ":-1",
      "40:" + id + ":" + std::to_string(opened->GetId()) + ":-1",
      "40:" + id + ":" + std::to_string(other->GetId()) + ":-1"};
  EXPECT_EQ(WindowRecords(), want);
  EXPECT_FALSE(lot->HasTimeWindowEntries());

  // A lot leaving from a step where nothing ends closes its open windows
  // with the end, move-in and move-out records.
  Lot* leaver = NewLot("M", step1_);
  machine.StartTimeWindows(leaver);
  machine.EndTimeWindows(leaver, true);
  const std::vector<std::string> all = WindowRecords();
  ASSERT_EQ(all.size(), 7u);
  const std::string m = std::to_string(leaver->GetId());
  const std::string w = std::to_string(opened->GetId());
  EXPECT_EQ(all[4], "40:" + m + ":" + w + ":-1");
  EXPECT_EQ(all[5], "76:" + m + ":" + w + ":-1");
  EXPECT_EQ(all[6], "77:" + m + ":" + w + ":-1");
  EXPECT_FALSE(leaver->HasTimeWindowEntries());
}

TEST_F(MachineTimeWindowsTest, ClosingWindowsSignalTheGroupsOfTheRelatedWindowsEachTime) {
  // W1 runs from S1 (G1) to S2 (G2); W2 from S3 (G3) to S1, where W1
  // starts; W3 from S3 to S3, where W2 starts. Closing a window signals the
  // groups of every window reached that way, each window's groups once: a
  // group two windows share is signalled for both.
  EquipmentGroup* g2 = AddGroup("G2");
  EquipmentGroup* g3 = AddGroup("G3");
  step2_->SetEquipmentGroup(g2);
  Step* step3 = AddStep("S3", "STAGE_C");
  step3->SetEquipmentGroup(g3);
  TimeWindow* w1 = AddWindow("W1", step1_, step2_, 7200, {});
  w1->AddStep(step1_);
  w1->AddStep(step2_);
  TimeWindow* w2 = AddWindow("W2", step3, step1_, 7200, {});
  w2->AddStep(step3);
  w2->AddStep(step1_);
  TimeWindow* w3 = AddWindow("W3", step3, step3, 7200, {});
  w3->AddStep(step3);
  Model().SetOption(OPTION_TIME_WINDOW, true);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  const auto set_of = [&manager](const EquipmentGroup* group) {
    return manager.GetMachineSet(group->GetId())->getId();
  };
  // A new lot opens the windows starting at its step, moves to `to` and
  // closes those ending there; the group objects signalled, sorted.
  const auto signalled = [this, &machine](const Step* from, Step* to, int64_t at) {
    Lot* lot = NewLot("L" + std::to_string(at), from);
    machine.SetSimTime(at);
    machine.StartTimeWindows(lot);
    machine.SetLotStep(lot, to);
    machine.EndTimeWindows(lot, false);
    std::vector<int32_t> targets;
    for (SimEvent* ev : TakeEvents(SIGNAL_SIMOBJ_EVENT)) {
      EXPECT_EQ(ev->time, at);
      targets.push_back(ev->targetId);
    }
    std::sort(targets.begin(), targets.end());
    return targets;
  };
  const auto sorted = [](std::vector<int32_t> ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  const std::vector<int32_t> at_s2 =
      sorted({set_of(group_), set_of(g2), set_of(group_), set_of(g3), set_of(g3)});
  const std::vector<int32_t> at_s1 = sorted({set_of(group_), set_of(g3), set_of(g3)});

  TakeEvents(SIGNAL_SIMOBJ_EVENT);  // the build's own wake-ups

  // The same step at two instants, then the other steps.
  EXPECT_EQ(signalled(step1_, step2_, kStart + 10), at_s2);
  EXPECT_EQ(signalled(step1_, step2_, kStart + 20), at_s2);
  EXPECT_EQ(signalled(step3, step1_, kStart + 30), at_s1);
  EXPECT_EQ(signalled(step3, step3, kStart + 40), std::vector<int32_t>{set_of(g3)});
}

// A lot sent to a step with alternatives waits there as a family: the lot
// (the head) in one queue, a copy in each other. An expiry, whether the
// head's or a copy's, marks every one of them, but only the head is in the
// window's statistics, so only the head's record is written.
TEST_F(MachineTimeWindowsTest, AnExpiryMarksTheWholeFamilyAndRecordsTheHeadAlone) {
  struct Case {
    const char* name;
    int expiring;  // 0: the head, 1: a copy, -1: a lot without copies
    int level;
    int type;
  };
  const Case cases[] = {
      {"head, limit", 0, 0, static_cast<int>(StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT)},
      {"head, trigger", 0, 1, static_cast<int>(StatEventType::TIME_WINDOW_CRITICAL_EVENT)},
      {"copy, trigger", 1, 1, static_cast<int>(StatEventType::TIME_WINDOW_CRITICAL_EVENT)},
      {"copy, second trigger", 1, 2,
       static_cast<int>(StatEventType::TIME_WINDOW_CRITICAL_2_EVENT)},
      {"alone, limit", -1, 0,
       static_cast<int>(StatEventType::TIME_WINDOW_CONSTRAINT_EXCEED_EVENT)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    TimeWindow* window = AddWindow("W", step1_, step2_, 7200, {3600, 5400}, {2, 3, 4});
    Model().SetOption(OPTION_TIME_WINDOW, true);
    ManufManager& manager = Build();
    Machine& machine = BuiltMachine();
    Lot* head = NewLot("P", step1_);
    std::vector<Lot*> family = {head};
    if (c.expiring >= 0) {
      family.push_back(manager.CreateChildLot(head, step1_));
      family.push_back(manager.CreateChildLot(head, step1_));
    }
    const size_t before = WindowRecords().size();

    SimEvent* ev = machine.createEvent(TIME_WINDOW_EXPIRE_EVENT, kStart + 10, &machine);
    ev->SetTimeWindowData(window, family[c.expiring > 0 ? 1 : 0], c.level);
    machine.ProcessTimeWindowExpire(ev);
    for (const Lot* lot : family) {
      EXPECT_TRUE(lot->HasTimeWindowKind(window->GetId(), c.level)) << lot->GetId();
    }
    const std::string parent = c.expiring >= 0 ? std::to_string(head->GetId()) : "-1";
    const std::vector<std::string> want = {std::to_string(c.type) + ":" +
                                           std::to_string(head->GetId()) + ":" +
                                           std::to_string(window->GetId()) + ":" + parent};
    const std::vector<std::string> records = WindowRecords();
    EXPECT_EQ(std::vector<std::string>(records.begin() + static_cast<std::ptrdiff_t>(before),
                                       records.end()),
              want);
    TearDown();
  }
}

TEST_F(MachineTimeWindowsTest, EachExpiryLevelGivesTheLotThatLevelsPriority) {
  // Window priority 5; level priorities: expiry -1, trigger -7, second
  // trigger -3 (a lot keeps a window's priority only below the 0 it starts
  // from).
  TimeWindow* window = AddWindow("W", step1_, step2_, 7200, {3600, 5400}, {-1, -7, -3});
  Model().SetOption(OPTION_TIME_WINDOW, true);
  Build();
  Machine& machine = BuiltMachine();
  const int expected[] = {-1, -7, -3};
  for (int level = 0; level <= 2; ++level) {
    SCOPED_TRACE(level);
    Lot* lot = NewLot("L" + std::to_string(level), step1_);
    SimEvent* ev = machine.createEvent(TIME_WINDOW_EXPIRE_EVENT, kStart + 10, &machine);
    ev->SetTimeWindowData(window, lot, level);
    machine.ProcessTimeWindowExpire(ev);
    EXPECT_EQ(lot->GetMinTimeWindowPriority(), expected[level]);
  }
}

TEST_F(MachineTimeWindowsTest, HourlyTickIsUnwatchedAndACancelledExpiryDoesNothing) {
  TimeWindow* window = AddWindow("W", step1_, step2_, 7200, {});
  Model().SetOption(OPTION_TIME_WINDOW, true);
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, true);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  Lot* lot = NewLot("L", step1_);
  machine.StartTimeWindows(lot);
  const size_t records = Records().size();

  SimEvent* tick = machine.createEvent(TIME_WINDOW_EXPIRE_EVENT, kStart + 3600, &machine);
  tick->SetTimeWindowData(static_cast<TimeWindow*>(nullptr), lot, 3);
  manager.WatchLotEvent(lot, tick);
  machine.ProcessTimeWindowExpire(tick);
  EXPECT_FALSE(manager.HasPendingLotEvents(lot, TIME_WINDOW_EXPIRE_EVENT));
  EXPECT_EQ(Records().size(), records);

  SimEvent* expiry = machine.createEvent(TIME_WINDOW_EXPIRE_EVENT, kStart + 7200, &machine);
  expiry->SetTimeWindowData(window, lot, 0);
  expiry->cancel();
  machine.ProcessTimeWindowExpire(expiry);
  EXPECT_FALSE(lot->HasTimeWindowKinds());
  EXPECT_EQ(Records().size(), records);
}

}  // namespace

}  // namespace machine_time_windows_test
