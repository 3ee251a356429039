// Lots in process on the cluster tools at the start of the run: a cluster
// tool puts each on the chambers of its operating mode, timed by the mode's
// factor, or sends it back to its group; a batch cluster tool gathers them
// into batches on the chambers their group may use.
#include <memory>
#include <string>
#include <vector>

#include "ClusterTestSupport.h"
#include "equipment/BatchClusterProcessor.h"
#include "equipment/ClusterTool.h"
#include "factory/EquipmentState.h"
#include "model/Chamber.h"
#include "model/Recipe.h"
#include "model/WipLot.h"
#include "services/MachineStates.h"

namespace cluster_tool_initial_wip_test {

namespace {

// E1 with chambers C1, C2 and C5 (positions 1, 2, 5), all in G1. RC1, the
// recipe of step S1, runs on all three at 1.0 and on C1 and C2 at 0.5; a
// full lot takes 600 s to process, 300 s between lots.
class ClusterInitialWipTest : public ClusterTestBase {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    for (const auto& [name, position] : {std::pair{"C1", 1}, {"C2", 2}, {"C5", 5}}) {
      chambers_.push_back(AddChamber(name, position));
    }
    recipe_ = Model().FindOrAddRecipe("RC1");
    step1_->SetRecipe(recipe_);
    equipment_->AddOperatingMode(recipe_, 204800, 1.0);  // C1, C2, C5
    equipment_->AddOperatingMode(recipe_, 196608, 0.5);  // C1, C2
    equipment_->BuildOperatingModes();
    SetStepTimes(step1_, 600, 300);
    equipment_->SetCapacity(1);
    LPManager::setEndTime(kStart + 30 * kDay);
  }
  void TearDown() override {
    rows_.clear();
    chambers_.clear();
    MachineTest::TearDown();
  }
  ClusterTool& BuildTool(int processor_type) {
    equipment_->SetProcessorType(processor_type);
    Build();
    FactoryState::Get()->RemoveEquipmentFromGroup(nullptr, equipment_, group_);
    JoinGroup(chambers_, group_);
    return Tool();
  }
  BatchClusterProcessor& Batches() { return static_cast<BatchClusterProcessor&>(Tool()); }

  // A lot of `wafers` in process on E1 since `start`, handed to the tool.
  Lot* AddWip(const std::string& name, int64_t start, int wafers = 25) {
    Lot* lot = NewLot(name, step1_);
    lot->SetQuantity(wafers);
    lot->SetWaferCount(wafers);
    lot->SetArrivalTime(start - 100);
    lot->SetPosition(route_->GetId(), step1_->GetId(), recipe_->GetId(), group_->GetId());
    FactoryState::Get()->SetLotPosition(lot, false);
    rows_.push_back(std::make_unique<WipLot>(
        fab_, name, Model().GetDefaultProduct(), start - kDay, start + 10 * kDay, start - 100,
        start - 100, start, wafers, step1_, equipment_, WipLotState::InProcess));
    Tool().AddInitialWip(rows_.back().get(), lot);
    return lot;
  }
  // At the run's first instant.
  void Load() {
    Tool().setSimTime(kStart);
    Tool().LoadInitialWip({group_});
  }

