// The product_chain table: members sorted by SEQ, delays in whole seconds,
// rows that name no product or no fab.
#include "input/ProductChainReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ReaderTestSupport.h"
#include "model/Fab.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/ProductChainEntry.h"

namespace product_chain_reader_test {

namespace {

class ProductChainReaderTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    Model().CreateDefaultObjects();
    // The products and FAB1 have to be in the store before a chain is read, since the chain rows
    // refer to them by name.
    ReadProductRows("FAB1,P1,R1,G,1\nFAB1,P2,R2,G,1\nFAB1,P3,R3,G,1\n");
  }
  static RunResult ReadChains() {
    return Run([] { ProductChainReader::Read(Model()); });
  }
};

TEST_F(ProductChainReaderTest, RowsMakeSortedMembersWithDelaysInSeconds) {
  AddFixtureTable(TABLE_PRODUCT_CHAIN, "product_tables/product_chain.csv");
  const RunResult result = ReadChains();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  ProductChain* chain = Model().FindProductChain("C");
  ASSERT_NE(chain, nullptr);
  const std::vector<ProductChainEntry*> entries = chain->GetEntries();
  // Ends the test on a wrong count, because the loop below uses the entry index in lists of three
  // elements.
  ASSERT_EQ(entries.size(), 3u);
  const std::vector<std::string> products = {"P1", "P2", "P3"};
  // 2.5 minutes are 2.5 * 60 = 150 seconds; 0.001 minutes are 0.06 seconds, which become 0 in
  // whole seconds.
  const std::vector<int64_t> delays = {150, 0, 0};  // 2.5, empty, 0.001 minutes
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(entries[i]->GetProduct()->GetName(), products[i]);
    EXPECT_EQ(entries[i]->GetSequence(), static_cast<int>(i) + 1);
    EXPECT_EQ(entries[i]->GetDelay(), delays[i]);
    EXPECT_EQ(entries[i]->GetFab()->GetName(), "FAB1");
  }
  Fab* fab1 = Model().FindFab("FAB1");
  // The successor is looked up by product and fab together: P1 in FAB1 is the first member, so the
  // answer is the second, P2.
  EXPECT_EQ(chain->GetNextEntry(Model().FindProduct("P1"), fab1), entries[1]);

  // An unknown product makes no chain; an unknown fab makes the chain only.
  EXPECT_EQ(Model().FindProductChain("C2"), nullptr);
  ASSERT_NE(Model().FindProductChain("C3"), nullptr);
  EXPECT_TRUE(Model().FindProductChain("C3")->GetEntries().empty());
  EXPECT_EQ(Model().FindFab("NOFAB"), nullptr);
  // The two chains are C and C3; C3 counts although it has no members.
  EXPECT_EQ(Model().ViewAllProductChains().size(), 2u);
}

TEST_F(ProductChainReaderTest, MissingColumnStopsTheRun) {
  // The row fills the four columns given, so the stop comes from the header, which lacks
  // DELAY_MIN.
  AddTable(TABLE_PRODUCT_CHAIN, "c.csv", "FAB,PRODUCT_CHAIN,PRODUCT,SEQ\nFAB1,C,P1,1\n");
  const RunResult result = ReadChains();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/c.csv", "DELAY_MIN"));
}

}  // namespace

}  // namespace product_chain_reader_test
