// A list whose first items sit inside it: insertions and erasures give the
// order a vector would, across the move to the vector side and back, and a
// list that comes back to its usual length reuses its memory.
#include "kernel/InlineVector.h"

#include <gtest/gtest.h>

#include <vector>

namespace inline_vector_test {

namespace {

std::vector<int> Items(const InlineVector<int, 3>& list) {
  return std::vector<int>(list.begin(), list.end());
}

TEST(InlineVector, EditsGiveTheOrderOfAVectorOnBothSides) {
  // op: 'i' insert value at index, 'e' erase [index, value), 'o' erase the
  // odd values. Each step is checked against a vector given the same edit.
  struct Op {
    char op;
    size_t index;
    int value;
  };
  const Op ops[] = {
      {'i', 0, 5}, {'i', 0, 4}, {'i', 2, 7},   // full inside
      {'i', 1, 6},                             // moves to the vector side
      {'i', 4, 9}, {'e', 1, 3}, {'o', 0, 0},   // edits on the vector side
      {'e', 0, 1},                             // emptied: back inside
      {'i', 0, 1}, {'i', 1, 3}, {'i', 0, 2},   // full inside again
      {'e', 1, 2}, {'i', 2, 8}, {'i', 3, 10},  // and out again
      {'e', 0, 4},
  };
  InlineVector<int, 3> list;
  std::vector<int> model;
  int step = 0;
  for (const Op& op : ops) {
    switch (op.op) {
      case 'i':
        list.insert(op.index, op.value);
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(op.index), op.value);
        break;
      case 'e':
        list.erase(op.index, static_cast<size_t>(op.value));
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(op.index),
                    model.begin() + op.value);
        break;
      case 'o':
        list.erase_if([](int v) { return v % 2 != 0; });
        std::erase_if(model, [](int v) { return v % 2 != 0; });
        break;
    }
    EXPECT_EQ(Items(list), model) << "step " << step;
    EXPECT_EQ(list.empty(), model.empty()) << "step " << step;
    ++step;
  }
}

TEST(InlineVector, AListThatGrewAgainReusesItsMemory) {
  InlineVector<int, 2> list;
  for (int i = 0; i < 10; ++i) list.push_back(i);
  const int* memory = list.data();
  list.clear();
  EXPECT_TRUE(list.empty());
  list.push_back(1);
  EXPECT_NE(list.data(), memory);  // inside again
  for (int i = 0; i < 9; ++i) list.push_back(i);
  EXPECT_EQ(list.data(), memory);
  EXPECT_EQ(list.size(), 10u);
}

}  // namespace

}  // namespace inline_vector_test
