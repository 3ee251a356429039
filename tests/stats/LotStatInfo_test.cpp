#include "stats/LotStatInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace lot_stat_info_test {

namespace {

// The map's entries in iteration order.
std::vector<StepStatMap::Entry> Entries(const StepStatMap& map) {
  return std::vector<StepStatMap::Entry>(map.begin(), map.end());
}

std::vector<StepStatMap::Entry> Entries(const std::map<int32_t, StepStatInfo*>& map) {
  return std::vector<StepStatMap::Entry>(map.begin(), map.end());
}

}  // namespace

TEST(StepStatMapTest, BehavesAsAnOrderedMapAcrossItsInlineAndHeapEntries) {
  // Random puts, takes and clears over a few keys drive the map in and out
  // of its inline entries; after every step it must hold what an ordered
  // map holds, in the same order.
  std::array<StepStatInfo, 8> records;
  std::map<int32_t, StepStatInfo*> want;
  StepStatMap map;
  std::mt19937 random(7);
  for (int step = 0; step < 20000; ++step) {
    const int32_t key = static_cast<int32_t>(random() % 6) - 1;  // -1 included
    StepStatInfo* record = &records[random() % records.size()];
    switch (random() % 9) {
      case 0: case 1: case 2: case 3: {
        const auto found = want.find(key);
        StepStatInfo* displaced = found == want.end() ? nullptr : found->second;
        want[key] = record;
        ASSERT_EQ(map.Put(key, record), displaced) << step;
        break;
      }
      case 4: case 5: {
        const auto found = want.find(key);
        StepStatInfo* taken = found == want.end() ? nullptr : found->second;
        if (found != want.end()) want.erase(found);
        ASSERT_EQ(map.Take(key), taken) << step;
        break;
      }
      case 6: {
        StepStatInfo* first = want.empty() ? nullptr : want.begin()->second;
        if (!want.empty()) want.erase(want.begin());
        ASSERT_EQ(map.TakeFirst(), first) << step;
        break;
      }
      case 7: {
        const StepStatMap copy = map;  // a copy is independent of its source
        ASSERT_EQ(Entries(copy), Entries(want)) << step;
        break;
      }
      default:
        if (random() % 4 == 0) {
          want.clear();
          map.Clear();
        }
        break;
    }
    ASSERT_EQ(Entries(map), Entries(want)) << step;
    ASSERT_EQ(map.Size(), want.size()) << step;
    ASSERT_EQ(map.Empty(), want.empty()) << step;
    ASSERT_EQ(map.First(), want.empty() ? nullptr : want.begin()->second) << step;
    const auto found = want.find(key);
    ASSERT_EQ(map.Find(key), found == want.end() ? nullptr : found->second) << step;
  }
}

TEST(AltPlaceListTest, KeepsEachKindAsItsOwnListOfIdsInTheOrderFirstAdded) {
  // Random adds and removes over a few kinds and ids, negative ids among
  // them, drive the list in and out of its inline entries; after every step
  // each kind must read as a list of its own that takes an id once.
  constexpr int32_t kKinds = 7;
  std::array<std::vector<int32_t>, kKinds> want;
  AltPlaceList list;
  std::mt19937 random(11);
  for (int step = 0; step < 20000; ++step) {
    const int32_t kind = static_cast<int32_t>(random() % kKinds);
    const int32_t id = static_cast<int32_t>(random() % 5) - 2;
    std::vector<int32_t>& ids = want[static_cast<size_t>(kind)];
    switch (random() % 7) {
      case 0: case 1: case 2: case 3:
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
        list.AddIfAbsent(kind, id);
        break;
      case 4: case 5:
        ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
        list.Remove(kind, id);
        break;
      default:
        if (random() % 8 == 0) {
          for (std::vector<int32_t>& each : want) each.clear();
          list.Clear();
        }
        break;
    }
    bool empty = true;
    for (int32_t k = 0; k < kKinds; ++k) {
      ASSERT_EQ(list.Ids(k), want[static_cast<size_t>(k)]) << step << " kind " << k;
      empty = empty && want[static_cast<size_t>(k)].empty();
    }
    ASSERT_EQ(list.Empty(), empty) << step;
  }
}

}  // namespace lot_stat_info_test
