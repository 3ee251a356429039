// Time windows on equipment: opening and closing with their records, the
// expiry events and their levels.
#include <algorithm>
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

TEST_F(MachineTimeWindowsTest, AChildsCriticalExpiryMarksTheWholeFamily) {
  TimeWindow* window = AddWindow("W", step1_, step2_, 7200, {3600}, {2});
  Model().SetOption(OPTION_TIME_WINDOW, true);
  ManufManager& manager = Build();
  Machine& machine = BuiltMachine();
  Lot* parent = NewLot("P", step1_);
  Lot* child = manager.CreateChildLot(parent, step1_);
  Lot* sibling = manager.CreateChildLot(parent, step1_);

  SimEvent* ev = machine.createEvent(TIME_WINDOW_EXPIRE_EVENT, kStart + 10, &machine);
  ev->SetTimeWindowData(window, child, 1);
  machine.ProcessTimeWindowExpire(ev);
  for (const Lot* lot : {parent, child, sibling}) {
    EXPECT_TRUE(lot->HasTimeWindowKind(window->GetId(), 1)) << lot->GetId();
  }
  for (const std::string& record : WindowRecords()) {
    EXPECT_EQ(record.substr(0, 3), "41:");
    EXPECT_EQ(record.substr(record.rfind(':') + 1), std::to_string(parent->GetId()));
  }
  EXPECT_EQ(WindowRecords().size(), 3u);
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
