// Lots in process on a batch tool at the start of the run: how rows form
// batches, what cannot be placed goes back to its group, and a batch that
// started long ago completes at the start of the run.
#include <memory>
#include <string>
#include <vector>

#include "../kernel/KernelTestSupport.h"
#include "BatchTestSupport.h"
#include "control/MachineSet.h"
#include "model/WipLot.h"

namespace batch_initial_wip_test {

namespace {

class BatchInitialWipTest : public BatchTest {
 protected:
  void TearDown() override {
    rows_.clear();
    BatchTest::TearDown();
  }
  // A lot in process on `equipment` since `start`, handed to the tool.
  Lot* AddWip(const std::string& name, int64_t start, Equipment* equipment = nullptr,
              int wafers = 25) {
    Lot* lot = NewLot(name, step1_);
    PlaceLot(lot, step1_, start - 100, wafers);
    rows_.push_back(std::make_unique<WipLot>(
        fab_, name, Model().GetDefaultProduct(), start - kDay, start + 10 * kDay, start - 100,
        start - 100, start, wafers, step1_, equipment != nullptr ? equipment : equipment_,
        WipLotState::InProcess));
    Tool().AddInitialWip(rows_.back().get(), lot);
    return lot;
  }
  void Load() { Tool().LoadInitialWip({group_}); }
  // Batch sizes of the held batches, by batch-lot id.
  std::vector<size_t> BatchSizes() {
    std::vector<size_t> sizes;
    for (Lot* batch_lot : Tool().GetHeldBatchLots()) {
      sizes.push_back(Tool().GetBatchLots(batch_lot).size());
    }
    return sizes;
  }

