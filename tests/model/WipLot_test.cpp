// The WIP lot: both constructors, rework, planned scrap, and the WIP list
// order.
#include "model/WipLot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace wip_lot_test {

namespace {

// Members are built in declaration order and before SetUp runs, so a reset placed in SetUp would
// come after step_ had already been created.
class WipLotTest : public ::testing::Test {
 protected:
  // First member: the records below take their ids from reset counters.
  struct Reset {
    Reset() { ModelData::ResetForTests(); }
  } reset_;

  Step step_{"S", nullptr};
};

TEST_F(WipLotTest, WaitingLot_HasNoProcessTimesOrEquipment) {
  // The short constructor takes fab start 100, fab due date 900 and arrival 300; schedule and
  // start-process times are not passed and read 0.
  WipLot lot(nullptr, "L1", nullptr, 100, 900, 300, 25, &step_, WipLotState::OnHold);
  EXPECT_EQ(lot.GetId(), 0);
  EXPECT_EQ(lot.GetName(), "L1");
  EXPECT_EQ(lot.GetFabStartDate(), 100);
  EXPECT_EQ(lot.GetFabDueDate(), 900);
  EXPECT_EQ(lot.GetArrivalTime(), 300);
  EXPECT_EQ(lot.GetStartProcessTime(), 0);
  EXPECT_EQ(lot.GetScheduleTime(), 0);
  EXPECT_EQ(lot.GetLotSize(), 25);
  EXPECT_EQ(lot.GetStep(), &step_);
  EXPECT_EQ(lot.GetEquipment(), nullptr);
  EXPECT_EQ(lot.GetState(), WipLotState::OnHold);
  EXPECT_FALSE(lot.IsInRework());
  EXPECT_EQ(lot.GetReworkRoute(), nullptr);
  EXPECT_EQ(lot.GetHoldDuration(), 0);
  EXPECT_EQ(lot.GetTimeWindowStart(), 0);
  EXPECT_EQ(lot.GetEndStep(), nullptr);
  EXPECT_EQ(lot.GetProductChain(), nullptr);
  EXPECT_EQ(lot.GetLotType(), "");
}

TEST_F(WipLotTest, LotInProcess_KeepsItsEquipmentAndTimes) {
  Equipment equipment("E1");
  // The long constructor takes arrival, schedule and start-process time in this order: 300, 350,
  // 400. Three different values make a swap show up.
  WipLot lot(nullptr, "L1", nullptr, 100, 900, 300, 350, 400, 25, &step_, &equipment,
             WipLotState::InProcess);
  EXPECT_EQ(lot.GetArrivalTime(), 300);
  EXPECT_EQ(lot.GetScheduleTime(), 350);
  EXPECT_EQ(lot.GetStartProcessTime(), 400);
  EXPECT_EQ(lot.GetEquipment(), &equipment);
  EXPECT_EQ(lot.GetState(), WipLotState::InProcess);
}

TEST_F(WipLotTest, SetRework_SetsRouteReturnStepAndFlag) {
  Route route("RW", nullptr);
  Step back("B", nullptr);
  WipLot lot(nullptr, "L1", nullptr, 0, 0, 0, 25, &step_, WipLotState::Waiting);
  // One call sets the route, the return step and the rework flag together; the flag has no
  // separate setter call here.
  lot.SetRework(&route, &back);
  EXPECT_TRUE(lot.IsInRework());
  EXPECT_EQ(lot.GetReworkRoute(), &route);
  EXPECT_EQ(lot.GetReworkReturnStep(), &back);
}

TEST_F(WipLotTest, TargetScrap_KeepsTheFirstQuantityOfAStep) {
  Step other("T", nullptr);
  Step unplanned("U", nullptr);
  WipLot lot(nullptr, "L1", nullptr, 0, 0, 0, 25, &step_, WipLotState::Waiting);
  lot.AddTargetScrap(&other, 3);
  lot.AddTargetScrap(&step_, 1);
  // The plan for this step already holds 3, so the 4 is ignored.
  lot.AddTargetScrap(&other, 4);
  EXPECT_EQ(lot.GetTargetScrap(&other), 3);
  EXPECT_EQ(lot.GetTargetScrap(&unplanned), 0);
  // The order is that of the first additions, not of creation: step_ was built before other but
  // was added after it.
  EXPECT_EQ(lot.GetTargetScrapSteps(), (std::vector<Step*>{&other, &step_}));
}

// Builds the lots of a list in table order, sorts them stably with
// WipLotBefore and gives the lot ids in list order.
struct Row {
  std::string lot_id;
  int64_t arrival;
  int64_t start_process;  // 0: a waiting lot
};

// The unique pointers in owned keep the lots alive while list, the part that gets sorted, holds
// plain pointers to them. Ids are returned instead of pointers because the lots end with this
// call.
std::vector<std::string> SortedIds(const std::vector<Row>& rows, Step* step) {
  std::vector<std::unique_ptr<WipLot>> owned;
  std::vector<WipLot*> list;
  for (const Row& row : rows) {
    // A start-process time of 0 picks the waiting constructor. Any other value builds a lot in
    // process, with schedule time 0 and no equipment.
    if (row.start_process == 0) {
      owned.push_back(std::make_unique<WipLot>(nullptr, row.lot_id, nullptr, 0, 0, row.arrival,
                                               25, step, WipLotState::Waiting));
    } else {
      owned.push_back(std::make_unique<WipLot>(nullptr, row.lot_id, nullptr, 0, 0, row.arrival,
                                               0, row.start_process, 25, step, nullptr,
                                               WipLotState::InProcess));
    }
    list.push_back(owned.back().get());
  }
  // WipLotBefore leaves lots with equal keys unordered, so only a stable sort keeps them in table
  // order.
  std::stable_sort(list.begin(), list.end(), WipLotBefore);
  std::vector<std::string> ids;
  // Lots are created in row order from a reset counter, so the id after the # equals the row's
  // position in the table.
  for (const WipLot* lot : list) ids.push_back(lot->GetName() + "#" + std::to_string(lot->GetId()));
  return ids;
}

TEST_F(WipLotTest, WipLotBefore_OrdersTheWipList) {
  const int64_t h = 3600;
  struct Case {
    const char* name;
    std::vector<Row> rows;
    std::vector<std::string> sorted;  // lot id # table position
  };
  // In the first case D arrived at 9.5 h and leads; B and C tie at 10 h and go by lot id; A
  // arrived earliest, at 8 h, but is in process and comes last. In the second, Y and Z both
  // started at 4 h, so Z's earlier arrival decides, and X, started at 5 h, follows. L10 precedes
  // L9 because the byte 1 is smaller than 9.
  const std::vector<Case> cases = {
      {"waiting and held before in process, then by arrival",
       {{"B", 10 * h, 0}, {"A", 8 * h, 9 * h}, {"C", 10 * h, 0}, {"D", 9 * h + 1800, 0}},
       {"D#3", "B#0", "C#2", "A#1"}},
      {"in process by start-process time before arrival",
       {{"X", 1 * h, 5 * h}, {"Y", 2 * h, 4 * h}, {"Z", 0, 4 * h}},
       {"Z#2", "Y#1", "X#0"}},
      {"equal times: lot id byte by byte, a prefix first",
       {{"L9", 5, 0}, {"L10", 5, 0}, {"L1", 5, 0}},
       {"L1#2", "L10#1", "L9#0"}},
      {"bytes above 0x7f come after ASCII", {{"\xC3\x89", 5, 0}, {"Z", 5, 0}}, {"Z#1", "\xC3\x89#0"}},
      {"equal keys keep table order", {{"S", 5, 0}, {"S", 5, 0}, {"S", 5, 0}},
       {"S#0", "S#1", "S#2"}},
  };
  for (const Case& c : cases) {
    // Without a reset for each case the ids would run on from the previous one and no longer match
    // the table positions.
    ModelData::ResetForTests();
    EXPECT_EQ(SortedIds(c.rows, &step_), c.sorted) << c.name;
  }
}

}  // namespace

}  // namespace wip_lot_test
