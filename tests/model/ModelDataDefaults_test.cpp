/*
 * Checks the placeholder records that CreateDefaultObjects puts into the model store, and the
 * lookups that fall back to them. The fixture empties the store and creates the defaults before
 * each test, which is why the tests can count on fixed ids such as 0 for a default and 1 for the
 * next product. The earlier tests look at the defaults themselves: identity, names, placeholder
 * values and the effect of a second creation call. The later ones use a default as a wildcard key
 * in a time table, a counter or a tool's batch parameters, and expect a query without an entry of
 * its own to reach it.
 */
#include "model/ModelData.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/BatchSetup.h"
#include "model/Equipment.h"
#include "model/EquipmentCounter.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Fab.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/OperatorGroup.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/RecipeGroup.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/TimeWindow.h"

namespace model_data_defaults_test {

namespace {

class ModelDataDefaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store outlives a single test, so records left by an earlier one would shift the ids
    // compared below. The reset has to come before the defaults are created, or it would remove
    // them again.
    ModelData::ResetForTests();
    model_.CreateDefaultObjects();
  }

  // Bound while the fixture is constructed, before SetUp runs, so the tests rely on the reset
  // emptying this same instance rather than replacing it.
  ModelData& model_ = *ModelData::GetInstance();
};

// What a default getter gave, next to what the finder by name gives.
struct Kept {
  const char* kind;
  const char* expected_name;
  std::string name;
  // Holds -2 when the getter gave null, which cannot be mistaken for the expected id 0.
  int id;
  // Untyped, so that records of unrelated classes fit into one array; the pointers are compared
  // and never dereferenced.
  const void* kept;
  const void* found;
};

// Works for any record class with GetName and GetId. A null record becomes "(null)" and -2, so a
// missing default fails its expectations under its own label instead of crashing the whole table.
template <class Record>
Kept KeptAs(const char* kind, const char* expected_name, const Record* kept, const void* found) {
  return {kind, expected_name, kept == nullptr ? "(null)" : kept->GetName(),
          kept == nullptr ? -2 : kept->GetId(), kept, found};
}

TEST_F(ModelDataDefaultsTest, EachDefaultIsTheFirstRecordOfItsKindAndFoundByName) {
  const ModelData& m = model_;
  // The step and time window rows look the record up by id 0 instead of by name, so for them the
  // last column checks the id lookup.
  const Kept cases[] = {
      KeptAs("product", "*", m.GetDefaultProduct(), m.FindProduct("*")),
      KeptAs("recipe", "*", m.GetDefaultRecipe(), m.FindRecipe("*")),
      KeptAs("batch setup", "*", m.GetDefaultBatchSetup(), m.FindBatchSetup("*")),
      KeptAs("setup", "*", m.GetDefaultSetup(), m.FindSetup("*")),
      KeptAs("location", "DEFAULT_NO_VALUE", m.GetDefaultLocation(),
             m.FindLocation("DEFAULT_NO_VALUE")),
      KeptAs("fab", "DEFAULT_NO_VALUE", m.GetDefaultFab(), m.FindFab("DEFAULT_NO_VALUE")),
      KeptAs("operator group", "DEFAULT_NO_VALUE", m.GetDefaultOperatorGroup(),
             m.FindOperatorGroup("DEFAULT_NO_VALUE")),
      KeptAs("route", "DEFAULT_NO_VALUE", m.GetDefaultRoute(), m.FindRoute("DEFAULT_NO_VALUE")),
      KeptAs("step", "DEFAULT_NO_VALUE", m.GetDefaultStep(), m.GetStep(0)),
      KeptAs("reticle", "DEFAULT_NO_VALUE", m.GetDefaultReticle(),
             m.FindReticle("DEFAULT_NO_VALUE")),
      KeptAs("stage", "DEFAULT_NO_VALUE", m.GetDefaultStage(), m.FindStage("DEFAULT_NO_VALUE")),
      KeptAs("recipe group", "DEFAULT_NO_VALUE", m.GetDefaultRecipeGroup(),
             m.FindRecipeGroup("DEFAULT_NO_VALUE")),
      KeptAs("time window", "DEFAULT_NO_VALUE", m.GetDefaultTimeWindow(), m.GetTimeWindow(0)),
  };
  for (const Kept& c : cases) {
    // The name and id checks are needed beside the pointer check: if getter and finder both gave
    // null, the pointers would still be equal.
    EXPECT_EQ(c.name, c.expected_name) << c.kind;
    EXPECT_EQ(c.id, 0) << c.kind;
    EXPECT_EQ(c.found, c.kept) << c.kind;
  }

  // The two product groups "*" are registered (ids 0 and 1) but not kept.
  ProductGroup* level0 = m.FindProductGroup(0, "*");
  ProductGroup* level1 = m.FindProductGroup(1, "*");
  // Assertions rather than expectations, because the lines below dereference both pointers.
  ASSERT_NE(level0, nullptr);
  ASSERT_NE(level1, nullptr);
  EXPECT_EQ(level0->GetId(), 0);
  EXPECT_EQ(level1->GetId(), 1);
  // The default product must refer to the very group objects found by level and name, not to equal
  // copies.
  EXPECT_EQ(m.GetDefaultProduct()->GetProductGroup(0), level0);
  EXPECT_EQ(m.GetDefaultProduct()->GetProductGroup(1), level1);
}

