#include "stats/VariableStat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"

namespace variable_stat_test {

namespace {

constexpr int64_t kT0 = 1704067200;  // 2024-01-01 00:00:00 UTC, the statistics start
constexpr int64_t kEnd = kT0 + 10 * 86400;  // the end of the run
constexpr int32_t kValue = 5;
constexpr int32_t kOther = 6;
constexpr int32_t kWafers = 25;

int64_t At(int64_t seconds) { return kT0 + seconds; }

std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  std::istringstream in(line);
  std::string cell;
  while (std::getline(in, cell, ',')) cells.push_back(cell);
  if (!line.empty() && line.back() == ',') cells.emplace_back();
  return cells;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Collector index 0 with the output on, writing into a scratch folder, and
// two registered values, "Etch" (kValue) and "Litho" (kOther).
class VariableStatTest : public testing::Test {
 protected:
  explicit VariableStatTest(int32_t index = 0) : stat_(out_.Path(), index, true) {
    stat_.AddVariableValue(kValue, "Etch", "");
    stat_.AddVariableValue(kOther, "Litho", "");
    stat_.WriteHeader();
  }

  // The lot moves to the value at seconds after kT0 (negative: before the
  // statistics start).
  void Insert(int32_t lot, int64_t seconds, int32_t value = kValue, int32_t wafers = kWafers) {
    const bool before = seconds < 0;
    stat_.InsertLot(value, lot, wafers, before ? kT0 : At(seconds), At(seconds), before);
  }
  // Closes the period and gives back the rows written for it (by name).
  std::vector<std::vector<std::string>> Close(int64_t start, int64_t end, bool reset = false,
                                              int32_t number = 0) {
    stat_.ProcessPeriodEnd(At(start), At(end), end - start, reset, number, kT0, kEnd);
    stat_.AppendToFile();
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(out_.Read("stat_variable_1_0.csv"))) {
      std::vector<std::string> cells = Cells(line);
      if (cells[0] == std::to_string(number)) rows.push_back(cells);
    }
    return rows;
  }
  VariableStatInfo& Value(int32_t id = kValue) { return *stat_.GetVariableStatInfo(id); }

  ScratchFolder out_;
  VariableStat stat_;
};

TEST_F(VariableStatTest, ACompletedLotGivesOneSampleOfEachTimeAndItsRow) {
  Insert(1, 0);
  stat_.SetStartedLot(kValue, 1);
  stat_.SetCompleteProcessInfo(kValue, 1, At(1800), 600, 1200, true);
  stat_.SetCompletedLot(kValue, 1, At(3000));
  const auto rows = Close(0, 3600);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0], (std::vector<std::string>{
                         "0", "01/01/2024 00:00:00", "01/01/2024 01:00:01", "Etch",
                         "1", "25", "1", "25",           // started, completed
                         "50.00", "50.00", "0.00",       // cycle: 3000 s, one sample
                         "10.00", "10.00", "0.00",       // queue
                         "20.00", "20.00", "0.00",       // process
                         "0.50", "12.50",                // booked to the unload end only
                         "0", "0", "0", "0",             // start and end WIP
                         "0", "0", "0", "",              // scrap; the fab stays empty
                         "1", "25", "0", "0", "0",       // arrivals, skips, splits
                         "25"}));                        // main-process wafers
  EXPECT_EQ(stat_.GetRecordsInUse(), 0u);
  const std::vector<std::string> header = Cells(Lines(out_.Read("stat_variable_1_0.csv"))[0]);
  EXPECT_EQ(header.size(), VariableStat::COLUMN_COUNT);
  EXPECT_EQ(header[32], "CompletedMainProcessWafers");
}

// The records sit side by side in blocks: values registered later, past
// the first blocks, leave the earlier records, and the lots held there,
// where they were.
TEST_F(VariableStatTest, RecordsStayPutAsLaterValuesAreRegistered) {
  Insert(1, 0);
  const VariableStatInfo* first = &Value();
  for (int32_t id = 100; id < 300; ++id)
    stat_.AddVariableValue(id, "V" + std::to_string(id), "S" + std::to_string(id));
  stat_.AddVariableValue(kValue, "Again", "");  // registered before: kept as it was
  EXPECT_EQ(&Value(), first);
  EXPECT_EQ(Value().GetName(), "Etch");
  EXPECT_TRUE(stat_.HoldsLot(kValue, 1));
  EXPECT_EQ(Value(299).GetName(), "V299");
  EXPECT_EQ(Value(299).GetSecondName(), "S299");
  Insert(2, 0, 299);
  const auto rows = Close(0, 3600);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "Etch");
  EXPECT_EQ(rows[1][3], "V299");
}

