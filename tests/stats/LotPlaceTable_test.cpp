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

}  // namespace lot_place_table_test
