// The batch cluster tool: forming a batch, its batch lot and the lot's end,
// the dispatch of one batch on the chambers its group may use now, and the
// group's wake-up of its idle tools.
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ClusterTestSupport.h"
#include "equipment/BatchClusterProcessor.h"
#include "factory/EquipmentState.h"
#include "kernel/RunStop.h"
#include "model/BatchSetup.h"
#include "model/CapacityReduction.h"
#include "model/LithoCluster.h"
#include "model/OperatorGroup.h"
#include "model/ScheduledDown.h"
#include "model/Shift.h"
#include "model/UnscheduledDown.h"

namespace batch_cluster_processor_test {

namespace {

constexpr const char* kAll = "110010000000000000";  // C1, C2, C5
constexpr const char* kC1C2 = "110000000000000000";

ChamberMask Mask(const char* text) { return ChamberMask::FromText(text); }

// E1 of the cluster test model as a batch cluster tool (processor type 5)
// of capacity 1, with batch setup BS1 on both steps.
class BatchClusterTest : public ClusterToolTest {
 protected:
  static constexpr int64_t kNow = kStart + 3600;

  void SetUp() override {
    ClusterToolTest::SetUp();
    equipment_->SetProcessorType(5);
    equipment_->SetCapacity(1);
    batch_setup_ = Model().FindOrAddBatchSetup("BS1");
    step1_->SetBatchSetup(batch_setup_);
    step2_->SetBatchSetup(batch_setup_);
    SetBatchSizes(1, 3, kDay, kDay);
  }

  void SetBatchSizes(int min, int max, int64_t wait_max, int64_t wait_min) {
    equipment_->SetBatchParams(batch_setup_, min, max, wait_max, wait_min,
                               Equipment::kUnlimited);
  }
  BatchClusterProcessor& BuildBatchTool() {
    BuildTool();
    BatchClusterProcessor& tool = Batches();
    tool.SetSimTime(kNow);
    return tool;
  }
  BatchClusterProcessor& Batches() {
    return static_cast<BatchClusterProcessor&>(BuiltMachine());
  }

  // A lot of `wafers` wafers that arrived at its step at `arrival`, waiting
  // in G1's queue.
  Lot* Queue(const std::string& name, int wafers = 25, int64_t arrival = kStart,
             const Step* step = nullptr) {
    if (step == nullptr) step = step1_;
    Lot* lot = NewLot(name, step);
    lot->SetQuantity(wafers);
    lot->SetWaferCount(wafers);
    lot->SetArrivalTime(arrival);
    lot->SetPosition(route_->GetId(), step->GetId(), step->GetRecipe()->GetId(), group_->GetId());
    FactoryState::Get()->SetLotPosition(lot, false);
    FactoryState::Get()->EnqueueLot(lot, group_, nullptr);
    return lot;
  }
  // A formed batch of the lots, held by the tool.
  Lot* HeldBatch(const std::vector<Lot*>& lots) {
    Batch batch;
    batch.Reset(equipment_, kStart + 30 * kDay);
    batch.SetBatchSetup(batch_setup_);
    for (Lot* lot : lots) batch.AddLot(lot);
    batch.SetReady(true);
    return Batches().CreateBatchLot(batch);
  }
  std::vector<Lot*> MembersOf(Lot* batch_lot) { return Batches().GetBatchLots(batch_lot); }