  std::vector<Chamber*> chambers_;
  std::vector<std::unique_ptr<WipLot>> rows_;
};

// ---------------------------------------------------------------------------
// Cluster tool
// ---------------------------------------------------------------------------

TEST_F(ClusterInitialWipTest, ALotRunsOnItsModesChambersTimedByTheModesFactor) {
  struct Case {
    const char* name;
    int down_chamber;  // index of a chamber in an SD down, -1 for none
    int64_t started;   // seconds after START_TIME (negative: before)
    int64_t process_end;
    int64_t interval_end;
    const char* occupied;
  };
  const Case cases[] = {
      {"all chambers", -1, 0, 600, 300, "110010000000000000"},
      {"C5 down: factor 0.5", 2, 0, 1200, 600, "110000000000000000"},
      {"started long ago: ends at the start", -1, -5000, 0, 0, "110010000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    ClusterTool& tool = BuildTool(4);
    if (c.down_chamber >= 0) tool.SetChamberState(chambers_[c.down_chamber], EQUIPMENT_SD);
    Lot* lot = AddWip("W", kStart + c.started);
    testing::internal::CaptureStdout();
    Load();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(EventTimes(LOT_COMPLETE_PROCESS_EVENT), std::vector<int64_t>{kStart + c.process_end});
    EXPECT_EQ(EventTimes(MACH_INTERVAL_COMPLETE_EVENT),
              std::vector<int64_t>{kStart + c.interval_end});
    EXPECT_EQ(tool.GetOccupiedChamberMask().ToText(), c.occupied);
    EXPECT_FALSE(tool.HasFreeCapacity());
    EXPECT_EQ(lot->GetEquipmentState(), Lot::STATE_PROCESSING);
    // The lot keeps its own process start, which a snapshot writes back.
    EXPECT_EQ(lot->GetProcessStartTime(), kStart + c.started);
    EXPECT_EQ(FactoryState::Get()->ViewProcessingLots(equipment_).size(), 1u);
  }
}

TEST_F(ClusterInitialWipTest, ALotThatCannotBePlacedGoesBackToItsGroup) {
  // The tests are made in order and the first that fails decides: the
  // later ones print nothing.
  enum Shown { kNothing, kCapacity, kReticle, kGroup };
  struct Case {
    const char* name;
    int chamber_state;  // of C1
    int tool_state;
    bool full;          // no free capacity
    bool no_reticle;    // the lot needs a reticle of which there is no copy
    bool other_group;   // the lot's group is not among the tool's groups
    Shown shown;        // the data error before the requeue line
  };
  const Case cases[] = {
      {"no mode on the working chambers", EQUIPMENT_SD, EQUIPMENT_IDLE, false, false, false,
       kNothing},
      {"tool down", EQUIPMENT_IDLE, EQUIPMENT_UD, false, false, false, kNothing},
      {"tool waiting for a down", EQUIPMENT_IDLE, EQUIPMENT_PENDING_DOWN, false, false, false,
       kNothing},
      {"group not the tool's", EQUIPMENT_IDLE, EQUIPMENT_IDLE, false, false, true, kGroup},
      {"no mode, and every later test fails too", EQUIPMENT_SD, EQUIPMENT_IDLE, true, true, true,
       kNothing},
      {"tool down, no reticle", EQUIPMENT_IDLE, EQUIPMENT_UD, false, true, false, kNothing},
      {"no capacity, no reticle, group not the tool's", EQUIPMENT_IDLE, EQUIPMENT_IDLE, true,
       true, true, kCapacity},
      {"no reticle, group not the tool's", EQUIPMENT_IDLE, EQUIPMENT_IDLE, false, true, true,
       kReticle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    if (c.no_reticle) NeedAMissingReticle(step1_);
    ClusterTool& tool = BuildTool(4);
    tool.SetChamberState(chambers_[0], c.chamber_state);
    manager_->Services().states->SetEquipmentState(equipment_, c.tool_state);
    if (c.full) tool.ConsumeCapacity();
    Lot* lot = AddWip("W", kStart - 100);
    const std::string id = std::to_string(lot->GetId());
    const std::string messages[] = {
        "", "WIP DATA_ERROR: Not enough capacity for lot:" + id + ", equipment: E1\n",
        "WIP DATA_ERROR: Not enough reticle for lot:" + id + ", equipment: E1\n",
        "WIP DATA_ERROR: Process WIP EG is not the same as shift start EG: E1\n"};
    const std::string& message = messages[c.shown];
    testing::internal::CaptureStdout();
    if (c.other_group) {
      tool.setSimTime(kStart);
      tool.LoadInitialWip({});
    } else {
      Load();
    }
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              message + "WIP not able to process at equipment E1 requeue wip: " + id + "\n");
    EXPECT_EQ(EventTimes(LOT_TO_MACHSET_EVENT), std::vector<int64_t>{kStart});
    EXPECT_TRUE(EventTimes(LOT_COMPLETE_PROCESS_EVENT).empty());
    EXPECT_EQ(tool.HasFreeCapacity(), !c.full);
    EXPECT_EQ(RecordsOfType(StatEventType::START_TRAVELLING_EVENT).size(), 1u);
  }
}

// ---------------------------------------------------------------------------
// Batch cluster tool
// ---------------------------------------------------------------------------

// The batch lot of each LOT_COMPLETE_PROCESS_EVENT in the event list, with
// the event's time, in event order (the list keeps them).
struct PlacedBatch {
  int64_t end;
  std::vector<Lot*> members;
};

class BatchClusterInitialWipTest : public ClusterInitialWipTest {
 protected:
  void SetUp() override {
    ClusterInitialWipTest::SetUp();
    BatchSetup* batch_setup = Model().FindOrAddBatchSetup("BS1");
    step1_->SetBatchSetup(batch_setup);
    equipment_->SetBatchParams(batch_setup, 1, 20, kDay, kDay, Equipment::kUnlimited);
  }
  std::vector<PlacedBatch> Placed() {
    std::vector<PlacedBatch> placed;
    std::vector<SimEvent*> all;
    while (!PriorityQ::isEmpty()) all.push_back(PriorityQ::removeTop());
    for (SimEvent* ev : all) {
      if (ev->type == LOT_COMPLETE_PROCESS_EVENT) {
        placed.push_back({ev->time, Batches().GetBatchLots(ev->as<LotProcessData>().lot)});
      }
      PriorityQ::insert(ev);
    }
    return placed;
  }
};

// Rows at 0, 200 and 400 s: the third is more than 300 s after the first
// and opens a second batch. Both batches run on every chamber of the group:
// the first batch closed the chambers, and the second shares them.
TEST_F(BatchClusterInitialWipTest, RowsWithin300SecondsOfTheFirstShareABatch) {
  equipment_->SetCapacity(2);
  BatchClusterProcessor& tool = static_cast<BatchClusterProcessor&>(BuildTool(5));
  Lot* first = AddWip("W0", kStart);
  Lot* second = AddWip("W1", kStart + 200);
  Lot* third = AddWip("W2", kStart + 400);
  testing::internal::CaptureStdout();
  Load();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  const std::vector<PlacedBatch> placed = Placed();
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].members, (std::vector<Lot*>{first, second}));
  EXPECT_EQ(placed[0].end, kStart + 600);
  EXPECT_EQ(placed[1].members, std::vector<Lot*>{third});
  EXPECT_EQ(placed[1].end, kStart + 1000);
  EXPECT_EQ(tool.CountBatches(), 2);
  EXPECT_FALSE(tool.HasFreeCapacity());
  // Each batch holds every chamber: the use counts stack.
  for (Chamber* chamber : chambers_) EXPECT_EQ(tool.GetChamberUseCount(chamber), 2);
  // The members' loads name the chambers the batch's process end frees, so
  // that the chambers' statistics see them busy and idle again.
  for (StatEventType type :
       {StatEventType::LOT_START_LOAD_EVENT, StatEventType::LOT_COMPLETE_LOAD_EVENT}) {
    const std::vector<const StatRecord*> loads = RecordsOfType(type);
    ASSERT_EQ(loads.size(), 3u);
    for (const StatRecord* load : loads) EXPECT_EQ(load->GetChambers().size(), chambers_.size());
  }
  EXPECT_TRUE(EventTimes(LOT_TO_MACHSET_EVENT).empty());
  EXPECT_EQ(FactoryState::Get()->GetProcessingLots(equipment_),
            (FactoryState::LotList{first, second, third}));
  EXPECT_EQ(third->GetEquipmentState(), Lot::STATE_PROCESSING);
}

