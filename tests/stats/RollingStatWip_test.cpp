#include "stats/RollingStatWip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace rolling_stat_wip_test {

namespace {

struct Lot {
  // What the test stored, a stamp per insert: a walk must visit each key's
  // own lot.
  int32_t key = -1;
  int32_t wip_key = -1;
  void Reset() { key = -1; }
};

// What a walk must visit: every lot held, in ascending key, as a sort of
// the held lots would give it.
std::vector<std::pair<int32_t, int32_t>> Sorted(const std::map<int32_t, int32_t>& held) {
  return {held.begin(), held.end()};
}

std::vector<std::pair<int32_t, int32_t>> Walk(RollingStatWip<Lot>& wip) {
  std::vector<std::pair<int32_t, int32_t>> seen;
  wip.WalkInKeyOrder([&seen](int32_t key, Lot& lot) { seen.emplace_back(key, lot.key); });
  return seen;
}

// Runs "+k" (a lot comes in under k), "-k" (it leaves) and "w" (a walk,
// checked against the sort) and checks the lookup after every step.
void RunScript(const std::string& script) {
  RollingStatWip<Lot> wip;
  std::map<int32_t, int32_t> held;  // key -> what its lot stores
  int32_t stamp = 0;
  std::istringstream in(script);
  for (std::string op; in >> op;) {
    SCOPED_TRACE(op);
    if (op == "w") {
      EXPECT_EQ(Walk(wip), Sorted(held));
      continue;
    }
    const int32_t key = std::stoi(op.substr(1));
    if (op[0] == '+') {
      ASSERT_FALSE(wip.Contains(key));
      wip.Insert(key)->key = ++stamp;
      held[key] = stamp;
    } else {
      wip.Erase(key);
      held.erase(key);
    }
    ASSERT_EQ(wip.Size(), held.size());
    for (const auto& [k, stored] : held) {
      ASSERT_NE(wip.Find(k), nullptr) << k;
      EXPECT_EQ(wip.Find(k)->key, stored) << k;
    }
    if (op[0] == '-') {
      EXPECT_EQ(wip.Find(key), nullptr);
    }
  }
  EXPECT_EQ(Walk(wip), Sorted(held));
}

}  // namespace

// Each script ends with a walk against the sort as well.
TEST(RollingStatWipTest, WalksTheLotsInKeyOrderAsASortWould) {
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"lots in increasing key", "+1 +2 +5 w +9 w"},
      {"a lot leaves, a new one with a lower key takes its entry", "+3 +8 -8 +5 w"},
      {"a new lot below the highest one", "+10 +20 +15 w +1 w"},
      {"a lot leaves and comes back before the walk", "+4 +6 -4 +4 w"},
      {"the highest lot leaves and a lower one comes", "+2 +9 -9 +7 w +9 w"},
      {"the entry of a lot that left serves a lower key, then its own again",
       "+5 +7 -7 +6 -6 +7 w"},
      {"lots leave at the walk and before the next one", "+1 +2 +3 w -2 w -1 -3 w +2 w"},
      {"every lot leaves", "+1 +2 -1 -2 w +1 w"},
      {"a split: the new lot's key comes between two held ones", "+100 +300 +200 -100 w"},
      {"nothing held", "w"},
      {"keys on both sides of a block edge", "+1023 +1024 +2048 -1024 w +1024 w"},
      {"the last lot of a block leaves and a key of it comes back", "+5 -5 w +6 w"},
      {"keys no block indexes, below and above the others",
       "+7 +-3 +2000000000 +-9 w --3 -2000000000 w +2000000000 w"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunScript(c.script);
  }
}

// Without a walk, the places of lots that left do not pile up, and a long
// mix of lots in and out still walks like the sort.
TEST(RollingStatWipTest, PlacesOfLotsThatLeftGoEvenWithoutWalks) {
  RollingStatWip<Lot> wip;
  for (int32_t key = 0; key < 5000; ++key) {
    wip.Insert(key)->key = key;
    if (key >= 10) wip.Erase(key - 10);
  }
  EXPECT_EQ(wip.Size(), 10u);
  EXPECT_EQ(wip.BlocksHeld(), 1u);

  std::mt19937 random(3);
  std::uniform_int_distribution<int32_t> id(0, 300);
  std::map<int32_t, int32_t> held;
  for (const auto& [key, lot] : Walk(wip)) held[key] = lot;
  for (int step = 0; step < 20000; ++step) {
    const int32_t key = id(random);
    if (held.count(key) != 0) {
      wip.Erase(key);
      held.erase(key);
    } else {
      wip.Insert(key)->key = step;
      held[key] = step;
    }
    if (step % 97 == 0) {
      ASSERT_EQ(Walk(wip), Sorted(held)) << step;
    }
  }
  EXPECT_EQ(Walk(wip), Sorted(held));
}

}  // namespace rolling_stat_wip_test
