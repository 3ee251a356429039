/*
 * Exercises the rules by which whitelist and blacklist entries decide whether a lot may run on an
 * equipment. Entries are added with a time window, PrepareSchedule sorts them and puts the started
 * ones in force, and the tests then call ApplyDedication and RemoveDedication by hand in place of
 * a clock. The queries judge a lot from the entries in force, the recipes dedicated to the
 * equipment and the recipes of the group.
 */
#include "model/DedicationManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../support/FreshModelStore.h"
#include "model/DedicationEntry.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"

namespace dedication_manager_test {

namespace {

// Group G1 with equipment E1 and E2 runs recipe RA at step S1 (stage ST1)
// of route R1; recipe RB belongs to no group. The lot is product P1 at S1.
class DedicationManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshModelStore(0, 1000);
    route_ = Add(new Route("R1", nullptr), &ModelData::AddRoute);
    group_ = Add(new EquipmentGroup(nullptr, nullptr, "G1"), &ModelData::AddEquipmentGroup);
    e1_ = Add(new Equipment("E1"), &ModelData::AddEquipment);
    e2_ = Add(new Equipment("E2"), &ModelData::AddEquipment);
    ra_ = Add(new Recipe("RA"), &ModelData::AddRecipe);
    rb_ = Add(new Recipe("RB"), &ModelData::AddRecipe);
    stage_ = Add(new Stage("ST1"), &ModelData::AddStage);
    product_ = Add(new Product("P1", nullptr, nullptr, 0), &ModelData::AddProduct);
    // Group, recipe and stage are set on the step before AddGroupRecipe below, which is given
    // nothing but the step. G1 is tied to the step here; no call adds E1 or E2 to it.
    step_ = new Step("S1", route_);
    step_->SetEquipmentGroup(group_);
    step_->SetRecipe(ra_);
    step_->SetStage(stage_);
    Model().AddStep(step_);
    route_->AddStep(step_);
    manager_ = std::make_unique<DedicationManager>(&Model());
    manager_->AddGroupRecipe(step_);
    lot_ = std::make_unique<Lot>(product_->GetId(), route_->GetId(), step_->GetId(), ra_->GetId(),
                                 25, 0, 0, "L1", "P");
  }
  void TearDown() override {
    // The manager was built on a pointer to the store, so it goes before the store is reset.
    manager_.reset();
    ModelData::ResetForTests();
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  // Registers a new record through the given ModelData method and hands the same pointer back for
  // the fixture to keep.
  template <class Record>
  static Record* Add(Record* record, void (ModelData::*add)(Record*)) {
    (Model().*add)(record);
    return record;
  }

  // The store's default product, route and stage act as wildcards in an entry's key: an entry made
  // with them matches the lot whatever its own value.
  Product* AnyProduct() const { return Model().GetDefaultProduct(); }
  Route* AnyRoute() const { return Model().GetDefaultRoute(); }
  Stage* AnyStage() const { return Model().GetDefaultStage(); }

  // The entry just made (the last of the list before scheduling).
  DedicationEntry* Last() const { return manager_->GetPendingChanges().back(); }

  Route* route_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  Equipment* e1_ = nullptr;
  Equipment* e2_ = nullptr;
  Recipe* ra_ = nullptr;
  Recipe* rb_ = nullptr;
  Stage* stage_ = nullptr;
  Product* product_ = nullptr;
  Step* step_ = nullptr;
  std::unique_ptr<DedicationManager> manager_;
  std::unique_ptr<Lot> lot_;
};

TEST_F(DedicationManagerTest, WithoutDedicationTheGroupRecipesDecide) {
  EXPECT_TRUE(manager_->IsAllowed(lot_.get(), e1_));
  EXPECT_FALSE(manager_->IsBlacklisted(lot_.get(), e1_));
  lot_->SetRecipeId(rb_->GetId());
  EXPECT_FALSE(manager_->IsWhitelisted(lot_.get(), e1_));
  EXPECT_FALSE(manager_->IsAllowed(nullptr, e1_));
}

struct Window {
  int64_t start;
  int64_t end;
};

// One row of the merge test. The value in created is the expected return for the window at the
// same index in added, and entries is the list left at the end.
struct MergeCase {
  const char* name;
  bool by_group;
  std::vector<Window> added;
  std::vector<bool> created;
  std::vector<Window> entries;  // in order of creation
};

// A new window of an equipment merges with an overlapping entry of the same key, unless it covers
// that entry on both sides; then both stay, as {10, 20} and {5, 30} do. Windows of a group merge
// even across a gap, so {10, 20} and {30, 40} become {10, 40}.
TEST_F(DedicationManagerTest, WindowsOfOneKeyMergeByHolderKind) {
  const std::vector<MergeCase> cases = {
      {"extends the end", false, {{10, 20}, {15, 25}}, {true, false}, {{10, 25}}},
      {"extends the start", false, {{10, 20}, {5, 15}}, {true, false}, {{5, 20}}},
      {"lies inside", false, {{10, 20}, {12, 18}}, {true, false}, {{10, 20}}},
      {"equipment windows apart", false, {{10, 20}, {30, 40}}, {true, true}, {{10, 20}, {30, 40}}},
      {"covers the old one", false, {{10, 20}, {5, 30}}, {true, true}, {{10, 20}, {5, 30}}},
      {"group closes the gap", true, {{10, 20}, {30, 40}}, {true, false}, {{10, 40}}},
      {"group window before", true, {{30, 40}, {10, 35}}, {true, false}, {{10, 40}}},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new manager for each case, as windows left from the case before could merge with these.
    manager_ = std::make_unique<DedicationManager>(&Model());
    for (size_t i = 0; i < c.added.size(); ++i) {
      const bool made = manager_->AddWhitelistEntry(
          c.by_group ? nullptr : e1_, c.by_group ? group_ : nullptr, ra_, AnyProduct(), AnyRoute(),
          AnyStage(), c.added[i].start, c.added[i].end);
      EXPECT_EQ(made, c.created[i]) << "window " << i;
    }
    const std::vector<DedicationEntry*> entries = manager_->GetPendingChanges();
    ASSERT_EQ(entries.size(), c.entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      EXPECT_EQ(entries[i]->GetStart(), c.entries[i].start);
      EXPECT_EQ(entries[i]->GetEnd(), c.entries[i].end);
    }
  }
}

TEST_F(DedicationManagerTest, RefusesWildcardRecipeAndMissingHolder) {
  // A refused entry returns false, just as a merged one does; the empty list at the end tells the
  // two apart.
  EXPECT_FALSE(manager_->AddWhitelistEntry(e1_, nullptr, Model().GetDefaultRecipe(), AnyProduct(),
                                           AnyRoute(), AnyStage(), 0, 10));
  EXPECT_FALSE(manager_->AddBlacklistEntry(nullptr, nullptr, ra_, AnyProduct(), AnyRoute(),
                                           AnyStage(), 0, 10));
  EXPECT_FALSE(manager_->AddWhitelistEntry(e1_, nullptr, nullptr, AnyProduct(), AnyRoute(),
                                           AnyStage(), 0, 10));
  EXPECT_TRUE(manager_->GetPendingChanges().empty());
}

TEST_F(DedicationManagerTest, PrepareScheduleAppliesStartedEntriesAndListsTheRest) {
  // Added out of order: the schedule sorts by start, then end.
  manager_->AddBlacklistEntry(e1_, nullptr, ra_, AnyProduct(), AnyRoute(), AnyStage(), 100, 2000);
  manager_->AddBlacklistEntry(e2_, nullptr, ra_, AnyProduct(), AnyRoute(), AnyStage(), 0, 500);
  // This puts the entry starting at 0 in force, where it waits for its end, while the one starting
  // at 100 still waits for its start.
  manager_->PrepareSchedule();

  const std::vector<DedicationEntry*> all = manager_->GetPendingChanges();
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0]->GetEquipment(), e2_);
  EXPECT_EQ(manager_->GetPendingStarts(), std::vector<DedicationEntry*>{all[1]});
  EXPECT_EQ(manager_->GetPendingEnds(), std::vector<DedicationEntry*>{all[0]});
  EXPECT_TRUE(manager_->IsBlacklisted(lot_.get(), e2_));   // in force from the start
  EXPECT_FALSE(manager_->IsBlacklisted(lot_.get(), e1_));  // waits for time 100

  manager_->ApplyDedication(all[1]);
  EXPECT_TRUE(manager_->IsBlacklisted(lot_.get(), e1_));
  manager_->RemoveDedication(all[0]);
  EXPECT_FALSE(manager_->IsBlacklisted(lot_.get(), e2_));
}

