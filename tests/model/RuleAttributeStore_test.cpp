/*
 * Exercises the store of dispatch rule records: finding a lot's record, planning batches for
 * schedule equipment, taking and restoring them, expiry and removal. A record is handed over once
 * through Add and then filed into views by schedule, lot or equipment, or as unnamed, while the
 * batch order of an equipment is kept by a separate call. The tests change the store through one
 * of these and check that the others agree. Those on expiry call SortLists first, since expiry
 * walks the records in rule order.
 */
#include "model/RuleAttributeStore.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../support/FreshModelStore.h"
#include "model/Equipment.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/Step.h"
#include "model/UserDefineValueStore.h"

namespace rule_attribute_store_test {

namespace {

// Route R1 with head step H1 whose members S1 and S2 are the steps lots are
// at. Equipment SCH dispatches by schedule, E1 does not.
class RuleAttributeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshModelStore(0, 1000);
    route_ = new Route("R1", nullptr);
    Model().AddRoute(route_);
    recipe_ = new Recipe("RC");
    Model().AddRecipe(recipe_);
    product_ = new Product("P1", nullptr, nullptr, 0);
    Model().AddProduct(product_);
    head_ = MakeStep("H1");
    s1_ = MakeStep("S1");
    s2_ = MakeStep("S2");
    // Schedule records are looked up through the group step of the lot's step, so S1 and S2 need
    // one. H1 has none, and a lot at H1 finds no record.
    s1_->SetGroupStep(head_);
    s2_->SetGroupStep(head_);
    sched_ = new Equipment("SCH");
    Model().AddEquipment(sched_);
    e1_ = new Equipment("E1");
    Model().AddEquipment(e1_);
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  static RuleAttributeStore& Store() { return Model().GetRuleAttributeStore(); }

  Step* MakeStep(const std::string& name) {
    auto* step = new Step(name, route_);
    step->SetStepType(Step::kInRoute);
    step->SetRecipe(recipe_);
    Model().AddStep(step);
    return step;
  }
  // The lot is not added to the model. The store goes by its name and ids, so a second lot made
  // with the same name finds the same records.
  std::unique_ptr<Lot> MakeLot(const std::string& name, const Step* step) const {
    return std::make_unique<Lot>(product_->GetId(), route_->GetId(), step->GetId(),
                                 recipe_->GetId(), 25, 0, 0, name, "P");
  }
  // A record of the schedule equipment, filed as its reader files one.
  RuleAttribute* Scheduled(const std::string& lot, int batch, int priority, Step* step,
                           int64_t end = 1000, bool must_follow = false) {
    // Add takes ownership and gives back a plain pointer for filing and comparing. That pointer
    // must not be followed once the record has expired or been removed.
    RuleAttribute* record = Store().Add(
        std::make_unique<RuleAttribute>("A", sched_, nullptr, nullptr, route_, step, nullptr, lot,
                                        0, end, priority, batch, 0, must_follow));
    Store().FileScheduled(record);
    Store().FileByLot(record, false);
    // Filing a record does not plan its batch. This call gives the batch its place in the
    // equipment's order, and repeating it for a listed batch adds nothing.
    Store().AddBatchOfEquipment(sched_, batch);
    return record;
  }
  RuleAttribute* General(Equipment* equipment, const std::string& lot, int priority, int64_t start,
                         int64_t end, Product* product = nullptr) {
    RuleAttribute* record = Store().Add(
        std::make_unique<RuleAttribute>("G", equipment, product, nullptr, nullptr, nullptr, nullptr,
                                        lot, start, end, priority, -1, 0, false));
    // A record with equipment but no lot goes into two views, by equipment and unnamed. One that
    // names a lot stays out of the unnamed view.
    if (equipment != nullptr) Store().FileByEquipment(record);
    if (!lot.empty()) {
      Store().FileByLot(record, true);
    } else {
      Store().FileUnnamed(record);
    }
    return record;
  }