// Records sit by id, 64 to a block: an id beside registered ones in the
// same block, or past the blocks made, has no record; ids beyond the
// indexed range have theirs all the same.
TEST_F(VariableStatTest, ALookupFindsExactlyTheRegisteredIds) {
  const int32_t beyond = IdIndex<VariableStatInfo>::ID_LIMIT + 7;
  for (const int32_t id : {63, 64, 200, beyond})
    stat_.AddVariableValue(id, "V" + std::to_string(id), "");
  const struct {
    int32_t id;
    std::string name;  // empty: no record
  } cases[] = {
      {kValue, "Etch"}, {kOther, "Litho"}, {63, "V63"}, {64, "V64"},
      {200, "V200"},    {beyond, "V" + std::to_string(beyond)},
      {4, ""},          {65, ""},          {199, ""},   {256, ""},
      {100000, ""},     {-1, ""},          {beyond - 1, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    const VariableStatInfo* value = stat_.GetVariableStatInfo(c.id);
    if (c.name.empty()) {
      EXPECT_EQ(value, nullptr);
    } else {
      ASSERT_NE(value, nullptr);
      EXPECT_EQ(value->GetName(), c.name);
    }
  }
  // A lot at an id beside a registered one changes nothing there.
  Insert(1, 0, 65);
  Insert(2, 0, 64);
  EXPECT_FALSE(stat_.HoldsLot(65, 1));
  EXPECT_TRUE(stat_.HoldsLot(64, 2));
  EXPECT_FALSE(stat_.HoldsLot(63, 2));
}

TEST_F(VariableStatTest, OnlyValuesWithLotsOrTouchedInThePeriodWriteARow) {
  Insert(1, 0);
  Insert(1, 100);  // already there: not counted again
  Insert(2, 0, kOther);
  stat_.RemoveLot(kOther, 2, At(600));  // the lot left at another alternative
  stat_.InsertLot(77, 3, kWafers, At(0), At(0), false);  // an unregistered value: nothing
  auto rows = Close(0, 3600, true, 0);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0][3], "Etch");
  EXPECT_EQ(rows[0][27], "1");  // one arrival
  EXPECT_EQ(rows[1][3], "Litho");
  EXPECT_EQ(rows[1][21], "0");  // end WIP
  EXPECT_EQ(rows[1][17], "0.17");  // 600 s of 3600
  // After the reset the emptied value writes no more rows; Etch still holds
  // its lot, now as start WIP.
  rows = Close(3600, 7200, true, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][3], "Etch");
  EXPECT_EQ(rows[0][19] + "/" + rows[0][21], "1/1");
  EXPECT_EQ(stat_.GetVariableStatInfo(77), nullptr);
}

// With the reset, a value whose only record in a period is a completion of
// a lot that came in before still writes its row, and none after it.
TEST_F(VariableStatTest, ACompletionAloneKeepsTheRowOfItsPeriod) {
  Insert(1, 0);
  Insert(2, 0, kOther);
  stat_.SetCompletedLot(kOther, 2, At(100));
  auto rows = Close(0, 3600, true, 0);
  ASSERT_EQ(rows.size(), 2u);  // Etch holds its lot, Litho completed one
  EXPECT_EQ(rows[1][6], "1");
  stat_.SetCompletedLot(kValue, 1, At(4000));
  rows = Close(3600, 7200, true, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][3], "Etch");
  EXPECT_EQ(rows[0][6], "1");   // completed
  EXPECT_EQ(rows[0][19], "1");  // start WIP
  EXPECT_EQ(rows[0][21], "0");  // end WIP
  EXPECT_TRUE(Close(7200, 10800, true, 2).empty());
}

