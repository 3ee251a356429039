#include "model/SlotPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace slot_pool_test {

namespace {

// Slots are carved once and handed out again, last freed first; each slot is
// aligned for any record and apart from every other one in use.
TEST(SlotPool, ReusesFreedSlotsBeforeCarvingNewOnes) {
  SlotPool pool(40);
  std::vector<void*> slots;
  for (int i = 0; i < 100000; ++i) {  // more than two slabs
    slots.push_back(pool.Allocate(40));
    std::memset(slots.back(), 0xAB, 40);
  }
  EXPECT_EQ(pool.SlotsCreated(), 100000u);
  EXPECT_EQ(std::set<void*>(slots.begin(), slots.end()).size(), slots.size());
  for (void* slot : slots) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slot) % alignof(std::max_align_t), 0u);
  }
  pool.Release(slots[5], 40);
  pool.Release(slots[7], 40);
  EXPECT_EQ(pool.Allocate(40), slots[7]);
  EXPECT_EQ(pool.Allocate(40), slots[5]);
  EXPECT_EQ(pool.SlotsCreated(), 100000u);
  for (void* slot : slots) pool.Release(slot, 40);
  pool.Release(nullptr, 40);  // as delete of null: nothing
}

// A larger size (a record derived from the pooled class) is not squeezed into
// a slot: it comes from the general allocator and goes back there.
TEST(SlotPool, LargerSizesUseTheGeneralAllocator) {
  SlotPool pool(16);
  void* large = pool.Allocate(64);
  std::memset(large, 0, 64);
  EXPECT_EQ(pool.SlotsCreated(), 0u);
  pool.Release(large, 64);
  void* small = pool.Allocate(8);
  EXPECT_EQ(pool.SlotsCreated(), 1u);
  pool.Release(small, 8);
}

// A hash map whose nodes come from a pool keeps every entry apart through
// inserts, rehashes, erases and reuse of the freed nodes.
TEST(SlotAllocator, ServesTheNodesOfAHashMap) {
  using Map = std::unordered_map<int, std::string, std::hash<int>, std::equal_to<int>,
                                 SlotAllocator<std::pair<const int, std::string>>>;
  Map map;
  const auto text = [](int key) { return std::string(20, static_cast<char>('a' + key % 26)); };
  for (int key = 0; key < 5000; ++key) map.emplace(key, text(key));
  for (int key = 0; key < 5000; key += 2) map.erase(key);
  for (int key = 5000; key < 7000; ++key) map.emplace(key, "new");
  EXPECT_EQ(map.size(), 4500u);
  for (int key = 1; key < 5000; key += 2) {
    EXPECT_EQ(map.at(key), text(key));
  }
  EXPECT_EQ(map.at(6999), "new");
  EXPECT_EQ(map.count(0), 0u);
}

}  // namespace

}  // namespace slot_pool_test