  Route* route_ = nullptr;
  Recipe* recipe_ = nullptr;
  Product* product_ = nullptr;
  Step* head_ = nullptr;
  Step* s1_ = nullptr;
  Step* s2_ = nullptr;
  Equipment* sched_ = nullptr;
  Equipment* e1_ = nullptr;
};

TEST_F(RuleAttributeStoreTest, FindsTheFirstLiveRecordOfTheLotsStep) {
  // Ends at 50, so it is found at time 40 but passed over at 60, where the search moves on to
  // batch 2.
  RuleAttribute* expired = Scheduled("L1", 1, 1, s1_, 50);
  RuleAttribute* first = Scheduled("L1", 2, 5, s1_);
  Scheduled("L1", 3, 2, s1_);
  RuleAttribute* other_step = Scheduled("L1", 4, 3, s2_);
  auto lot = MakeLot("L1", s1_);

  EXPECT_EQ(Store().FindRuleAttribute(*lot, sched_, 40), expired);
  EXPECT_EQ(Store().FindRuleAttribute(*lot, sched_, 60), first);  // table order, not priority
  EXPECT_EQ(Store().GetLotRulePriority(*lot, sched_, 60), 5);
  EXPECT_EQ(Store().GetLotBatchId(*lot, sched_, 60), 2);
  lot->SetStepId(s2_->GetId());
  EXPECT_EQ(Store().FindRuleAttribute(*lot, sched_, 60), other_step);

  EXPECT_EQ(Store().FindRuleAttribute(*lot, e1_, 60), nullptr);
  EXPECT_EQ(Store().GetLotRulePriority(*MakeLot("L9", s1_), sched_, 60), -1);
  EXPECT_EQ(Store().GetLotBatchId(*MakeLot("L9", s1_), sched_, 60), -1);
  // A step that is no member of a group step has no key to look for.
  lot->SetStepId(head_->GetId());
  EXPECT_EQ(Store().FindRuleAttribute(*lot, sched_, 60), nullptr);
}

TEST_F(RuleAttributeStoreTest, ApplyingConsumesTheBatchOfTheLotsRecord) {
  Scheduled("L1", 7, 1, s1_);
  Scheduled("L2", 7, 1, s1_);
  RuleAttribute* later = Scheduled("L2", 8, 2, s2_);
  auto lot1 = MakeLot("L1", s1_);
  auto lot2 = MakeLot("L2", s1_);
  EXPECT_EQ(Store().GetBatchLotCount(sched_, 7), 2);

  // L1 takes the whole of batch 7, so L2's record for S1 is used up with it, while L2's batch 8
  // for S2 stays planned.
  Store().ApplyRuleAttributes(sched_, *lot1, 10);
  EXPECT_EQ(Store().GetBatchLotCount(sched_, 7), 0);
  // The 99 shows that the query empties the caller's vector before filling it.
  std::vector<int> batches{99};
  Store().GetEquipmentRuleAttributes(batches, sched_);
  EXPECT_EQ(batches, std::vector<int>{8});
  EXPECT_EQ(Store().FindRuleAttribute(*lot2, sched_, 10), nullptr);
  lot2->SetStepId(s2_->GetId());
  EXPECT_EQ(Store().FindRuleAttribute(*lot2, sched_, 10), later);
  // The records stay in the lot's list.
  EXPECT_EQ(Store().GetRuleAttributesOfLot("L1").size(), 1u);
}

TEST_F(RuleAttributeStoreTest, PlannedBatchQueries) {
  Scheduled("L1", 3, 1, s1_, 1000, true);
  Scheduled("L2", 5, 2, s1_);
  Scheduled("L3", 9, 3, s1_);
  Scheduled("L4", 5, 4, s1_);  // listed once
  std::vector<int> batches;
  Store().GetEquipmentRuleAttributes(batches, sched_);
  EXPECT_EQ(batches, (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(Store().GetNextBatchAfter(sched_, 5), 9);
  EXPECT_EQ(Store().GetNextBatchAfter(sched_, 9), -1);
  // No batch here has id 0, and asking with it gives the first of the plan, so a caller can start
  // there and step through 3, 5 and 9 until -1.
  EXPECT_EQ(Store().GetNextBatchAfter(sched_, 0), 3);
  EXPECT_EQ(Store().GetNextBatchAfter(e1_, 0), -1);
  Store().GetEquipmentRuleAttributes(batches, e1_);
  EXPECT_TRUE(batches.empty());

  EXPECT_EQ(Store().GetBatchLotCount(sched_, 5), 2);
  EXPECT_EQ(Store().GetBatchLotCount(sched_, 4), 0);
  // The value is the must_follow flag of the batch's record, which was set for batch 3 and left
  // false for batch 5.
  EXPECT_TRUE(Store().GetRuleAttributeValue(sched_, 3));
  EXPECT_FALSE(Store().GetRuleAttributeValue(sched_, 5));
  EXPECT_FALSE(Store().GetRuleAttributeValue(e1_, 3));

  Store().SetBatchEarliestStart(5, 400);
  EXPECT_EQ(Store().GetBatchEarliestStart(5), 400);
  EXPECT_EQ(Store().GetBatchEarliestStart(6), 0);  // the model's start
  Store().SetLinkedBatches(5, {5, 9});
  // The set is left alone when a batch has no links, so the 1 survives the query for 6. Batch 5
  // has links, and they replace it.
  std::set<int> linked{1};
  Store().GetLinkedBatches(6, linked);
  EXPECT_EQ(linked, std::set<int>{1});
  Store().GetLinkedBatches(5, linked);
  EXPECT_EQ(linked, (std::set<int>{5, 9}));
}

TEST_F(RuleAttributeStoreTest, ExpiryStopsAtTheFirstLiveRecordInRuleOrder) {
  // Priority 1 sorts first. At 80 this record, which ends at 100, is still live and stops the
  // walk, so the second one stays although it ended at 50. At 120 both go.
  RuleAttribute* a = General(nullptr, "", 1, 0, 100);
  General(e1_, "", 2, 0, 50);
  Store().SortLists();
  ASSERT_EQ(Store().ViewAll().front(), a);

  Store().ExpireRuleAttributes(80);
  EXPECT_EQ(Store().GetCount(), 2u);
  Store().ExpireRuleAttributes(120);
  EXPECT_EQ(Store().GetCount(), 0u);
  EXPECT_TRUE(Store().ViewAll().empty());
  EXPECT_TRUE(Store().ViewUnnamed().empty());
  // The equipment's list went with its record.
  EXPECT_EQ(Store().MatchesRuleAttribute(*MakeLot("L1", s1_), e1_, 0), RuleAttribute::kNoMatch);
}

// Destroyed records must leave the schedule views too; under the address
// sanitizer a view that kept one would fail these reads.
TEST_F(RuleAttributeStoreTest, DestroyedRecordsLeaveTheScheduleViews) {
  Scheduled("L1", 7, 1, s1_, 100, true);
  Scheduled("L2", 7, 2, s1_, 900);
  Store().SortLists();
  auto lot1 = MakeLot("L1", s1_);
  auto lot2 = MakeLot("L2", s1_);

  // Destroys L1's record, which ended at 100, and with it the must-follow mark of batch 7. L2's
  // record lasts until 900 and keeps the batch at a count of 1.
  Store().ExpireRuleAttributes(200);
  EXPECT_EQ(Store().GetCount(), 1u);
  EXPECT_EQ(Store().GetBatchLotCount(sched_, 7), 1);
  EXPECT_FALSE(Store().GetRuleAttributeValue(sched_, 7));
  // Asked for time 0, when L1's record had not yet ended, so null means that it left the view and
  // was not just skipped as expired.
  EXPECT_EQ(Store().FindRuleAttribute(*lot1, sched_, 0), nullptr);
  EXPECT_TRUE(Store().GetRuleAttributesOfLot("L1").empty());

  Store().RemoveRuleAttributes("L2");
  EXPECT_EQ(Store().GetCount(), 0u);
  EXPECT_EQ(Store().GetBatchLotCount(sched_, 7), 0);
  EXPECT_EQ(Store().FindRuleAttribute(*lot2, sched_, 0), nullptr);
  Store().ApplyRuleAttributes(sched_, *lot2, 0);  // nothing left to consume
}

// A batch taken for a run that was cut off goes back to the plan: to its
// place in the order as loaded, with the records that still exist.
TEST_F(RuleAttributeStoreTest, ARestoredBatchReturnsToItsPlaceWithItsLiveRecords) {
  RuleAttribute* first = Scheduled("L1", 3, 1, s1_);
  RuleAttribute* l2 = Scheduled("L2", 5, 2, s1_);
  Scheduled("L3", 5, 2, s1_);
  Scheduled("L4", 9, 3, s1_);
  auto lot1 = MakeLot("L1", s1_);
  auto lot2 = MakeLot("L2", s1_);
  std::vector<int> order;

  // Each successful apply appends one entry: taken[0] is batch 5 with the records of L2 and L3,
  // taken[1] is batch 3. Entries hold record ids, so a restore can tell which records were
  // destroyed in between.
  std::vector<RuleAttributeStore::TakenBatch> taken;
  EXPECT_TRUE(Store().ApplyRuleAttributes(sched_, *lot2, 10, &taken));
  EXPECT_TRUE(Store().ApplyRuleAttributes(sched_, *lot1, 10, &taken));
  EXPECT_FALSE(Store().ApplyRuleAttributes(sched_, *lot1, 10, &taken));  // nothing left
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].batch_id, 5);
  EXPECT_EQ(taken[0].record_ids.size(), 2u);
  Store().GetEquipmentRuleAttributes(order, sched_);
  EXPECT_EQ(order, std::vector<int>{9});

  // Batch 5 goes back before 9, then batch 3 before 5, whatever the order
  // of the returns.
  Store().RestoreBatch(sched_, taken[0]);
  Store().GetEquipmentRuleAttributes(order, sched_);
  EXPECT_EQ(order, (std::vector<int>{5, 9}));
  EXPECT_EQ(Store().GetBatchLotCount(sched_, 5), 2);
  EXPECT_EQ(Store().FindRuleAttribute(*lot2, sched_, 10), l2);
  Store().RestoreBatch(sched_, taken[1]);
  Store().GetEquipmentRuleAttributes(order, sched_);
  EXPECT_EQ(order, (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(Store().FindRuleAttribute(*lot1, sched_, 10), first);
  // A second return changes nothing.
  Store().RestoreBatch(sched_, taken[0]);
  Store().GetEquipmentRuleAttributes(order, sched_);
  EXPECT_EQ(order, (std::vector<int>{3, 5, 9}));
  EXPECT_EQ(Store().GetBatchLotCount(sched_, 5), 2);

  // Records destroyed while the batch was away stay gone; a batch with no
  // record left stays out of the order.
  taken.clear();
  // Takes batch 5 and then batch 3 again. Without L3, batch 5 returns with one record. Without L1,
  // batch 3 has none, so the order ends as 5, 9.
  Store().ApplyRuleAttributes(sched_, *lot2, 10, &taken);
  Store().ApplyRuleAttributes(sched_, *lot1, 10, &taken);
  Store().RemoveRuleAttributes("L3");
  Store().RemoveRuleAttributes("L1");
  for (const RuleAttributeStore::TakenBatch& batch : taken) Store().RestoreBatch(sched_, batch);
  Store().GetEquipmentRuleAttributes(order, sched_);
  EXPECT_EQ(order, (std::vector<int>{5, 9}));
  EXPECT_EQ(Store().GetBatchLotCount(sched_, 5), 1);
  EXPECT_EQ(Store().FindRuleAttribute(*lot2, sched_, 10), l2);
}

TEST_F(RuleAttributeStoreTest, ARestoredBatchThatWasNeverOrderedStaysOutOfTheOrder) {
  Scheduled("L1", 3, 1, s1_);
  // Filed as a row whose priority a later batch took: no place in the order.
  RuleAttribute* unordered = Store().Add(std::make_unique<RuleAttribute>(
      "A", sched_, nullptr, nullptr, route_, s1_, nullptr, "L2", 0, 1000, 1, 4, 0, false));
  // Without AddBatchOfEquipment, batch 4 can be found and taken through its lot but is not in the
  // order. The restore has to bring back the first and not invent the second.
  Store().FileScheduled(unordered);
  Store().FileByLot(unordered, false);
  auto lot2 = MakeLot("L2", s1_);

  std::vector<RuleAttributeStore::TakenBatch> taken;
  ASSERT_TRUE(Store().ApplyRuleAttributes(sched_, *lot2, 10, &taken));
  Store().RestoreBatch(sched_, taken.front());
  std::vector<int> order;
  Store().GetEquipmentRuleAttributes(order, sched_);
  EXPECT_EQ(order, std::vector<int>{3});
  EXPECT_EQ(Store().FindRuleAttribute(*lot2, sched_, 10), unordered);
}

// The expiry tells whether a planned batch lost a record: only then may a
// tool's plan have changed.
TEST_F(RuleAttributeStoreTest, ExpirySaysWhetherAPlannedRecordLeft) {
  // Priorities 0 to 3 go with the ends 50, 100, 200 and 300, so after sorting each expiry below
  // reaches exactly one more record.
  General(e1_, "", 0, 0, 50);
  Scheduled("L1", 7, 1, s1_, 100);
  Scheduled("L2", 8, 2, s1_, 200);
  Scheduled("L3", 9, 3, s1_, 300);
  Store().SortLists();
  // Takes batch 8 out of the plan while its record stays in the store, which is why its expiry at
  // 250 reports false.
  Store().ApplyRuleAttributes(sched_, *MakeLot("L2", s1_), 0);

  EXPECT_FALSE(Store().ExpireRuleAttributes(60));  // no schedule record
  EXPECT_EQ(Store().GetCount(), 3u);
  EXPECT_TRUE(Store().ExpireRuleAttributes(150));   // batch 7 still planned
  EXPECT_FALSE(Store().ExpireRuleAttributes(250));  // batch 8 was consumed
  EXPECT_EQ(Store().GetCount(), 1u);
  EXPECT_TRUE(Store().ExpireRuleAttributes(400));
}

TEST_F(RuleAttributeStoreTest, MatchSearchesTheLotThenTheEquipmentThenTheRest) {
  auto lot = MakeLot("L1", s1_);
  // Neither the lot nor E1 has a record yet, so the search falls through to the unnamed ones.
  General(nullptr, "", 30, 0, 1000);
  EXPECT_EQ(Store().MatchesRuleAttribute(*lot, e1_, 500), 30);
  General(e1_, "", 20, 100, 200);
  // E1 now has a list of its own and the search ends there: the period 100 to 200 does not cover
  // 500, and the unnamed 30 is not tried.
  EXPECT_EQ(Store().MatchesRuleAttribute(*lot, e1_, 500), RuleAttribute::kNoMatch);
  EXPECT_EQ(Store().MatchesRuleAttribute(*lot, e1_, 0), 20);  // time 0: no period
  // SCH has no general records of its own, so its search still reaches the unnamed ones and finds
  // 30.
  EXPECT_EQ(Store().MatchesRuleAttribute(*lot, sched_, 500), 30);

  auto* other = new Product("P2", nullptr, nullptr, 0);
  Model().AddProduct(other);
  // The lot is of product P1, so this record for P2 is passed over and the lot's other record
  // answers with 10, ahead of E1's and the unnamed ones.
  General(nullptr, "L1", 5, 0, 1000, other);
  General(nullptr, "L1", 10, 0, 1000);
  EXPECT_EQ(Store().MatchesRuleAttribute(*lot, e1_, 500), 10);
}

TEST_F(RuleAttributeStoreTest, RemovingALotTakesItsUserValuesToo) {
  UserDefineValueStore* values = UserDefineValueStore::Instance();
  values->Set("L1", SCOPE_LOT, "K", "V");
  General(nullptr, "L1", 1, 0, 1000);
  // User values sit in a separate store under the lot's name, and an empty string is what a lookup
  // gives once they are gone.
  Store().RemoveRuleAttributesAndUserValues("L1");
  EXPECT_EQ(Store().GetCount(), 0u);
  EXPECT_EQ(values->GetValue(SCOPE_LOT, "L1", "K"), "");
}

}  // namespace

}  // namespace rule_attribute_store_test
