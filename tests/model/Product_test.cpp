// The product: routes per fab, product groups, settings, planned releases.
#include "model/Product.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/ProductGroup.h"
#include "model/Route.h"
#include "model/WaferStart.h"

namespace product_test {

namespace {

// ResetForTests runs before each body, so ids start again from the reset counters and a check such
// as the first product's id 0 does not depend on which tests ran earlier.
class ProductTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

TEST_F(ProductTest, Construction_GroupsAtBothLevelsAndZeroSettings) {
  ProductGroup g0("G0", 0);
  ProductGroup g1("G1", 1);
  Product product("P", &g0, &g1, 7776000);
  EXPECT_EQ(product.GetId(), 0);
  EXPECT_EQ(product.GetProductGroup(0), &g0);
  EXPECT_EQ(product.GetProductGroup(1), &g1);
  // Only levels 0 and 1 hold groups; a level on either side of that range gives null instead of
  // reading past the stored groups.
  EXPECT_EQ(product.GetProductGroup(2), nullptr);
  EXPECT_EQ(product.GetProductGroup(-1), nullptr);
  EXPECT_EQ(product.GetTargetCycleTime(), 7776000);
  EXPECT_EQ(product.GetScrapReleaseThreshold(), 0);
  EXPECT_EQ(product.GetScrapReleaseQuantity(), 0);
  EXPECT_EQ(product.GetTotalMaskLayers(), 0);
  EXPECT_EQ(product.GetNonOptionalSteps(), 0);
  EXPECT_EQ(product.GetTotalRawProcessTime(), 0.0);
  EXPECT_FALSE(product.IsReturnProduct());
  EXPECT_EQ(product.GetWorkloadGroup(), nullptr);
  EXPECT_EQ(product.GetWorkloadTotal(), 0.0);
}

TEST_F(ProductTest, SetRoute_KeepsTheFirstRouteOfAFab) {
  Fab fab1("FAB1");
  Fab fab2("FAB2");
  Fab fab3("FAB3");
  Route r1("R1", &fab1);
  Route r2("R2", &fab1);
  Route r3("R3", &fab2);
  Product product("P", nullptr, nullptr, 0);
  EXPECT_TRUE(product.SetRoute(&fab1, &r1));
  // A second route for the same fab is refused with false and changes nothing: r1 must still be
  // the answer for FAB1. The three calls therefore leave two routes, one per fab.
  EXPECT_FALSE(product.SetRoute(&fab1, &r2));
  EXPECT_TRUE(product.SetRoute(&fab2, &r3));
  EXPECT_EQ(product.GetRoute(&fab1), &r1);
  EXPECT_EQ(product.GetRoute(&fab2), &r3);
  EXPECT_EQ(product.GetRoute(&fab3), nullptr);
  EXPECT_EQ(product.GetRoutes().size(), 2u);
}

TEST_F(ProductTest, WaferStarts_InOrderAddedAndFoundById) {
  Product product("P", nullptr, nullptr, 0);
  std::vector<std::unique_ptr<WaferStart>> starts;
  for (const char* lot : {"A", "B", "C"}) {
    // The starts belong to the test and the product is handed raw pointers, so the vector has to
    // outlive every lookup below.
    starts.push_back(std::make_unique<WaferStart>(nullptr, lot, "T", 0, 0, 25, 1));
  }
  product.AddWaferStart(starts[2].get());
  product.AddWaferStart(starts[0].get());
  // C was added before A, so the list follows the calls and not the ids. Start B exists and has an
  // id of its own, yet must not be found, because the lookup covers this product's entries alone.
  EXPECT_EQ(product.GetWaferStarts(),
            (std::vector<WaferStart*>{starts[2].get(), starts[0].get()}));
  EXPECT_EQ(product.FindWaferStart(starts[0]->GetId()), starts[0].get());
  EXPECT_EQ(product.FindWaferStart(starts[1]->GetId()), nullptr);
  EXPECT_EQ(product.FindWaferStart(-1), nullptr);
}

// Entries made in id order are searched by halves, any other order from the
// newest back; either way an id finds the entry added last under it.
TEST_F(ProductTest, FindWaferStart_AnyAddOrderFindsTheLastAddedOfAnId) {
  std::vector<std::unique_ptr<WaferStart>> starts;
  for (const char* lot : {"A", "B", "C", "D"}) {
    starts.push_back(std::make_unique<WaferStart>(nullptr, lot, "T", 0, 0, 25, 1));
  }
  // The rows pick the order of the ids: {0, 2, 3} rises with a gap at 1, {3, 1, 0} falls, and {0,
  // 2, 2} repeats one id, where the neighbours 1 and 3 must still come back as null.
  const struct {
    std::vector<int> added;  // indexes into starts, in the order added
    std::vector<int> found;  // per start: itself when added, else -1
  } cases[] = {
      {{}, {-1, -1, -1, -1}},
      {{0, 1, 2, 3}, {0, 1, 2, 3}},
      {{0, 2, 3}, {0, -1, 2, 3}},
      {{1}, {-1, 1, -1, -1}},
      {{3, 1, 0}, {0, 1, -1, 3}},
      {{0, 2, 2}, {0, -1, 2, -1}},
  };
  for (const auto& c : cases) {
    // A new product for each row keeps entries of the previous row out of the search.
    Product product("P", nullptr, nullptr, 0);
    for (int index : c.added) product.AddWaferStart(starts[static_cast<size_t>(index)].get());
    for (size_t index = 0; index < starts.size(); ++index) {
      WaferStart* expected = c.found[index] < 0 ? nullptr : starts[index].get();
      EXPECT_EQ(product.FindWaferStart(starts[index]->GetId()), expected)
          << "start " << index << " after " << ::testing::PrintToString(c.added);
    }
    // One id below and one above those of all four starts check that the search stops at both
    // ends, with no entries at all as well as with several.
    EXPECT_EQ(product.FindWaferStart(-1), nullptr);
    EXPECT_EQ(product.FindWaferStart(starts.back()->GetId() + 1), nullptr);
  }
}

}  // namespace

}  // namespace product_test