TEST_F(ModelDataDefaultsTest, DefaultsCarryTheirPlaceholderValues) {
  // The largest 32-bit signed value, so no int score can exceed that of the default group.
  EXPECT_EQ(model_.GetDefaultOperatorGroup()->GetComplianceScore(), 2147483647);
  EXPECT_EQ(model_.GetDefaultReticle()->GetQuantity(), 0);
  Route* route = model_.GetDefaultRoute();
  EXPECT_EQ(route->GetFab(), nullptr);
  // The default step names the default route without being one of its steps.
  EXPECT_EQ(model_.GetDefaultStep()->GetRoute(), route);
  EXPECT_EQ(route->GetStepCount(), 0);

  const TimeWindow* window = model_.GetDefaultTimeWindow();
  EXPECT_EQ(window->GetRoute(), route);
  EXPECT_EQ(window->GetStartStep(), model_.GetDefaultStep());
  EXPECT_EQ(window->GetEndStep(), model_.GetDefaultStep());
  EXPECT_EQ(window->GetTimeConstraint(), 0);
  EXPECT_EQ(window->GetPriority(), 9999);
  EXPECT_TRUE(window->GetTriggerTimes().empty());
  EXPECT_TRUE(window->GetTriggerPriorities().empty());
  EXPECT_TRUE(window->ViewSteps().empty());

  // Registered, yet in no list of all records; route dedication has a slot.
  EXPECT_TRUE(model_.GetAllProducts().empty());
  EXPECT_TRUE(model_.GetAllRoutes().empty());
  EXPECT_TRUE(model_.GetAllSteps().empty());
  EXPECT_TRUE(model_.GetAllRecipes().empty());
  EXPECT_TRUE(model_.GetAllFabs().empty());
  EXPECT_TRUE(model_.GetAllOperatorGroups().empty());
  EXPECT_TRUE(model_.GetAllTimeWindows().empty());
  EXPECT_TRUE(model_.GetAllProductGroups().empty());
  // The default route is counted here although GetAllRoutes is empty, so the count and the list
  // must not be used for one another.
  EXPECT_EQ(model_.GetRouteCount(), 1);
}

TEST_F(ModelDataDefaultsTest, RecordsReadLaterTakeTheNextIdsAndASecondCallChangesNothing) {
  auto* first_read = new Product("P1", nullptr, nullptr, 0);
  model_.AddProduct(first_read);
  model_.AppendToList(first_read);
  // The default product already holds id 0, so the first product added afterwards gets 1.
  EXPECT_EQ(first_read->GetId(), 1);
  EXPECT_EQ(model_.GetAllProducts(), std::vector<Product*>{first_read});

  Product* product = model_.GetDefaultProduct();
  Recipe* recipe = model_.GetDefaultRecipe();
  // Called while P1 is already present, so the expectations below also cover a repeated call on a
  // store that is no longer fresh.
  model_.CreateDefaultObjects();
  EXPECT_EQ(model_.GetDefaultProduct(), product);
  EXPECT_EQ(model_.GetDefaultRecipe(), recipe);
  EXPECT_EQ(model_.FindProduct("*"), product);
  // Ids 0 and 1 are taken by the default and P1. A second "*" product would have shown up as id 2.
  EXPECT_EQ(model_.GetProduct(2), nullptr);
}