TEST_F(DedicationManagerTest, LaterEntryReplacesAndOutlivesTheOneItCovered) {
  manager_->AddWhitelistEntry(e1_, nullptr, ra_, AnyProduct(), AnyRoute(), AnyStage(), 10, 20);
  DedicationEntry* inner = Last();
  manager_->AddWhitelistEntry(e1_, nullptr, ra_, AnyProduct(), AnyRoute(), AnyStage(), 5, 30);
  DedicationEntry* outer = Last();
  ASSERT_NE(inner, outer);

  // Both entries have the same key, and one of them at a time is in force for it. The replaced
  // entry is not remembered, so after inner goes at 20 the lot is refused although outer's window
  // runs to 30.
  manager_->ApplyDedication(outer);  // at 5
  manager_->ApplyDedication(inner);  // at 10, replaces the outer one
  EXPECT_TRUE(manager_->IsWhitelisted(lot_.get(), e1_));
  manager_->RemoveDedication(inner);  // at 20: neither is in force now
  EXPECT_FALSE(manager_->IsWhitelisted(lot_.get(), e1_));
  testing::internal::CaptureStdout();
  manager_->RemoveDedication(outer);  // at 30: nothing of it is found
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  // Removing an entry that a later-ending one replaced leaves that one.
  manager_->ApplyDedication(inner);
  manager_->ApplyDedication(outer);
  // Outer ends at 30, later than inner's 20, so it stays in force when inner's end comes.
  manager_->RemoveDedication(inner);
  EXPECT_TRUE(manager_->IsWhitelisted(lot_.get(), e1_));
}