// The period end visits only values that may write a row: one left without
// lots, touch or completion is dropped, and whatever makes it write again
// brings it back, its row still in ascending id among the others.
TEST(VariableStatListTest, AValueThatWroteNoRowComesBackInIdOrder) {
  constexpr int32_t kThird = 7;
  using Action = std::function<void(VariableStat&)>;
  const struct {
    const char* what;
    Action action;
  } cases[] = {
      {"a lot comes",
       [](VariableStat& s) { s.InsertLot(kOther, 3, 5, At(7300), At(7300), false); }},
      {"a lot moves in",
       [](VariableStat& s) {
         s.MoveLot(kThird, kOther, 2, At(7300), kWafers, At(7300), At(7300), false);
       }},
      {"a lot leaves at another alternative",
       [](VariableStat& s) { s.RemoveLot(kOther, 9, At(7300)); }},
      {"a step is skipped", [](VariableStat& s) { s.AddSkippedLot(kOther, 5); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder out;
    VariableStat stat(out.Path(), 0, true);
    stat.AddVariableValue(kThird, "Depo", "");
    stat.AddVariableValue(kOther, "Litho", "");
    stat.AddVariableValue(kValue, "Etch", "");
    stat.WriteHeader();
    std::vector<std::string> names[3];
    auto close = [&](int32_t period) {
      stat.ProcessPeriodEnd(At(3600 * period), At(3600 * (period + 1)), 3600, true, period, kT0,
                            kEnd);
      stat.AppendToFile();
      for (const std::string& line : Lines(out.Read("stat_variable_1_0.csv"))) {
        const std::vector<std::string> cells = Cells(line);
        if (cells[0] == std::to_string(period)) names[period].push_back(cells[3]);
      }
    };
    stat.InsertLot(kThird, 2, kWafers, At(0), At(0), false);
    stat.InsertLot(kOther, 1, kWafers, At(0), At(0), false);
    stat.SetCompletedLot(kOther, 1, At(600));
    close(0);
    close(1);
    c.action(stat);
    stat.InsertLot(kValue, 4, kWafers, At(7400), At(7400), false);
    close(2);
    EXPECT_EQ(names[0], (std::vector<std::string>{"Litho", "Depo"}));
    EXPECT_EQ(names[1], (std::vector<std::string>{"Depo"}));
    EXPECT_EQ(names[2], (std::vector<std::string>{"Etch", "Litho", "Depo"}));
  }
}

// Skips wait until the period end: each period's row counts those since the
// last reset, a skip alone writes the value's row, and a skip at an id no
// value has changes nothing.
TEST(VariableStatSkipTest, SkipsCountInTheRowOfTheirPeriod) {
  const struct {
    bool reset;
    const char* second;  // skipped lots and wafers in the second row
  } cases[] = {{true, "1/3"}, {false, "3/15"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reset ? "with the reset" : "without it");
    ScratchFolder out;
    VariableStat stat(out.Path(), 0, true);
    stat.AddVariableValue(kValue, "Etch", "");
    stat.WriteHeader();
    auto close = [&](int32_t period) {
      stat.ProcessPeriodEnd(At(3600 * period), At(3600 * (period + 1)), 3600, c.reset, period,
                            kT0, kEnd);
      stat.AppendToFile();
      std::vector<std::string> skips;
      for (const std::string& line : Lines(out.Read("stat_variable_1_0.csv"))) {
        const std::vector<std::string> cells = Cells(line);
        if (cells[0] == std::to_string(period)) skips.push_back(cells[29] + "/" + cells[30]);
      }
      return skips;
    };
    stat.AddSkippedLot(kValue, 5);
    stat.AddSkippedLot(77, 9);
    stat.AddSkippedLot(-2, 9);
    stat.AddSkippedLot(kValue, 7);
    EXPECT_EQ(close(0), std::vector<std::string>{"2/12"});
    stat.AddSkippedLot(kValue, 3);
    EXPECT_EQ(close(1), std::vector<std::string>{c.second});
    EXPECT_EQ(stat.GetVariableStatInfo(77), nullptr);
  }
}

TEST_F(VariableStatTest, ATemporarySplitAndItsMergeLeaveTheEndWipAndReturnTheRecord) {
  Insert(1, 0);
  stat_.SetPartialLot(kValue, 1, 10, At(600));  // 15 wafers go away
  EXPECT_EQ(stat_.GetRecordsInUse(), 2u);
  stat_.SetMergeLot(kValue, 1, 15, At(1200));
  EXPECT_EQ(stat_.GetRecordsInUse(), 1u);
  EXPECT_EQ(Value().partial_count_, 1);
  EXPECT_EQ(Value().merge_count_, 1);
  const auto rows = Close(0, 3600);
  EXPECT_EQ(rows[0][21], "1");
  EXPECT_EQ(rows[0][22], "25");
  EXPECT_EQ(stat_.FindLotRecord(kValue, 1)->wafers, kWafers);

  // A merge after the lot left brings the wafers back as the lot.
  stat_.SetPartialLot(kValue, 1, 20, At(4000));
  stat_.SetCompletedLot(kValue, 1, At(4100));
  stat_.SetMergeLot(kValue, 1, 5, At(4200));
  ASSERT_TRUE(stat_.HoldsLot(kValue, 1));
  EXPECT_EQ(stat_.FindLotRecord(kValue, 1)->wafers, 5);
  EXPECT_EQ(stat_.GetRecordsInUse(), 1u);
}

// A lot splits at a step of kValue and is merged at a step of kOther: the
// wafers held aside leave kValue as a lot taken elsewhere and arrive at
// kOther, into the lot when it is there.
TEST_F(VariableStatTest, WafersSentOnToAnotherValueLeaveTheirValueAndArriveThere) {
  struct Case {
    const char* name;
    bool lotAtMergeValue;
    std::string merged;  // the lot at kOther: wafers, clocks, how its coming counts
  };
  const std::vector<Case> cases = {
      {"the lot waits at the merge value: it books its stay and takes the wafers", true,
       "25 @1800 entry 600 arrivals 1/25 wip 1/25"},
      {"the lot is not there: the wafers arrive as the lot", false,
       "20 @1800 entry 1800 arrivals 1/20 wip 1/20"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder out;
    VariableStat stat(out.Path(), 0, true);
    stat.AddVariableValue(kValue, "Etch", "");
    stat.AddVariableValue(kOther, "Litho", "");
    // Split at its load start, on arrival: 20 held aside; the step of the
    // other 5 ends at 600.
    stat.InsertLot(kValue, 1, kWafers, At(0), At(0), false);
    stat.SetPartialLot(kValue, 1, 5, At(0));
    stat.SetCompleteProcessInfo(kValue, 1, At(600), 0, 600, true);
    if (c.lotAtMergeValue) {
      stat.MoveLot(kValue, kOther, 1, At(600), 5, At(600), At(600), false);
    } else {
      stat.SetCompletedLot(kValue, 1, At(600));
    }
    stat.SendSplitPart(kValue, kOther, 1, 20, At(1800));
    stat.SendSplitPart(kValue, kOther, 1, 20, At(1900));  // none left: nothing
    stat.SendSplitPart(kValue, kOther, 2, 20, At(1900));

    const VariableLotInfo* lot = stat.FindLotRecord(kOther, 1);
    ASSERT_NE(lot, nullptr);
    const std::string clocks = std::to_string(lot->wafers) + " @" +
                               std::to_string(lot->last_update_time - kT0) + " entry " +
                               std::to_string(lot->entry_time - kT0);
    stat.ProcessPeriodEnd(At(0), At(3600), 3600, false, 0, kT0, kEnd);
    const VariableStatInfo& split = *stat.GetVariableStatInfo(kValue);
    const VariableStatInfo& merge = *stat.GetVariableStatInfo(kOther);
    EXPECT_FALSE(stat.HoldsLot(kValue, 1));
    EXPECT_EQ(split.pending_parts_, 0);
    // 5 x 600 for the lot, 20 x 1800 for the wafers held aside until they
    // left.
    EXPECT_EQ(std::to_string(split.left_lots_) + "/" + std::to_string(split.left_wafers_) +
                  " end " + std::to_string(split.end_wip_lots_) + "/" +
                  std::to_string(split.end_wip_wafers_) + " wafersec " +
                  std::to_string(split.wip_wafer_seconds_),
              "1/20 end 0/0 wafersec 39000");
    EXPECT_EQ(clocks + " arrivals " + std::to_string(merge.arrival_lots_) + "/" +
                  std::to_string(merge.arrival_wafers_) + " wip " +
                  std::to_string(merge.end_wip_lots_) + "/" +
                  std::to_string(merge.end_wip_wafers_),
              c.merged);
  }
}

// A lot arrives at kValue with the 10 wafers a sampled step runs and keeps 5
// at a split there: 5 are parked, but the merge sends on the 20 the lot set
// aside. Those beyond the parked 5 arrive where the merge finds them, so
// that every wafer that leaves a value came to it.
TEST(VariableStatMergeTest, WafersAMergeBringsBeyondThoseParkedArrive) {
  struct Case {
    const char* name;
    std::function<void(VariableStat&)> merge;  // at 600; the lot leaves its value at 1200
    std::string figures;
  };
  const std::vector<Case> cases = {
      {"the lot is still at the value",
       [](VariableStat& s) {
         s.SetMergeLot(kValue, 1, 20, At(600));
         s.SetCompletedLot(kValue, 1, At(1200));
       },
       "Etch arrived 1/25 completed 1/25 left 0/0 end 0/0 | Litho arrived 0/0 completed 0/0 "
       "left 0/0 end 0/0"},
      {"the lot left the value",
       [](VariableStat& s) {
         s.SetCompletedLot(kValue, 1, At(300));
         s.SetMergeLot(kValue, 1, 20, At(600));
         s.SetCompletedLot(kValue, 1, At(1200));
       },
       "Etch arrived 1/25 completed 2/25 left 0/0 end 0/0 | Litho arrived 0/0 completed 0/0 "
       "left 0/0 end 0/0"},
      {"sent on to another value the lot is at",
       [](VariableStat& s) {
         s.MoveLot(kValue, kOther, 1, At(300), 5, At(300), At(300), false);
         s.SendSplitPart(kValue, kOther, 1, 20, At(600));
         s.SetCompletedLot(kOther, 1, At(1200));
       },
       "Etch arrived 1/10 completed 1/5 left 1/5 end 0/0 | Litho arrived 1/25 completed 1/25 "
       "left 0/0 end 0/0"},
      {"sent on to another value the lot is not at",
       [](VariableStat& s) {
         s.SetCompletedLot(kValue, 1, At(300));
         s.SendSplitPart(kValue, kOther, 1, 20, At(600));
         s.SetCompletedLot(kOther, 1, At(1200));
       },
       "Etch arrived 1/10 completed 1/5 left 1/5 end 0/0 | Litho arrived 1/20 completed 1/20 "
       "left 0/0 end 0/0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder out;
    VariableStat stat(out.Path(), 0, true);
    stat.AddVariableValue(kValue, "Etch", "");
    stat.AddVariableValue(kOther, "Litho", "");
    stat.InsertLot(kValue, 1, 10, At(0), At(0), false);
    stat.SetPartialLot(kValue, 1, 5, At(0));
    c.merge(stat);
    stat.ProcessPeriodEnd(At(0), At(3600), 3600, false, 0, kT0, kEnd);
    std::string figures;
    for (const int32_t id : {kValue, kOther}) {
      const VariableStatInfo& v = *stat.GetVariableStatInfo(id);
      figures += (figures.empty() ? "" : " | ") + v.GetName() + " arrived " +
                 std::to_string(v.arrival_lots_) + "/" + std::to_string(v.arrival_wafers_) +
                 " completed " + std::to_string(v.completions_.Count()) + "/" +
                 std::to_string(v.completed_wafers_) + " left " + std::to_string(v.left_lots_) +
                 "/" + std::to_string(v.left_wafers_) + " end " +
                 std::to_string(v.end_wip_lots_) + "/" + std::to_string(v.end_wip_wafers_);
    }
    EXPECT_EQ(figures, c.figures);
  }
}

// Without a value at either end only the other end moves; the same value
// is a merge there.
TEST_F(VariableStatTest, WafersSentOnWithoutAValueAtOneEnd) {
  Insert(1, 0);
  stat_.SetPartialLot(kValue, 1, 5, At(300));
  stat_.SendSplitPart(kValue, -1, 1, 20, At(600));
  EXPECT_EQ(Value().pending_parts_, 0);
  EXPECT_EQ(Value().left_wafers_, 20);
  EXPECT_EQ(stat_.FindLotRecord(kValue, 1)->wafers, 5);

  stat_.SendSplitPart(-1, kOther, 2, 20, At(600));  // nothing waits nowhere
  EXPECT_FALSE(stat_.HoldsLot(kOther, 2));

  stat_.SetPartialLot(kValue, 1, 2, At(700));
  stat_.SendSplitPart(kValue, kValue, 1, 3, At(800));
  EXPECT_EQ(Value().merge_count_, 1);
  EXPECT_EQ(stat_.FindLotRecord(kValue, 1)->wafers, 5);
  EXPECT_EQ(stat_.GetRecordsInUse(), 1u);
}

TEST_F(VariableStatTest, APermanentSplitGivesTheChildARecordOfItsOwn) {
  Insert(1, 0);
  stat_.SetSplitLot(kValue, 2, 1, 5, At(600));
  ASSERT_TRUE(stat_.HoldsLot(kValue, 2));
  EXPECT_EQ(stat_.FindLotRecord(kValue, 2)->wafers, 5);
  EXPECT_EQ(stat_.FindLotRecord(kValue, 2)->entry_time, At(0));
  EXPECT_EQ(stat_.FindLotRecord(kValue, 1)->wafers, 20);
  EXPECT_EQ(Value().split_wo_merge_lots_, 1);
  stat_.SetSplitLot(kValue, 3, 9, 5, At(600));  // no such parent
  EXPECT_FALSE(stat_.HoldsLot(kValue, 3));
  EXPECT_EQ(Close(0, 3600)[0][21], "2");
}

// A lot can be at two values at once (it queues at alternatives): each
// value finds it, whichever of them it came to first, through leaving and
// coming back.
TEST_F(VariableStatTest, ALotAtTwoValuesAtOnceIsHeldByEach) {
  constexpr int32_t kThird = 7;
  stat_.AddVariableValue(kThird, "Depo", "");
  Insert(1, 0, kValue);
  Insert(1, 0, kOther);
  stat_.SetCompletedLot(kValue, 1, At(600));
  Insert(1, 600, kThird);
  stat_.RemoveLot(kOther, 1, At(1200));
  EXPECT_FALSE(stat_.HoldsLot(kOther, 1));
  Insert(1, 1200, kOther);
  EXPECT_FALSE(stat_.HoldsLot(kValue, 1));
  EXPECT_TRUE(stat_.HoldsLot(kOther, 1));
  EXPECT_TRUE(stat_.HoldsLot(kThird, 1));
  stat_.SetStartedLot(kThird, 1);
  stat_.SetStartedLot(kOther, 1);
  const struct {
    const char* name;
    const char* started;
    const char* end_wip;
    const char* avg_wip_lots;
    const char* arrivals;
  } expected[] = {
      {"Etch", "0", "0", "0.00", "1"},   // left at 600 s: its step's time is not booked
      {"Litho", "1", "1", "1.00", "2"},  // 1200 s, then again from 1200 s to the end
      {"Depo", "1", "1", "0.83", "1"},   // from 600 s
  };
  const auto rows = Close(0, 3600);
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(rows[i][3], expected[i].name);
    EXPECT_EQ(rows[i][4], expected[i].started) << expected[i].name;
    EXPECT_EQ(rows[i][21], expected[i].end_wip) << expected[i].name;
    EXPECT_EQ(rows[i][17], expected[i].avg_wip_lots) << expected[i].name;
    EXPECT_EQ(rows[i][27], expected[i].arrivals) << expected[i].name;
  }
  EXPECT_EQ(stat_.GetRecordsInUse(), 2u);
}

// The value holds the lot with 25 wafers; the scrap names the lot's wafers,
// which at a sampled step are more than the sample the value holds.
TEST_F(VariableStatTest, ScrapCountsOnlyWafersTheLotHolds) {
  struct Case {
    const char* what;
    int32_t scrapped;
    bool lot_emptied;  // the lot has no wafer left
    int32_t count;
    int32_t wafers;  // scrapped wafers counted at the value
    int32_t lots;
    int32_t left;  // the lot's wafers left at the value, 0: it left the value
  };
  const Case cases[] = {
      {"part of the lot", 10, false, 1, 10, 0, 15},
      {"the whole lot", kWafers, true, 1, kWafers, 1, 0},
      {"the lot, of which the value holds a sample", 30, true, 1, kWafers, 1, 0},
      {"more than the value holds, the lot goes on", 30, false, 1, kWafers, 1, 0},
      {"the lot's last wafers, fewer than the value holds", 10, true, 1, kWafers, 1, 0},
      // Every step end writes a scrap record, mostly of no wafer.
      {"no wafer", 0, false, 0, 0, 0, kWafers},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VariableStat stat(out_.Path(), 1, false);
    stat.AddVariableValue(kValue, "Etch", "");
    stat.InsertLot(kValue, 1, kWafers, At(0), At(0), false);
    stat.SetScrappedLotInfo(kValue, 1, c.scrapped, At(100), c.lot_emptied);
    const VariableStatInfo& v = *stat.GetVariableStatInfo(kValue);
    EXPECT_EQ(v.scrap_count_, c.count);
    EXPECT_EQ(v.scrapped_lots_, c.lots);
    EXPECT_EQ(v.scrapped_wafers_, c.wafers);
    const VariableLotInfo* lot = stat.FindLotRecord(kValue, 1);
    if (c.left == 0) {
      EXPECT_EQ(lot, nullptr);
    } else {
      ASSERT_NE(lot, nullptr);
      EXPECT_EQ(lot->wafers, c.left);
    }
    // The lot's arrival less what the scrap took is what the value holds.
    stat.ProcessPeriodEnd(At(0), At(3600), 3600, false, 0, kT0, kEnd);
    EXPECT_EQ(v.end_wip_lots_, c.left == 0 ? 0 : 1);
    EXPECT_EQ(v.end_wip_wafers_, c.left);
  }
}

// A step counts the wafers the lot holds at that step: a change of its
// wafers between two steps does not reach back to the first one.
TEST_F(VariableStatTest, StepsCountTheWafersTheLotHeldAtThem) {
  const struct {
    const char* what;
    int32_t later_wafers;
    int64_t wip_wafer_seconds;
  } cases[] = {
      // 25 wafers for 1800 s, then 20 for 1800 s
      {"scrap", 20, 81000},
      // and the 5 wafers split off, from 1800 s to the end
      {"temporary split", 20, 90000},
      {"permanent split", 20, 90000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VariableStat stat(out_.Path(), 1, false);
    stat.AddVariableValue(kValue, "Etch", "");
    stat.InsertLot(kValue, 1, kWafers, At(0), At(0), false);
    stat.SetStartedLot(kValue, 1);
    stat.SetCompleteProcessInfo(kValue, 1, At(1800), 0, 1800, true);
    const std::string what = c.what;
    if (what == "scrap") stat.SetScrappedLotInfo(kValue, 1, 5, At(1800), false);
    if (what == "temporary split") stat.SetPartialLot(kValue, 1, 20, At(1800));
    if (what == "permanent split") stat.SetSplitLot(kValue, 2, 1, 5, At(1800));
    ASSERT_EQ(stat.FindLotRecord(kValue, 1)->wafers, c.later_wafers);
    stat.SetStartedLot(kValue, 1);
    stat.SetCompleteProcessInfo(kValue, 1, At(2700), 0, 900, true);
    stat.ProcessPeriodEnd(At(0), At(3600), 3600, false, 0, kT0, kEnd);
    const VariableStatInfo& v = *stat.GetVariableStatInfo(kValue);
    EXPECT_EQ(v.started_lots_, 2);
    EXPECT_EQ(v.started_wafers_, kWafers + c.later_wafers);
    EXPECT_EQ(v.main_process_wafers_, kWafers + c.later_wafers);
    EXPECT_EQ(v.arrival_wafers_, kWafers);
    EXPECT_EQ(v.wip_wafer_seconds_, c.wip_wafer_seconds);
  }
}

// A start is counted in the period it came, with the wafers the lot had at
// it, whatever ends the lot's stay at the value and whenever. Each case: the
// lot arrives with 25 wafers at 0 s, `before` runs, the lot starts at 600 s,
// `after` runs, a period ends at 3600 s, `next` runs and a period ends at
// 7200 s (with the reset). The figures: started lots/wafers and arrived
// lots/wafers of each period's row.
TEST(VariableStatStartTest, AStartCountsInItsPeriodWithTheWafersItStartedWith) {
  using Step = std::function<void(VariableStat&)>;
  const Step nothing = [](VariableStat&) {};
  const struct {
    const char* what;
    Step before;
    Step after;
    Step next;
    const char* first;
    const char* second;
  } cases[] = {
      {"the step ends in the next period", nothing, nothing,
       [](VariableStat& s) {
         s.SetCompleteProcessInfo(kValue, 1, At(4000), 0, 300, true);
         s.SetCompletedLot(kValue, 1, At(4100));
       },
       "1/25 1/25", "0/0 0/0"},
      {"a scrap before the step end", nothing,
       [](VariableStat& s) {
         s.SetScrappedLotInfo(kValue, 1, 5, At(1200), false);
         s.SetCompleteProcessInfo(kValue, 1, At(1800), 0, 300, true);
       },
       nothing, "1/25 1/25", "0/0 0/0"},
      {"taken at another alternative", nothing,
       [](VariableStat& s) { s.RemoveLot(kValue, 1, At(1200)); }, nothing, "1/25 1/25",
       "none"},
      {"moved on without a step end", nothing,
       [](VariableStat& s) { s.SetCompletedLot(kValue, 1, At(1200)); }, nothing, "1/25 1/25",
       "none"},
      {"started twice", nothing, [](VariableStat& s) { s.SetStartedLot(kValue, 1); }, nothing,
       "2/50 1/25", "0/0 0/0"},
      {"split before the start",
       [](VariableStat& s) { s.SetPartialLot(kValue, 1, 20, At(300)); }, nothing, nothing,
       "1/20 1/25", "0/0 0/0"},
      {"scrapped before the start",
       [](VariableStat& s) { s.SetScrappedLotInfo(kValue, 1, 5, At(300), false); }, nothing, nothing,
       "1/20 1/25", "0/0 0/0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder out;
    VariableStat stat(out.Path(), 0, true);
    stat.AddVariableValue(kValue, "Etch", "");
    stat.WriteHeader();
    stat.InsertLot(kValue, 1, kWafers, At(0), At(0), false);
    c.before(stat);
    stat.SetStartedLot(kValue, 1);
    c.after(stat);
    std::vector<std::string> figures;
    for (int32_t period = 0; period < 2; ++period) {
      if (period == 1) c.next(stat);
      stat.ProcessPeriodEnd(At(3600 * period), At(3600 * (period + 1)), 3600, true, period, kT0,
                            kEnd);
      stat.AppendToFile();
      std::string shown = "none";
      for (const std::string& line : Lines(out.Read("stat_variable_1_0.csv"))) {
        const std::vector<std::string> cells = Cells(line);
        if (cells[0] == std::to_string(period))
          shown = cells[4] + '/' + cells[5] + ' ' + cells[27] + '/' + cells[28];
      }
      figures.push_back(shown);
    }
    EXPECT_EQ(figures[0], c.first);
    EXPECT_EQ(figures[1], c.second);
  }
}

// A move hands the lot's place from one value to the next where it can: it
// must leave the same rows and records as the completion and the insertion
// it stands for, whichever of them finds nothing to do. Each case sets the
// lot up (25 wafers at kValue from 0 s, its step ended at 1800 s), moves it
// at 3000 s; then another step of it ends at 5000 s at the value it should
// be at, it leaves that value at 6000 s, and a period ends at 7200 s.
TEST(VariableStatMoveTest, AMoveLeavesWhatACompletionAndAnInsertionLeave) {
  constexpr int32_t kThird = 7;
  constexpr int32_t kUnregistered = 9;
  using Setup = std::function<void(VariableStat&)>;
  const Setup alone = [](VariableStat&) {};
  const struct {
    const char* what;
    Setup setup;
    int32_t from;
    int32_t to;
  } cases[] = {
      {"from the place to a value", alone, kValue, kOther},
      {"from no value", alone, -1, kOther},
      {"to no value", alone, kValue, -1},
      {"to a value nobody registered", alone, kValue, kUnregistered},
      {"from a value that does not hold the lot", alone, kThird, kOther},
      // The lot queues at two alternatives: the second value keeps a record
      // of the pool, the place stays with the first.
      {"from the place to a value holding the lot already",
       [](VariableStat& s) { s.InsertLot(kOther, 1, kWafers, At(100), At(100), false); }, kValue,
       kOther},
      {"from a record of the pool",
       [](VariableStat& s) { s.InsertLot(kOther, 1, kWafers, At(100), At(100), false); }, kOther,
       kThird},
      {"from the place while another lot's record is of the pool",
       [](VariableStat& s) {
         s.InsertLot(kValue, 2, kWafers, At(100), At(100), false);
         s.InsertLot(kOther, 2, kWafers, At(100), At(100), false);
       },
       kValue, kThird},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string rows[2];
    size_t records[2][2];
    for (int moved = 0; moved < 2; ++moved) {
      ScratchFolder out;
      VariableStat stat(out.Path(), 0, true);
      stat.AddVariableValue(kValue, "Etch", "");
      stat.AddVariableValue(kOther, "Litho", "");
      stat.AddVariableValue(kThird, "Depo", "");
      stat.WriteHeader();
      stat.InsertLot(kValue, 1, kWafers, At(0), At(0), false);
      c.setup(stat);
      stat.SetStartedLot(kValue, 1);
      stat.SetCompleteProcessInfo(kValue, 1, At(1800), 600, 900, true);
      if (moved == 1) {
        stat.MoveLot(c.from, c.to, 1, At(3000), 20, At(3000), At(3000), false);
      } else {
        if (c.from != -1) stat.SetCompletedLot(c.from, 1, At(3000));
        if (c.to != -1) stat.InsertLot(c.to, 1, 20, At(3000), At(3000), false);
      }
      for (int32_t value : {kValue, kOther, kThird}) {
        stat.SetStartedLot(value, 1);
        stat.SetCompleteProcessInfo(value, 1, At(5000), 300, 700, false);
      }
      stat.SetCompletedLot(c.to == -1 ? kOther : c.to, 1, At(6000));
      stat.ProcessPeriodEnd(At(0), At(7200), 7200, true, 0, kT0, kEnd);
      stat.AppendToFile();
      rows[moved] = out.Read("stat_variable_1_0.csv");
      records[moved][0] = stat.GetRecordsInUse();
      records[moved][1] = stat.GetRecordsOwned();
    }
    EXPECT_EQ(rows[1], rows[0]);
    EXPECT_EQ(records[1][0], records[0][0]);
    EXPECT_EQ(records[1][1], records[0][1]);
    EXPECT_GT(Lines(rows[0]).size(), 1u);
  }
}

TEST_F(VariableStatTest, WithoutResetTheFiguresRunOverTheWholeRun) {
  Insert(1, -600);  // start WIP
  Insert(2, 0);
  stat_.SetCompletedLot(kValue, 2, At(1200));
  stat_.AddSkippedLot(kValue, 7);
  auto rows = Close(0, 3600, false, 0);
  EXPECT_EQ(rows[0][21], "1");
  Insert(3, 4000);
  stat_.SetCompletedLot(kValue, 3, At(5000));
  rows = Close(0, 7200, false, 1);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][1], "01/01/2024 00:00:00");
  EXPECT_EQ(rows[0][6], "2");    // completed
  EXPECT_EQ(rows[0][9], "18.33");  // mean of 1200 and 1000 s, minutes
  EXPECT_EQ(rows[0][10], "2.36");  // their spread
  EXPECT_EQ(rows[0][19], "1");   // start WIP stays that of the run
  EXPECT_EQ(rows[0][21], "1");
  EXPECT_EQ(rows[0][29] + "/" + rows[0][30], "1/7");
}

// ---- The numbered files

TEST_F(VariableStatTest, TheTwoHundredthAppendOpensFileOneAfreshWithTheHeader) {
  std::ofstream(out_.Path() + "/stat_variable_1_1.csv") << "left over\n";
  for (int32_t period = 0; period < 200; ++period) {
    stat_.AddSkippedLot(kValue, 1);  // one row each period
    stat_.ProcessPeriodEnd(At(0), At(3600 * (period + 1)), 3600 * (period + 1), true, period, kT0,
                           kEnd);
    stat_.AppendToFile();
  }
  const std::vector<std::string> first = Lines(out_.Read("stat_variable_1_0.csv"));
  const std::vector<std::string> second = Lines(out_.Read("stat_variable_1_1.csv"));
  ASSERT_EQ(first.size(), 200u);  // the header and appends 1 to 199
  ASSERT_EQ(second.size(), 2u);
  EXPECT_EQ(second[0], first[0]);
  EXPECT_EQ(Cells(second[1])[0], "199");
  EXPECT_EQ(stat_.GetFileNumber(), 1);
  EXPECT_FALSE(out_.Exists("stat_variable_1_2.csv"));
}

TEST_F(VariableStatTest, FiveThousandRowsAreAppendedAtOnce) {
  for (int32_t value = 100; value <= 100 + VariableStat::APPEND_ROWS; ++value) {
    stat_.AddVariableValue(value, "V" + std::to_string(value), "");
    stat_.AddSkippedLot(value, 1);
  }
  stat_.ProcessPeriodEnd(At(0), At(3600), 3600, false, 0, kT0, kEnd);
  // The 5000th row appended the buffer; the last row waits.
  EXPECT_EQ(stat_.GetAppendCount(), 1);
  EXPECT_EQ(stat_.GetBufferedRows(), 1);
  EXPECT_EQ(Lines(out_.Read("stat_variable_1_0.csv")).size(),
            static_cast<size_t>(VariableStat::APPEND_ROWS) + 1);
}

// A buffer that outgrows the byte limit is written early into the file its
// next append goes to; the files end up as they would without it.
TEST(VariableStatEarlyWriteTest, AnEarlyWriteLandsInTheFileTheNextAppendOpens) {
  for (int32_t appendsBefore : {0, 198, 199}) {
    ScratchFolder out;
    VariableStat stat(out.Path(), 0, true);
    const std::string bigName(3 << 20, 'n');  // three rows pass the byte limit
    for (int32_t value = 0; value < 4; ++value)
      stat.AddVariableValue(value, bigName + std::to_string(value), "");
    stat.WriteHeader();
    for (int32_t i = 0; i < appendsBefore; ++i) stat.AppendToFile();
    for (int32_t value = 0; value < 4; ++value) stat.AddSkippedLot(value, 1);
    stat.ProcessPeriodEnd(At(0), At(3600), 3600, false, 0, kT0, kEnd);
    stat.AppendToFile();
    const int32_t file = (appendsBefore + 1) / VariableStat::APPENDS_PER_FILE;
    const std::vector<std::string> lines = Lines(out.Read(
        std::filesystem::path(stat.GetPath(file)).filename().string()));
    ASSERT_EQ(lines.size(), 5u) << appendsBefore;
    EXPECT_EQ(lines[0].substr(0, 13), "PeriodNumber,") << appendsBefore;
    for (int32_t value = 0; value < 4; ++value)
      EXPECT_EQ(Cells(lines[value + 1])[3], bigName + std::to_string(value)) << appendsBefore;
  }
}

TEST(VariableStatOutputTest, ADisabledInstanceNeverWritesAndEmptiesItsBuffer) {
  ScratchFolder out;
  VariableStat stat(out.Path(), 2, false);
  stat.AddVariableValue(kValue, "Etch", "");
  stat.WriteHeader();
  stat.AddSkippedLot(kValue, 1);
  stat.ProcessPeriodEnd(At(0), At(3600), 3600, false, 0, kT0, kEnd);
  stat.AppendToFile();
  EXPECT_EQ(stat.GetAppendCount(), 1);
  EXPECT_EQ(stat.GetBufferedRows(), 0);
  EXPECT_FALSE(out.Exists("stat_variable_3_0.csv"));
}

// ---- The product x equipment-group KPI rows

class VariableStatKpiTest : public VariableStatTest {
 protected:
  VariableStatKpiTest() : VariableStatTest(3) {}
};

TEST_F(VariableStatKpiTest, OnlyNamesOfExactlyTwoPiecesGiveAKpiRow) {
  const struct {
    const char* name;
    const char* product;  // null: no row
    const char* group;
  } cases[] = {
      {"P1|EG7", "P1", "EG7"},  {"P1", nullptr, nullptr},   {"P1|EG7|X", nullptr, nullptr},
      {"P2|EG8|", "P2", "EG8"}, {"|EG9", "", "EG9"},        {"P3|", nullptr, nullptr},
  };
  int32_t id = 100;
  for (const auto& c : cases) {
    stat_.AddVariableValue(id, c.name, "");
    stat_.AddSkippedLot(id++, 1);
  }
  stat_.ProcessPeriodEnd(At(3600), At(7200), 3600, true, 1, kT0, kEnd);
  std::vector<std::string> got;
  for (const ProductEgKpi& kpi : stat_.GetLastKpis()) {
    got.push_back(kpi.stat_var_name_ + ":" + kpi.product_ + ":" + kpi.eq_group_);
    EXPECT_EQ(kpi.period_number_, "1");
    EXPECT_EQ(kpi.period_start_time_, "2024-01-01T01:00:01");
    EXPECT_EQ(kpi.period_end_time_, "2024-01-01T02:00:01");
    EXPECT_EQ(kpi.completed_lot_count_, "0");
    EXPECT_EQ(kpi.avg_cycle_time_, "0.00");
  }
  EXPECT_EQ(got, (std::vector<std::string>{"P1|EG7:P1:EG7", "P2|EG8|:P2:EG8", "|EG9::EG9"}));
  // A period without such values leaves the list empty.
  stat_.ProcessPeriodEnd(At(7200), At(10800), 3600, true, 2, kT0, kEnd);
  EXPECT_TRUE(stat_.GetLastKpis().empty());
}

TEST_F(VariableStatKpiTest, AKpiRowRepeatsItsFileRow) {
  stat_.AddVariableValue(50, "LOGIC_A|DIFF", "");
  stat_.InsertLot(50, 1, kWafers, At(0), At(0), false);
  stat_.SetCompleteProcessInfo(50, 1, At(900), 300, 600, true);
  stat_.SetCompletedLot(50, 1, At(1200));
  stat_.ProcessPeriodEnd(At(0), At(3600), 3600, false, 0, kT0, kEnd);
  stat_.AppendToFile();
  const std::vector<std::string> lines = Lines(out_.Read("stat_variable_4_0.csv"));
  ASSERT_EQ(lines.size(), 2u);
  const std::vector<std::string> row = Cells(lines[1]);
  ASSERT_EQ(stat_.GetLastKpis().size(), 1u);
  const ProductEgKpi& kpi = stat_.GetLastKpis()[0];
  EXPECT_EQ(kpi.period_start_time_, "2024-01-01T00:00:00");
  EXPECT_EQ(kpi.avg_queue_time_, row[12]);
  EXPECT_EQ(kpi.std_queue_time_, row[13]);
  EXPECT_EQ(kpi.avg_cycle_time_, row[9]);
  EXPECT_EQ(kpi.std_cycle_time_, row[10]);
  EXPECT_EQ(kpi.completed_wafers_, row[7]);
  EXPECT_EQ(kpi.completed_lot_count_, row[6]);
  EXPECT_EQ(kpi.start_wip_wafers_, row[20]);
  EXPECT_EQ(kpi.end_wip_wafers_, row[22]);
  EXPECT_EQ(kpi.avg_queue_time_ + "/" + kpi.avg_cycle_time_, "5.00/20.00");
}

}  // namespace

}  // namespace variable_stat_test
