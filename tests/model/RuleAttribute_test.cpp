/*
 * Tests how a rule attribute decides whether it applies to a lot, how a list of attributes is
 * ordered, and how numbered parameters are stored. Match takes a lot, product, route, step,
 * equipment and time, and gives back the attribute's priority if the filters hold, or kNoMatch if
 * one fails. Sort puts the attributes in the order priority, batch id, end of the active period,
 * id. The fixtures reset ModelData before a test body runs, and the matching tests share one small
 * set of records.
 */
#include "model/RuleAttribute.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/Equipment.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"

namespace rule_attribute_test {

namespace {

class RuleAttributeTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

// A lot of product A (group PG) on route R at step S (recipe RC) on equipment
// E; step M is a member of the branch-group step G.
class RuleAttributeMatch : public RuleAttributeTest {
 protected:
  // This override hides the base SetUp, so the reset has to be called explicitly. Both steps get
  // recipe RC, which lets the recipe filter be tried at the member step as well as at S.
  void SetUp() override {
    RuleAttributeTest::SetUp();
    step_.SetRecipe(&recipe_);
    member_.SetRecipe(&recipe_);
    member_.SetGroupStep(&group_step_);
  }

  // An attribute of priority 7 that filters only what is given.
  struct Filters {
    Equipment* equipment = nullptr;
    Product* product = nullptr;
    ProductGroup* product_group = nullptr;
    Route* route = nullptr;
    Step* step = nullptr;
    Recipe* recipe = nullptr;
    std::string lot = "";
    int64_t active_start = 0;
    int64_t active_end = 0;
  };
  // Builds a new attribute from the filters for each call, then asks about the same lot LOT1,
  // product, route and equipment; the step and the time are what the caller varies. The 7 passed
  // after the active period is the priority, hence the result expected on a match.
  int MatchOn(const Filters& f, const Step* at, int64_t time) {
    RuleAttribute attribute("RA", f.equipment, f.product, f.product_group, f.route, f.step,
                            f.recipe, f.lot, f.active_start, f.active_end, 7, 0, 0, false);
    return attribute.Match("LOT1", &product_, &route_, at, &equipment_, time);
  }

