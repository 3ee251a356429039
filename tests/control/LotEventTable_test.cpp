// The registry's open-addressed table of per-lot event lists: after any mix
// of entries made and erased (erasures in the middle of a probe run, runs
// that wrap past the end, growth while lists sit on their vector side),
// every lot finds exactly its own list and an erased lot finds none.
#include "services/LotEventTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <random>
#include <vector>

namespace lot_event_table_test {

namespace {

// Stand-in lot addresses: the table compares them and never follows them.
const Lot* FakeLot(uintptr_t n) { return reinterpret_cast<const Lot*>((n + 1) * 0x90); }

// Lot n's list holds n % 4 + 1 references, so some lists live on their
// vector side and every list tells its lot by its length.
size_t LengthOf(uintptr_t n) { return n % 4 + 1; }

void Fill(LotEventTable& table, uintptr_t n) {
  LotEventTable::List& list = table.Entry(FakeLot(n));
  ASSERT_TRUE(list.empty()) << "lot " << n << " got a list already in use";
  for (size_t i = 0; i < LengthOf(n); ++i) list.push_back(EventRef());
}

void ExpectMatches(const LotEventTable& table, const std::map<uintptr_t, bool>& held,
                   uintptr_t lots) {
  ASSERT_EQ(table.Size(), held.size());
  for (uintptr_t n = 0; n < lots; ++n) {
    const LotEventTable::List* list = table.Find(FakeLot(n));
    if (held.count(n) == 0) {
      EXPECT_EQ(list, nullptr) << "lot " << n;
    } else {
      ASSERT_NE(list, nullptr) << "lot " << n;
      EXPECT_EQ(list->size(), LengthOf(n)) << "lot " << n;
    }
  }
}

TEST(LotEventTable, EveryLotFindsItsOwnListThroughEntriesAndErasures) {
  // Each case: how many distinct lots, how many random edits. A few lots
  // crowd a small table (long runs, wrap-around); many lots make it grow
  // with lists on both sides.
  struct Case {
    uintptr_t lots;
    int edits;
  };
  const Case cases[] = {{5, 200}, {40, 2000}, {600, 20000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lots);
    LotEventTable table;
    std::map<uintptr_t, bool> held;
    std::mt19937 draw(7);
    for (int edit = 0; edit < c.edits; ++edit) {
      const uintptr_t n = draw() % c.lots;
      if (held.count(n) != 0) {
        table.Erase(FakeLot(n));
        held.erase(n);
      } else {
        Fill(table, n);
        held[n] = true;
      }
      if (edit % 97 == 0) ExpectMatches(table, held, c.lots);
    }
    ExpectMatches(table, held, c.lots);
    // Emptied, the table finds nothing and takes lots again.
    for (const auto& [n, unused] : held) table.Erase(FakeLot(n));
    held.clear();
    ExpectMatches(table, held, c.lots);
    Fill(table, 3);
    held[3] = true;
    ExpectMatches(table, held, c.lots);
  }
}

TEST(LotEventTable, NullAndUnknownLotsFindNothing) {
  LotEventTable table;
  EXPECT_EQ(table.Find(nullptr), nullptr);
  EXPECT_EQ(table.Find(FakeLot(1)), nullptr);
  table.Erase(FakeLot(1));  // absent: no change
  Fill(table, 1);
  EXPECT_EQ(table.Find(nullptr), nullptr);
  EXPECT_EQ(table.Find(FakeLot(2)), nullptr);
  EXPECT_EQ(table.Size(), 1u);
}

}  // namespace

}  // namespace lot_event_table_test