TEST_F(DedicationManagerTest, RemovingWithNothingInForceSaysSo) {
  manager_->AddBlacklistEntry(e1_, nullptr, ra_, AnyProduct(), AnyRoute(), AnyStage(), 10, 20);
  DedicationEntry* entry = Last();
  testing::internal::CaptureStdout();
  // The entry was added but never applied. The removal reports this on standard output and returns
  // without throwing. In the test above, where entries had been applied for the equipment, a late
  // removal is silent.
  manager_->RemoveDedication(entry);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Error Removing Dedication\n");
  EXPECT_FALSE(manager_->IsBlacklisted(lot_.get(), e1_));
}

TEST_F(DedicationManagerTest, EntriesMatchTheLotsKeysOrTheirWildcards) {
  struct Case {
    const char* name;
    bool product_own;
    bool stage_own;
    bool route_own;
  };
  for (const Case& c :
       {Case{"all wildcards", false, false, false}, Case{"all own", true, true, true},
        Case{"own stage only", false, true, false}}) {
    SCOPED_TRACE(c.name);
    manager_ = std::make_unique<DedicationManager>(&Model());
    // Group recipes belong to the manager, so a new one has to be told them again.
    manager_->AddGroupRecipe(step_);
    manager_->AddWhitelistEntry(e1_, nullptr, ra_, c.product_own ? product_ : AnyProduct(),
                                c.route_own ? route_ : AnyRoute(),
                                c.stage_own ? stage_ : AnyStage(), 0, 1000);
    manager_->PrepareSchedule();
    EXPECT_TRUE(manager_->IsWhitelisted(lot_.get(), e1_));
  }
  // Another product's entry does not match.
  auto* other = new Product("P2", nullptr, nullptr, 0);
  Model().AddProduct(other);
  manager_ = std::make_unique<DedicationManager>(&Model());
  manager_->AddWhitelistEntry(e1_, nullptr, ra_, other, AnyRoute(), AnyStage(), 0, 1000);
  manager_->PrepareSchedule();
  EXPECT_FALSE(manager_->IsWhitelisted(lot_.get(), e1_));
}

