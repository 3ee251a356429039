/*
 * Checks two decisions of a counter: whether it applies to a recipe, and whether a value has
 * reached its low or high spec. The wildcard recipe is handed in with the query, so the same
 * counter can answer differently with and without it.
 */
#include "model/EquipmentCounter.h"

#include <gtest/gtest.h>

#include "model/ModelData.h"
#include "model/Recipe.h"

namespace equipment_counter_test {

namespace {

TEST(EquipmentCounter, AppliesToItsRecipeOrToAnyForTheWildcard) {
  ModelData::ResetForTests();
  Recipe wildcard("*");
  Recipe mine("R1");
  Recipe other("R2");
  auto counter = [](Recipe* recipe) {
    return EquipmentCounter("C", nullptr, nullptr, recipe, 1.0, 0, 10, 20, 0, nullptr, nullptr,
                            0, 0);
  };
  const EquipmentCounter for_any = counter(&wildcard);
  const EquipmentCounter for_mine = counter(&mine);
  // A counter without a recipe applies to nothing. A null query does not match its null recipe,
  // while a wildcard counter does accept a null query.
  const EquipmentCounter for_none = counter(nullptr);
  const struct {
    const EquipmentCounter* counter;
    const Recipe* recipe;
    bool expected;
  } cases[] = {{&for_any, &mine, true},   {&for_any, &other, true}, {&for_any, nullptr, true},
               {&for_mine, &mine, true},  {&for_mine, &other, false},
               {&for_none, nullptr, false}, {&for_none, &mine, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.counter->AppliesTo(c.recipe, &wildcard), c.expected)
        << c.counter->GetId() << " " << (c.recipe ? c.recipe->GetName() : "null");
  }
  // Without a wildcard recipe in the store only the counter's own recipe counts.
  EXPECT_FALSE(for_any.AppliesTo(&mine));
  EXPECT_TRUE(for_mine.AppliesTo(&mine));
}

TEST(EquipmentCounter, SpecsAreReachedAtTheirValue) {
  ModelData::ResetForTests();
  // The arguments 10 and 20 are the low and high spec. The bounds are inclusive: 9.99 has not
  // reached the low spec, 10 has.
  EquipmentCounter counter("C", nullptr, nullptr, nullptr, 1.0, 0, 10, 20, 0, nullptr, nullptr,
                           0, 0);
  EXPECT_FALSE(counter.ReachedLowSpec(9.99));
  EXPECT_TRUE(counter.ReachedLowSpec(10));
  EXPECT_FALSE(counter.ReachedHighSpec(19.99));
  EXPECT_TRUE(counter.ReachedHighSpec(20));
}

}  // namespace

}  // namespace equipment_counter_test
