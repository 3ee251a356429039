// A walk over a copy of a lot list whose body changes the list: it visits
// the lots listed when it began, each once, in their order, whatever the
// body takes off or adds, also when the body walks the list again.
#include "equipment/LotListSnapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace lot_list_snapshot_test {

namespace {

// The walk only passes the pointers on; they stand for lots here.
std::vector<Lot*> FakeLots(std::vector<char>& storage) {
  std::vector<Lot*> lots;
  for (char& slot : storage) lots.push_back(reinterpret_cast<Lot*>(&slot));
  return lots;
}

void Erase(std::vector<Lot*>& list, Lot* lot) {
  list.erase(std::find(list.begin(), list.end(), lot));
}

TEST(LotListSnapshot, TheWalkVisitsTheLotsListedAtItsStartWhateverTheBodyChanges) {
  std::vector<char> storage(5);
  const std::vector<Lot*> lots = FakeLots(storage);
  std::vector<Lot*> pending = {lots[0], lots[1], lots[2], lots[3]};
  std::vector<Lot*> home;

  std::vector<Lot*> visited;
  std::vector<Lot*> visited_inside;
  for (Lot* lot : LotListSnapshot(home, pending)) {
    visited.push_back(lot);
    if (lot == lots[0]) {
      Erase(pending, lot);
      Erase(pending, lots[2]);  // a later lot goes too
      pending.push_back(lots[4]);
      // A walk started by the body sees the list as it is now.
      for (Lot* inner : LotListSnapshot(home, pending)) visited_inside.push_back(inner);
    }
  }
  EXPECT_EQ(visited, (std::vector<Lot*>{lots[0], lots[1], lots[2], lots[3]}));
  EXPECT_EQ(visited_inside, (std::vector<Lot*>{lots[1], lots[3], lots[4]}));

  // The next walk copies the list afresh.
  visited.clear();
  for (Lot* lot : LotListSnapshot(home, pending)) visited.push_back(lot);
  EXPECT_EQ(visited, pending);
}

}  // namespace

}  // namespace lot_list_snapshot_test
