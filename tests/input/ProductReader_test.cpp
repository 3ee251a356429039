// The product table: products with their groups, one route per fab, the
// settings of the row that gives a new fab, and the mandatory columns.
#include "input/ProductReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/Fab.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Route.h"

namespace product_reader_test {

namespace {

class ProductReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
  }
  static RunResult ReadProducts() {
    return Run([] { ProductReader::Read(Model()); });
  }
  static Route* RouteOf(const Product* product, const std::string& fab) {
    return product->GetRoute(Model().FindFab(fab));
  }
};

// Spreadsheets start a file with a byte-order mark; it is not part of FAB.
TEST_F(ProductReaderTest, ByteOrderMarkBeforeTheHeaderIsSkipped) {
  AddFixtureTable(TABLE_PRODUCT, "byte_order_mark/product.csv");
  const RunResult result = ReadProducts();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");
  ASSERT_NE(Model().FindProduct("P1"), nullptr);
  EXPECT_NE(Model().FindRouteInFab(Model().FindFab("FAB1"), "R1"), nullptr);
}

TEST_F(ProductReaderTest, RowsMakeProductsWithOneRoutePerFab) {
  AddFixtureTable(TABLE_PRODUCT, "product_tables/product.csv");
  const RunResult result = ReadProducts();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  Product* p = Model().FindProduct("P");
  ASSERT_NE(p, nullptr);
  // One product, two routes; the third row's fab already has R1, so R3 is
  // made but stays empty and without products.
  ASSERT_EQ(p->GetRoutes().size(), 2u);
  EXPECT_EQ(RouteOf(p, "FAB1")->GetName(), "R1");
  EXPECT_EQ(RouteOf(p, "FAB2")->GetName(), "R2");
  Route* r3 = Model().FindRouteInFab(Model().FindFab("FAB1"), "R3");
  ASSERT_NE(r3, nullptr);
  EXPECT_EQ(r3->GetStepCount(), 0);
  EXPECT_TRUE(Model().GetRouteProducts(r3).empty());
  EXPECT_EQ(Model().GetRouteProducts(RouteOf(p, "FAB1")),
            (std::vector<Product*>{p, Model().FindProduct("R"), Model().FindProduct("S")}));

  // Groups and target cycle time come from the first row, the settings from
  // the last row that gave a new fab (the second).
  EXPECT_EQ(p->GetTargetCycleTime(), 10 * 86400);
  EXPECT_EQ(p->GetProductGroup(0)->GetName(), "PG");
  EXPECT_EQ(p->GetProductGroup(1)->GetName(), "Saleable");
  EXPECT_NE(Model().FindProductGroup(0, "PGX"), nullptr);  // made, unattached
  EXPECT_EQ(p->GetTotalMaskLayers(), 31);
  EXPECT_EQ(p->GetScrapReleaseQuantity(), 6);
  EXPECT_EQ(p->GetScrapReleaseThreshold(), 2147483647);  // column absent
  EXPECT_TRUE(p->IsReturnProduct());
  EXPECT_EQ(p->GetNonOptionalSteps(), 8);
  EXPECT_EQ(p->GetTotalRawProcessTime(), 13.5);
  // No equipment group exists yet when products are read.
  EXPECT_EQ(p->GetWorkloadGroup(), nullptr);
  EXPECT_EQ(p->GetWorkloadTotal(), 4.5);

  // An empty FAB is the fab "FAB"; 1.5 days; RETURN_PRODUCT -1 is false.
  Product* q = Model().FindProduct("Q");
  ASSERT_NE(RouteOf(q, "FAB"), nullptr);
  EXPECT_EQ(q->GetTargetCycleTime(), 129600);
  EXPECT_FALSE(q->IsReturnProduct());
  // The empty level-1 group serves rows without PRODUCT_GROUP_2.
  EXPECT_EQ(q->GetProductGroup(1), Model().FindProductGroup(1, ""));
  // Empty target: 90 days; RETURN_PRODUCT 7 is true; an unreadable target
  // is 0 s.
  EXPECT_EQ(Model().FindProduct("R")->GetTargetCycleTime(), 7776000);
  EXPECT_TRUE(Model().FindProduct("R")->IsReturnProduct());
  EXPECT_EQ(Model().FindProduct("S")->GetTargetCycleTime(), 0);

  std::vector<std::string> names;
  for (const Product* product : Model().ViewAllProducts()) names.push_back(product->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"P", "Q", "R", "S"}));
  // The default product keeps its own threshold.
  EXPECT_EQ(Model().GetDefaultProduct()->GetScrapReleaseThreshold(), 0);
}

TEST_F(ProductReaderTest, MissingMandatoryColumnStopsTheRun) {
  AddTable(TABLE_PRODUCT, "p.csv", "FAB,PRODUCT,ROUTE,PRODUCT_GROUP\nF,P,R,G\n");
  const RunResult result = ReadProducts();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/p.csv", "TARGET_CYCLE_TIME_IN_DAYS"));
  EXPECT_EQ(Model().FindProduct("P"), nullptr);
}

TEST_F(ProductReaderTest, BlankLineIsTheEmptyProductInFabFab) {
  AddTable(TABLE_PRODUCT, "p.csv",
           "FAB,PRODUCT,ROUTE,PRODUCT_GROUP,TARGET_CYCLE_TIME_IN_DAYS\n\n");
  EXPECT_EQ(ReadProducts().code, -1);
  Product* empty = Model().FindProduct("");
  ASSERT_NE(empty, nullptr);
  EXPECT_NE(RouteOf(empty, "FAB"), nullptr);
  EXPECT_EQ(empty->GetScrapReleaseThreshold(), 2147483647);
}

}  // namespace

}  // namespace product_reader_test
