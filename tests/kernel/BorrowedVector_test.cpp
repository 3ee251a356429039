// A work list lent out of a kept vector: every borrower starts empty, a
// borrower inside another keeps its entries apart, and the memory stays
// with the owner for the next borrower.
#include "kernel/BorrowedVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace borrowed_vector_test {

namespace {

TEST(BorrowedVector, EachBorrowerStartsEmptyAndKeepsTheOwnersMemory) {
  std::vector<int> home = {7, 8, 9};  // left over: never seen by a borrower
  const int* memory = nullptr;
  {
    BorrowedVector<int> list(home);
    EXPECT_TRUE(list->empty());
    for (int i = 0; i < 100; ++i) list->push_back(i);
    memory = list->data();
  }
  BorrowedVector<int> again(home);
  EXPECT_TRUE(again->empty());
  again->push_back(1);
  EXPECT_EQ(again->data(), memory);
}

TEST(BorrowedVector, ABorrowerInsideAnotherHasAListOfItsOwn) {
  std::vector<int> home;
  BorrowedVector<int> outer(home);
  outer->assign({1, 2, 3});
  {
    BorrowedVector<int> inner(home);
    EXPECT_TRUE(inner->empty());
    inner->assign({4, 5});
  }
  EXPECT_EQ(*outer, (std::vector<int>{1, 2, 3}));
  outer->push_back(6);
  EXPECT_EQ(*outer, (std::vector<int>{1, 2, 3, 6}));
}

}  // namespace

}  // namespace borrowed_vector_test