TEST_F(BatchClusterInitialWipTest, BatchTimesByRunCountNotByTheModeFactor) {
  struct Case {
    const char* name;
    int size_type;
    int wafers;
    bool c5_down;  // the mode on C1 and C2 has factor 0.5
    int64_t end;
  };
  const Case cases[] = {
      {"one run", 0, 25, false, 600},
      {"50 wafers against a maximum of 20: two runs", 1, 50, false, 1200},
      {"20 wafers: one run", 1, 20, false, 600},
      {"slower mode: same time", 0, 25, true, 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetBatchSizeType(c.size_type);
    ClusterTool& tool = BuildTool(5);
    if (c.c5_down) tool.SetChamberState(chambers_[2], EQUIPMENT_SD);
    Lot* lot = AddWip("W", kStart, c.wafers);
    Load();
    const std::vector<PlacedBatch> placed = Placed();
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].end, kStart + c.end);
    EXPECT_EQ(placed[0].members, std::vector<Lot*>{lot});
    EXPECT_EQ(lot->GetEquipmentState(), Lot::STATE_PROCESSING);
  }
}

// Rows at 0 and 100 s, well within 300 s of each other, against a maximum
// of 20. Counted in wafers, a lot that would take the open batch past the
// maximum opens the next batch, which needs a unit of its own.
TEST_F(BatchClusterInitialWipTest, ARowThatWouldOverfillTheOpenBatchOpensTheNext) {
  struct Case {
    const char* name;
    int size_type;
    int second_wafers;  // the first row has 13
    int capacity;
    int batches;     // placed: one with both rows, or one each
    bool sent_back;  // the second row's lot goes back to its group
  };
  const Case cases[] = {
      {"wafers, 13 + 7 = 20: one batch", 1, 7, 2, 1, false},
      {"wafers, 13 + 13 > 20: two batches", 1, 13, 2, 2, false},
      {"wafers, 13 + 13 > 20, one unit: the second lot goes back", 1, 13, 1, 1, true},
      {"lots, 2 of 20: one batch", 0, 13, 2, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    equipment_->SetBatchSizeType(c.size_type);
    equipment_->SetCapacity(c.capacity);
    BuildTool(5);
    Lot* first = AddWip("W0", kStart, 13);
    Lot* second = AddWip("W1", kStart + 100, c.second_wafers);
    testing::internal::CaptureStdout();
    Load();
    testing::internal::GetCapturedStdout();
    const std::vector<PlacedBatch> placed = Placed();
    EXPECT_EQ(static_cast<int>(placed.size()), c.batches);
    if (static_cast<int>(placed.size()) != c.batches) continue;
    if (c.batches == 2) {
      EXPECT_EQ(placed[0].members, std::vector<Lot*>{first});
      EXPECT_EQ(placed[1].members, std::vector<Lot*>{second});
    } else {
      EXPECT_EQ(placed[0].members,
                c.sent_back ? std::vector<Lot*>{first} : (std::vector<Lot*>{first, second}));
    }
    EXPECT_EQ(EventTimes(LOT_TO_MACHSET_EVENT),
              c.sent_back ? std::vector<int64_t>{kStart} : std::vector<int64_t>{});
  }
}

// The lot that opened the first batch went back (no group of the tool);
// the next row finds no open batch and opens one.
TEST_F(BatchClusterInitialWipTest, ARowWithoutAnOpenBatchOpensOne) {
  equipment_->SetCapacity(2);
  BuildTool(5);
  Step* other = AddStep("S3", "STAGE_C");
  EquipmentGroup* elsewhere = AddGroup("G9");
  other->SetEquipmentGroup(elsewhere);
  other->SetRecipe(recipe_);
  other->SetBatchSetup(step1_->GetBatchSetup());
  Lot* away = AddWip("W0", kStart);
  away->SetPosition(route_->GetId(), other->GetId(), recipe_->GetId(), elsewhere->GetId());
  Lot* next = AddWip("W1", kStart + 100);
  testing::internal::CaptureStdout();
  Load();
  testing::internal::GetCapturedStdout();
  const std::vector<PlacedBatch> placed = Placed();
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(placed[0].members, std::vector<Lot*>{next});
}

}  // namespace

}  // namespace cluster_tool_initial_wip_test
