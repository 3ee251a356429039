#include "stats/LotPlaceTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace lot_place_table_test {

namespace {

struct Holder {
  LotIdTable<int*> lots_;
};
using Table = LotPlaceTable<Holder, int, &Holder::lots_>;

}  // namespace

// Each script step puts ("+h:l") or erases ("-h:l") lot l at holder h;
// after every step each holder must find exactly the lots it holds, with
// their own records, whether the table or the holder's map keeps them.
TEST(LotPlaceTableTest, EachHolderFindsItsOwnLots) {
  const struct {
    const char* what;
    const char* script;
  } cases[] = {
      {"one holder per lot", "+0:1 +1:2 -0:1 +1:1"},
      {"a lot at two holders, the first one leaves", "+0:5 +1:5 -0:5 +2:5 -1:5"},
      {"the second holder leaves first", "+0:5 +1:5 -1:5 +1:5"},
      {"ids the table does not index", "+0:-3 +1:-3 -0:-3 +0:4194304"},
      // The place's block must outlast the lot's place being freed while a
      // map still holds the lot: a block made again counts no map.
      {"a lot kept in a map alone in its block", "+0:5 +1:5 -0:5 +0:6 -1:5 +2:5 +1:5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Holder holders[3];
    Table table;
    int records[3][8] = {};  // one record per holder and step
    bool held[3][8] = {};
    int32_t lots[8] = {};
    int lotCount = 0;
    std::istringstream in(c.script);
    int step = 0;
    for (std::string op; in >> op; ++step) {
      SCOPED_TRACE(op);
      const int h = op[1] - '0';
      const int32_t lot = std::stoi(op.substr(3));
      int index = 0;
      while (index < lotCount && lots[index] != lot) ++index;
      if (index == lotCount) lots[lotCount++] = lot;
      if (op[0] == '+') {
        table.Put(holders[h], lot, &records[h][index]);
        held[h][index] = true;
      } else {
        table.Erase(holders[h], lot);
        held[h][index] = false;
      }
      for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < lotCount; ++i) {
          EXPECT_EQ(table.Find(holders[k], lots[i]), held[k][i] ? &records[k][i] : nullptr)
              << "holder " << k << " lot " << lots[i];
        }
      }
    }
  }
}

// A claimed record lives in the lot's place while the place is free;
// otherwise the caller's own record goes to the holder's map. Erase tells
// which of the two the lot had, and claimed records keep their address
// while later lots take places.
TEST(LotPlaceTableTest, ClaimedRecordsLiveInTheirPlaces) {
  Holder holders[2];
  Table table;
  int* first = table.Claim(holders[0], 3);
  ASSERT_NE(first, nullptr);
  *first = 30;
  EXPECT_EQ(table.Claim(holders[1], 3), nullptr);  // the place is taken
  int theirs = 31;
  table.Put(holders[1], 3, &theirs);
  EXPECT_EQ(table.Claim(holders[0], -1), nullptr);  // not indexed
  for (int32_t lot = 4; lot < 5000; ++lot) ASSERT_NE(table.Claim(holders[0], lot), nullptr);
  EXPECT_EQ(table.ClaimedCount(), 4997u);
  EXPECT_EQ(table.Find(holders[0], 3), first);
  EXPECT_EQ(*first, 30);
  EXPECT_EQ(table.Find(holders[1], 3), &theirs);
  EXPECT_FALSE(table.Erase(holders[1], 3));
  EXPECT_TRUE(table.Erase(holders[0], 3));
  EXPECT_EQ(table.ClaimedCount(), 4996u);
  EXPECT_EQ(table.Find(holders[0], 3), nullptr);
  int* again = table.Claim(holders[1], 3);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(*again, 0);  // a fresh record
  int visited = 0;
  table.ForEachAt(holders[1], [&visited](int32_t lot, int&) {
    EXPECT_EQ(lot, 3);
    ++visited;
  });
  EXPECT_EQ(visited, 1);
}

// A lot a second holder keeps in its own map moves into its place once the
// first holder lets it go and the second one looks it up; its record stays
// the caller's, and the place is free again when it leaves. (Lot 6 keeps
// the block of places in use.)
TEST(LotPlaceTableTest, ALotSettlesIntoItsFreedPlace) {
  Holder holders[2];
  Table table;
  int first = 1;
  int second = 2;
  int neighbour = 3;
  table.Put(holders[0], 6, &neighbour);
  table.Put(holders[0], 5, &first);
  table.Put(holders[1], 5, &second);
  EXPECT_EQ(table.FindSettling(holders[1], 5), &second);  // the place is taken: stays
  EXPECT_NE(holders[1].lots_.Find(5), nullptr);
  table.Erase(holders[0], 5);
  EXPECT_EQ(table.FindSettling(holders[1], 5), &second);
  EXPECT_EQ(holders[1].lots_.Find(5), nullptr);  // now in the place
  ASSERT_NE(table.FindEntry(holders[1], 5), nullptr);
  EXPECT_EQ(*table.FindEntry(holders[1], 5), &second);
  EXPECT_EQ(table.FindEntry(holders[0], 5), nullptr);
  EXPECT_EQ(table.FindSettling(holders[0], 5), nullptr);
  EXPECT_FALSE(table.Erase(holders[1], 5));
  EXPECT_EQ(table.Find(holders[1], 5), nullptr);
  EXPECT_NE(table.Claim(holders[0], 5), nullptr);
}

// Lot ids only grow: once every lot of a run of ids has left, the places
// of those ids are given back. The lots still held keep their records, the
// walks pass the given-back places by, and an id of them can come again.
TEST(LotPlaceTableTest, PlacesOfLotsGoneAreGivenBack) {
  Holder holder;
  Table table;
  for (int32_t lot = 0; lot < 3000; ++lot) {
    int* record = table.Claim(holder, lot);
    ASSERT_NE(record, nullptr);
    *record = lot;
  }
  for (int32_t lot = 0; lot < 2500; ++lot) EXPECT_TRUE(table.Erase(holder, lot));
  for (int32_t lot : {0, 1023, 1024, 2047, 2499}) EXPECT_EQ(table.Find(holder, lot), nullptr);
  int sum = 0;
  int visited = 0;
  table.ForEachAt(holder, [&](int32_t lot, int& record) {
    EXPECT_EQ(record, lot);
    sum += record;
    ++visited;
  });
  table.ForEachFirstPlace([&visited](Holder&, int&) { ++visited; });
  EXPECT_EQ(visited, 1000);
  EXPECT_EQ(sum, (2500 + 2999) * 500 / 2);
  int* back = table.Claim(holder, 7);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(*back, 0);
  EXPECT_EQ(table.Find(holder, 7), back);
  EXPECT_EQ(*table.Find(holder, 2999), 2999);
  EXPECT_EQ(table.ClaimedCount(), 501u);
}

}  // namespace lot_place_table_test