  std::vector<std::unique_ptr<WipLot>> rows_;
};

TEST_F(BatchInitialWipTest, RowsFormBatchesByStartGapAndSize) {
  struct Case {
    const char* what;
    std::vector<int64_t> starts;  // seconds before START_TIME
    std::vector<size_t> sizes;
  };
  const Case cases[] = {
      {"200 s apart: one batch", {1000, 800}, {2}},
      {"301 s apart: two batches", {1000, 699}, {1, 1}},
      {"300 s from the first row, not the last", {1000, 800, 650}, {2, 1}},
      {"MAX 5 margin 0.2: the fifth lot opens a batch", {500, 500, 500, 500, 500}, {4, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    equipment_->SetCapacity(2);
    equipment_->SetBatchFormMargin(0.2);
    Build();
    for (size_t i = 0; i < c.starts.size(); ++i) {
      AddWip("W" + std::to_string(i), kStart - c.starts[i]);
    }
    Load();
    EXPECT_EQ(BatchSizes(), c.sizes);
    // Every lot is listed as processing once, not once more by its batch.
    EXPECT_EQ(FactoryState::Get()->ViewProcessingLots(equipment_).size(), c.starts.size());
  }
}

// Rows 20 s apart against a maximum of 50. Counted in wafers, a lot that
// would take the open batch past the maximum opens the next batch, which
// needs a unit of its own; counted in lots, three lots fit.
TEST_F(BatchInitialWipTest, ARowThatWouldOverfillTheOpenBatchOpensTheNext) {
  struct Case {
    const char* what;
    int size_type;
    std::vector<int> wafers;
    int capacity;
    std::vector<size_t> sizes;
    int sent_back;  // rows at the end whose lots go back to their group
  };
  const Case cases[] = {
      {"wafers, 25 + 25 = 50: one batch", 1, {25, 25}, 2, {2}, 0},
      {"wafers, 13 + 25 + 25 > 50: the third opens a batch", 1, {13, 25, 25}, 2, {2, 1}, 0},
      {"wafers, 13 + 25 + 25 > 50, one unit: the third goes back", 1, {13, 25, 25}, 1, {2}, 1},
      {"wafers, 13 + 25 + 13 = 51: the third opens a batch", 1, {13, 25, 13}, 2, {2, 1}, 0},
      {"wafers, 13 + 25 + 12 = 50: one batch", 1, {13, 25, 12}, 2, {3}, 0},
      {"lots, 3 of 50: one batch", 0, {13, 25, 25}, 2, {3}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    SetBatchSizes(1, 50, kDay, kDay);
    equipment_->SetBatchSizeType(c.size_type);
    equipment_->SetCapacity(c.capacity);
    ManufManager& manager = Build();
    std::vector<Lot*> lots;
    for (size_t i = 0; i < c.wafers.size(); ++i) {
      lots.push_back(AddWip("W" + std::to_string(i), kStart - 1000 + 20 * static_cast<int64_t>(i),
                            nullptr, c.wafers[i]));
    }
    testing::internal::CaptureStdout();
    Load();
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(BatchSizes(), c.sizes);
    for (size_t i = 0; i < lots.size(); ++i) {
      const bool back = i + c.sent_back >= lots.size();
      EXPECT_EQ(manager.HasPendingLotEvents(lots[i], LOT_TO_MACHSET_EVENT), back) << i;
    }
  }
}

TEST_F(BatchInitialWipTest, ABatchStartedLongAgoCompletesAtTheStartOfTheRun) {
  SetStepTimes(step1_, 1800, 600);
  Build();
  Lot* lot = AddWip("W", kStart - 10 * kDay);
  Load();
  ASSERT_EQ(Tool().CountBatches(), 1);
  EXPECT_FALSE(Tool().HasFreeCapacity());
  EXPECT_EQ(lot->GetEquipmentState(), Lot::STATE_PROCESSING);
  EXPECT_EQ(lot->GetProcessStartTime(), kStart - 10 * kDay);
  std::vector<SimEvent*> done = TakeEvents(LOT_COMPLETE_PROCESS_EVENT);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done.front()->time, kStart);
  EXPECT_FALSE(Tool().IsSetupDone(lot));

  // A recent one completes at its own end.
  TearDown();
  SetUp();
  SetStepTimes(step1_, 1800, 600);
  Build();
  AddWip("W", kStart - 100);
  Load();
  done = TakeEvents(LOT_COMPLETE_PROCESS_EVENT);
  ASSERT_EQ(done.size(), 1u);
  EXPECT_EQ(done.front()->time, kStart + 1700);
}

TEST_F(BatchInitialWipTest, WithoutAUnitForTheSecondBatchItsLotsGoBackToTheirGroup) {
  ManufManager& manager = Build();
  Lot* first = AddWip("W1", kStart - 2000);
  Lot* second = AddWip("W2", kStart - 1000);
  testing::internal::CaptureStdout();
  Load();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WIP not able to process at equipment E1, requeue wip: " +
                     std::to_string(second->GetId())),
            std::string::npos);
  EXPECT_EQ(OnlyBatchMembers(), (std::vector<Lot*>{first}));

  // The requeued lot travels to its group at the start of the run; nothing
  // else of it stays with the tool.
  EXPECT_TRUE(manager.HasPendingLotEvents(second, LOT_TO_MACHSET_EVENT));
  std::vector<SimEvent*> sent = TakeEvents(LOT_TO_MACHSET_EVENT);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent.front()->as<LotToMachSetData>().lot, second);
  EXPECT_EQ(sent.front()->target, manager.GetMachineSet(group_->GetId()));
  EXPECT_EQ(sent.front()->time, kStart);
  EXPECT_EQ(FactoryState::Get()->GetLotEquipment(second), nullptr);
}

TEST_F(BatchInitialWipTest, ABatchWithoutAnyUnitSendsItsLotsBackWhole) {
  equipment_->SetCapacity(0);
  ManufManager& manager = Build();
  Lot* lot = AddWip("W", kStart - 100);
  testing::internal::CaptureStdout();
  Load();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WIP DATA_ERROR: Not enough capacity for batch equipment E1"),
            std::string::npos);
  EXPECT_EQ(Tool().CountBatches(), 0);
  EXPECT_TRUE(manager.HasPendingLotEvents(lot, LOT_TO_MACHSET_EVENT));
  // Not left behind as held or processing on the tool.
  EXPECT_EQ(FactoryState::Get()->GetLotEquipment(lot), nullptr);
  EXPECT_TRUE(FactoryState::Get()->ViewProcessingLots(equipment_).empty());
}

TEST_F(BatchInitialWipTest, AGroupTheToolDoesNotServeRequeuesTheLot) {
  ManufManager& manager = Build();
  Lot* lot = AddWip("W", kStart - 100);
  testing::internal::CaptureStdout();
  Tool().LoadInitialWip({});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("WIP DATA_ERROR: Process WIP EG is not the same as shift start EG: E1"),
            std::string::npos);
  EXPECT_EQ(Tool().CountBatches(), 0);
  EXPECT_TRUE(manager.HasPendingLotEvents(lot, LOT_TO_MACHSET_EVENT));
}

TEST_F(BatchInitialWipTest, RowsThatCannotBeTrustedStopTheRun) {
  Build();
  AddWip("W1", kStart - 100);
  AddWip("W2", kStart - 200);
  StopResult unsorted = runExpectingStop([&] { Load(); });
  EXPECT_TRUE(unsorted.stopped);
  EXPECT_NE(unsorted.output.find("processing wip sorting is inaccurate for equipment E1"),
            std::string::npos);

  TearDown();
  SetUp();
  auto* other = new Equipment("E2");
  Model().AddEquipment(other);
  Build();
  AddWip("W3", kStart - 100, other);
  StopResult foreign = runExpectingStop([&] { Load(); });
  EXPECT_TRUE(foreign.stopped);
  EXPECT_NE(foreign.output.find("Process wip equipment is different from simObj W3,E1"),
            std::string::npos);
}

}  // namespace

}  // namespace batch_initial_wip_test