  ProductGroup product_group_{"PG", 0};
  ProductGroup other_group_{"PG2", 0};
  // The first group is the level-0 one that Match compares, the second the level-1 one. Product B
  // has the two swapped.
  Product product_{"A", &product_group_, &other_group_, 0};
  Product other_product_{"B", &other_group_, &product_group_, 0};
  Route route_{"R", nullptr};
  Route other_route_{"R2", nullptr};
  Step step_{"S", &route_};
  Step group_step_{"G", &route_};
  Step member_{"M", &route_};
  Recipe recipe_{"RC"};
  Recipe other_recipe_{"RC2"};
  Equipment equipment_{"E"};
  Equipment other_equipment_{"E2"};
};

// Each case sets one filter, or the two ends of the period, so a failure points to a single check.
// Both ends of the period belong to it: with 100 to 200, the times 100 and 200 match while 99 and
// 201 do not.
TEST_F(RuleAttributeMatch, EveryFilterMustHold) {
  const int no = RuleAttribute::kNoMatch;
  const struct {
    const char* what;
    Filters filters;
    const Step* at;
    int64_t time;
    int expected;
  } cases[] = {
      {"no filters", {}, &step_, 0, 7},
      {"equipment", {.equipment = &equipment_}, &step_, 0, 7},
      {"other equipment", {.equipment = &other_equipment_}, &step_, 0, no},
      {"product", {.product = &product_}, &step_, 0, 7},
      {"other product", {.product = &other_product_}, &step_, 0, no},
      {"level-0 product group", {.product_group = &product_group_}, &step_, 0, 7},
      {"level-1 group is not compared", {.product_group = &other_group_}, &step_, 0, no},
      {"route", {.route = &route_}, &step_, 0, 7},
      {"other route", {.route = &other_route_}, &step_, 0, no},
      {"step", {.step = &step_}, &step_, 0, 7},
      {"other step", {.step = &step_}, &member_, 0, no},
      {"member step never matches", {.step = &member_}, &member_, 0, no},
      {"group step matches its member", {.step = &group_step_}, &member_, 0, 7},
      {"recipe of the given step", {.recipe = &recipe_}, &member_, 0, 7},
      {"other recipe", {.recipe = &other_recipe_}, &step_, 0, no},
      {"lot", {.lot = "LOT1"}, &step_, 0, 7},
      {"other lot", {.lot = "LOT2"}, &step_, 0, no},
      {"time 0 ignores the period", {.active_start = 100, .active_end = 200}, &step_, 0, 7},
      {"negative time ignores the period", {.active_start = 100, .active_end = 200}, &step_, -5,
       7},
      {"period start", {.active_start = 100, .active_end = 200}, &step_, 100, 7},
      {"period end", {.active_start = 100, .active_end = 200}, &step_, 200, 7},
      {"before the period", {.active_start = 100, .active_end = 200}, &step_, 99, no},
      {"after the period", {.active_start = 100, .active_end = 200}, &step_, 201, no},
      {"step filter, no step given", {.step = &step_}, nullptr, 0, no},
      {"recipe filter, no step given", {.recipe = &recipe_}, nullptr, 0, no},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchOn(c.filters, c.at, c.time), c.expected) << c.what;
}

// Without a product there is no group to compare, so the filter fails rather than being skipped;
// priority 3 must not come back.
TEST_F(RuleAttributeMatch, ProductGroupFilterWithoutProductNeverMatches) {
  RuleAttribute attribute("RA", nullptr, nullptr, &product_group_, nullptr, nullptr, nullptr, "",
                          0, 0, 3, 0, 0, false);
  EXPECT_EQ(attribute.Match("LOT1", nullptr, &route_, &step_, &equipment_, 0),
            RuleAttribute::kNoMatch);
}

TEST_F(RuleAttributeTest, SortOrdersByPriorityBatchIdActiveEndThenId) {
  auto make = [](int priority, int batch_id, int64_t active_end) {
    return std::make_unique<RuleAttribute>("RA", nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, "", 0, active_end, priority, batch_id, 0,
                                           false);
  };
  std::unique_ptr<RuleAttribute> a[] = {
      make(2, 0, 0),    // 0
      make(1, 5, 0),    // 1
      make(1, 2, 900),  // 2
      make(1, 2, 100),  // 3
      make(1, 2, 100),  // 4: ties 3 in every field but the id
  };
  // Entry 4 stands before entry 3 here, so a sort that left ties in input order would fail.
  // Entries 1 to 4 have priority 1 and go before entry 0; batch 2 goes before batch 5, and an end
  // of 100 before 900.
  std::vector<RuleAttribute*> list{a[4].get(), nullptr, a[0].get(), a[2].get(), a[1].get(),
                                   a[3].get()};
  RuleAttribute::Sort(list);
  EXPECT_EQ(list, (std::vector<RuleAttribute*>{a[3].get(), a[4].get(), a[2].get(), a[1].get(),
                                               a[0].get(), nullptr}));
  // Null is never ordered before anything, itself included. A comparison for std::sort must be
  // false for equal items, or the sort has undefined behaviour.
  EXPECT_FALSE(RuleAttribute::IsOrderedBefore(nullptr, a[0].get()));
  EXPECT_FALSE(RuleAttribute::IsOrderedBefore(nullptr, nullptr));
}

TEST_F(RuleAttributeTest, ParamsByNumber) {
  RuleAttribute attribute("RA");
  attribute.SetParam(3, 1.5);
  EXPECT_EQ(attribute.GetParam(3), 1.5);
  // Reading a number that was never set gives 0.0 and adds no entry, as the size of 1 on the next
  // line shows.
  EXPECT_EQ(attribute.GetParam(4), 0.0);
  EXPECT_EQ(attribute.GetParams().size(), 1u);
  EXPECT_EQ(attribute.GetMaxLots(), 0);
  // Numbers 1 to 10 are kept in place, others apart; a number set twice
  // keeps its last value, and a value of 0 still counts as set.
  attribute.SetParam(10, 2.0);
  attribute.SetParam(3, 4.0);
  attribute.SetParam(1, 0.0);
  attribute.SetParam(12, 7.0);
  attribute.SetParam(-1, 9.0);
  // GetParams joins both kinds of storage into one map ordered by number. It is also the way to
  // tell a parameter set to 0 from one never set, since GetParam returns 0.0 for both.
  EXPECT_EQ(attribute.GetParams(),
            (std::map<int, double>{{-1, 9.0}, {1, 0.0}, {3, 4.0}, {10, 2.0}, {12, 7.0}}));
  EXPECT_EQ(attribute.GetParam(12), 7.0);
  EXPECT_EQ(attribute.GetParam(11), 0.0);
}

}  // namespace

}  // namespace rule_attribute_test