// The lookups that fall back to a default take it from the store now that it
// exists.

TEST_F(ModelDataDefaultsTest, ProcessTimeFallsBackToTheWildcardProductAndEmptyStage) {
  auto* product = new Product("P1", nullptr, nullptr, 0);
  model_.AddProduct(product);
  auto* group = new EquipmentGroup(nullptr, nullptr, "G1");
  model_.AddEquipmentGroup(group);
  auto* step = new Step("S1", nullptr);
  step->SetEquipmentGroup(group);
  Stage stage("ST1");
  step->SetStage(&stage);
  model_.AddStep(step);

  // One entry for any product in the empty-cell stage: the lot's own product
  // and stage have none.
  EquipmentTime any_product_entry;
  // The nesting is equipment group id, then product id, then stage id. The single entry lies under
  // the ids of G1, the wildcard product and the default stage.
  auto by_group = std::make_shared<EquipmentTimeTable>();
  (*by_group)[group->GetId()][model_.GetDefaultProduct()->GetId()]
             [model_.GetDefaultStage()->GetId()] = &any_product_entry;
  // With null as the first table, the entry can come from the group table alone.
  step->SetEquipmentTimeTable(nullptr, by_group);

  Equipment equipment("E1");
  // The lot carries the ids of P1 and S1. Neither P1 nor ST1 has an entry, so the search has to
  // end at the wildcard product and the default stage.
  Lot lot(product->GetId(), 0, step->GetId(), 0, 25, 0, 0, "L1", "P");
  EXPECT_EQ(step->FindEquipmentTime(model_, &lot, &equipment), &any_product_entry);
}

TEST_F(ModelDataDefaultsTest, CounterOfTheWildcardRecipeAppliesToEveryRecipe) {
  Recipe mine("R1");
  EquipmentCounter for_any("C1", nullptr, nullptr, model_.GetDefaultRecipe(), 1.0, 0, 10, 20, 0,
                           nullptr, nullptr, 0, 0);
  EquipmentCounter for_mine("C2", nullptr, nullptr, &mine, 1.0, 0, 10, 20, 0, nullptr, nullptr,
                            0, 0);
  Recipe other("R2");
  // The counter holds the stored default recipe itself, and that makes it match R1 and R2 alike;
  // C2 below matches just the recipe it was given.
  EXPECT_TRUE(for_any.AppliesTo(&mine));
  EXPECT_TRUE(for_any.AppliesTo(&other));
  EXPECT_TRUE(for_mine.AppliesTo(&mine));
  EXPECT_FALSE(for_mine.AppliesTo(&other));
}

TEST_F(ModelDataDefaultsTest, BatchParametersFallBackToTheStoredWildcardBatchSetup) {
  Equipment tool("E1");
  BatchSetup named("B1");
  BatchSetup other("B2");
  // The entry under the default setup serves as the fallback: sizes 2 to 6, waits 86400 and 3600.
  tool.SetBatchParams(model_.GetDefaultBatchSetup(), 2, 6, 86400, 3600, 600);
  tool.SetBatchParams(&named, 3, 8, 120, 60, Equipment::kUnlimited);
  // B1 has its own entry and gets 3, 8, 120 and 60. B2 has none and null names no setup, so both
  // get the wildcard's 2, 6, 86400 and 3600.
  const struct {
    const BatchSetup* setup;
    int min_size;
    int max_size;
    int64_t wait_max;
    int64_t wait_min;
  } cases[] = {{&named, 3, 8, 120, 60}, {&other, 2, 6, 86400, 3600}, {nullptr, 2, 6, 86400, 3600}};
  for (const auto& c : cases) {
    // The null case has no record to ask for a name, so it needs its own label.
    const std::string which = c.setup == nullptr ? "null" : c.setup->GetName();
    EXPECT_EQ(tool.GetMinBatchSize(model_, c.setup), c.min_size) << which;
    EXPECT_EQ(tool.GetMaxBatchSize(model_, c.setup), c.max_size) << which;
    EXPECT_EQ(tool.GetMaxWaitMaxBatch(model_, c.setup), c.wait_max) << which;
    EXPECT_EQ(tool.GetMaxWaitMinBatch(model_, c.setup), c.wait_min) << which;
  }
}

}  // namespace

}  // namespace model_data_defaults_test
