// The lots in process on a batch cluster tool: a batch lot stands for its
// members in every phase, the member with the most processing left times
// the batch, and each member gets its own records and moves on by itself
// after the unload.
#include <string>
#include <vector>

#include "ClusterTestSupport.h"
#include "equipment/Batch.h"
#include "equipment/BatchClusterProcessor.h"

namespace batch_cluster_phases_test {

namespace {

class BatchClusterPhasesTest : public ClusterPhaseTest {
 protected:
  void SetUp() override {
    ClusterPhaseTest::SetUp();
    equipment_->SetProcessorType(5);
    equipment_->SetEquipmentType(3);  // per wafer: 3600 s for 25 wafers
  }
  BatchClusterProcessor& BatchTool() { return static_cast<BatchClusterProcessor&>(Tool()); }

  // A member of a batch: its wafers, the share of its processing still to
  // run and its recipe (RC1 unless named).
  struct Member {
    int wafers;
    double remaining = 1.0;
    const char* recipe = nullptr;
  };

  // A batch of the members started on the chambers, waiting to load; its
  // batch lot.
  Lot* StartedBatch(const std::vector<Member>& lots, const char* mask) {
    FactoryState& factory = *FactoryState::Get();
    Batch batch;
    batch.SetEquipment(equipment_);
    for (size_t i = 0; i < lots.size(); ++i) {
      const Recipe* recipe =
          lots[i].recipe != nullptr ? Model().FindOrAddRecipe(lots[i].recipe) : recipe_;
      Lot* lot = factory.CreateLot(0, route_->GetId(), step1_->GetId(), recipe->GetId(),
                                   lots[i].wafers, kStart, kStart + 10 * kDay,
                                   "L" + std::to_string(i + 1), "PROD");
      lot->SetPosition(route_->GetId(), step1_->GetId(), recipe->GetId(), group_->GetId());
      lot->SetArrivalTime(kStart);
      lot->SetRemainingFraction(lots[i].remaining);
      factory.SetLotPosition(lot, false);
      batch.AddLot(lot);
      members_.push_back(lot);
    }
    BatchClusterProcessor& tool = BatchTool();
    Lot* batch_lot = tool.CreateBatchLot(batch);
    tool.ConsumeCapacity();
    tool.OccupyChambers(ChamberMask::FromText(mask));
    tool.AddPendingLoadLot(batch_lot, mask);
    return batch_lot;
  }

  std::vector<Lot*> members_;
};

// Full 20- and 25-wafer lots take 2880 s and 3600 s at factor 1.0 (C1 to
// C3), and 3600 s and 4500 s at 0.8 (C1, C2). The batch runs until its
// member with the most processing left is done: a resumed member counts
// only its remaining share, and a fresh member beside it its whole time.
// RC2 runs on all three chambers only: a member of it in a batch of RC1 on
// C1 and C2 does not take the batch's chambers away, the batch runs in
// RC1's mode.
TEST_F(BatchClusterPhasesTest, TheMemberWithTheMostLeftTimesTheBatch) {
  struct Case {
    const char* name;
    std::vector<Member> lots;
    const char* mask;
    int64_t process_end;
  };
  const std::vector<Case> cases = {
      {"fresh, on all", {{20}, {25}}, kAll, 3600},
      {"fresh, on two", {{20}, {25}}, kFirstTwo, 4500},
      {"resumed longest, fresh shorter", {{25, 0.25}, {20}}, kAll, 2880},
      {"fresh shorter, resumed longest", {{20}, {25, 0.25}}, kAll, 2880},
      {"resumed longest still most", {{25, 0.9}, {20}}, kAll, 3240},
      {"both resumed", {{20, 0.5}, {25, 0.5}}, kFirstTwo, 2250},
      {"another recipe, on two", {{20}, {25, 1.0, "RC2"}}, kFirstTwo, 4500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    members_.clear();
    equipment_->AddOperatingMode(Model().FindOrAddRecipe("RC2"), 229376, 1.0);  // C1, C2, C3
    equipment_->BuildOperatingModes();
    BuildTool();
    Lot* batch_lot = StartedBatch(c.lots, c.mask);
    RunMachineUntil(kStart, kStart);  // no load time: processing starts at once
    EXPECT_EQ(EventTimes(LOT_COMPLETE_PROCESS_EVENT), std::vector<int64_t>{kStart + c.process_end});
    EXPECT_EQ(BatchTool().GetOccupiedChamberMask(), ChamberMask::FromText(c.mask));
    std::vector<int32_t> started;
    for (const StatRecord* record : RecordsOfType(StatEventType::LOT_START_PROCESS_EVENT)) {
      EXPECT_EQ(record->batch_id_, batch_lot->GetId());
      started.push_back(record->lot_id_);
    }
    EXPECT_EQ(started, (std::vector<int32_t>{members_[0]->GetId(), members_[1]->GetId()}));
    for (Lot* member : members_) EXPECT_EQ(member->GetEquipmentState(), Lot::STATE_PROCESSING);
  }
}

TEST_F(BatchClusterPhasesTest, ABatchPassesEveryPhaseAndIsDeletedAfterItsUnload) {
  // Step 2 runs elsewhere, so that the members do not come back.
  step2_->SetEquipmentGroup(AddGroup("G2"));
  BuildTool();
  Lot* batch_lot = StartedBatch({{20}, {20}, {20}}, kAll);
  const int32_t batch_id = batch_lot->GetId();

  // Processing ends after 2880 s: one type 7 record per member with the
  // batch id, and the batch lot once on the pending-unload list (no unload
  // time: it unloads at once and the members move on to step 2).
  RunMachineUntil(kStart, kStart + 2880);
  const std::vector<const StatRecord*> ends =
      RecordsOfType(StatEventType::LOT_COMPLETE_PROCESS_EVENT);
  ASSERT_EQ(ends.size(), 3u);
  for (size_t i = 0; i < ends.size(); ++i) {
    EXPECT_EQ(ends[i]->lot_id_, members_[i]->GetId());
    EXPECT_EQ(ends[i]->batch_id_, batch_id);
  }
  EXPECT_EQ(RecordsOfType(StatEventType::LOT_START_UNLOAD_EVENT).size(), 3u);
  EXPECT_EQ(RecordsOfType(StatEventType::LOT_COMPLETE_UNLOAD_EVENT).size(), 3u);
  for (Lot* member : members_) EXPECT_EQ(member->GetStepId(), step2_->GetId());
  EXPECT_EQ(BatchTool().CountBatches(), 0);
  EXPECT_EQ(BatchTool().GetFreeCapacity(), equipment_->GetCapacity());
  EXPECT_TRUE(BatchTool().GetOccupiedChamberMask().IsEmpty());
}

}  // namespace

}  // namespace batch_cluster_phases_test
