// The manufacturing manager: the build order of the simulation objects and
// their initial events, the lookups, the signal guard, the event-count
// report, the name registrations and the per-route random streams.
#include "kernel/run/ManufManager.h"

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <typeinfo>
#include <utility>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "../support/RunStateReset.h"
#include "../support/WorkingDirectory.h"
#include "KernelTestSupport.h"
#include "control/DedicationScheduler.h"
#include "control/DownScheduler.h"
#include "control/EquipmentGrouper.h"
#include "control/LotRelease.h"
#include "control/MachineSet.h"
#include "control/ShiftProcessor.h"
#include "equipment/BatchClusterProcessor.h"
#include "equipment/BatchProcessor.h"
#include "equipment/ChainProcessor.h"
#include "equipment/ClusterProcessor.h"
#include "equipment/UnitProcessor.h"
#include "factory/FactoryState.h"
#include "kernel/PriorityQ.h"
#include "model/Chamber.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Kanban.h"
#include "model/LithoCluster.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/PushPull.h"
#include "model/Route.h"
#include "model/Shift.h"
#include "model/Step.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/TraceManager.h"

namespace manuf_manager_test {

namespace {

constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00 UTC
constexpr int64_t kDay = 86400;

// One report-interval event reduced to its payload time and its kind. The defaulted comparison
// lets a test check a whole vector of them against the expected one, order included.
struct Interval {
  int64_t time;
  int kind;
  bool operator==(const Interval&) const = default;
};

// A test fills the model singleton first and calls Build() last, because the manager takes its
// objects and tables from what the model holds at that moment. SetUp() runs once per test, so a
// test that builds several times has to renew LPManager, and whichever of the model and the
// factory state it needs fresh, by itself.
class ManufManagerTest : public testing::Test {
 protected:
  // The default window is a 30-day run whose reports begin with the run and last 24 hours, so the
  // first report interval ends at kStart + 86399.
  void SetUp() override {
    resetRunState(folder_.Path());
    SetWindow(kStart, kStart + 30 * kDay, kStart, 24);
  }
  void TearDown() override {
    // The manager goes first, while the model and the factory state it was built over still exist.
    manager_.reset();
    ModelData::ResetForTests();
    FactoryState::ResetForTests();
    TraceManager::GetInstance().Reset();
    LPManager::init();
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  // Installs a whole new ModelConfig, so a random seed or dispatch library set on the previous one
  // is lost and has to be set after this call. Times are epoch seconds, the interval is in hours.
  static void SetWindow(int64_t start, int64_t end, int64_t report_start, int hours) {
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(start);
    config->SetEndTime(end);
    config->SetReportStartTime(report_start);
    config->SetReportIntervalHours(hours);
    Model().SetModelConfig(std::move(config));
  }
  // Replaces the model's switch set instead of adding to it. An empty list therefore leaves a
  // fresh set in which the test has turned nothing on.
  static void SetSwitches(std::initializer_list<int> on) {
    auto switches = std::make_unique<OutputSwitches>();
    for (int number : on) switches->SetOn(number);
    Model().SetOutputSwitches(std::move(switches));
  }

  // Reuses a fab of that name if there is one, so the groups and routes of a test share a single
  // "FAB".
  static Fab* AddFab(const std::string& name) {
    Fab* fab = Model().FindOrAddFab(name);
    return fab;
  }
  // The raw pointer is handed to the model and not deleted by the test. Call order matters: the
  // first group added becomes GetMachineSet(0) after the build.
  static EquipmentGroup* AddGroup(const std::string& name) {
    auto* group = new EquipmentGroup(nullptr, AddFab("FAB"), name);
    Model().AddEquipmentGroup(group);
    Model().AppendToList(group);
    return group;
  }
  // The processor type decides which equipment model Build() creates: 0 and 2 give a
  // UnitProcessor, 3 a BatchProcessor, 4 a ClusterProcessor and 5 a BatchClusterProcessor, while 6
  // and -1 stop the run. The first equipment added becomes GetMachine(0).
  static Equipment* AddEquipment(const std::string& name, int processor_type) {
    auto* equipment = new Equipment(name);
    equipment->SetProcessorType(processor_type);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    return equipment;
  }
  // Members are passed on as they come, repeats included, and the list may be empty. Each cluster
  // adds one chain processor to the objects of the build.
  static LithoCluster* AddCluster(const std::string& name, std::vector<Equipment*> members) {
    auto* cluster = new LithoCluster(name);
    for (Equipment* member : members) cluster->AddEquipment(member);
    Model().AddLithoCluster(cluster);
    Model().AppendToList(cluster);
    return cluster;
  }
  static Route* AddRoute(const std::string& name) {
    auto* route = new Route(name, AddFab("FAB"));
    Model().AddRoute(route);
    Model().AppendToList(route);
    return route;
  }

  // 2 groups, 3 equipment (unit, batch, cluster tool) and 1 litho cluster of
  // the first and the last equipment.
  void AddSmallFactory() {
    AddGroup("G1");
    AddGroup("G2");
    e1_ = AddEquipment("E1", 0);
    e2_ = AddEquipment("E2", 3);
    e3_ = AddEquipment("E3", 4);
    // E1 is named twice on purpose of the input: the build still gives 11 objects, with E1 and E3
    // waiting for their chain and E2 free to dispatch.
    AddCluster("C1", {e1_, e3_, e1_});
  }

  ManufManager& Build() {
    // The object limit has to be set before the build registers anything. It counts one object per
    // group, equipment and cluster, plus five fixed ones: shift processor, equipment grouper,
    // dedication scheduler and lot release in front, down scheduler at the end. For the small
    // factory that is 2 + 3 + 1 + 5 = 11.
    const int objects = static_cast<int>(Model().ViewAllEquipmentGroups().size() +
                                         Model().ViewAllEquipment().size() +
                                         Model().ViewAllLithoClusters().size()) +
                        5;
    LPManager::setMaxSimObj(objects);
    // On a repeated build the new manager is constructed before the assignment destroys the
    // previous one. The pointer is set before Build() runs, so a build that stops halfway leaves
    // its partly built manager here until the next build or TearDown().
    manager_ = std::make_unique<ManufManager>();
    manager_->Build();
    return *manager_;
  }

  // The REPORT_INTERVAL_END events waiting in the event list, in order.
  static std::vector<Interval> TakeIntervalEvents() {
    std::vector<Interval> intervals;
    // This empties the event list completely: events of other types are taken out and dropped as
    // well, so the model cannot be run afterwards with its initial events.
    while (!PriorityQ::isEmpty()) {
      SimEvent* ev = PriorityQ::removeTop();
      if (ev->type == REPORT_INTERVAL_END_EVENT) {
        // The kind is read from the event's key and the time from its payload, not from the
        // event's own time field.
        intervals.push_back({ev->as<ReportIntervalData>().time, ev->key});
      }
    }
    return intervals;
  }

  // Hands an event of the type to the object as the run loop would.
  static void Deliver(SimObj* target, int type, int64_t time, int times = 1) {
    for (int n = 0; n < times; ++n) {
      SimEvent* ev = target->alloc_event(type);
      ev->type = static_cast<uint32_t>(type);
      ev->time = time;
      ev->sourceId = target->getId();
      ev->targetId = target->getId();
      ev->target = target;
      ev->setKey(n);
      // The object's own time has to be moved to the event's time before the handler runs, since
      // no run loop does it here.
      target->setSimTime(time);
      target->handleEvent(ev);
    }
  }

  ScratchFolder folder_;
  std::unique_ptr<ManufManager> manager_;
  // Borrowed from the model, and null unless AddSmallFactory() ran. They must not be used after
  // the model is reset.
  Equipment* e1_ = nullptr;
  Equipment* e2_ = nullptr;
  Equipment* e3_ = nullptr;
};

// ---- Build order and lookups

TEST_F(ManufManagerTest, ObjectIdsFollowTheBuildOrder) {
  AddSmallFactory();
  ManufManager& manager = Build();

  // The ids are handed out in blocks: 0 to 3 for the control objects, then 2 machine sets (4, 5),
  // 3 machines (6 to 8), 1 chain (9) and the down scheduler last (10). A failed count ends the
  // test here, as the lookups below rely on it.
  ASSERT_EQ(LPManager::getNumSimObj(), 11);
  EXPECT_EQ(manager.GetShiftProcessor()->getId(), 0);
  EXPECT_EQ(manager.GetEquipmentGrouper()->getId(), 1);
  EXPECT_EQ(manager.GetDedicationScheduler()->getId(), 2);
  EXPECT_EQ(manager.GetLotRelease()->getId(), 3);
  EXPECT_EQ(manager.GetMachineSet(0)->getId(), 4);
  EXPECT_EQ(manager.GetMachineSet(1)->getId(), 5);
  EXPECT_EQ(manager.GetMachine(0)->getId(), 6);
  EXPECT_EQ(manager.GetMachine(1)->getId(), 7);
  EXPECT_EQ(manager.GetMachine(2)->getId(), 8);
  EXPECT_EQ(manager.GetChainProcessor(0)->getId(), 9);
  EXPECT_EQ(manager.GetDownScheduler()->getId(), 10);
  // The manager's own lookup and LPManager's table have to agree on each id; 11 is the first id
  // past the end and gives null.
  for (int id = 0; id < 11; ++id) {
    EXPECT_EQ(manager.GetSimObject(id), LPManager::getSimObj(id)) << id;
  }
  EXPECT_EQ(manager.GetSimObject(11), nullptr);

  // One equipment model per processor type.
  EXPECT_EQ(typeid(*manager.GetMachine(0)), typeid(UnitProcessor));
  EXPECT_EQ(typeid(*manager.GetMachine(1)), typeid(BatchProcessor));
  EXPECT_EQ(typeid(*manager.GetMachine(2)), typeid(ClusterProcessor));
  EXPECT_EQ(manager.GetMachine(2)->GetEquipment(), e3_);

  // The ready table covers every object, all set; the cluster's members
  // wait for their chain.
  for (int id = 0; id < 11; ++id) EXPECT_TRUE(manager.IsReady(id)) << id;
  EXPECT_FALSE(manager.IsReady(11));
  EXPECT_FALSE(manager.GetMachine(0)->IsDispatchAllowed());
  EXPECT_TRUE(manager.GetMachine(1)->IsDispatchAllowed());
  EXPECT_FALSE(manager.GetMachine(2)->IsDispatchAllowed());

  // Every equipment starts up and idle.
  for (Equipment* equipment : {e1_, e2_, e3_}) {
    EXPECT_TRUE(FactoryState::Get()->IsEquipmentUp(equipment));
    EXPECT_EQ(FactoryState::Get()->GetEquipmentStateText(equipment), "IDLE");
    EXPECT_EQ(manager.GetEquipmentState(equipment), 0);
  }
}

TEST_F(ManufManagerTest, ProcessorTypesFourAndFiveAndTheBatchTypes) {
  AddGroup("G1");
  // Type 2 gives the same class as type 0, and 5 differs from 3 in adding the cluster variant. The
  // machine index follows the order of these three calls.
  AddEquipment("B", 3);
  AddEquipment("BC", 5);
  AddEquipment("U2", 2);
  ManufManager& manager = Build();
  EXPECT_EQ(typeid(*manager.GetMachine(0)), typeid(BatchProcessor));
  EXPECT_EQ(typeid(*manager.GetMachine(1)), typeid(BatchClusterProcessor));
  EXPECT_EQ(typeid(*manager.GetMachine(2)), typeid(UnitProcessor));
}

TEST_F(ManufManagerTest, UnknownProcessorTypeStopsBeforeLaterEquipment) {
  for (int type : {6, -1}) {
    SCOPED_TRACE(type);
    // Both passes need an empty model and object table, otherwise the second one would also count
    // the groups, equipment and objects of the first. The default objects and the event types have
    // to be put back after the resets.
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    LPManager::init();
    registerSimEventTypes();
    AddGroup("G1");
    AddEquipment("E1", 0);
    AddEquipment("BAD", type);
    AddEquipment("E3", 0);
    // The helper turns the stop into a result, so the test goes on and can look at what the
    // interrupted build left behind.
    const StopResult stop = runExpectingStop([this] { Build(); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
    EXPECT_EQ(stop.output, "Unable to find the right processor InitModel\n");
    // Four control objects, one machine set, the first equipment.
    EXPECT_EQ(LPManager::getNumSimObj(), 6);
  }
}

TEST_F(ManufManagerTest, LookupsOutsideTheirTablesPrintAndGiveNull) {
  AddSmallFactory();
  ManufManager& manager = Build();
  // Each bad index lies just outside its table: -1 and 3 for three machines, 2 for two machine
  // sets, 1 for one chain. The chain lookup prints the same wording as the machine lookup, so the
  // text alone does not tell them apart.
  const std::vector<std::tuple<std::function<bool()>, std::string>> cases = {
      {[&] { return manager.GetMachine(-1) == nullptr; }, "Invalid eqpt id -1\n"},
      {[&] { return manager.GetMachine(3) == nullptr; }, "Invalid eqpt id 3\n"},
      {[&] { return manager.GetMachineSet(2) == nullptr; }, "Invalid eqpt group id 2\n"},
      {[&] { return manager.GetChainProcessor(1) == nullptr; }, "Invalid eqpt id 1\n"},
  };
  for (const auto& [call, text] : cases) {
    testing::internal::CaptureStdout();
    EXPECT_TRUE(call());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), text);
  }
}

TEST_F(ManufManagerTest, EquipmentStateAndFlags) {
  AddSmallFactory();
  ManufManager& manager = Build();

  manager.SetEquipmentState(e2_, 3, 600);  // UD
  EXPECT_EQ(manager.GetEquipmentState(e2_), 3);
  EXPECT_FALSE(FactoryState::Get()->IsEquipmentUp(e2_));
  // Up or down is derived from the state number, so moving from 3 to 8 makes the equipment up
  // again without a separate call.
  manager.SetEquipmentState(e2_, 8);  // PENDING_DOWN counts as up
  EXPECT_EQ(manager.GetEquipmentState(e2_), 8);
  EXPECT_TRUE(FactoryState::Get()->IsEquipmentUp(e2_));
  EXPECT_EQ(FactoryState::Get()->GetEquipmentStateText(e2_), "PENDING_DOWN");

  // The ready table is indexed by simulation object id, so 7 is E2 (machine 1), whereas the group
  // flags below are indexed by group position, 0 and 1 here.
  manager.SetReady(7, false);
  EXPECT_FALSE(manager.IsReady(7));
  manager.SetReady(-1, false);  // ignored
  manager.SetReady(11, true);   // ignored
  EXPECT_FALSE(manager.IsReady(11));

  EXPECT_FALSE(manager.GetGroupFlag(1));
  manager.SetGroupFlag(1, true);
  EXPECT_TRUE(manager.GetGroupFlag(1));
  // A write outside the table is dropped and a read outside it gives false, so setting flag 2 to
  // true cannot be seen afterwards.
  manager.SetGroupFlag(2, true);  // beyond the groups: ignored
  EXPECT_FALSE(manager.GetGroupFlag(2));
  EXPECT_FALSE(manager.GetGroupFlag(-1));
}

TEST_F(ManufManagerTest, KanbanTablesKeepTheFirstOfAName) {
  auto* first = new Kanban("K", nullptr, nullptr, nullptr, 4);
  auto* second = new Kanban("K", nullptr, nullptr, nullptr, 9);
  auto* other = new Kanban("L", nullptr, nullptr, nullptr, 2);
  for (Kanban* kanban : {first, second, other}) {
    Model().AddKanban(kanban);
    Model().AppendToList(kanban);
  }
  ManufManager& manager = Build();
  // The second "K" neither replaces the first nor adds to it: the result is 4, not 9 or 13. Before
  // any use the free count equals the capacity, and an unknown name gives -1, which keeps it apart
  // from a kanban that is full.
  EXPECT_EQ(manager.GetKanbanFree("K"), 4);
  EXPECT_EQ(manager.GetKanbanCapacity("K"), 4);
  EXPECT_EQ(manager.GetKanbanFree("L"), 2);
  EXPECT_EQ(manager.GetKanbanFree("none"), -1);
}

TEST_F(ManufManagerTest, PushPullWaitListsOnlyWithTheOption) {
  for (const char* name : {"P1", "P2"}) {
    auto* entry = new PushPull(name);
    Model().AddPushPull(entry);
    Model().AppendToList(entry);
  }
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    // The wait lists live in the factory state, so it is renewed for each pass; lists from one
    // build would otherwise be counted in the next. The fresh state has to be given the model
    // again.
    FactoryState::ResetForTests();
    FactoryState::Get()->SetModelData(ModelData::GetInstance());
    LPManager::init();
    registerSimEventTypes();
    // The option must be set before Build(), which is where the lists are made: one per push-pull
    // entry, so 2 with the option and 0 without.
    Model().SetOption(OPTION_PUSH_PULL, on);
    Build();
    EXPECT_EQ(FactoryState::Get()->CountPushPullWaitLists(), on ? 2 : 0);
  }
}

TEST_F(ManufManagerTest, MissingOrIncompletePluginLeavesBothEntryPointsNull) {
  const std::vector<std::string> paths = {
      "no_such_plugin.so",
#ifdef ZELMORIA_TEST_PLUGIN_DIR
      std::string(ZELMORIA_TEST_PLUGIN_DIR) + "/libzm_test_no_hook.so",
#endif
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    LPManager::init();
    registerSimEventTypes();
    // The configuration is put together here because SetWindow() has no parameter for the library
    // name, which must be in place before the build loads it.
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(kStart);
    config->SetEndTime(kStart + kDay);
    config->SetReportStartTime(kStart);
    config->SetReportIntervalHours(24);
    config->SetDispatchDll(path);
    Model().SetModelConfig(std::move(config));
    testing::internal::CaptureStdout();
    ManufManager& manager = Build();
    // A library that cannot be loaded is named with the loader's reason; one
    // that loads but lacks the entry points is silent.
    const std::string output = testing::internal::GetCapturedStdout();
    // A name without a slash is looked for in the model folder, so the message shows the joined
    // path. It appears twice: once from the manager and once at the head of the loader's own
    // reason. The path with a slash is used as given.
    if (path.find('/') == std::string::npos) {
      const std::string tried = folder_.Path() + "/" + path;
      EXPECT_EQ(output, "Cannot load dispatch library \"" + tried + "\": " + tried +
                            ": cannot open shared object file: No such file or directory\n");
    } else {
      EXPECT_EQ(output, "");
    }
    // The two entry points are left null together: a missing library or a missing hook does not
    // stop the build.
    EXPECT_EQ(manager.GetClearBatchValue(), nullptr);
    EXPECT_EQ(manager.GetClearValue(), nullptr);
  }
}

// ---- Report-interval events

TEST_F(ManufManagerTest, ReportIntervalEventsByReportStartAndLength) {
  struct Case {
    const char* name;
    int64_t report_start;
    int hours;
    bool pipe;
    std::vector<Interval> expected;  // in event order: time, then kind
  };
  const std::vector<Case> cases = {
      {"daily report from the start",
       kStart,
       24,
       false,
       {{kStart + kDay - 1, 2}, {kStart + kDay - 1, 6}}},
      {"8-hour report from the start",
       kStart,
       8,
       false,
       {{kStart + 8 * 3600 - 1, 2}, {kStart + 8 * 3600 - 1, 6}, {kStart + kDay - 1, 1}}},
      {"8-hour report from a later start",
       kStart + 2 * kDay,
       8,
       false,
       {{kStart + 2 * kDay - 1, 1}, {kStart + 2 * kDay - 1, 2}, {kStart + 2 * kDay - 1, 6}}},
      {"agent steps from the start",
       kStart,
       24,
       true,
       {{kStart, 3}, {kStart + kDay - 1, 2}, {kStart + kDay - 1, 6}}},
      // A report start before the run: every kind keeps the grid laid from
      // it but first ticks at its first point not before the start.
      {"8-hour report from 30 hours before the start",
       kStart - 30 * 3600,
       8,
       false,
       {{kStart + 3600 - 1, 6}, {kStart + 2 * 3600 - 1, 2}, {kStart + 18 * 3600 - 1, 1}}},
      {"daily report whose grid meets the start",
       kStart - kDay + 1,
       24,
       false,
       {{kStart, 2}, {kStart, 6}}},
  };
  // The expected times follow from report start + interval - 1, the last second of an interval.
  // With 8 hours from 30 hours before the run, kind 2 steps through -22, -14 and -6 to +2 hours,
  // kind 1 by days from -6 to +18 hours, and kind 6 by hours to +1, each less one second. Kind 1
  // appears just in the cases with an 8-hour interval; with a start two days in, the first tick is
  // the second before that start.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LPManager::init();
    registerSimEventTypes();
    SetWindow(kStart, kStart + 30 * kDay, c.report_start, c.hours);
    Model().SetOption(OPTION_PIPE, c.pipe);
    Build();
    EXPECT_EQ(TakeIntervalEvents(), c.expected);
  }
}

TEST_F(ManufManagerTest, ReportIntervalEventsAfterTheEndAreNotScheduled) {
  // The first interval would end at kStart + 86399 but the run ends at kStart + 86398, one second
  // earlier, so no kind gets an event.
  SetWindow(kStart, kStart + kDay - 2, kStart, 24);
  Build();
  EXPECT_TRUE(TakeIntervalEvents().empty());
}

// ---- Signal guard

TEST_F(ManufManagerTest, SignalGuardWithinOneInstant) {
  AddSmallFactory();
  ManufManager& manager = Build();
  FactoryState::Get()->AdvanceTime(3600, "test");

  // Suspending does not refuse the first signal of an object at a new instant; it makes the repeat
  // at the same instant fail. That is why the first check passes and the second does not.
  manager.SuspendSignals();  // an event of 3600 is being handled
  EXPECT_TRUE(manager.CheckSignal(7, 3600));
  EXPECT_FALSE(manager.CheckSignal(7, 3600));
  // Another object has its own entry.
  EXPECT_TRUE(manager.CheckSignal(8, 3600));

  // Object 7's counting end-of-instant step re-opens the signals.
  manager.CountSignal(7);
  EXPECT_TRUE(manager.CheckSignal(7, 3600));
  // With the one step counted above, these kSignalLimit - 1 calls bring object 7 to the limit.
  // From then on counting no longer re-opens its signals at 3600, which breaks an endless exchange
  // of signals within one instant.
  for (int n = 1; n < ManufManager::kSignalLimit; ++n) manager.CountSignal(7);
  EXPECT_FALSE(manager.CheckSignal(7, 3600));  // 100 counted steps at 3600

  // The first signal of a later instant is allowed and starts a new count.
  EXPECT_TRUE(manager.CheckSignal(7, 3601));
  // Suspension works again at the new instant, whose first signal has just been used up by the
  // check above.
  manager.SuspendSignals();
  EXPECT_FALSE(manager.CheckSignal(7, 3601));
}

TEST_F(ManufManagerTest, SignalGuardRefusesUnknownObjects) {
  AddSmallFactory();
  ManufManager& manager = Build();
  for (int id : {-1, 11}) {
    // An id outside the object table is refused with a message and the run goes on, unlike a
    // signal into the past, which stops it.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(manager.CheckSignal(id, 0));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "ERROR : reference to non exist sim obj " + std::to_string(id) + "\n");
  }
  manager.CountSignal(11);  // no entry: changes nothing, does not fail
}

TEST_F(ManufManagerTest, SignalIntoThePastStopsTheRun) {
  AddSmallFactory();
  ManufManager& manager = Build();
  FactoryState::Get()->AdvanceTime(3600, "test");
  // One second before the clock is enough to stop. The message gives the object, the clock and the
  // requested time in that order.
  const StopResult stop = runExpectingStop([&] { manager.CheckSignal(7, 3599); });
  EXPECT_TRUE(stop.stopped);
  EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(stop.output, "ERROR : simulator signal flow backward 7:3600:3599\n");
}

TEST_F(ManufManagerTest, HandlersSuspendAndCountingStepsReopen) {
  AddSmallFactory();
  ManufManager& manager = Build();
  // Object 7 is the batch equipment, whose end-of-instant step counts.
  EXPECT_TRUE(manager.CheckSignal(7, kStart));
  // The event goes to machine 0, yet it is object 7 that is refused afterwards: handling an event
  // suspends the signals of the whole manager, not just those of the object that handles it.
  Deliver(manager.GetMachine(0), SIGNAL_SIMOBJ_EVENT, kStart);
  EXPECT_FALSE(manager.CheckSignal(7, kStart));
  manager.GetMachine(1)->endOfStep();
  EXPECT_TRUE(manager.CheckSignal(7, kStart));
  // The unit equipment's step does not re-open them.
  Deliver(manager.GetMachine(0), SIGNAL_SIMOBJ_EVENT, kStart);
  manager.GetMachine(0)->endOfStep();
  EXPECT_FALSE(manager.CheckSignal(7, kStart));
}

// ---- Event-count report

TEST_F(ManufManagerTest, EventCountReportListsTheSectionsInOrder) {
  SetSwitches({SWITCH_STAT_SIMULATOR});
  AddGroup("G1");
  AddGroup("G2");
  AddEquipment("E1", 0);
  AddEquipment("E2", 0);
  ManufManager& manager = Build();
  // Called for its side effect: it empties the event list of the initial events. The result is not
  // needed.
  TakeIntervalEvents();

  // The signals are delivered before the lots but listed after them, so the report does not keep
  // the order of delivery. G2 and E1 receive nothing and get no row.
  Deliver(manager.GetMachineSet(0), SIGNAL_SIMOBJ_EVENT, kStart, 3);
  Deliver(manager.GetMachineSet(0), LOT_TO_MACHSET_EVENT, kStart, 120);
  // This type has no name of its own in the equipment section and is reported as DEFAULT.
  Deliver(manager.GetMachine(1), DISPATCH_RULE_CHANGE_EVENT, kStart);
  Deliver(manager.GetDownScheduler(), MACH_DOWN_EVENT, kStart, 2);
  Deliver(manager.GetLotRelease(), REPORT_INTERVAL_END_EVENT, kStart);
  Deliver(manager.GetEquipmentGrouper(), KANBAN_CHECK_VALUE_EVENT, kStart);
  Deliver(manager.GetDedicationScheduler(), DEDICATION_START_EVENT, kStart);
  // Neither the shift processor nor the chains are reported (a shift start
  // without a shift changes nothing).
  SimObj* shifts = manager.GetShiftProcessor();
  SimEvent* shift_start = shifts->createEvent("test", SHIFT_START_EVENT, kStart, shifts->getId());
  // The shift event is built by hand because its handler reads a shift payload, which Deliver()
  // does not set; here the payload is an explicit null.
  shift_start->SetShiftData<Shift>(nullptr);
  shifts->setSimTime(kStart);
  shifts->handleEvent(shift_start);

  manager.WriteEventCounts();
  EXPECT_EQ(folder_.Read("stat_simulator_event.csv"),
            "ENTITY,ENTITY_NAME,EVENT_NAME,SIM_NUM_EVENT\n"
            "EG,G1,LOT_TO_MACHSET_EVENT,120\n"
            "EG,G1,SIGNAL_SIMOBJ_EVENT,3\n"
            "EQ,E2,DEFAULT,1\n"
            "DOWN,DOWN,MACH_DOWN_EVENT,2\n"
            "LR,LR,REPORT_INTERVAL_END_EVENT,1\n"
            "EMAP,EMAP,KANBAN_CHECK_VALUE_EVENT,1\n"
            "DEDI,DEDI,DEDICATION_START_EVENT,1\n");
}

TEST_F(ManufManagerTest, EventCountReportNeedsItsSwitch) {
  // The set is replaced by an empty one and an event is still delivered, so the missing file is
  // due to the switch and not to a lack of counts.
  SetSwitches({});
  AddGroup("G1");
  ManufManager& manager = Build();
  Deliver(manager.GetMachineSet(0), LOT_TO_MACHSET_EVENT, kStart);
  manager.WriteEventCounts();
  EXPECT_FALSE(folder_.Exists("stat_simulator_event.csv"));
}

// ---- Queue traces

TEST_F(ManufManagerTest, QueueTracesListTheLotIdsOfEachGroupAndEquipment) {
  EquipmentGroup* g1 = AddGroup("G1");
  EquipmentGroup* g2 = AddGroup("G2");
  Equipment* e1 = AddEquipment("E1", 0);
  Equipment* e2 = AddEquipment("E2", 0);
  ManufManager& manager = Build();
  FactoryState& factory = *FactoryState::Get();
  factory.AddEquipmentToGroup(nullptr, e1, g1);
  factory.AddEquipmentToGroup(nullptr, e2, g1);
  // E2 belongs to two groups and therefore shows up twice in the equipment trace, once under each
  // group.
  factory.AddEquipmentToGroup(nullptr, e2, g2);
  auto l1 = std::make_unique<Lot>(0, 0, 0, 0, 25, 0, 0, "L1", "P");
  auto l2 = std::make_unique<Lot>(0, 0, 0, 0, 25, 0, 0, "L2", "P");
  // L2 goes in before L1, so the expected line, L2's id followed by L1's, shows that the trace
  // keeps the order of entry.
  factory.AddProcessingLot(l2.get(), e1);
  factory.AddProcessingLot(l1.get(), e1);
  factory.AdvanceTime(100, "test");
  TraceManager::GetInstance().SetModelFolder(folder_.Path());

  manager.TraceGroupQueues();
  manager.TraceEquipmentLots();
  // The traces have to be flushed before the files are read back.
  TraceManager::GetInstance().FlushTraceFolders();

  // The file is named after the clock: 100 seconds after the epoch is 00:01:40 on 1970-01-01.
  const std::string file = "1970-01-01_00-01-40";
  EXPECT_EQ(folder_.Read("trace_lotqueue/" + file), "G1,\nG2,\n");
  EXPECT_EQ(folder_.Read("trace_lotprocess/" + file), "G1,E1," + std::to_string(l2->GetId()) + ";" +
                                                          std::to_string(l1->GetId()) +
                                                          ";\nG1,E2,\nG2,E2,\n");
}

// ---- Registrations and route streams

TEST_F(ManufManagerTest, EveryRouteGetsSevenStreamsUnderItsName) {
  Route* r1 = AddRoute("R1");
  Route* r2 = AddRoute("R2");
  ManufManager& manager = Build();
  // The kinds are not contiguous: 3 and 7 have no stream, and asking for them stops the run. The
  // scope strings also serve as keys for saved states, so their spelling has to stay as it is.
  const std::vector<std::pair<int, std::string>> kinds = {
      {0, "ManfufManager.Split"},       {1, "ManfufManager.Scrap"},
      {2, "ManfufManager.Sampling"},    {4, "ManfufManager.Rework"},
      {5, "ManfufManager.Hold"},        {6, "ManfufManager.AlternativeStep"},
      {8, "ManfufManager.BranchOption"}};
  for (const auto& [kind, scope] : kinds) {
    for (Route* route : {r1, r2}) {
      RandomStream& stream = manager.GetRandomStream(route, kind);
      EXPECT_EQ(stream.GetScope(), scope);
      EXPECT_EQ(stream.GetName(), route->GetName());
    }
    // Scope and name alone would not show it, so the addresses are compared: two routes must not
    // share a stream of the same kind.
    EXPECT_NE(&manager.GetRandomStream(r1, kind), &manager.GetRandomStream(r2, kind));
  }
  EXPECT_EQ(TraceManager::GetInstance().GetName(STAT_NAME_ROUTE, r1->GetId()), "R1");
  EXPECT_EQ(StatManager::GetInstance().GetName(STAT_NAME_ROUTE, r2->GetId()), "R2");
}

TEST_F(ManufManagerTest, UnknownStreamKindOrRouteStopsTheRun) {
  Route* r1 = AddRoute("R1");
  ManufManager& manager = Build();
  // The default route exists in the model but gets no streams in the build, so even the valid kind
  // 0 fails for it. A null route is reported with an empty name instead of being dereferenced.
  const std::vector<std::tuple<const Route*, int, std::string>> cases = {
      {r1, 3, "3,R1, not found in getting random stream from manufmanager\n"},
      {r1, 7, "7,R1, not found in getting random stream from manufmanager\n"},
      {r1, 9, "9,R1, not found in getting random stream from manufmanager\n"},
      {Model().GetDefaultRoute(), 0,
       "0,DEFAULT_NO_VALUE, not found in getting random stream from manufmanager\n"},
      {nullptr, 1, "1,, not found in getting random stream from manufmanager\n"},
  };
  for (const auto& [route, kind, text] : cases) {
    const StopResult stop = runExpectingStop([&] { manager.GetRandomStream(route, kind); });
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
    EXPECT_EQ(stop.output, text);
  }
}

TEST_F(ManufManagerTest, StreamSeedsDependOnlyOnModelAndSeed) {
  // Two builds of the same model draw the same numbers, and every stream of
  // a route differs from its siblings.
  std::vector<uint32_t> first_draws;
  for (int run = 0; run < 2; ++run) {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    SetWindow(kStart, kStart + kDay, kStart, 24);
    // The seed is set after SetWindow(), which installs a new configuration and would discard it.
    Model().GetModelConfig()->SetRandomSeed(11);
    LPManager::init();
    registerSimEventTypes();
    Route* route = AddRoute("R1");
    ManufManager& manager = Build();
    std::vector<uint32_t> draws;
    // Seven route streams and the shift processor's give eight first draws per build.
    for (int kind : {0, 1, 2, 4, 5, 6, 8}) draws.push_back(manager.GetRandomStream(route, kind)());
    draws.push_back(manager.GetShiftProcessor()->GetRandomStream()());
    if (run == 0) {
      // The copy is taken before sorting, because the second build is compared in drawing order.
      // Sorting puts equal numbers side by side, which is what adjacent_find needs to detect a
      // duplicate.
      first_draws = draws;
      std::sort(draws.begin(), draws.end());
      EXPECT_EQ(std::adjacent_find(draws.begin(), draws.end()), draws.end());
    } else {
      EXPECT_EQ(draws, first_draws);
    }
  }
}

TEST_F(ManufManagerTest, SavedStreamStatesAreRestored) {
  RandomEngine engine(4242);
  // The state is saved before the draw, so expected is the number a stream restored from it must
  // give first. Drawing first would shift the comparison by one.
  const std::string state = RandomStream::SaveState(engine);
  const uint32_t expected = engine();
  // Saved states are found by scope and name and have to be in the model before Build() creates
  // the streams. The shift processor has no route and uses "-1" as its name.
  Model().SetRandomState("ManfufManager.Hold", "R1", state);
  Model().SetRandomState("ShiftProcessor", "-1", state);
  Route* route = AddRoute("R1");
  ManufManager& manager = Build();
  EXPECT_EQ(manager.GetRandomStream(route, ROUTE_STREAM_HOLD)(), expected);
  EXPECT_EQ(manager.GetShiftProcessor()->GetRandomStream()(), expected);
  EXPECT_EQ(manager.GetShiftProcessor()->GetRandomStream().GetName(), "-1");
}

TEST_F(ManufManagerTest, NamesOfEachKindStayApart) {
  auto* kanban = new Kanban("KB", nullptr, nullptr, nullptr, 1);
  Model().AddKanban(kanban);
  Model().AppendToList(kanban);
  AddEquipment("E1", 4);
  LithoCluster* cluster = AddCluster("LC", {});
  // Ids are counted separately for each kind, so a kanban and a cluster can carry the same one.
  // The test needs that collision: in a table keyed by id alone, one of the two names would
  // overwrite the other.
  ASSERT_EQ(kanban->GetId(), cluster->GetId());
  Route* route = AddRoute("R1");
  auto* step = new Step("DEFAULT_NO_VALUE", route);
  Model().AddStep(step);
  Model().AppendToList(step);
  Build();

  TraceManager& trace = TraceManager::GetInstance();
  StatManager& stats = StatManager::GetInstance();
  EXPECT_EQ(trace.GetName(STAT_NAME_KANBAN, kanban->GetId()), "KB");
  EXPECT_EQ(trace.GetName(STAT_NAME_LITHO_CLUSTER, cluster->GetId()), "LC");
  EXPECT_EQ(stats.GetName(STAT_NAME_KANBAN, kanban->GetId()), "KB");
  EXPECT_EQ(stats.GetName(STAT_NAME_LITHO_CLUSTER, cluster->GetId()), "LC");
  EXPECT_EQ(stats.GetName(STAT_NAME_EQUIPMENT, 0), "E1");
  EXPECT_EQ(stats.GetName(STAT_NAME_FAB, 1), "FAB");
  // A step named like the placeholder registers as the empty name.
  EXPECT_EQ(trace.GetName(STAT_NAME_STEP, step->GetId()), "");
  // The down types go to the statistics manager only.
  EXPECT_EQ(stats.GetName(STAT_NAME_DOWN_KIND, 0), "SD");
  // These are down types, numbered differently from equipment states: UD is 2 here but state 3 in
  // SetEquipmentState().
  EXPECT_EQ(stats.GetName(STAT_NAME_DOWN_KIND, 2), "UD");
  EXPECT_EQ(stats.GetName(STAT_NAME_DOWN_KIND, 5), "CR");
  EXPECT_EQ(trace.GetName(STAT_NAME_DOWN_KIND, 0), "");
}

// ---- The example model

TEST_F(ManufManagerTest, ExampleModelBuildsAndRuns) {
  const std::filesystem::path example =
      std::filesystem::path(ZELMORIA_FIXTURES) / ".." / ".." / "examples" / "minimal";
  // Working on a copy keeps the files the run writes out of the example folder.
  std::filesystem::copy(
      example, folder_.Path(),
      std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  ModelData::ResetForTests();
  {
    // The guard makes the scratch folder the current directory for the duration of the load; the
    // closing brace ends that before the build.
    WorkingDirectory inside(folder_.Path());
    Model().Load(folder_.Path());
  }
  // The model was reset after SetUp(), so the factory state has to be given the new one.
  FactoryState::Get()->SetModelData(ModelData::GetInstance());
  // The switch is added to the loaded set; SetSwitches() would throw away what the example turned
  // on.
  Model().GetOutputSwitches()->SetOn(SWITCH_STAT_SIMULATOR);
  ASSERT_EQ(Model().ViewAllEquipmentGroups().size(), 12u);
  ASSERT_EQ(Model().ViewAllEquipment().size(), 25u);
  ManufManager& manager = Build();

  // The example has no litho clusters, so the ids run from 0 to 41: machine sets from 4, machines
  // from 4 + 12 = 16 up to 16 + 24 = 40, and the down scheduler at 41.
  EXPECT_EQ(LPManager::getNumSimObj(), 4 + 12 + 25 + 1);
  EXPECT_EQ(manager.GetMachineSet(0)->getId(), 4);
  EXPECT_EQ(manager.GetMachineSet(11)->getId(), 15);
  EXPECT_EQ(manager.GetMachine(0)->getId(), 16);
  EXPECT_EQ(manager.GetMachine(24)->getId(), 40);
  EXPECT_EQ(manager.GetDownScheduler()->getId(), 41);

  LPManager::setEndTime(Model().GetEndTime());
  // The run's console output is captured just to keep it out of the test log; it is not checked.
  testing::internal::CaptureStdout();
  LPManager::run();
  testing::internal::GetCapturedStdout();
  manager.WriteEventCounts();
  // Every wafer start of the month is released, and the lots reach their
  // groups and equipment.
  const std::string counts = folder_.Read("stat_simulator_event.csv");
  EXPECT_EQ(counts.rfind("ENTITY,ENTITY_NAME,EVENT_NAME,SIM_NUM_EVENT\n", 0), 0u);
  EXPECT_NE(counts.find("LR,LR,RELEASE_LOT_EVENT,155\n"), std::string::npos) << counts;
  EXPECT_NE(counts.find(",LOT_TO_MACHSET_EVENT,"), std::string::npos);
  EXPECT_NE(counts.find("EQ,"), std::string::npos);
  // Lots still in the factory when the run ends are destroyed here, before TearDown() takes the
  // manager and the model away.
  FactoryState::Get()->DestroyRemainingLots();
}

}  // namespace

}  // namespace manuf_manager_test