TEST_F(DedicationManagerTest, EquipmentEntriesInForceHideTheGroupEntries) {
  // RA whitelisted for the group; E1 has an entry in force for RB only.
  manager_->AddWhitelistEntry(nullptr, group_, ra_, AnyProduct(), AnyRoute(), AnyStage(), 0, 1000);
  // This entry does not name the lot's recipe, yet being in force for E1 it is enough to keep the
  // group's RA entry from counting there. E1 is then judged by its dedicated recipes, of which it
  // has none until RA is added below.
  manager_->AddWhitelistEntry(e1_, nullptr, rb_, AnyProduct(), AnyRoute(), AnyStage(), 0, 1000);
  manager_->PrepareSchedule();
  EXPECT_TRUE(manager_->IsWhitelisted(lot_.get(), e2_));   // through the group
  EXPECT_FALSE(manager_->IsWhitelisted(lot_.get(), e1_));  // no dedicated recipes
  manager_->AddEquipmentRecipe(e1_, ra_);
  EXPECT_TRUE(manager_->IsWhitelisted(lot_.get(), e1_));  // its dedicated recipes
}

TEST_F(DedicationManagerTest, RecipeWhitelistedOnlyLaterRefusesTheLotNow) {
  manager_->AddEquipmentRecipe(e1_, ra_);
  // RA is a dedicated recipe of E1, which would otherwise let the lot in. The entry that
  // whitelists RA from 500 on takes precedence, so the lot has to wait until that entry is
  // applied.
  manager_->AddWhitelistEntry(e1_, nullptr, ra_, AnyProduct(), AnyRoute(), AnyStage(), 500, 900);
  manager_->PrepareSchedule();
  EXPECT_FALSE(manager_->IsWhitelisted(lot_.get(), e1_));
  // Any dedication in use: an equipment without recipes or entries refuses.
  EXPECT_FALSE(manager_->IsWhitelisted(lot_.get(), e2_));
  manager_->ApplyDedication(manager_->GetPendingStarts().front());
  EXPECT_TRUE(manager_->IsWhitelisted(lot_.get(), e1_));
}

TEST_F(DedicationManagerTest, BlacklistOfTheGroupCountsUnlessTheEquipmentHasItsOwn) {
  manager_->AddBlacklistEntry(nullptr, group_, ra_, AnyProduct(), AnyRoute(), AnyStage(), 0, 1000);
  // As with whitelists, E2's own entry in force, though for RB, hides the group's entry for RA,
  // while E1 has none of its own and falls under the group's.
  manager_->AddBlacklistEntry(e2_, nullptr, rb_, AnyProduct(), AnyRoute(), AnyStage(), 0, 1000);
  manager_->PrepareSchedule();
  EXPECT_TRUE(manager_->IsBlacklisted(lot_.get(), e1_));
  EXPECT_FALSE(manager_->IsAllowed(lot_.get(), e1_));
  EXPECT_FALSE(manager_->IsBlacklisted(lot_.get(), e2_));
}

TEST_F(DedicationManagerTest, CheckHomogeneous) {
  auto* empty_group = new EquipmentGroup(nullptr, nullptr, "G0");
  Model().AddEquipmentGroup(empty_group);
  EXPECT_TRUE(manager_->CheckHomogeneous(e1_, empty_group));  // runs no recipe
  EXPECT_TRUE(manager_->CheckHomogeneous(e1_, group_));

  // The checks build on each other. Once E1 is marked as dedicated, its recipes must include what
  // the group runs: none fails, RB alone fails, and RA with RB passes because G1 runs just RA.
  manager_->AddDedicatedEquipment(e1_);  // dedicated, to no recipe
  EXPECT_FALSE(manager_->CheckHomogeneous(e1_, group_));
  manager_->AddEquipmentRecipe(e1_, rb_);
  EXPECT_FALSE(manager_->CheckHomogeneous(e1_, group_));
  manager_->AddEquipmentRecipe(e1_, ra_);
  EXPECT_TRUE(manager_->CheckHomogeneous(e1_, group_));
  EXPECT_EQ(manager_->GetEquipmentRecipes(e1_), (DedicationManager::RecipeSet{ra_, rb_}));

  // Any entry defined for the equipment or the group, in force or not.
  manager_->AddBlacklistEntry(nullptr, group_, rb_, AnyProduct(), AnyRoute(), AnyStage(), 5, 6);
  // PrepareSchedule has not been called, so the entry is not in force, and RB is not a recipe the
  // group runs; the entry still counts for both equipments checked against G1.
  EXPECT_FALSE(manager_->CheckHomogeneous(e1_, group_));
  EXPECT_FALSE(manager_->CheckHomogeneous(e2_, group_));
}

}  // namespace

}  // namespace dedication_manager_test