  BatchSetup* batch_setup_ = nullptr;
};

// ---------------------------------------------------------------------------
// Forming
// ---------------------------------------------------------------------------

TEST_F(BatchClusterTest, FormingABatchFromTheRankedLots) {
  struct Case {
    const char* name;
    int size_type;  // BATCH_SIZE_TYPE: 0 lots, 1 wafers
    int min;
    int max;
    int64_t wait_min;  // the wait after which a batch below the minimum goes
    // Queues the ranked lots; gives the expected members in lot-id order.
    std::function<std::vector<Lot*>(std::vector<Lot*>&)> lots;
    bool formed;
  };
  const Case cases[] = {
      {"lots: full at the maximum", 0, 1, 2, kDay,
       [this](std::vector<Lot*>& ranked) {
         ranked = {Queue("A"), Queue("B"), Queue("C")};
         return std::vector<Lot*>{ranked[0], ranked[1]};
       },
       true},
      {"one lot per family: the split child stays out", 0, 1, 3, kDay,
       [this](std::vector<Lot*>& ranked) {
         Lot* parent = Queue("P");
         Lot* child = Queue("P.1", 5);
         child->SetChild(true);
         child->SetParent(parent);
         Lot* other = Queue("X");
         ranked = {parent, child, other};
         return std::vector<Lot*>{parent, other};
       },
       false},
      {"the child first: its parent stays out", 0, 1, 3, kDay,
       [this](std::vector<Lot*>& ranked) {
         Lot* parent = Queue("P");
         Lot* child = Queue("P.1", 5);
         child->SetChild(true);
         child->SetParent(parent);
         ranked = {child, parent};
         return std::vector<Lot*>{child};
       },
       false},
      {"wafers: no lot takes a batch past the maximum", 1, 1, 50, kDay,
       [this](std::vector<Lot*>& ranked) {
         ranked = {Queue("A", 25), Queue("B", 30), Queue("C", 20), Queue("D", 10)};
         return std::vector<Lot*>{ranked[0], ranked[2]};
       },
       false},
      {"wafers: a first lot above the maximum runs alone", 1, 1, 50, kDay,
       [this](std::vector<Lot*>& ranked) {
         ranked = {Queue("BIG", 60), Queue("B", 10)};
         return std::vector<Lot*>{ranked[0]};
       },
       true},
      {"another batch setup stays out", 0, 1, 3, kDay,
       [this](std::vector<Lot*>& ranked) {
         step2_->SetBatchSetup(Model().FindOrAddBatchSetup("BS2"));
         ranked = {Queue("OTHER", 25, kStart, step2_), Queue("A")};
         return std::vector<Lot*>{ranked[1]};
       },
       false},
      {"below the minimum after its wait: formed", 0, 3, 5, 1800,
       [this](std::vector<Lot*>& ranked) {
         ranked = {Queue("A")};
         return ranked;
       },
       true},
      {"below the minimum, still waiting", 0, 3, 5, 7200,
       [this](std::vector<Lot*>& ranked) {
         ranked = {Queue("A")};
         return ranked;
       },
       false},
      {"margin 0.5: 2 of 4 lots go, though below a larger minimum", 0, 10, 4, kDay,
       [this](std::vector<Lot*>& ranked) {
         equipment_->SetBatchFormMargin(0.5);
         ranked = {Queue("A"), Queue("B")};
         return ranked;
       },
       true},
      {"members sorted by lot id", 0, 1, 2, kDay,
       [this](std::vector<Lot*>& ranked) {
         Lot* first = Queue("FIRST");
         Lot* second = Queue("SECOND");
         ranked = {second, first};
         return std::vector<Lot*>{first, second};
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetBatchSizeType(c.size_type);
    SetBatchSizes(c.min, c.max, kDay, c.wait_min);
    BatchClusterProcessor& tool = BuildBatchTool();
    std::vector<Lot*> ranked;
    const std::vector<Lot*> members = c.lots(ranked);
    Batch candidate;
    candidate.Reset(equipment_, kStart + 30 * kDay);
    candidate.SetBatchSetup(batch_setup_);
    tool.FormBatch(candidate, ranked);
    EXPECT_EQ(candidate.ViewLots(), members);
    EXPECT_EQ(candidate.IsReady(), c.formed);
  }
}

TEST_F(BatchClusterTest, OperatorFactorLeavesOutTheHeadOfTheRankedLotsButNeverTheLast) {
  // Loading operators whose compliance in the running shift is `factor`.
  const struct {
    const char* name;
    double factor;
    int lots;
    std::vector<int> members;  // indexes of the ranked lots
  } cases[] = {
      {"0.5 over 4 lots: the last two", 0.5, 4, {2, 3}},
      {"0.5 over a lone lot: it joins, being the last", 0.5, 1, {0}},
      {"0.2 over 2 lots: the last", 0.2, 2, {1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const auto [operators, shift] = AddLoadOperators(c.factor);
    SetBatchSizes(1, 5, 0, 0);
    BatchClusterProcessor& tool = BuildBatchTool();
    manager_->StartShift(shift, operators, 5);
    std::vector<Lot*> ranked;
    for (int i = 0; i < c.lots; ++i) ranked.push_back(Queue("L" + std::to_string(i)));

    Batch candidate;
    candidate.Reset(equipment_, kStart + 30 * kDay);
    candidate.SetBatchSetup(batch_setup_);
    tool.FormBatch(candidate, ranked);
    std::vector<Lot*> want;
    for (int index : c.members) want.push_back(ranked[static_cast<size_t>(index)]);
    EXPECT_EQ(candidate.ViewLots(), want);
    EXPECT_TRUE(candidate.IsReady());
  }
}

// ---------------------------------------------------------------------------
// Batch lots
// ---------------------------------------------------------------------------

TEST_F(BatchClusterTest, TheBatchLotStandsForItsMembers) {
  BatchClusterProcessor& tool = BuildBatchTool();
  Lot* first = Queue("A", 25);
  first->SetLotType("ENG");
  Lot* second = Queue("B", 25);
  Lot* third = Queue("C", 10);
  Lot* batch_lot = HeldBatch({first, second, third});

  EXPECT_EQ(batch_lot->GetQuantity(), 60);
  EXPECT_GT(batch_lot->GetId(), third->GetId());  // a lot id of its own
  EXPECT_EQ(batch_lot->GetName(), "A");
  EXPECT_EQ(batch_lot->GetLotType(), "ENG");
  EXPECT_EQ(batch_lot->GetProductId(), first->GetProductId());
  EXPECT_EQ(batch_lot->GetRouteId(), first->GetRouteId());
  EXPECT_EQ(batch_lot->GetStepId(), first->GetStepId());
  EXPECT_EQ(batch_lot->GetRecipeId(), first->GetRecipeId());
  EXPECT_EQ(batch_lot->GetReleaseTime(), kNow);
  EXPECT_EQ(tool.GetLotBatch(batch_lot)->ViewLots(), (std::vector<Lot*>{first, second, third}));
  EXPECT_EQ(MembersOf(batch_lot), (std::vector<Lot*>{first, second, third}));
  EXPECT_EQ(tool.FindBatchLot(batch_lot->GetId()), batch_lot);
  EXPECT_EQ(tool.CountBatches(), 1);

  EXPECT_EQ(tool.GetLotBatch(nullptr), nullptr);
  const StopResult unknown = runExpectingStop([&] { tool.GetLotBatch(first); });
  EXPECT_EQ(unknown.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(unknown.output,
            std::to_string(kNow) + " getting unknown batch: " + std::to_string(first->GetId()) +
                "\n");
}

TEST_F(BatchClusterTest, RunsOfABatch) {
  struct Case {
    const char* name;
    int size_type;
    int max;
    std::vector<int> wafers;
    int runs;
  };
  const Case cases[] = {
      {"one lot of 50 wafers, maximum 20", 1, 20, {50}, 2},
      {"two lots", 1, 20, {25, 25}, 1},
      {"one lot within the maximum", 1, 60, {50}, 1},
      {"counted in lots", 0, 20, {50}, 1},
      {"a maximum of 0 counts as 1", 1, 0, {5}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetBatchSizeType(c.size_type);
    SetBatchSizes(1, c.max, kDay, kDay);
    BatchClusterProcessor& tool = BuildBatchTool();
    std::vector<Lot*> lots;
    for (int wafers : c.wafers) lots.push_back(Queue("L" + std::to_string(lots.size()), wafers));
    EXPECT_EQ(tool.GetBatchRunCount(HeldBatch(lots)), c.runs);
  }
  EXPECT_EQ(Batches().GetBatchRunCount(nullptr), 1);
}

// A batch lot leaves nothing behind when it goes: events of it still due
// reach their handlers without it, under AddressSanitizer.
TEST_F(BatchClusterTest, ADeletedBatchLotLeavesNoEventOnIt) {
  BatchClusterProcessor& tool = BuildBatchTool();
  Lot* batch_lot = HeldBatch({Queue("A"), Queue("B")});
  const int id = batch_lot->GetId();
  tool.AddPendingProcessLot(batch_lot, kAll);
  tool.SetCurrentSetup(batch_lot, nullptr);

  // A load that a re-timing cancelled, still filed under the batch lot.
  SimEvent* load = tool.createEvent(LOT_COMPLETE_LOAD_EVENT, kNow + 600, &tool);
  load->SetLoadData(nullptr, batch_lot, kAll);
  tool.AddLotPendingEvent(batch_lot, load);
  load->cancel();
  SimObj::schedule(load);
  // A process end listed in process and filed.
  SimEvent* process = tool.createEvent(LOT_COMPLETE_PROCESS_EVENT, kNow + 900, &tool);
  process->SetLotProcessData(batch_lot, nullptr, 1.0, kAll);
  process->cancel();
  tool.AddLotPendingEvent(batch_lot, process);
  tool.InsertProcessEvent(process);
  SimObj::schedule(process);
  // An operator release that was never filed under it.
  SimEvent* release = tool.createEvent(RELEASE_OPERATOR_EVENT, kNow + 1200, &tool);
  release->SetReleaseOperatorData(batch_lot, Model().GetDefaultOperatorGroup(), nullptr, 0, -1);
  SimObj::schedule(release);

  tool.DeleteBatchLot(batch_lot);
  EXPECT_EQ(tool.CountBatches(), 0);
  EXPECT_EQ(tool.FindBatchLot(id), nullptr);
  EXPECT_TRUE(tool.GetPendingProcessLots().empty());
  EXPECT_EQ(tool.CountProcessEvents(), 0u);
  EXPECT_EQ(load->as<LotLoadData>().lot, nullptr);
  EXPECT_EQ(process->as<LotProcessData>().lot, nullptr);
  EXPECT_EQ(tool.HeldBatchLot(*release), nullptr);

  // The three still reach the tool.
  const std::vector<SimEvent*> due = {load, process, release};
  while (!PriorityQ::isEmpty()) {
    SimEvent* ev = PriorityQ::removeTop();
    if (std::find(due.begin(), due.end(), ev) == due.end()) continue;
    tool.setSimTime(ev->time);
    tool.handleEvent(ev);
  }
  EXPECT_EQ(tool.GetEventCounts().Get(LOT_COMPLETE_LOAD_EVENT), 1);
  EXPECT_EQ(tool.GetEventCounts().Get(LOT_COMPLETE_PROCESS_EVENT), 1);
  EXPECT_EQ(tool.GetEventCounts().Get(RELEASE_OPERATOR_EVENT), 1);

  tool.DeleteBatchLot(nullptr);  // nothing
}

// ---------------------------------------------------------------------------
// Dispatch
// ---------------------------------------------------------------------------

TEST_F(BatchClusterTest, ABatchStartsOnItsChambers) {
  SetBatchSizes(1, 2, kDay, kDay);
  BatchClusterProcessor& tool = BuildBatchTool();
  Lot* a = Queue("A");
  Lot* b = Queue("B");
  Lot* c = Queue("C");
  ASSERT_TRUE(tool.DispatchBatch());

  ASSERT_EQ(tool.GetPendingLoadLots().size(), 1u);
  Lot* batch_lot = tool.GetPendingLoadLots()[0];
  EXPECT_EQ(MembersOf(batch_lot), (std::vector<Lot*>{a, b}));
  EXPECT_EQ(tool.GetLoadChamberMask(batch_lot), kAll);
  EXPECT_EQ(tool.GetLotBatch(batch_lot)->GetBatchNumber(), Batch::kNoBatchNumber);
  FactoryState& factory = *FactoryState::Get();
  EXPECT_FALSE(factory.IsLotInGroupQueue(a));
  EXPECT_FALSE(factory.IsLotInGroupQueue(b));
  EXPECT_TRUE(factory.IsLotInGroupQueue(c));
  EXPECT_EQ(tool.GetChamberState(c5_), EQUIPMENT_BUSY);
  EXPECT_FALSE(tool.IsChamberOpen(c1_));
  EXPECT_EQ(tool.GetFreeCapacity(), 0);
  // One record per member, naming the batch lot; no reticle taken.
  const std::vector<const StatRecord*> waits =
      RecordsOfType(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT);
  ASSERT_EQ(waits.size(), 2u);
  EXPECT_EQ(waits[0]->lot_id_, a->GetId());
  EXPECT_EQ(waits[1]->batch_id_, batch_lot->GetId());
  EXPECT_DOUBLE_EQ(waits[1]->thp_, 1.0);
  EXPECT_TRUE(RecordsOfType(StatEventType::CONSUME_RETICLE_EVENT).empty());
}

TEST_F(BatchClusterTest, ASplitChildRunsAsItsParent) {
  SetBatchSizes(1, 2, kDay, kDay);
  BatchClusterProcessor& tool = BuildBatchTool();
  Lot* parent = NewLot("P", step1_);
  parent->SetPosition(route_->GetId(), step1_->GetId(), recipe_->GetId(), group_->GetId());
  FactoryState::Get()->SetLotPosition(parent, false);
  Lot* child = Queue("P.1", 5);
  child->SetChild(true);
  child->SetParent(parent);
  Lot* other = Queue("X");
  ASSERT_TRUE(tool.DispatchBatch());
  Lot* batch_lot = tool.GetPendingLoadLots().at(0);
  EXPECT_EQ(MembersOf(batch_lot), (std::vector<Lot*>{other, parent}));
  EXPECT_EQ(parent->GetQuantity(), 5);
}

TEST_F(BatchClusterTest, AgentBatchNumbersGoFirstSmallestFirst) {
  struct Case {
    const char* name;
    bool batch_3_runs;  // batch 3's lots have a recipe with an operating mode
    bool batch_7_runs;
    const char* started;  // the started batch number, "" for none
  };
  const Case cases[] = {
      {"both can run: 3", true, true, "3"},
      {"3 cannot run: 7", false, true, "7"},
      {"neither: no batch by batch setup either", false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetDispatchMode(1);
    Step* no_mode = AddStep("S3", "STAGE_C");
    no_mode->SetRecipe(Model().FindOrAddRecipe("RC3"));
    no_mode->SetBatchSetup(batch_setup_);
    BatchClusterProcessor& tool = BuildBatchTool();
    tool.SetDecisionDeadline(kNow + 600);
    const int id = equipment_->GetId();
    // A lot decided without a batch number could form a batch by itself.
    Queue("FREE")->SetDecision(id, -1);
    Lot* seven = Queue("SEVEN", 25, kStart, c.batch_7_runs ? step1_ : no_mode);
    seven->SetDecision(id, 7);
    Lot* three_a = Queue("THREE_A", 25, kStart, c.batch_3_runs ? step1_ : no_mode);
    three_a->SetDecision(id, 3);
    Lot* three_b = Queue("THREE_B", 25, kStart, c.batch_3_runs ? step1_ : no_mode);
    three_b->SetDecision(id, 3);

    const bool started = tool.DispatchBatch();
    EXPECT_EQ(started, std::string(c.started) != "");
    if (!started) {
      EXPECT_EQ(tool.CountBatches(), 0);
      continue;
    }
    Lot* batch_lot = tool.GetPendingLoadLots().at(0);
    const Batch* batch = tool.GetLotBatch(batch_lot);
    EXPECT_EQ(std::to_string(batch->GetBatchNumber()), c.started);
    EXPECT_EQ(batch->ViewLots(), std::string(c.started) == "3"
                                     ? (std::vector<Lot*>{three_a, three_b})
                                     : std::vector<Lot*>{seven});
  }
}

// RC1 runs fastest on all three chambers; G2 maps only C1 and C2, where it
// runs slower. Only a tool that waits for its full mode holds a batch back
// for a faster mode, and there not while a chamber of the group is down.
TEST_F(BatchClusterTest, ABatchWaitsForItsBestModeOnlyWhereTheToolWaitsForIt) {
  enum Lots { kOneOfG1, kOneOfG2, kG2AheadOfG1 };
  struct Case {
    const char* name;
    bool wait_for_full_mode;
    int c5_state;  // C1 and C2 idle
    Lots lots;
    const char* chambers;  // "" when nothing starts
  };
  const Case cases[] = {
      {"waits, all free: the best mode", true, EQUIPMENT_IDLE, kOneOfG1, kAll},
      {"waits, C5 busy, none down: waits", true, EQUIPMENT_BUSY, kOneOfG1, ""},
      {"waits, C5 pending down: still working, waits", true, EQUIPMENT_PENDING_DOWN, kOneOfG1,
       ""},
      {"waits, C5 down: the slower mode", true, EQUIPMENT_UD, kOneOfG1, kC1C2},
      {"waits, G2's lot: its chambers never make the best mode", true, EQUIPMENT_IDLE, kOneOfG2,
       ""},
      {"no wait, C5 busy: the slower mode", false, EQUIPMENT_BUSY, kOneOfG1, kC1C2},
      {"no wait, G2's lot: G2's chambers", false, EQUIPMENT_IDLE, kOneOfG2, kC1C2},
      {"no wait, G2's lot first in a batch with G1's: G2's chambers", false, EQUIPMENT_IDLE,
       kG2AheadOfG1, kC1C2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    // One lot is a full batch, except where two batch together.
    SetBatchSizes(1, c.lots == kG2AheadOfG1 ? 2 : 1, kDay, kDay);
    equipment_->SetWaitForFullOperatingMode(c.wait_for_full_mode);
    step2_->SetEquipmentGroup(group2_);
    BatchClusterProcessor& tool = BuildBatchTool();
    if (c.c5_state == EQUIPMENT_BUSY) {
      tool.OccupyChambers(Mask("00001"));
    } else {
      tool.SetChamberState(c5_, c.c5_state);
    }
    // Members go by lot id: the lot queued first leads the batch.
    std::vector<Lot*> queued;
    if (c.lots != kOneOfG1) queued.push_back(Queue("G2", 25, kStart, step2_));
    if (c.lots != kOneOfG2) queued.push_back(Queue("A"));
    EXPECT_EQ(tool.DispatchBatch(), std::string(c.chambers) != "");
    if (std::string(c.chambers) != "") {
      EXPECT_EQ(tool.GetPendingLoadLots().size(), 1u);
      if (tool.GetPendingLoadLots().empty()) continue;
      Lot* batch_lot = tool.GetPendingLoadLots()[0];
      EXPECT_EQ(tool.GetLoadChamberMask(batch_lot), c.chambers);
      EXPECT_EQ(MembersOf(batch_lot), queued);
    } else {
      EXPECT_EQ(tool.CountBatches(), 0);
    }
  }
}

TEST_F(BatchClusterTest, TheSchedulePolicyStopsTheRun) {
  BatchClusterProcessor& tool = BuildBatchTool();
  Queue("A");
  // Set once the lot is queued: a schedule tool queues only scheduled lots.
  equipment_->SetSchedulePolicy(true);
  const StopResult stop = runExpectingStop([&] { tool.DispatchBatch(); });
  EXPECT_EQ(stop.code, EXIT_CODE_FAILURE);
  EXPECT_EQ(stop.output, "Batch Cluster Processor do not support schedule feature,E1\n");
}

// ---------------------------------------------------------------------------
// Group wake-ups
// ---------------------------------------------------------------------------

// A group's wake-up may hand a tool on by its relay (and let it go once the
// queue is empty) only where the tool's end of the instant with nothing to
// start would change nothing: no object ever signals it, so that the signal
// guard's count of its passes is never read, and none of its chambers can
// go down and wait for a repair that only a pass starts.
TEST_F(BatchClusterTest, TheGroupsRelayHandsOnOnlyAToolNothingSignalsWhoseChambersStayUp) {
  struct Case {
    const char* name;
    std::function<void()> change;
    bool relayed;
  };
  std::unique_ptr<LithoCluster> cluster;
  const std::vector<Case> cases = {
      {"batch cluster tool", [] {}, true},
      {"whole-tool down",
       [this] {
         auto* down = new UnscheduledDown();
         Model().AddUnscheduledDown(down);
         equipment_->AddUnscheduledDown(nullptr, down);
       },
       true},
      // Signals itself for a lot whose minimum wait is not over.
      {"single-lot cluster tool", [this] { equipment_->SetProcessorType(4); }, false},
      {"litho cluster member",
       [this, &cluster] {
         // Left out of the model: the tool's own flag is what counts here.
         cluster = std::make_unique<LithoCluster>("LC");
         cluster->AddEquipment(equipment_);
         equipment_->SetLithoCluster(cluster.get());
       },
       false},
      {"agent decides", [this] { equipment_->SetDispatchMode(0); }, false},
      {"agent decides on expiry", [this] { equipment_->SetDispatchMode(1); }, false},
      {"schedule policy", [this] { equipment_->SetSchedulePolicy(true); }, false},
      {"planned chamber down",
       [this] {
         auto* down = new ScheduledDown();
         Model().AddScheduledDown(down);
         equipment_->AddScheduledDown(c5_, down);
       },
       false},
      {"chamber failure",
       [this] {
         auto* down = new UnscheduledDown();
         Model().AddUnscheduledDown(down);
         equipment_->AddUnscheduledDown(c2_, down);
       },
       false},
      {"chamber capacity reduction",
       [this] {
         auto* reduction = new CapacityReduction();
         Model().AddCapacityReduction(reduction);
         equipment_->AddCapacityReduction(c1_, reduction);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    c.change();
    BuildTool();
    EXPECT_EQ(Tool().MayRelayWake(), c.relayed);
  }
}

// Four idle batch cluster tools of G1 alone, E1 to E4, take one-lot batches
// from its queue in object-id order at the instant the group wakes them.
// Each is handed the wake-up once the one before it is done, as long as the
// queue holds a lot: those that would find the queue empty get no end of
// the instant at all, while a lot that no tool can start leaves every tool
// its look.
TEST_F(BatchClusterTest, IdleToolsOfTheGroupTakeItsLotsInIdOrderAtTheWakeUp) {
  struct Case {
    const char* name;
    std::vector<const char*> lots;   // queued before the wake-up
    std::vector<const char*> woken;  // tools whose end of the instant ran
    std::vector<std::pair<std::string, std::string>> started;  // lot, tool
  };
  const std::vector<Case> cases = {
      {"one lot", {"A"}, {"E1"}, {{"A", "E1"}}},
      {"two lots", {"A", "B"}, {"E1", "E2"}, {{"A", "E1"}, {"B", "E2"}}},
      {"more lots than tools",
       {"A", "B", "C", "D", "E"},
       {"E1", "E2", "E3", "E4"},
       {{"A", "E1"}, {"B", "E2"}, {"C", "E3"}, {"D", "E4"}}},
      {"a lot without an operating mode", {"X"}, {"E1", "E2", "E3", "E4"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    SetBatchSizes(1, 1, kDay, kDay);  // one lot is a full batch
    std::vector<Equipment*> tools = {equipment_};
    std::vector<std::vector<Chamber*>> chambers = {{c1_, c2_, c5_}};
    for (int i = 2; i <= 4; ++i) {
      Equipment* tool = AddEquipment("E" + std::to_string(i), 5);
      tool->SetCapacity(1);
      std::vector<Chamber*> own;
      for (int position : {1, 2, 5}) {
        auto* chamber = new Chamber("C" + std::to_string(position) + "_" + tool->GetName(),
                                    tool, position);
        tool->SetChamber(chamber);
        Model().AddChamber(chamber);
        Model().AppendToList(chamber);
        own.push_back(chamber);
      }
      tool->AddOperatingMode(recipe_, 204800, 1.0);  // its C1, C2, C5
      tool->BuildOperatingModes();
      tool->SetBatchParams(batch_setup_, 1, 1, kDay, kDay, Equipment::kUnlimited);
      Model().AddEquipmentToGroup(group_, tool);
      tools.push_back(tool);
      chambers.push_back(own);
    }
    // Step 2 runs a recipe without a mode on any tool.
    step2_->SetRecipe(Model().FindOrAddRecipe("RC3"));
    for (Equipment* tool : tools) tool->SetHomogeneous(true);
    ManufManager& manager = Build();
    FactoryState& factory = *FactoryState::Get();
    for (size_t i = 0; i < tools.size(); ++i) {
      if (i > 0) factory.AddEquipmentToGroup(nullptr, tools[i], group_);
      for (Chamber* chamber : chambers[i]) factory.AddEquipmentToGroup(chamber, tools[i], group_);
    }
    for (const char* name : c.lots) Queue(name, 25, kStart, name[0] == 'X' ? step2_ : step1_);

    // The group's end of the instant, then everyone it registered, smallest
    // object id first, as the run loop does.
    MachineSet& set = *manager.GetMachineSet(group_->GetId());
    set.SetSimTime(kNow);
    set.endOfStep();
    std::vector<std::string> woken;
    EndOfStepList& list = LPManager::endOfStepList();
    while (!list.isEmpty()) {
      SimObj* object = list.pop();
      for (Equipment* tool : tools) {
        if (object == manager.GetMachine(tool->GetId())) woken.push_back(tool->GetName());
      }
      object->endOfStep();
    }
    EXPECT_EQ(woken, std::vector<std::string>(c.woken.begin(), c.woken.end()));
    std::vector<std::pair<std::string, std::string>> started;
    for (const StatRecord* r : RecordsOfType(StatEventType::LOT_WAIT_OPERATOR_LOAD_EVENT)) {
      EXPECT_EQ(r->time_, kNow);
      std::string lot;
      for (const auto& owned : lots_) {
        if (owned->GetId() == r->lot_id_) lot = owned->GetName();
      }
      started.emplace_back(lot, Model().GetEquipment(r->eqpt_id_)->GetName());
    }
    EXPECT_EQ(started, c.started);
  }
}

}  // namespace

}  // namespace batch_cluster_processor_test
