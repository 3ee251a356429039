// The product chain: members sorted by SEQ (stable), the pair index and the
// next member.
#include "model/ProductChain.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/Fab.h"
#include "model/ModelData.h"
#include "model/Product.h"

namespace product_chain_test {

namespace {

class ProductChainTest : public ::testing::Test {
 protected:
  // First member: the records below take their ids from reset counters.
  struct Reset {
    Reset() { ModelData::ResetForTests(); }
  } reset_;

  Fab fab_{"FAB"};
  Fab other_fab_{"FAB2"};
  Product p1_{"P1", nullptr, nullptr, 0};
  Product p2_{"P2", nullptr, nullptr, 0};
  Product p3_{"P3", nullptr, nullptr, 0};
};

// "product/SEQ" of each member in chain order.
std::vector<std::string> Members(const ProductChain& chain) {
  std::vector<std::string> members;
  for (const ProductChainEntry* entry : chain.GetEntries()) {
    members.push_back(entry->GetProduct()->GetName() + "/" + std::to_string(entry->GetSequence()));
  }
  return members;
}

TEST_F(ProductChainTest, Members_SortedBySequenceWhateverTheRowOrder) {
  ProductChain chain("C");
  chain.AddEntry(&p3_, &fab_, 3, 60);
  chain.AddEntry(&p1_, &fab_, 1, 0);
  chain.AddEntry(&p2_, &fab_, 2, 150);
  EXPECT_EQ(Members(chain), (std::vector<std::string>{"P1/1", "P2/2", "P3/3"}));

  struct Case {
    Product* product;
    Fab* fab;
    const Product* next;  // null: no next member
  };
  const std::vector<Case> cases = {
      {&p1_, &fab_, &p2_},
      {&p2_, &fab_, &p3_},
      {&p3_, &fab_, nullptr},        // the last member
      {&p1_, &other_fab_, nullptr},  // in the chain, but not in that fab
  };
  for (const Case& c : cases) {
    const ProductChainEntry* next = chain.GetNextEntry(c.product, c.fab);
    EXPECT_EQ(next == nullptr ? nullptr : next->GetProduct(), c.next)
        << c.product->GetName() << " in " << c.fab->GetName();
  }
  const ProductChainEntry* after_p1 = chain.GetNextEntry(&p1_, &fab_);
  ASSERT_NE(after_p1, nullptr);
  EXPECT_EQ(after_p1->GetDelay(), 150);
  EXPECT_EQ(after_p1->GetFab(), &fab_);
}

TEST_F(ProductChainTest, EqualSequences_KeepTheirRowOrder) {
  ProductChain chain("C");
  chain.AddEntry(&p3_, &fab_, 2, 0);
  chain.AddEntry(&p1_, &fab_, 2, 0);
  chain.AddEntry(&p2_, &fab_, 1, 0);
  chain.AddEntry(&p1_, &other_fab_, 2, 0);
  EXPECT_EQ(Members(chain), (std::vector<std::string>{"P2/1", "P3/2", "P1/2", "P1/2"}));
  EXPECT_EQ(chain.GetEntries()[3]->GetFab(), &other_fab_);
}

TEST_F(ProductChainTest, SamePairTwice_BothMembersTheIndexUsesTheLater) {
  ProductChain chain("C");
  chain.AddEntry(&p1_, &fab_, 1, 0);
  chain.AddEntry(&p2_, &fab_, 3, 0);
  chain.AddEntry(&p1_, &fab_, 5, 0);
  chain.AddEntry(&p3_, &fab_, 7, 0);
  EXPECT_EQ(Members(chain), (std::vector<std::string>{"P1/1", "P2/3", "P1/5", "P3/7"}));
  const ProductChainEntry* next = chain.GetNextEntry(&p1_, &fab_);
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->GetProduct(), &p3_);  // after the SEQ 5 member, not after SEQ 1
}

TEST_F(ProductChainTest, UnknownProduct_HasNoNextMember) {
  ProductChain chain("C");
  EXPECT_EQ(chain.GetNextEntry(&p1_, &fab_), nullptr);
  chain.AddEntry(&p1_, &fab_, 1, 0);
  EXPECT_EQ(chain.GetNextEntry(&p2_, &fab_), nullptr);
}

}  // namespace

}  // namespace product_chain_test
