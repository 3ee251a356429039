// Ids of the record kinds, and the named records' own operations.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/AlternativeOption.h"
#include "model/BankStepCondition.h"
#include "model/BatchSetup.h"
#include "model/BranchOption.h"
#include "model/CapacityReduction.h"
#include "model/Chamber.h"
#include "model/EfficiencyPeriod.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Fab.h"
#include "model/FlowModification.h"
#include "model/GroupMembership.h"
#include "model/Kanban.h"
#include "model/LithoCluster.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/LotAttribute.h"
#include "model/ModelData.h"
#include "model/Operation.h"
#include "model/OperatorGroup.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductGroup.h"
#include "model/PushPull.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/ScheduledDown.h"
#include "model/Setup.h"
#include "model/Shift.h"
#include "model/ShiftBreak.h"
#include "model/SnapshotLot.h"
#include "model/SplitRule.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/UnscheduledDown.h"
#include "model/WaferStart.h"
#include "model/WipLot.h"
#include "model/Workcenter.h"

namespace named_records_test {

namespace {

// Resetting the model data before each test lets the tests expect absolute ids, such as 0 for the
// first recipe, whatever records earlier tests created.
class NamedRecordsTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

// One record kind: how to make a record (kept alive by the caller) and read its
// id, the kind's next-id operation, and the id of its first record.
struct Kind {
  const char* name;
  // The vector takes a share in the new record. A shared_ptr<void> made from a typed one keeps the
  // typed deleter, so records of unrelated classes can sit in one vector and still be destroyed as
  // what they are.
  std::function<int(std::vector<std::shared_ptr<void>>&)> make;
  // Calling this uses up an id: the record made next gets the following one.
  std::function<int()> next;
  int first = 0;
};

// Split rules and downs count from 1.
Kind FromOne(Kind kind) {
  // The kind was passed by value, so this changes a copy, which is then returned to stand in the
  // list.
  kind.first = 1;
  return kind;
}

// Args are deduced from the call, so the casts and the int64_t{0} values in AllKinds decide the
// types that reach the record's constructor. The next-id operation comes before them because the
// pack has to be last.
template <class Record, class... Args>
Kind KindOf(const char* name, int (*next)(), Args... args) {
  // The initialiser list stops after next, so first keeps its default of 0. The lambda captures by
  // copy because the Kind outlives this call and its arguments.
  return {name,
          [=](std::vector<std::shared_ptr<void>>& keep) {
            // The captured arguments are passed as const lvalues, so making one record leaves them
            // unchanged and a second call builds its record from the same values.
            auto record = std::make_shared<Record>(args...);
            keep.push_back(record);
            return record->GetId();
          },
          next};
}

// Building the list creates no record and takes no id; that happens when make or next is called. A
// new kind belongs here, wrapped in FromOne if its first id is 1, so that both tests looping over
// the list cover it.
std::vector<Kind> AllKinds() {
  // Records that take a name all get this same one, so a second record with an equal name must
  // still get a new id.
  const std::string n = "N";
  return {
      KindOf<Recipe>("Recipe", &Recipe::NextId, n),
      KindOf<BatchSetup>("BatchSetup", &BatchSetup::NextId, n),
      KindOf<::Setup>("Setup", &::Setup::NextId, n),
      KindOf<Stage>("Stage", &Stage::NextId, n),
      KindOf<Location>("Location", &Location::NextId, n),
      KindOf<Fab>("Fab", &Fab::NextId, n),
      KindOf<ProductGroup>("ProductGroup", &ProductGroup::NextId, n, 0),
      KindOf<Reticle>("Reticle", &Reticle::NextId, n, 1),
      KindOf<RecipeGroup>("RecipeGroup", &RecipeGroup::NextId, n),
      KindOf<Operation>("Operation", &Operation::NextId, n),
      KindOf<Workcenter>("Workcenter", &Workcenter::NextId, n),
      KindOf<BranchOption>("BranchOption", &BranchOption::NextId, n, static_cast<Route*>(nullptr)),
      KindOf<AlternativeOption>("AlternativeOption", &AlternativeOption::NextId, n,
                                static_cast<Route*>(nullptr)),
      KindOf<Step>("Step", &Step::NextId, n, static_cast<Route*>(nullptr)),
      KindOf<Route>("Route", &Route::NextId, n, static_cast<Fab*>(nullptr)),
      KindOf<EquipmentGroup>("EquipmentGroup", &EquipmentGroup::NextId,
                             static_cast<Location*>(nullptr), static_cast<Fab*>(nullptr), n),
      KindOf<Equipment>("Equipment", &Equipment::NextId, n),
      KindOf<Chamber>("Chamber", &Chamber::NextId, n, static_cast<Equipment*>(nullptr), 1),
      FromOne(KindOf<ScheduledDown>("ScheduledDown", &ScheduledDown::NextId)),
      FromOne(KindOf<UnscheduledDown>("UnscheduledDown", &UnscheduledDown::NextId)),
      FromOne(KindOf<CapacityReduction>("CapacityReduction", &CapacityReduction::NextId)),
      KindOf<EquipmentTime>("EquipmentTime", &EquipmentTime::NextId),
      KindOf<EquipmentCounter>("EquipmentCounter", &EquipmentCounter::NextId, n),
      KindOf<EfficiencyPeriod>("EfficiencyPeriod", &EfficiencyPeriod::NextId),
      KindOf<GroupMembership>("GroupMembership", &GroupMembership::NextId),
      KindOf<FlowModification>("FlowModification", &FlowModification::NextId),
      FromOne(KindOf<SplitRule>("SplitRule", &SplitRule::NextId)),
      KindOf<BankStepCondition>("BankStepCondition", &BankStepCondition::NextId),
      KindOf<ShiftBreak>("ShiftBreak", &ShiftBreak::NextId),
      KindOf<Shift>("Shift", &Shift::NextId, n),
      KindOf<OperatorGroup>("OperatorGroup", &OperatorGroup::NextId, n),
      KindOf<PushPull>("PushPull", &PushPull::NextId, n),
      KindOf<Kanban>("Kanban", &Kanban::NextId, n),
      KindOf<TimeWindow>("TimeWindow", &TimeWindow::NextId, n),
      KindOf<LithoCluster>("LithoCluster", &LithoCluster::NextId, n),
      KindOf<LotAttribute>("LotAttribute", &LotAttribute::NextId),
      KindOf<RuleAttribute>("RuleAttribute", &RuleAttribute::NextId, n),
      KindOf<Product>("Product", &Product::NextId, n, static_cast<ProductGroup*>(nullptr),
                      static_cast<ProductGroup*>(nullptr), int64_t{0}),
      KindOf<ProductChain>("ProductChain", &ProductChain::NextId, n),
      KindOf<WaferStart>("WaferStart", &WaferStart::NextId, static_cast<Fab*>(nullptr), n, n,
                         int64_t{0}, int64_t{0}, 25, 1),
      KindOf<WipLot>("WipLot", &WipLot::NextId, static_cast<Fab*>(nullptr), n,
                     static_cast<Product*>(nullptr), int64_t{0}, int64_t{0}, int64_t{0}, 25,
                     static_cast<Step*>(nullptr), WipLotState::Waiting),
      KindOf<SnapshotLot>("SnapshotLot", &SnapshotLot::NextId, n, static_cast<Product*>(nullptr),
                          static_cast<Route*>(nullptr), static_cast<Step*>(nullptr), int64_t{0},
                          int64_t{0}, 25, 1, n),
      KindOf<Lot>("Lot", &Lot::NextLotId, 0, 0, 0, 0, 25, int64_t{0}, int64_t{0}, n, n),
  };
}

// In round 0 Recipe must give 0 and SplitRule 1, in round 1 they must give 1 and 2. With a counter
// shared by two kinds, the later one in the list would already be off in round 0.
TEST_F(NamedRecordsTest, EveryKindCountsItsOwnIds) {
  // One record of every kind in turn, then a second round: creating records
  // of the other kinds in between never shifts a kind's numbering.
  const std::vector<Kind> kinds = AllKinds();
  // Declared outside the loops, so the records of round 0 are still alive while those of round 1
  // are made.
  std::vector<std::shared_ptr<void>> keep;
  for (int round = 0; round < 2; ++round) {
    for (const Kind& kind : kinds) EXPECT_EQ(kind.make(keep), kind.first + round) << kind.name;
  }
}

// For Recipe, next gives 0 and the record then gets 1; for SplitRule the pair is 1 and 2.
TEST_F(NamedRecordsTest, NextIdAdvancesTheCounterWithoutARecord) {
  std::vector<std::shared_ptr<void>> keep;
  for (const Kind& kind : AllKinds()) {
    // This has to run before make, since both draw on the same counter and the expected values
    // depend on the order.
    EXPECT_EQ(kind.next(), kind.first) << kind.name;
    EXPECT_EQ(kind.make(keep), kind.first + 1) << kind.name;
  }
}

// With one counter for both classes the setup would get 1 and the second recipe 2.
TEST_F(NamedRecordsTest, RecipeIdsSkipNothingWhenASetupComesBetween) {
  Recipe first("R1");
  ::Setup setup("S");
  Recipe second("R2");
  EXPECT_EQ(first.GetId(), 0);
  EXPECT_EQ(setup.GetId(), 0);
  EXPECT_EQ(second.GetId(), 1);
}

TEST_F(NamedRecordsTest, WorkcenterKeepsEachEquipmentOnce_InIdOrder) {
  // The order of these declarations gives E0, E1 and E2 the ids 0, 1 and 2 on which the expected
  // order rests.
  Equipment e0("E0");
  Equipment e1("E1");
  Equipment e2("E2");
  Workcenter workcenter("WC");
  // E2 and E0 are added twice and the highest id comes first, so neither the order of adding nor
  // the repeats may show in the result.
  for (Equipment* e : {&e2, &e0, &e2, &e1, &e0}) workcenter.AddEquipment(e);

  // One local set supplies both the begin and the end iterator below.
  const Workcenter::EquipmentSet equipment = workcenter.GetEquipment();
  // Copying into a vector compares the pointers position by position, which checks the order and
  // the absence of duplicates in one step.
  EXPECT_EQ(std::vector<Equipment*>(equipment.begin(), equipment.end()),
            (std::vector<Equipment*>{&e0, &e1, &e2}));
}

}  // namespace

}  // namespace named_records_test
