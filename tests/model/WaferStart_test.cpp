// The wafer-start entry: both constructors, planned scrap, group values.
#include "model/WaferStart.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "model/EquipmentGroup.h"
#include "model/ModelData.h"
#include "model/RandomVariable.h"
#include "model/Step.h"

namespace wafer_start_test {

namespace {

// The reset before each test restarts the id counter, which is why the first wafer start of a test
// has id 0.
class WaferStartTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

TEST_F(WaferStartTest, Scheduled_EndsAtItsStartWithoutVariables) {
  // This constructor takes no end time: 1000 serves as both start and end, and 9000 is the due
  // date.
  WaferStart start(nullptr, "L1", "PROD", 1000, 9000, 25, 3);
  EXPECT_EQ(start.GetId(), 0);
  EXPECT_EQ(start.GetLotId(), "L1");
  EXPECT_EQ(start.GetLotType(), "PROD");
  EXPECT_EQ(start.GetStartTime(), 1000);
  EXPECT_EQ(start.GetEndTime(), 1000);
  EXPECT_EQ(start.GetDueDate(), 9000);
  EXPECT_EQ(start.GetLotSize(), 25);
  EXPECT_EQ(start.GetPriority(), 3);
  EXPECT_EQ(start.GetRepeatCount(), 0);
  EXPECT_EQ(start.GetStartRate(), nullptr);
  EXPECT_EQ(start.GetDueTimeFactor(), nullptr);
  EXPECT_EQ(start.GetStartStep(), nullptr);
  EXPECT_EQ(start.GetEndStep(), nullptr);
  EXPECT_EQ(start.GetProductChain(), nullptr);
  EXPECT_EQ(start.GetProduct(), nullptr);
  EXPECT_TRUE(start.IsActive());
  // 2147483647 is the largest 32-bit signed int; an entry built without a cap reports it.
  EXPECT_EQ(start.GetWipCap(), 2147483647);
  // Nothing planned, grouped or located: the parts few entries have read empty.
  Step step("S1", nullptr);
  EXPECT_EQ(start.GetTargetScrap(&step), 0);
  EXPECT_TRUE(start.GetTargetScrapSteps().empty());
  EXPECT_TRUE(start.GetGroupValues().empty());
  EXPECT_EQ(start.GetSourceRow(), "");
  start.Deactivate();
  EXPECT_FALSE(start.IsActive());
}

TEST_F(WaferStartTest, RateBased_HasNoDueDateAndSharesTheIdCounter) {
  // This entry takes id 0, so the id 1 expected below shows that both constructors draw from one
  // counter.
  WaferStart first(nullptr, "L1", "PROD", 1000, 9000, 25, 3);
  // The entry gives back this very address, so the variable is declared first and outlives it.
  RandomVariable rate(std::make_shared<ExponentialVariable>(3600.0));
  WaferStart start(nullptr, "L2", "PROD", 1000, 50000, &rate, 13, 4, 9999);
  EXPECT_EQ(start.GetId(), 1);
  EXPECT_EQ(start.GetStartTime(), 1000);
  EXPECT_EQ(start.GetEndTime(), 50000);
  // Here 50000 is the end time, and with no due date passed the getter gives 0.
  EXPECT_EQ(start.GetDueDate(), 0);
  EXPECT_EQ(start.GetStartRate(), &rate);
  EXPECT_EQ(start.GetLotSize(), 13);
  EXPECT_EQ(start.GetRepeatCount(), 4);
  EXPECT_EQ(start.GetPriority(), 9999);
  EXPECT_TRUE(start.IsActive());
  EXPECT_EQ(start.GetWipCap(), 2147483647);
  start.SetSourceRow("wafer_start_dist.csv line 7");
  EXPECT_EQ(start.GetSourceRow(), "wafer_start_dist.csv line 7");
  EXPECT_EQ(first.GetSourceRow(), "");
}

TEST_F(WaferStartTest, TargetScrap_KeepsTheFirstQuantityOfAStep) {
  Step s1("S1", nullptr);
  Step s2("S2", nullptr);
  Step s3("S3", nullptr);
  WaferStart start(nullptr, "L1", "PROD", 0, 0, 25, 1);
  start.AddTargetScrap(&s2, 2);
  start.AddTargetScrap(&s1, 1);
  // A second quantity for s2 is dropped: the 2 added first stays, neither replaced by 5 nor summed
  // to 7.
  start.AddTargetScrap(&s2, 5);
  EXPECT_EQ(start.GetTargetScrap(&s2), 2);
  EXPECT_EQ(start.GetTargetScrap(&s1), 1);
  EXPECT_EQ(start.GetTargetScrap(&s3), 0);
  // Steps come in the order they were first added, s2 before s1, and the repeated s2 is listed
  // once.
  EXPECT_EQ(start.GetTargetScrapSteps(), (std::vector<Step*>{&s2, &s1}));
}

TEST_F(WaferStartTest, GroupValues_LaterValueReplaces) {
  EquipmentGroup g1(nullptr, nullptr, "G1");
  EquipmentGroup g2(nullptr, nullptr, "G2");
  WaferStart start(nullptr, "L1", "PROD", 0, 0, 25, 1);
  start.SetGroupValue(&g2, 1.5);
  start.SetGroupValue(&g1, 0.5);
  start.SetGroupValue(&g2, 2.5);
  // Two std::map objects compare only if their comparators have the same type, so RecordIdLess is
  // named here too. For g2 the later 2.5 has replaced 1.5, unlike planned scrap, where the first
  // quantity wins.
  const std::map<EquipmentGroup*, double, RecordIdLess> expected = {{&g1, 0.5}, {&g2, 2.5}};
  EXPECT_EQ(start.GetGroupValues(), expected);
}

}  // namespace

}  // namespace wafer_start_test
