/*
 * Drives the lot statistics call by call, with no simulation behind them, and checks what they
 * leave in memory, in the CSV files of a scratch folder and on standard output. A lot is
 * registered, sent to a step, arrives, is taken from its queue, loaded, processed and unloaded, in
 * that order, because the later calls work on the step record and times the earlier ones left. At
 * the unload the step's spans join the lot's samples and the record goes back to a pool. Rows may
 * wait in a buffer, so tests flush before reading. The text pool behind the names is tested on its
 * own.
 */
#include "stats/LotInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "ScratchFolder.h"
#include "stats/StatUtil.h"

namespace lot_info_test {

namespace {

// Times are in seconds, and the tests write them as offsets from T0, so an expected span can be
// read off as a difference. The base must not be 0, because a time of 0 stands for one that was
// not set.
constexpr int64_t T0 = 1700000000;  // 14/11/2023 22:13:20 UTC
constexpr int64_t DAY = 86400;
// A -1 marks a slot without a value. Such slots do not enter the lists of values at other
// alternatives, so tests that are not about values pass this.
constexpr std::array<int32_t, 4> NO_VALUES = {-1, -1, -1, -1};

// The header has 36 columns, and the tests address cells by position from 0: 4 is Step, 15
// FabStartTime, 17 ArrivalTime, 25 Kanban, 26 TimeWindowExpiryTime, 30 IsPartialCompleteProcess
// and 35 FabDueDate. A column put in the middle moves the later positions, here and in the EV_
// constants further down.
const char* const LOT_EVENT_HEADER =
    "Id,LotID,ProductName,RouteName,Step,Substep,AltStep,EquipmentGroup,Equipment,RecipeName,"
    "StatVariable_1,StatVariable_2,StatVariable_3,WorkCenter,Reticle,FabStartTime,"
    "MoveOutFromPreOpTime,ArrivalTime,StartWaitOperatorTime,StartLoadTime,StartProcessTime,"
    "CompletedProcessTime,CompleteUnloadTime,ScrappedLotTime,WaferQty,Kanban,"
    "TimeWindowExpiryTime,LotType,EarliestStartFlag,StepSeqNr,IsPartialCompleteProcess,Stage,"
    "Hold,TotalHoldTime,StatVariable_ProductEG,FabDueDate\n";
// The header ends in two commas after Hold, and each row does too, so a line splits into 18 cells
// of which the last two are empty. Position 6 is Step, 9 CurrWaferQty, 14 Kanban and 15 Hold.
const char* const WIP_HEADER =
    "PeriodNumber,SnapshotTime,Id,LotID,ProductName,RouteName,Step,Substep,AltStep,CurrWaferQty,"
    "StatVariable_1,StatVariable_2,StatVariable_3,WorkCenter,Kanban,Hold,,\n";

// The newline that ends the text adds no empty line at the back, so a file holding its header
// alone counts as one line, and a file with n rows as n + 1.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Empty cells are kept, the one after a trailing comma included: "a,,b," gives four cells. That is
// what makes a fixed position usable for a column; an empty line gives one empty cell.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  size_t start = 0;
  for (size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1)
    cells.push_back(line.substr(start, comma - start));
  cells.push_back(line.substr(start));
  return cells;
}

// Google Test allows one capture of standard output at a time, so the action must not start one
// itself. Besides checking messages, tests use this to keep expected messages out of the test log.
std::string Printed(const std::function<void()>& action) {
  testing::internal::CaptureStdout();
  action();
  return testing::internal::GetCapturedStdout();
}

// Each test switches on the output files it needs, because switching one on creates the file with
// its header at once. Tests that loop over cases build a LotInfo of their own, so that rows and
// lots of one case cannot reach the next.
class LotInfoTest : public testing::Test {
 protected:
  LotInfoTest() : info_(folder_.Path()) {}

  // The fab start and the start of the statistics are both T0, so nothing the lot does afterwards
  // lies before the window. The due date is one day later, the mask layer 4 and the weight 1.0,
  // the values that the expected rows repeat.
  void Register(int32_t lotId, const std::string& name, int32_t wafers = 25) {
    info_.InsertLotInfo(lotId, 3, name, "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, T0 + DAY,
                        wafers, false, 4, 1.0);
  }
  // Sends the lot to step "S<altStepId>" of group "EG<altStepId>".
  void Move(int32_t lotId, int32_t altStepId, int64_t time, int32_t wafers = 25,
            std::array<int32_t, 4> values = NO_VALUES, int32_t group = -1) {
    // Ids are spread by kind: for alternative 5 the recipe is 105 and the work centre 205, so an
    // id filed under the wrong kind is noticed. A group of -1 means the alternative's own id; a
    // test passes a group to let two alternatives share one, in which case the name still follows
    // the alternative.
    const std::string id = std::to_string(altStepId);
    info_.SetNextEqptGroupInfo(lotId, 1, -1, group == -1 ? altStepId : group, altStepId, 0,
                               altStepId, 100 + altStepId, values, 200 + altStepId, 4, "EG" + id,
                               "R1", "S" + id, "SS1", "A" + id, "RC" + id, "V1", "V2", "V3", "",
                               "WC" + id, "NULL", wafers, time, altStepId);
  }
  // From the end of queue at altStepId to the end of the unload.
  void WorkStep(int32_t lotId, int32_t altStepId, int64_t start, int32_t wafers = 25) {
    // The ids repeat those Move gave for the same alternative. Counted from start, the load runs
    // from 100 to 130, the processing from 200 to 800 and the unload from 900 to 1000: 130 s of
    // load and unload together and 600 s of processing. The 70 s between load and process and the
    // 100 s before the unload belong to neither.
    info_.SetAltStepArrivalInfo(lotId, -1, altStepId, 100 + altStepId, altStepId, NO_VALUES,
                                200 + altStepId, wafers, start);
    info_.SetStartLoadTime(lotId, start + 100);
    info_.SetCompleteLoadTime(lotId, start + 130);
    info_.SetStartProcessInfo(lotId, "EQ1", "NULL", start + 200, 0);
    info_.SetCompleteProcessTime(lotId, start + 800);
    info_.SetStartUnloadTime(lotId, start + 900);
    info_.SetCompleteUnLoadTime(lotId, "S" + std::to_string(altStepId), start + 1000, 4);
  }
  // The flush comes first because rows wait in a batch. The whole file is read on each call, so
  // rows seen by an earlier call come back again; the header is dropped, which makes index 0 the
  // first row.
  std::vector<std::string> EventRows() {
    info_.FlushLotEvents();
    std::vector<std::string> lines = Lines(folder_.Read("stat_lotevent.csv"));
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }
  // A snapshot reaches the file without a flush. Like EventRows this returns the rows of the whole
  // file, so a second call in one test would also return those of the first snapshot.
  std::vector<std::string> WipRows(int64_t end, int32_t period = 0) {
    info_.WriteWipSnapshot(end, period);
    std::vector<std::string> lines = Lines(folder_.Read("stat_wip.csv"));
    EXPECT_FALSE(lines.empty());
    if (!lines.empty()) lines.erase(lines.begin());
    return lines;
  }

  // The folder must be declared before the LotInfo: members are built in the order of declaration
  // and destroyed in reverse, so the folder exists when its path is handed over and outlives the
  // object that writes into it.
  ScratchFolder folder_;
  LotInfo info_;
};

// ---------------------------------------------------------------- lot event file

TEST_F(LotInfoTest, OneLotThroughAStepGivesOneLotEventRow) {
  struct Case {
    int64_t hold_seconds;
    const char* hold;
    const char* total_hold_time;
    int64_t queue_seconds;  // from the arrival, or from the end of the hold
  };
  // Without a hold the lot queues from its arrival at +60 to its load at +300, which is 240 s.
  // Held from +100 to +190, it queues from the end of the hold instead, 110 s, and the 90 s appear
  // in the row as 1.50 minutes.
  for (const Case& c : {Case{0, "N", "0.00", 240}, Case{90, "Y", "1.50", 110}}) {
    SCOPED_TRACE(c.hold_seconds);
    ScratchFolder folder;
    LotInfo info(folder.Path());
    info.SetLotEventOutput(true, false);
    EXPECT_EQ(folder.Read("stat_lotevent.csv"), LOT_EVENT_HEADER);

    info.InsertLotInfo(7, 3, "LOT7", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, T0 + DAY, 25,
                       false, 4, 1.0);
    // Group 11, step 10, alternative 12, recipe 13 and work centre 14 all differ here, so swapped
    // arguments would show. The arrival, the holds and the end of queue find the step's record by
    // the alternative, 12.
    info.SetNextEqptGroupInfo(7, 1, -1, 11, 10, 0, 12, 13, {21, 22, 23, -1}, 14, 4, "EG1", "R1",
                              "S10", "SS1", "A1", "RC1", "V1", "V2", "V3", "", "WC1", "NULL", 25,
                              T0, 10);
    info.SetArrivalInfo(7, -1, 12, "S10", "SS1", "A1", T0 + 60);
    if (c.hold_seconds > 0) {
      info.SetStartHoldInfo(7, -1, 12, T0 + 100);
      info.SetEndHoldInfo(7, -1, 12, T0 + 100 + c.hold_seconds);
    }
    // The end of queue turns the pending record of alternative 12 into the lot's current step; the
    // calls from the load to the unload name the lot alone and work on that record. Its time,
    // +200, becomes the StartWaitOperatorTime cell and does not end the queue, which runs on to
    // the load.
    info.SetAltStepArrivalInfo(7, -1, 11, 13, 12, {21, 22, 23, -1}, 14, 25, T0 + 200);
    info.SetStartLoadTime(7, T0 + 300);
    info.SetCompleteLoadTime(7, T0 + 330);
    info.SetStartProcessInfo(7, "EQ1", "NULL", T0 + 400, 0);
    info.SetCompleteProcessTime(7, T0 + 1000);
    info.SetStartUnloadTime(7, T0 + 1100);
    const std::string printed =
        Printed([&] { info.SetCompleteUnLoadTime(7, "S10", T0 + 1200, 4); });
    EXPECT_EQ(printed, "");
    EXPECT_EQ(folder.Read("stat_lotevent.csv"), LOT_EVENT_HEADER);  // waits for its batch
    info.FlushLotEvents();

    // The MoveOutFromPreOpTime cell shows +60 and not T0: at a lot's first step its arrival stands
    // in for the move-out it has no earlier step to take from. The reticle and the stage were
    // passed as "NULL" and print as empty cells, and the 10 near the end is the step sequence
    // number given with the move.
    const std::string expected =
        "0,LOT7,P1,R1,S10,SS1,A1,EG1,EQ1,RC1,V1,V2,V3,WC1,," + TimeToString(T0) + "," +
        TimeToString(T0 + 60) + "," + TimeToString(T0 + 60) + "," + TimeToString(T0 + 200) + "," +
        TimeToString(T0 + 300) + "," + TimeToString(T0 + 400) + "," + TimeToString(T0 + 1000) +
        "," + TimeToString(T0 + 1200) + ",,25,,,Production,N,10,N,," + c.hold + "," +
        c.total_hold_time + ",," + TimeToString(T0 + DAY) + "\n";
    EXPECT_EQ(folder.Read("stat_lotevent.csv"), LOT_EVENT_HEADER + expected);
    EXPECT_EQ(TimeToString(T0), "14/11/2023 22:13:20");

    // The step's spans reach the lot's totals; the record went back to the pool.
    const LotStatInfo* lot = info.GetLotStatInfo(7);
    ASSERT_NE(lot, nullptr);
    // Travel is still the 60 s from the move at T0 to the arrival, although the move-out time
    // itself has been replaced by the arrival. The step's cycle therefore starts at +60 and is
    // 1200 - 60 = 1140 s.
    EXPECT_EQ(lot->travel_samples_.Sum(), 60);
    EXPECT_EQ(lot->queue_samples_.Sum(), c.queue_seconds);
    EXPECT_EQ(lot->load_samples_.Sum(), 30 + 100);  // the load and the unload
    EXPECT_EQ(lot->process_samples_.Sum(), 600);
    EXPECT_EQ(lot->step_cycle_samples_.Last(), 1140);  // from the first arrival
    // A step without a hold adds no hold sample at all, rather than one of 0, so the count tells
    // how many steps had a hold.
    EXPECT_EQ(lot->hold_samples_.Count(), c.hold_seconds > 0 ? 1 : 0);
    EXPECT_EQ(lot->hold_samples_.Sum(), c.hold_seconds);
    EXPECT_EQ(lot->completed_step_count_, 1);
    EXPECT_EQ(lot->step_state_, LotStatInfo::STEP_UNLOADED);
    EXPECT_EQ(lot->last_move_out_time_, T0 + 1200);
    // The pointer has to be cleared at the unload, because the record is back in the pool and the
    // next step to ask for one may be given it.
    EXPECT_EQ(lot->curstepinfo_, nullptr);
    EXPECT_EQ(info.GetStepRecordsInUse(), 0u);
  }
}

TEST_F(LotInfoTest, EachLotEventRowShowsTheDatesTheLotHasThen) {
  // The rows keep the texts of a lot's dates from one row to the next: a
  // lot registered again, or reset, must show its new dates.
  struct Case {
    int64_t fab_start;
    int64_t due_date;
  };
  // The second case repeats the first, where a kept text is still right. The third changes both
  // dates, the fourth unsets the start and leaves the due date, and the fifth sets both to the
  // same moment.
  const Case cases[] = {{T0, T0 + DAY}, {T0, T0 + DAY}, {T0 - 50, T0 + 2 * DAY},
                        {0, T0 + 2 * DAY}, {T0 + 7, T0 + 7}};
  info_.SetLotEventOutput(true, false);
  Register(2, "OTHER");  // another lot's rows between, with dates of its own
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // The lot is registered again without having been removed, so this refreshes the record it
    // has. That is the moment at which texts kept for its old dates go stale.
    info_.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", c.fab_start, T0,
                        c.due_date, 25, false, 4, 1.0);
    if (c.fab_start == 0) {
      info_.ResetLotStatInfo(1);  // the next product: the start date unset, the due date kept
    }
    const auto alt = static_cast<int32_t>(i + 1);
    // Lot 1 is worked before lot 2 in every round, so the rows alternate: those of case i are row
    // 2 * i for lot 1 and row 2 * i + 1 for lot 2. The checks below rely on this order.
    for (int32_t lot : {1, 2}) {
      Move(lot, alt, T0 + 10 * DAY);
      WorkStep(lot, alt, T0 + 10 * DAY + 60);
    }
  }
  const std::vector<std::string> rows = EventRows();
  ASSERT_EQ(rows.size(), 2 * std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    const std::vector<std::string> cells = Cells(rows[2 * i]);
    ASSERT_EQ(cells.size(), 36u);
    EXPECT_EQ(cells[1], "L1");
    EXPECT_EQ(cells[15], TimeToString(cases[i].fab_start));
    EXPECT_EQ(cells[35], TimeToString(cases[i].due_date));
    const std::vector<std::string> other = Cells(rows[2 * i + 1]);
    ASSERT_EQ(other.size(), 36u);
    EXPECT_EQ(other[15], TimeToString(T0));
    EXPECT_EQ(other[35], TimeToString(T0 + DAY));
  }
}

TEST_F(LotInfoTest, LotEventRowsReachTheFileInBatchesCountingTheHeader) {
  info_.SetLotEventOutput(true, false);
  LotEventRow row;
  row.cells_[0] = "x";
  // Starting at 1, the loop adds one row less than the limit. The header and 4999 rows would make
  // 5000 lines, so finding fewer than 5000 shows that at least one row is still waiting for its
  // batch.
  for (int i = 1; i < LotInfo::EVENT_ROW_LIMIT; ++i) info_.AddLotEventRow(row);
  // Full parts of the batch may be out already; its last rows wait.
  EXPECT_LT(Lines(folder_.Read("stat_lotevent.csv")).size(), 5000u);
  info_.AddLotEventRow(row);  // data row 5000: header and 5000 rows make the first batch
  const std::vector<std::string> lines = Lines(folder_.Read("stat_lotevent.csv"));
  ASSERT_EQ(lines.size(), 5001u);
  EXPECT_EQ(lines[1], "x" + std::string(35, ','));  // 36 cells, no comma after the last
}

TEST_F(LotInfoTest, WithTheLotEventOutputOffNoFileAppears) {
  info_.SetLotEventOutput(false, false);
  Register(1, "L1");
  Move(1, 5, T0);
  info_.SetArrivalInfo(1, -1, 5, "S5", "SS1", "A5", T0 + 10);
  // The step is worked through to its unload as if the file were on. The record must come back to
  // the pool although no row is written, or a run without this output would keep one record for
  // each step.
  WorkStep(1, 5, T0 + 20);
  info_.FlushLotEvents();
  EXPECT_FALSE(folder_.Exists("stat_lotevent.csv"));
  EXPECT_EQ(info_.GetStepRecordsInUse(), 0u);
}

TEST_F(LotInfoTest, CellsOfUnsetTimesAndNamesFollowTheirColumns) {
  info_.SetLotEventOutput(true, false);
  // The fab start, the start of the statistics and the due date are all 0. The two dates the row
  // prints come out as the first second of 1970, while an arrival that was not set gives an empty
  // cell.
  info_.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", 0, 0, 0, 25, false, 4,
                      1.0);
  // End of queue without any move: a fresh record whose names are all "NULL".
  Printed([&] { info_.SetAltStepArrivalInfo(1, -1, 1, 1, 9, NO_VALUES, 1, 25, T0); });
  LotStatInfo* lot = info_.GetLotStatInfo(1);
  lot->curstepinfo_->step_name_ = StatText::Empty();  // not "NULL", so a row is written
  // Without a start of the unload, completing it would print a message. The time is set so that
  // the one thing unusual about this step is its missing names.
  info_.SetStartUnloadTime(1, T0 + 5);
  Printed([&] { info_.SetCompleteUnLoadTime(1, "S", T0 + 10, 4); });
  const std::vector<std::string> rows = EventRows();
  ASSERT_EQ(rows.size(), 1u);
  const std::vector<std::string> cells = Cells(rows[0]);
  ASSERT_EQ(cells.size(), 36u);
  EXPECT_EQ(cells[3], "NULL");                  // route, as stored
  EXPECT_EQ(cells[5], "NULL");                  // sub-step, as stored
  EXPECT_EQ(cells[6], "NULL");                  // alternative step, as stored
  EXPECT_EQ(cells[7], "");                      // equipment group blanked
  EXPECT_EQ(cells[8], "");                      // equipment blanked
  EXPECT_EQ(cells[9], "");                      // recipe blanked
  EXPECT_EQ(cells[14], "");                     // reticle blanked
  EXPECT_EQ(cells[15], "01/01/1970 00:00:00");  // fab start time, also when unset
  EXPECT_EQ(cells[17], "");                     // arrival unset
  EXPECT_EQ(cells[29], "-1");                   // step sequence never set
  EXPECT_EQ(cells[35], "01/01/1970 00:00:00");  // due date, also when unset
}

TEST_F(LotInfoTest, AStepWithoutAStepNameGivesAMessageAndNoRow) {
  info_.SetLotEventOutput(true, false);
  Register(1, "L1");
  // With nothing pending, the end of queue makes a fresh record whose step name is "NULL". At the
  // unload that name is the sign that there is no step to show: a message takes the place of the
  // row, and the record is released all the same.
  Printed([&] { info_.SetAltStepArrivalInfo(1, -1, 1, 1, 9, NO_VALUES, 1, 25, T0); });
  info_.SetStartUnloadTime(1, T0 + 5);
  const std::string printed = Printed([&] { info_.SetCompleteUnLoadTime(1, "S9", T0 + 10, 4); });
  EXPECT_NE(printed.find("[Lot Stat] ProcessLotEventRecord L1\n"), std::string::npos);
  EXPECT_TRUE(EventRows().empty());
  EXPECT_EQ(info_.GetStepRecordsInUse(), 0u);
}

TEST_F(LotInfoTest, PartialCompletionWritesARowOnlyWithTheOptionOn) {
  // A LotInfo and a folder for each setting keep the files apart. The lot is never unloaded here,
  // so the rows found can come from the partial completions alone: the header with the option off,
  // the header and two rows with it on.
  for (bool option : {false, true}) {
    SCOPED_TRACE(option);
    ScratchFolder folder;
    LotInfo info(folder.Path());
    info.SetLotEventOutput(true, option);
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, T0 + DAY, 25,
                       false, 4, 1.0);
    info.SetNextEqptGroupInfo(1, 1, -1, 1, 1, 0, 1, 1, NO_VALUES, 1, 4, "EG", "R", "S", "SS", "A",
                              "RC", "V1", "V2", "V3", "", "WC", "NULL", 25, T0, 1);
    info.SetAltStepArrivalInfo(1, -1, 1, 1, 1, NO_VALUES, 1, 25, T0 + 10);
    info.SetStartProcessInfo(1, "EQ", "NULL", T0 + 100, 0);
    info.SetPartialCompleteInfo(1, T0 + 160);
    info.SetPartialCompleteInfo(1, T0 + 220);
    info.FlushLotEvents();
    const std::vector<std::string> lines = Lines(folder.Read("stat_lotevent.csv"));
    ASSERT_EQ(lines.size(), option ? 3u : 1u);
    // Each partial completion counts from the same process start.
    EXPECT_EQ(info.GetLotStatInfo(1)->curstepinfo_->process_time_, 60 + 120);
    // The second partial completion is the later row. Its time fills both the completed process
    // and the completed unload cell, as no unload has taken place that could give the latter.
    if (option) {
      const std::vector<std::string> cells = Cells(lines[2]);
      EXPECT_EQ(cells[21], TimeToString(T0 + 220));  // CompletedProcessTime
      EXPECT_EQ(cells[22], TimeToString(T0 + 220));  // CompleteUnloadTime
      EXPECT_EQ(cells[30], "Y");
    }
    // The end of processing ends the partial state. Were the flag left standing, the lot would
    // still count as partly complete after its processing was over.
    info.SetCompleteProcessTime(1, T0 + 300);
    EXPECT_FALSE(info.GetLotStatInfo(1)->partial_complete_);
  }
}

TEST_F(LotInfoTest, TimeWindowExpiryShowsOnlyAfterTheStepThatStartedIt) {
  info_.SetLotEventOutput(true, false);
  Register(1, "L1");
  Move(1, 5, T0);
  info_.SetArrivalInfo(1, -1, 5, "S5", "SS1", "A5", T0 + 10);
  // The window opens at step 5 while the lot is still there, and keeps that step's id. The row of
  // step 5 therefore leaves the cell empty, and the row of step 6 shows the opening time plus the
  // duration: 20 + 3600 = T0 + 3620.
  info_.SetStartTimeWindowMvout(1, 1, 5, 0, T0 + 20, 3600);
  WorkStep(1, 5, T0 + 20);
  Move(1, 6, T0 + 2000);
  info_.SetArrivalInfo(1, -1, 6, "S6", "SS1", "A6", T0 + 2010);
  WorkStep(1, 6, T0 + 2020);
  const std::vector<std::string> rows = EventRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Cells(rows[0])[26], "");
  EXPECT_EQ(Cells(rows[1])[26], TimeToString(T0 + 3620));
}

TEST_F(LotInfoTest, TimeWindowExpiryIsTheEarliestOfTheOpenWindows) {
  Register(1, "L1");
  const LotStatInfo& lot = *info_.GetLotStatInfo(1);
  // The three windows end at T0 + 1000, T0 + 2000 and T0 + 500. The expiry is the smallest of
  // them, whereas the remembered step is that of the first opening and stays 5 when a later window
  // becomes the earliest to expire.
  info_.SetStartTimeWindowMvout(1, 1, 5, 2, T0, 1000);
  EXPECT_EQ(lot.tw_expiry_time_, T0 + 1000);
  EXPECT_TRUE(lot.tw_key_set_);
  EXPECT_EQ(lot.tw_key_step_id_, 5);
  EXPECT_EQ(lot.tw_key_sub_step_id_, 2);
  info_.SetStartTimeWindowMvout(1, 2, 6, 0, T0, 2000);  // ends later: expiry kept
  EXPECT_EQ(lot.tw_expiry_time_, T0 + 1000);
  info_.SetStartTimeWindowMvout(1, 3, 7, 0, T0, 500);  // ends sooner: lowers it
  EXPECT_EQ(lot.tw_expiry_time_, T0 + 500);
  EXPECT_EQ(lot.tw_key_step_id_, 5);  // where the first open window started
  EXPECT_EQ(lot.tw_expiry_count_, 3);

  // Closing a window only marks it. The expiry is worked out again at the next move, so the step
  // at which the window closes still shows it; closing 3 therefore leaves T0 + 500 in place until
  // the move to step 8, which brings back the T0 + 1000 of window 1.
  info_.MarkTimeWindowMvout(1, 3);
  EXPECT_EQ(lot.tw_expiry_time_, T0 + 500);  // until the lot moves on
  Move(1, 8, T0 + 10);
  EXPECT_EQ(lot.tw_expiry_time_, T0 + 1000);
  EXPECT_EQ(lot.tw_expiry_count_, 2);
  info_.MarkTimeWindowMvout(1, 1);
  Move(1, 9, T0 + 20);
  EXPECT_EQ(lot.tw_expiry_time_, T0 + 2000);
  EXPECT_TRUE(lot.tw_key_set_);
  // The flag that asks the next move to work out the expiry again must stay down here. Raising it
  // for an unknown window would announce a change that did not happen.
  info_.MarkTimeWindowMvout(1, 4);  // never opened: nothing to close
  EXPECT_FALSE(lot.window_closed_);
  info_.MarkTimeWindowMvout(1, 2);
  // With the last window gone the expiry goes back to 0 and the remembered step is dropped. The
  // next window can then record its own step, 10 in the check below, instead of the old 5.
  Move(1, 10, T0 + 30);
  EXPECT_EQ(lot.tw_expiry_time_, 0);
  EXPECT_FALSE(lot.tw_key_set_);
  EXPECT_EQ(lot.tw_expiry_count_, 0);

  // The next window starts afresh, from its own step.
  info_.SetStartTimeWindowMvout(1, 1, 10, 0, T0 + 40, 100);
  EXPECT_EQ(lot.tw_expiry_time_, T0 + 140);
  EXPECT_EQ(lot.tw_key_step_id_, 10);
  // A lot that leaves takes its windows along: its id, registered again,
  // has none open.
  info_.RemoveLot(1);
  // Window 1 was still open, ending at T0 + 140, when the lot was removed. Had it stayed behind
  // under id 1, the earliest expiry would be T0 + 140 and not the T0 + 1050 of the new window.
  Register(1, "L1");
  info_.SetStartTimeWindowMvout(1, 2, 11, 0, T0 + 50, 1000);
  EXPECT_EQ(info_.GetLotStatInfo(1)->tw_expiry_time_, T0 + 1050);
}

// The TimeWindowExpiryTime cells of one lot's rows as it passes steps and
// opens and closes windows on its way. A window shows from the step after
// the one that opened it through the step whose move-in closes it, and no
// longer: what the later rows show is the earliest expiry of the windows
// still open.
TEST_F(LotInfoTest, TimeWindowExpiryCellShowsOnlyWindowsStillOpen) {
  struct Op {
    enum Kind {
      STEP,      // the lot moves to step id, is worked there and moves out
      OPEN,      // window id opens at the last move-out, lasting seconds
      CLOSE_IN,  // window id closes at the move-in of the next step
      CLOSE,     // window id closes now, between two steps (a rework)
    } kind;
    int32_t id;
    int64_t seconds = 0;
  };
  using K = Op::Kind;
  struct Case {
    const char* name;
    std::vector<Op> ops;
    // Per row, the window whose expiry the row shows; 0 for an empty cell.
    std::vector<int32_t> shown;
  };
  // In the first case step 5 ends at T0 + 1000 and window 1 opens there, to end at T0 + 4600. Row
  // 0 is the step that opened it and is empty, rows 1 and 2 show it, the close falling within the
  // step of row 2, and row 3 is empty. In the split case window 2 ends at T0 + 23000, before
  // window 1 at T0 + 51000, so it takes over from row 2 on.
  const std::vector<Case> cases = {
      {"past the step that closed it",
       {{K::STEP, 5}, {K::OPEN, 1, 3600}, {K::STEP, 6}, {K::CLOSE_IN, 1}, {K::STEP, 7},
        {K::STEP, 8}},
       {0, 1, 1, 0}},
      {"after a rework closed it short of its end step",
       {{K::STEP, 5}, {K::OPEN, 1, 3600}, {K::STEP, 6}, {K::CLOSE, 1}, {K::STEP, 90},
        {K::STEP, 6}, {K::STEP, 7}},
       {0, 1, 0, 0, 0}},
      // The first part closes window 1 (the later expiry) at step 7; the
      // held-back wafers run merge step 8 again while window 2 is open.
      {"on the second part of a split, past a window the first part closed",
       {{K::STEP, 5}, {K::OPEN, 1, 50000}, {K::STEP, 6}, {K::OPEN, 2, 20000}, {K::CLOSE_IN, 1},
        {K::STEP, 7}, {K::STEP, 8}, {K::STEP, 8}, {K::CLOSE_IN, 2}, {K::STEP, 9},
        {K::STEP, 10}},
       {0, 1, 2, 2, 2, 2, 0}},
      {"an inner window that ends later than the outer one",
       {{K::STEP, 5}, {K::OPEN, 1, 9000}, {K::STEP, 6}, {K::OPEN, 2, 20000}, {K::CLOSE_IN, 2},
        {K::STEP, 7}, {K::STEP, 8}, {K::CLOSE_IN, 1}, {K::STEP, 9}, {K::STEP, 10}},
       {0, 1, 1, 1, 1, 0}},
      {"a window opened again while open keeps its first expiry",
       {{K::STEP, 5}, {K::OPEN, 1, 3600}, {K::STEP, 6}, {K::OPEN, 1, 3600}, {K::STEP, 7},
        {K::CLOSE_IN, 1}, {K::STEP, 8}, {K::STEP, 9}},
       {0, 1, 1, 1, 0}},
      {"a window that opens where the last one closed",
       {{K::STEP, 5}, {K::OPEN, 1, 3600}, {K::CLOSE_IN, 1}, {K::STEP, 6}, {K::OPEN, 2, 7200},
        {K::CLOSE_IN, 2}, {K::STEP, 7}, {K::STEP, 8}},
       {0, 1, 2, 0}},
      {"the close of a window the lot did not open",
       {{K::STEP, 5}, {K::OPEN, 1, 3600}, {K::CLOSE_IN, 9}, {K::STEP, 6}, {K::STEP, 7},
        {K::CLOSE_IN, 1}, {K::STEP, 8}, {K::STEP, 9}},
       {0, 1, 1, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    LotInfo info(folder.Path());
    info.SetLotEventOutput(true, false);
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, T0 + DAY, 25,
                       false, 4, 1.0);
    std::map<int32_t, int64_t> expiries;  // by window, from its first opening
    std::vector<int32_t> closing;
    int32_t step = -1;
    int64_t time = T0;
    int64_t moveOut = T0;
    for (const Op& op : c.ops) {
      switch (op.kind) {
        case K::STEP: {
          const std::string id = std::to_string(op.id);
          info.SetNextEqptGroupInfo(1, 1, -1, op.id, op.id, 0, op.id, op.id, NO_VALUES, 1, 4,
                                    "EG" + id, "R1", "S" + id, "SS1", "A" + id, "RC", "V1", "V2",
                                    "V3", "", "WC", "NULL", 25, moveOut, op.id);
          info.SetArrivalInfo(1, -1, op.id, "S" + id, "SS1", "A" + id, time + 10);
          info.SetAltStepArrivalInfo(1, -1, op.id, op.id, op.id, NO_VALUES, 1, 25, time + 20);
          info.SetStartLoadTime(1, time + 30);
          info.SetCompleteLoadTime(1, time + 40);
          // The closes collected since the last step are made between the load and the process
          // start, at the step's move-in. The record already has its expiry from the move, so this
          // step's row still shows the window and the next one does not.
          for (int32_t window : closing) info.MarkTimeWindowMvout(1, window);
          closing.clear();
          info.SetStartProcessInfo(1, "EQ1", "NULL", time + 50, 0);
          info.SetCompleteProcessTime(1, time + 900);
          info.SetStartUnloadTime(1, time + 950);
          info.SetCompleteUnLoadTime(1, "S" + id, time + 1000, 4);
          step = op.id;
          // The unload ends 1000 s into the step, and the next step starts 2000 s after this one
          // did. The next move is dated at this move-out, as are the windows that open between the
          // two steps.
          moveOut = time + 1000;
          time += 2000;
          break;
        }
        case K::OPEN:
          info.SetStartTimeWindowMvout(1, op.id, step, 0, moveOut, op.seconds);
          // emplace leaves an existing entry alone. When window 1 is opened again at T0 + 3000,
          // its expected expiry stays 1000 + 3600 = T0 + 4600 and does not become T0 + 6600.
          expiries.emplace(op.id, moveOut + op.seconds);
          break;
        case K::CLOSE_IN:
          closing.push_back(op.id);
          break;
        case K::CLOSE:
          info.MarkTimeWindowMvout(1, op.id);
          break;
      }
    }
    info.FlushLotEvents();
    std::vector<std::string> rows = Lines(folder.Read("stat_lotevent.csv"));
    ASSERT_EQ(rows.size(), c.shown.size() + 1);
    for (size_t i = 0; i < c.shown.size(); ++i) {
      const int32_t window = c.shown[i];
      EXPECT_EQ(Cells(rows[i + 1])[26], window == 0 ? "" : TimeToString(expiries.at(window)))
          << "row " << i << ", step " << Cells(rows[i + 1])[4];
    }
  }
}

// ---------------------------------------------------------------- steps

TEST_F(LotInfoTest, ArrivalRecordsTravelOnlyAfterAnEarlierMoveOut) {
  Register(1, "L1");
  const LotStatInfo& lot = *info_.GetLotStatInfo(1);
  Move(1, 5, T0);
  info_.SetArrivalInfo(1, -1, 5, "S5", "SS1", "A5", T0 + 40);
  // The pointer is good until the unload, when the record returns to the pool, so the record is
  // looked up afresh for step 6. Travel is 40 s from the move at T0, worked out although the
  // arrival also replaces the first step's move-out.
  const StepStatInfo* step = lot.pending_steps_.Find(5);
  EXPECT_EQ(step->travel_time_, 40);
  EXPECT_EQ(step->moveoutpreoptime_, T0 + 40);  // the first arrival counts as the first move-out
  WorkStep(1, 5, T0 + 100);

  Move(1, 6, T0 + 2000);
  // Arriving in the second of the move gives a travel time of 0, not an unset one. From the second
  // step on, the move-out is the time the lot was sent off and the arrival leaves it as it is.
  info_.SetArrivalInfo(1, -1, 6, "S6", "SS1", "A6", T0 + 2000);  // same second
  step = lot.pending_steps_.Find(6);
  EXPECT_EQ(step->travel_time_, 0);
  EXPECT_EQ(step->moveoutpreoptime_, T0 + 2000);

  const std::string printed =
      Printed([&] { info_.SetArrivalInfo(1, -1, 99, "S99", "SS", "A99", T0 + 2100); });
  EXPECT_EQ(printed,
            "Trace Management [Lot Info] Set Arrival Info : alt step id cannot be found1,S99,SS,"
            "A99\n");
  EXPECT_EQ(lot.pending_steps_.Find(6)->arrival_time_, T0 + 2000);
}

TEST_F(LotInfoTest, EndOfQueueWithoutItsRecordTakesTheLowestPendingOrAFreshOne) {
  Register(1, "L1");
  const LotStatInfo& lot = *info_.GetLotStatInfo(1);
  // The lot is sent to 7 before 4 and then taken at 99, which it was never sent to. Getting S4
  // shows that the lowest id is chosen, not the record added first, and the record of 7 goes back
  // to the pool.
  Move(1, 7, T0);
  Move(1, 4, T0);
  const std::string printed =
      Printed([&] { info_.SetAltStepArrivalInfo(1, -1, 4, 104, 99, NO_VALUES, 204, 25, T0 + 10); });
  EXPECT_EQ(printed,
            "Trace Management [Lot Info]: Alt Step to arrival time is incorrect for lot id: 1," +
                TimeToString(T0 + 10) + "\n");
  ASSERT_NE(lot.curstepinfo_, nullptr);
  EXPECT_EQ(lot.curstepinfo_->step_name_.Str(), "S4");
  EXPECT_TRUE(lot.pending_steps_.Empty());  // the other alternative was released
  EXPECT_EQ(info_.GetStepRecordsInUse(), 1u);

  Register(2, "L2");
  Printed([&] { info_.SetAltStepArrivalInfo(2, -1, 4, 104, 99, NO_VALUES, 204, 25, T0 + 10); });
  EXPECT_EQ(info_.GetLotStatInfo(2)->curstepinfo_->step_name_.Str(), "NULL");
  // A second end of queue without an unload: the first record goes back.
  Printed([&] { info_.SetAltStepArrivalInfo(2, -1, 4, 104, 99, NO_VALUES, 204, 25, T0 + 20); });
  // One record belongs to lot 1 and one to lot 2. Lot 2 had two ends of queue in a row, so without
  // the release of its first record there would be three.
  EXPECT_EQ(info_.GetStepRecordsInUse(), 2u);
  info_.RemoveLot(2);
  EXPECT_EQ(info_.GetStepRecordsInUse(), 1u);
}

TEST_F(LotInfoTest, EndOfQueueSettlesTheListsOfOtherAlternatives) {
  Register(1, "L1");
  const LotStatInfo& lot = *info_.GetLotStatInfo(1);
  // Four alternatives; 5 and 6 share group 50, the lot takes 5. It has
  // arrived at 5 to 7; 8 is further away, and the lot is taken before it
  // gets there.
  Move(1, 5, T0, 25, {31, 32, -1, -1}, 50);
  // Alternative 6 names value 32 in its second slot just as 5 does, and shares group 50 with it.
  // After the lot is taken at 5, neither may be left in the lists on behalf of 6.
  Move(1, 6, T0, 25, {33, 32, -1, -1}, 50);
  Move(1, 7, T0, 25, {34, -1, -1, -1});
  Move(1, 8, T0, 25, {35, -1, -1, -1});
  for (int32_t alt : {5, 6, 7}) {
    const std::string id = std::to_string(alt);
    info_.SetArrivalInfo(1, -1, alt, "S" + id, "SS1", "A" + id, T0 + 5);
  }
  // The value lists fill at the move, so all four alternatives count, including 8 which the lot
  // does not reach. A value is listed once however many alternatives name it: 32 comes from both 5
  // and 6.
  EXPECT_EQ(lot.other_places_.Ids(AltPlaceList::VALUE_1),
            (std::vector<int32_t>{31, 33, 34, 35}));
  EXPECT_EQ(lot.other_places_.Ids(AltPlaceList::VALUE_1 + 1), (std::vector<int32_t>{32}));

  // What the chosen step itself has leaves the lists: the values 31 and 32, group 50 and recipe
  // 105. The rest stays, as the places where the lot could also have gone, even though the records
  // of those alternatives are released here.
  info_.SetAltStepArrivalInfo(1, -1, 50, 105, 5, {31, 32, -1, -1}, 205, 25, T0 + 10);
  EXPECT_EQ(lot.stat_var_value_ids_, (std::array<int32_t, 4>{31, 32, -1, -1}));
  // The values count the lot from its move, 8's too.
  EXPECT_EQ(lot.other_places_.Ids(AltPlaceList::VALUE_1), (std::vector<int32_t>{33, 34, 35}));
  EXPECT_TRUE(lot.other_places_.Ids(AltPlaceList::VALUE_1 + 1).empty());
  // 50 is the chosen group. The groups, recipes and work centres count the
  // lot from its arrival: 8's never did, and are not listed.
  EXPECT_EQ(lot.other_places_.Ids(AltPlaceList::EQPT_GROUP), (std::vector<int32_t>{7}));
  EXPECT_EQ(lot.other_places_.Ids(AltPlaceList::RECIPE), (std::vector<int32_t>{106, 107}));
  EXPECT_EQ(lot.other_places_.Ids(AltPlaceList::WORK_CENTER),
            (std::vector<int32_t>{206, 207}));
  EXPECT_EQ(info_.GetStepRecordsInUse(), 1u);
}

TEST_F(LotInfoTest, LoadAndProcessSpans) {
  Register(1, "L1");
  Move(1, 5, T0);
  info_.SetArrivalInfo(1, -1, 5, "S5", "SS1", "A5", T0 + 10);
  info_.SetAltStepArrivalInfo(1, -1, 5, 105, 5, NO_VALUES, 205, 25, T0 + 20);
  const StepStatInfo& step = *info_.GetLotStatInfo(1)->curstepinfo_;
  info_.SetStartLoadTime(1, T0 + 50);
  // The queue is 50 - 10 = 40 s: it runs from the arrival to the start of the load. The end of
  // queue at +20, when the lot was picked, does not cut it short.
  EXPECT_EQ(step.queue_time_, 40);
  // A completion at or before the load start is ignored and leaves the start in place, so the
  // completion at +70 still counts its full 20 s. A negative span would otherwise take time off
  // the total.
  info_.SetCompleteLoadTime(1, T0 + 50);  // a span of 0 adds nothing
  info_.SetCompleteLoadTime(1, T0 + 45);
  EXPECT_EQ(step.load_time_, 0);
  info_.SetCompleteLoadTime(1, T0 + 70);
  EXPECT_EQ(step.load_time_, 20);
  info_.SetStartProcessInfo(1, "EQ1", "RT1", T0 + 100, 1);
  EXPECT_TRUE(info_.GetLotStatInfo(1)->earliest_start_);
  EXPECT_EQ(step.eqpt_name_.Str(), "EQ1");
  // Each interval counts from the process start at +100, not from the interval before: 30 and then
  // 50, together 80. Nor do the intervals move that start, since the processing measured below is
  // the whole 400 - 100 = 300 s.
  info_.SetCompleteIntervalTime(1, T0 + 130);
  info_.SetCompleteIntervalTime(1, T0 + 150);
  EXPECT_EQ(step.interval_time_, 30 + 50);
  info_.SetCompleteProcessTime(1, T0 + 400);
  EXPECT_EQ(step.process_time_, 300);
  EXPECT_EQ(step.complete_process_time_, T0 + 400);
}

TEST_F(LotInfoTest, RejoinKeepsASinglePendingRecordAndReleasesMore) {
  for (int others : {1, 2}) {
    SCOPED_TRACE(others);
    LotInfo info(folder_.Path());
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, T0 + DAY, 25,
                       false, 4, 1.0);
    auto move = [&](int32_t alt) {
      info.SetNextEqptGroupInfo(1, 1, -1, alt, alt, 0, alt, alt, NO_VALUES, alt, 4, "EG", "R",
                                "S" + std::to_string(alt), "SS", "A", "RC", "V1", "V2", "V3", "",
                                "WC", "ST", 25, T0, alt);
    };
    move(5);
    info.SetAltStepArrivalInfo(1, -1, 5, 5, 5, NO_VALUES, 5, 20, T0 + 10);
    for (int i = 0; i < others; ++i) move(10 + i);
    // One other pending record stays beside the one the lot comes back to, which makes two; when
    // there are two others both are released and the lot's own is left alone. The returned record
    // keeps its names and the 20 wafers given at the end of queue, not the 25 of the move.
    info.SetRejoinQueueInfo(1, 5, T0 + 50);
    const LotStatInfo& lot = *info.GetLotStatInfo(1);
    EXPECT_EQ(lot.curstepinfo_, nullptr);
    EXPECT_EQ(lot.pending_steps_.Size(), others == 1 ? 2u : 1u);
    const StepStatInfo& back = *lot.pending_steps_.Find(5);
    EXPECT_EQ(back.step_name_.Str(), "S5");
    EXPECT_EQ(back.stage_name_.Str(), "ST");
    EXPECT_EQ(back.wafer_qty_, 20);
    EXPECT_EQ(back.arrival_time_, T0 + 50);
    // The lot is back in the queue, so the time at which it started to wait for its load is
    // cleared; the next end of queue sets it again.
    EXPECT_EQ(back.start_wait_operator_time_, 0);
    EXPECT_EQ(info.GetStepRecordsInUse(), lot.pending_steps_.Size());
  }
}

// The statistics start at T0. A lot sent back to its queue keeps its travel,
// queue, finished load and holds; the work undone and the time since its
// last counted span up to the rejoin join its queue, never from before the
// start nor from within its hold (40 seconds from its arrival). Worked to
// its unload afterwards, its samples add up to the step.
TEST_F(LotInfoTest, RejoinKeepsTheStepsTimesAndCountsUndoneWorkAsQueue) {
  struct Case {
    const char* name;
    int64_t move_out, arrival;  // the arrival as raised to the start
    int64_t start_load, complete_load, start_process;  // 0: never reached
    int64_t rejoin;
    int64_t travel, queue, load, arrival_after;
    bool window_only;  // everything inside the window: the samples add up
  };
  // In the first case the hold ends at +340 and the load starts at +400, which gives 60 s of
  // queue; processing from +430 was broken off at +700, and those 270 s join it. Loaded before the
  // start and sent back at +100, the lot counts from T0, less the 40 s of hold: 60 s. Sent back
  // before the start, it counts no queue and its arrival becomes T0.
  const Case cases[] = {
      {"processing interrupted", T0, T0 + 300, T0 + 400, T0 + 430, T0 + 430, T0 + 700, 300,
       60 + 270, 30, T0 + 700, true},
      {"load cut short", T0, T0 + 300, T0 + 400, 0, 0, T0 + 420, 300, 60 + 20, 0, T0 + 420, true},
      {"chosen, not loaded yet", T0, T0 + 300, 0, 0, 0, T0 + 350, 300, 10, 0, T0 + 350, true},
      {"loaded before the start", T0 - 1000, T0, T0 - 300, T0 - 270, T0 - 270, T0 + 100, 1000, 60,
       30, T0 + 100, false},
      {"sent back before the start", T0 - 1000, T0, T0 - 300, T0 - 270, T0 - 270, T0 - 100, 1000,
       0, 30, T0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LotInfo info(folder_.Path());
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0 - 2000, T0,
                       T0 + DAY, 25, true, 4, 1.0);
    info.SetNextEqptGroupInfo(1, 1, -1, 5, 5, 0, 5, 5, NO_VALUES, 5, 4, "EG", "R", "S5", "SS", "A",
                              "RC", "V1", "V2", "V3", "", "WC", "ST", 25, c.move_out, 3);
    // Not the lot's first step: its move-out stays.
    info.SetSkipStepInfo(1);
    info.SetArrivalInfo(1, -1, 5, "S5", "SS", "A", c.arrival);
    info.SetStartHoldInfo(1, -1, 5, c.arrival);
    info.SetEndHoldInfo(1, -1, 5, c.arrival + 40);
    // The end of queue may not come after the load. In the two cases loaded before the start, the
    // arrival was raised to T0 while the load began at T0 - 300, so the load start is taken
    // instead of the arrival plus 50 s.
    const int64_t chosen =
        c.start_load != 0 ? std::min(c.arrival + 50, c.start_load) : c.arrival + 50;
    info.SetAltStepArrivalInfo(1, -1, 5, 5, 5, NO_VALUES, 5, 25, chosen);
    if (c.start_load != 0) info.SetStartLoadTime(1, c.start_load);
    if (c.complete_load != 0) info.SetCompleteLoadTime(1, c.complete_load);
    if (c.start_process != 0) info.SetStartProcessInfo(1, "EQ1", "NULL", c.start_process, 0);
    info.SetRejoinQueueInfo(1, 5, c.rejoin);

    const LotStatInfo& lot = *info.GetLotStatInfo(1);
    const StepStatInfo& back = *lot.pending_steps_.Find(5);
    EXPECT_EQ(back.travel_time_, c.travel);
    EXPECT_EQ(back.queue_time_, c.queue);
    EXPECT_EQ(back.load_time_, c.load);
    EXPECT_EQ(back.hold_time_, 40);
    // The work begun before the rejoin will be done again from its start. It has moved into the
    // queue time, so leaving it here as well would count those seconds twice.
    EXPECT_EQ(back.process_time_, 0);
    EXPECT_EQ(back.arrival_time_, c.arrival_after);
    EXPECT_EQ(back.moveoutpreoptime_, c.move_out);
    EXPECT_EQ(back.hold_end_time_, 0);  // a queue after the rejoin starts there

    // The second pass starts from the rejoin, or from the start of the statistics when the rejoin
    // lies before it. The load follows 20 s after that moment, which is the 20 added to the queue
    // below.
    const int64_t again = std::max(c.rejoin, T0) + 10;
    info.SetAltStepArrivalInfo(1, -1, 5, 5, 5, NO_VALUES, 5, 25, again);
    info.SetStartLoadTime(1, again + 10);
    info.SetCompleteLoadTime(1, again + 40);
    info.SetStartProcessInfo(1, "EQ1", "NULL", again + 40, 0);
    info.SetCompleteProcessTime(1, again + 640);
    info.SetStartUnloadTime(1, again + 640);
    info.SetCompleteUnLoadTime(1, "S5", again + 640, 4);
    EXPECT_EQ(lot.travel_samples_.Sum(), c.travel);
    EXPECT_EQ(lot.queue_samples_.Sum(), c.queue + 20);  // from the rejoin to the new load
    EXPECT_EQ(lot.load_samples_.Sum(), c.load + 30);
    EXPECT_EQ(lot.process_samples_.Sum(), 600);
    EXPECT_EQ(lot.hold_samples_.Sum(), 40);
    // In the first case the lot is finished at +1350, and its samples are 300 travel, 350 queue,
    // 40 hold, 60 load and 600 processing, again 1350. The two cases that begin before the window
    // keep travel or load from before it, so for them the sum does not match and is not checked.
    if (c.window_only) {
      EXPECT_EQ(lot.travel_samples_.Sum() + lot.queue_samples_.Sum() + lot.hold_samples_.Sum() +
                    lot.load_samples_.Sum() + lot.process_samples_.Sum(),
                again + 640 - c.move_out);
    }
  }
}

// A lot sent from its previous step at T0 arrives at T0 + 100. Held at the
// step, it queues from the end of its hold: the hold is its hold time, not
// its queue time as well, so that a loaded lot's spans add up to its step.
// A hold that ended before the arrival takes nothing off the queue. A lot
// still waiting at the end of the run (T0 + 1000) has queued since its
// hold ended, and not at all while still held.
TEST_F(LotInfoTest, ALotHeldAtItsStepQueuesFromTheEndOfItsHold) {
  struct Case {
    const char* name;
    int64_t hold_start, hold_end;  // after T0; 0: none, or (the end) still held
    int64_t load;                  // after T0; 0: still waiting at the end of the run
    int64_t queue, hold;
  };
  // Held from +100 to +160 and loaded at +400, the lot queues 240 s. With its hold over before the
  // arrival it queues the full 300. Still waiting at the end it has queued from +160 to +1000, 840
  // s, and still held it has 900 s of hold and no queue.
  const Case cases[] = {
      {"never held", 0, 0, 400, 300, 0},
      {"held from its arrival, then loaded", 100, 160, 400, 240, 60},
      {"held before its arrival", 20, 50, 400, 300, 30},
      {"waiting after its hold at the end of the run", 100, 160, 0, 840, 60},
      {"still held at the end of the run", 100, 0, 0, 0, 900},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LotInfo info(folder_.Path());
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, T0 + DAY, 25,
                       false, 4, 1.0);
    info.SetNextEqptGroupInfo(1, 1, -1, 5, 5, 0, 5, 5, NO_VALUES, 5, 4, "EG", "R", "S5", "SS", "A",
                              "RC", "V1", "V2", "V3", "", "WC", "ST", 25, T0, 3);
    info.SetSkipStepInfo(1);  // not the lot's first step: its move-out stays
    if (c.hold_start != 0) info.SetStartHoldInfo(1, -1, 5, T0 + c.hold_start);
    // The calls are made in the order of their times. A hold begun before the arrival ends before
    // it too and is closed here, while one that starts at the arrival can only be closed after the
    // arrival has been recorded.
    if (c.hold_start != 0 && c.hold_start < 100 && c.hold_end != 0)
      info.SetEndHoldInfo(1, -1, 5, T0 + c.hold_end);
    info.SetArrivalInfo(1, -1, 5, "S5", "SS", "A", T0 + 100);
    if (c.hold_start >= 100 && c.hold_end != 0) info.SetEndHoldInfo(1, -1, 5, T0 + c.hold_end);
    LotStatInfo& lot = *info.GetLotStatInfo(1);
    // This is the step the end of the run takes for a lot it still finds in the fab: the open span
    // is counted up to the given end and handed to the samples, as the unload would do.
    if (c.load == 0) {
      info.CloseUnfinishedLot(lot, T0 + 1000);
    } else {
      const int64_t load = T0 + c.load;
      info.SetAltStepArrivalInfo(1, -1, 5, 5, 5, NO_VALUES, 5, 25, load - 10);
      info.SetStartLoadTime(1, load);
      info.SetCompleteLoadTime(1, load + 30);
      info.SetStartProcessInfo(1, "EQ1", "NULL", load + 30, 0);
      info.SetCompleteProcessTime(1, load + 630);
      info.SetStartUnloadTime(1, load + 630);
      info.SetCompleteUnLoadTime(1, "S5", load + 630, 4);
      // A hold before the arrival falls within the travel: 20 to 50 lies inside 0 to 100, so its
      // 30 s are in both columns and the sum would be 30 s above the step's cycle. That case is
      // left out; for the others the spans follow on from one another.
      if (c.hold_start == 0 || c.hold_start >= 100) {
        EXPECT_EQ(lot.travel_samples_.Sum() + lot.queue_samples_.Sum() + lot.hold_samples_.Sum() +
                      lot.load_samples_.Sum() + lot.process_samples_.Sum(),
                  lot.step_cycle_samples_.Last());
      }
    }
    // Even the lot still on hold at the end gives one queue sample, of 0, so the number of samples
    // matches the number of steps.
    EXPECT_EQ(lot.queue_samples_.Count(), 1);
    EXPECT_EQ(lot.queue_samples_.Sum(), c.queue);
    EXPECT_EQ(lot.hold_samples_.Sum(), c.hold);
    EXPECT_EQ(lot.travel_samples_.Sum(), 100);
  }
}

TEST_F(LotInfoTest, RegisteringAgainRefreshesAndKeepsNameAndWafers) {
  info_.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0 - 100, T0, T0 + DAY,
                      25, true, 4, 1.0);
  LotStatInfo& lot = *info_.GetLotStatInfo(1);
  EXPECT_EQ(lot.stat_start_time_, T0);  // raised: released before the window
  // The lot has lost 5 wafers and its row has been written. The second registration must leave the
  // wafers it carries alone and change the number it started with, from 25 to 24.
  lot.curr_wafer_qty_ = 20;
  lot.written_ = true;
  // The id alone decides whether a lot is known; the different name does not make it a new one.
  // The record is updated in place, which is why the reference taken above still shows the result.
  info_.InsertLotInfo(1, 4, "OTHER", "FAB2", "P2", "PG3", "PG4", "Engineering", T0 - 50, T0,
                      T0 + 2 * DAY, 24, true, 7, 2.0);
  EXPECT_EQ(lot.lot_name_, "L1");
  EXPECT_EQ(lot.curr_wafer_qty_, 20);
  EXPECT_EQ(lot.start_wafer_qty_, 24);
  EXPECT_EQ(lot.product_name_.Str(), "P2");
  EXPECT_EQ(lot.lot_type_name_.Str(), "Engineering");
  EXPECT_EQ(lot.lot_type_id_, 4);
  EXPECT_EQ(lot.fab_start_time_, T0 - 50);
  EXPECT_EQ(lot.stat_start_time_, T0 - 50);  // not raised on a refresh
  EXPECT_EQ(lot.mask_layer_, 7);
  // Clearing the mark lets the end of the run write the lot again. A lot that goes on as another
  // product needs that, as its first row was for the product before.
  EXPECT_FALSE(lot.written_);
}

// ---------------------------------------------------------------- messages

TEST_F(LotInfoTest, UnknownLotsPrintTheirMessageOrNothing) {
  struct Case {
    const char* what;
    std::function<void(LotInfo&)> call;
    const char* message;
  };
  // Each call names a lot that was never registered and must return without touching anything.
  // Those with an empty message are silent on purpose of the contract checked here, so the texts
  // are compared whole, including their uneven spacing.
  const std::vector<Case> cases = {
      {"move",
       [](LotInfo& i) {
         i.SetNextEqptGroupInfo(9, 1, -1, 1, 1, 0, 1, 1, NO_VALUES, 1, 4, "", "", "", "", "", "",
                                "", "", "", "", "", "", 1, T0, 1);
       },
       "Trace Management [Lot Info] SetNextEqptGroupInfo : Lotid cannot be found in the list: 9\n"},
      {"arrival", [](LotInfo& i) { i.SetArrivalInfo(9, -1, 1, "S", "SS", "A", T0); },
       "Trace Management [Lot Info] Set Arrival Info : Lotid cannot be found in the list: 9\n"},
      {"rejoin", [](LotInfo& i) { i.SetRejoinQueueInfo(9, 1, T0); },
       "Trace Management [Lot Info] Set Rejoin Queue Info : Lotid cannot be found in the list: "
       "9\n"},
      {"start load", [](LotInfo& i) { i.SetStartLoadTime(9, T0); },
       "Trace Management [Lot Info] SetStartLoadTime : Lotid cannot be found in the list: 9\n"},
      {"complete load", [](LotInfo& i) { i.SetCompleteLoadTime(9, T0); },
       "Trace Management [Lot Info] SetCompleteLoadTime : Lotid cannot be found in the list: 9\n"},
      {"start process", [](LotInfo& i) { i.SetStartProcessInfo(9, "E", "R", T0, 0); },
       "Trace Management [Lot Info] Set Start Process Info : Lotid cannot be found in the list: "
       "9\n"},
      {"interval", [](LotInfo& i) { i.SetCompleteIntervalTime(9, T0); },
       "Trace Management [Lot Info]SetCompleteIntervalTime : Lotid cannot be found in the list: "
       "9\n"},
      {"complete process", [](LotInfo& i) { i.SetCompleteProcessTime(9, T0); },
       "Trace Management [Lot Info] Set Complete Process Info : Lotid cannot be found in the list: "
       "9\n"},
      {"start unload", [](LotInfo& i) { i.SetStartUnloadTime(9, T0); },
       "Trace Management [Lot Info] Set Start Unload Info : Lotid cannot be found in the list: "
       "9\n"},
      {"complete unload", [](LotInfo& i) { i.SetCompleteUnLoadTime(9, "S", T0, 1); },
       "Trace Management [Lot Info] Set Complete Unload Info : Lotid cannot be found in the list: "
       "9\n"},
      {"start hold", [](LotInfo& i) { i.SetStartHoldInfo(9, -1, 1, T0); },
       "Trace Management [Lot Info] Set Start Hold Info : Lotid cannot be found in the list: 9\n"},
      {"end hold", [](LotInfo& i) { i.SetEndHoldInfo(9, -1, 1, T0); },
       "Trace Management [Lot Info] Set End Hold Info : Lotid cannot be found in the list: 9\n"},
      {"rework step", [](LotInfo& i) { i.SetCompleteReworkStepInfo(9); },
       "Trace Management [Lot Info] SetCompleteReworkStepInfo : Lotid cannot be found in the list: "
       "9\n"},
      {"window start", [](LotInfo& i) { i.SetStartTimeWindowMvout(9, 1, 1, 0, T0, 60); },
       "Trace Management [Lot Info] SetStartTimeWindowMvout : Lotid cannot be found in the list: "
       "9\n"},
      {"window close", [](LotInfo& i) { i.MarkTimeWindowMvout(9, 1); },
       "Trace Management [Lot Info] SetStartTimeWindowMvout : Lotid cannot be found in the list: "
       "9\n"},
      {"second lot", [](LotInfo& i) { i.SetArrivalInfo(1, 9, 1, "S", "SS", "A", T0); },
       "Trace Management [Lot Info] Set Arrival Info : Lotid cannot be found in the list: 1\n"},
      {"end of queue",
       [](LotInfo& i) { i.SetAltStepArrivalInfo(9, -1, 1, 1, 1, NO_VALUES, 1, 1, T0); }, ""},
      {"partial", [](LotInfo& i) { i.SetPartialCompleteInfo(9, T0); }, ""},
      {"skip", [](LotInfo& i) { i.SetSkipStepInfo(9); }, ""},
      {"split", [](LotInfo& i) { i.SetSplitLotInfo(9, -1, 1, 5); }, ""},
      {"merge", [](LotInfo& i) { i.SetMergeLotInfo(9, 1, 5); }, ""},
      {"rework", [](LotInfo& i) { i.SetReworkInfo(9); }, ""},
      {"scrap", [](LotInfo& i) { i.SetScrappedLotInfo(9, 5, T0); }, ""},
      {"permanent split",
       [](LotInfo& i) {
         i.SetPermanentSplitInfo(10, 9, 1, 1, 0, 1, 1, "", "", "", "", "", "", "", "", "", "", "",
                                 5, T0, 1);
       },
       ""},
      {"kanban",
       [](LotInfo& i) {
         i.AddKanban(9, "K");
         i.SetReleaseKanban(9, "K");
       },
       ""},
      {"remove", [](LotInfo& i) { i.RemoveLot(9); }, ""},
  };
  // One real lot is present so that a call reaching the wrong lot would have something to change.
  // The case with a second id names lot 1 first and 9 second, and is not found although lot 1
  // exists: a second id other than -1 is the one looked up.
  Register(1, "L1");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Printed([&] { c.call(info_); }), c.message);
  }
  // After all the calls there is still one lot, and not one step record has been created, so a
  // call for an unknown lot does not take a record from the pool before it looks the lot up.
  EXPECT_EQ(info_.GetLotCount(), 1u);
  EXPECT_EQ(info_.GetStepRecordCount(), 0u);
}

TEST_F(LotInfoTest, MissingStepRecordsPrintTheirMessages) {
  Register(1, "L1");
  struct Case {
    const char* what;
    std::function<void(LotInfo&)> call;
    const char* message;
  };
  // The lot exists but has been sent nowhere, so each call finds it and then misses its step. The
  // end of hold is called with 7 and 1: lot 7 does not exist, and the message about lot 1 shows
  // that the second id was used.
  const std::vector<Case> cases = {
      {"rejoin", [](LotInfo& i) { i.SetRejoinQueueInfo(1, 1, T0); },
       "Trace Management [Lot Info] Set Rejoin Queue Info : Lot current step is NULL for lot id "
       "1\n"},
      {"start load", [](LotInfo& i) { i.SetStartLoadTime(1, T0); },
       "Trace Management [Lot Info]: Start Load Time: Cur Arrival Step is undefined for lotid: "
       "1\n"},
      {"complete load", [](LotInfo& i) { i.SetCompleteLoadTime(1, T0); },
       "Trace Management [Lot Info] SetCompleteLoadTime : curstepinfo is null: 1\n"},
      {"start process", [](LotInfo& i) { i.SetStartProcessInfo(1, "E", "R", T0, 0); },
       "Trace Management [Lot Info]: Start Process Time: Cur Arrival Step is undefined for lotid: "
       "1\n"},
      {"interval", [](LotInfo& i) { i.SetCompleteIntervalTime(1, T0); },
       "Trace Management [Lot Info] SetCompleteIntervalTime : curstepinfo is null: 1\n"},
      {"complete process", [](LotInfo& i) { i.SetCompleteProcessTime(1, T0); },
       "Trace Management [Lot Info] SetCompleteProcessTime : curstepinfo is null: 1\n"},
      {"start unload", [](LotInfo& i) { i.SetStartUnloadTime(1, T0); },
       "Trace Management [Lot Info] SetStartUnloadTime : curstepinfo is null: 1\n"},
      {"complete unload", [](LotInfo& i) { i.SetCompleteUnLoadTime(1, "S4", T0, 1); },
       "Trace Management [Lot Info]: SetCompleteUnLoadTime: curstepinfo IS NULL1 at stepS4\n"},
      {"end hold", [](LotInfo& i) { i.SetEndHoldInfo(7, 1, 3, T0); },
       "Trace Management [Lot Info] Set End Hold Info : Alt Step ID : 3For LOT ID: 1\n"},
      {"start hold", [](LotInfo& i) { i.SetStartHoldInfo(1, -1, 3, T0); }, ""},
  };
  // The calls act on the same lot one after another, so their order matters to the state checked
  // afterwards: the unload comes after the load and process calls, and the two holds that follow
  // it do not change the state.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Printed([&] { c.call(info_); }), c.message);
  }
  // The load still counts as started, the unload as done.
  EXPECT_EQ(info_.GetLotStatInfo(1)->step_state_, LotStatInfo::STEP_UNLOADED);

  // A current step whose times were never set.
  Printed([&] { info_.SetAltStepArrivalInfo(1, -1, 1, 1, 1, NO_VALUES, 1, 25, T0); });
  EXPECT_EQ(Printed([&] { info_.SetCompleteLoadTime(1, T0); }),
            "Trace Management [Lot Info] SetCompleteLoadTime : startloadtime_ is null: 1\n");
  EXPECT_EQ(
      Printed([&] { info_.SetCompleteIntervalTime(1, T0); }),
      "Trace Management [Lot Info] SetCompleteIntervalTime : stack_process_time_ is null: 1\n");
  EXPECT_EQ(
      Printed([&] { info_.SetCompleteProcessTime(1, T0); }),
      "Trace Management [Lot Info] SetCompleteProcessTime : stack_process_time_ is null: 1\n");
  // Cleared by hand so that the unload finds two times missing at once. It reports both, goes on,
  // and then meets the step name "NULL", which adds the third message in place of a row.
  info_.GetLotStatInfo(1)->curstepinfo_->moveoutpreoptime_ = 0;
  EXPECT_EQ(
      Printed([&] { info_.SetCompleteUnLoadTime(1, "S4", T0, 1); }),
      "Trace Management [Lot Info]: SetCompleteUnLoadTime: startunloadtime_ IS NULL1 at stepS4\n"
      "Trace Management [Lot Info]: SetCompleteUnLoadTime: moveoutpreoptime_ IS NULL1 at stepS4\n"
      "[Lot Stat] ProcessLotEventRecord L1\n");
}

// ---------------------------------------------------------------- holds, splits, scrap, rework

TEST_F(LotInfoTest, SplitAndMergeMoveTheSplitOffPart) {
  Register(1, "L1");
  const LotStatInfo& lot = *info_.GetLotStatInfo(1);
  Move(1, 5, T0);
  info_.SetArrivalInfo(1, -1, 5, "S5", "SS1", "A5", T0 + 10);
  // The last argument is the number of wafers that stay, not the number split off: of 25 wafers 10
  // remain at the pending step and 15 go to a copy of its record, which takes over the arrival
  // time.
  info_.SetSplitLotInfo(1, -1, 5, 10);
  ASSERT_NE(lot.split_off_steps_.Find(5), nullptr);
  EXPECT_EQ(lot.split_off_steps_.Find(5)->wafer_qty_, 15);
  EXPECT_EQ(lot.split_off_steps_.Find(5)->arrival_time_, T0 + 10);
  EXPECT_EQ(lot.pending_steps_.Find(5)->wafer_qty_, 10);
  EXPECT_EQ(lot.split_off_parts_, 1);
  EXPECT_EQ(info_.GetStepRecordsInUse(), 2u);

  info_.SetSplitLotInfo(1, -1, 5, 4);  // a part is already split off at this step
  // The second split counts and lowers the pending wafers to 4, but the part of 15 already stored
  // at this step is kept as it was. The copy made for the new part must go back to the pool, so
  // two records stay in use.
  EXPECT_EQ(lot.split_count_, 2);
  EXPECT_EQ(lot.split_off_parts_, 2);
  EXPECT_EQ(lot.pending_steps_.Find(5)->wafer_qty_, 4);
  EXPECT_EQ(info_.GetStepRecordsInUse(), 2u);  // the unstored copy was never kept

  info_.SetSplitLotInfo(1, -1, 77, 4);  // nothing pending there: only the count
  EXPECT_EQ(lot.split_count_, 3);
  EXPECT_EQ(lot.split_off_parts_, 2);

  // The held-aside wafers run on as the lot: their part is given back.
  info_.SetMergeLotInfo(1, 5, 15);
  EXPECT_TRUE(lot.split_off_steps_.Empty());
  // The merge gives back the one part that is stored, and with none left the number of parts is 0,
  // although two splits had raised it to 2. The pending step keeps its 4 wafers; the merge does
  // not add the 15 to them.
  EXPECT_EQ(lot.split_off_parts_, 0);
  EXPECT_EQ(lot.pending_steps_.Find(5)->wafer_qty_, 4);
  EXPECT_EQ(info_.GetStepRecordsInUse(), 1u);
}

// The merge is marked at the merge step, not at the step the wafers were
// split off at: the part is found by its wafers, else the first is taken.
TEST_F(LotInfoTest, AMergeAtAnotherStepFindsThePartByItsWafers) {
  struct Case {
    const char* name;
    int32_t mergeWafers;
    int32_t leftAt;  // the step whose part is left
  };
  // Step 5 keeps 15 of 25 wafers and step 6 keeps 5, so the parts are 10 and 20. The merge is made
  // at step 9, where no part lies: 10 finds the part of step 5, 20 that of step 6, and 7 finds
  // none and takes the first, that of step 5.
  for (const Case& c : {Case{"the part of 10 wafers", 10, 6}, Case{"the part of 20 wafers", 20, 5},
                        Case{"no part of 7 wafers", 7, 6}}) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    LotInfo info(folder.Path());
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, T0 + DAY, 25,
                       false, 4, 1.0);
    for (auto [step, kept] : {std::pair{5, 15}, std::pair{6, 5}}) {
      info.SetNextEqptGroupInfo(1, 1, -1, step, step, -1, step, step, NO_VALUES, step, 4, "EG",
                                "R1", "S", "SS", "A", "RC", "V1", "V2", "V3", "", "WC", "NULL", 25,
                                T0, step);
      info.SetSplitLotInfo(1, -1, step, kept);  // parts of 10 and then 20 wafers
    }
    const LotStatInfo& lot = *info.GetLotStatInfo(1);
    ASSERT_EQ(lot.split_off_steps_.Size(), 2u);
    info.SetMergeLotInfo(1, 9, c.mergeWafers);
    ASSERT_EQ(lot.split_off_steps_.Size(), 1u);
    EXPECT_NE(lot.split_off_steps_.Find(c.leftAt), nullptr);
    EXPECT_EQ(lot.split_off_parts_, 1);
  }
}

TEST_F(LotInfoTest, PermanentSplitsAreNamedByOneRunWideCounter) {
  Register(1, "L1", 25);
  Register(2, "L2", 10);
  auto split = [&](int32_t newLot, int32_t source, int32_t wafers) {
    info_.SetPermanentSplitInfo(newLot, source, 50, 5, 0, 6, 7, "EG", "R", "S", "SS", "A", "RC",
                                "V1", "V2", "V3", "PEG", "WC", wafers, T0 + 30, 6);
  };
  split(11, 1, 5);
  split(12, 2, 10);  // all of the source's wafers: the source keeps its count
  split(11, 2, 3);   // the id exists: the first record stays, the counter moves on
  split(13, 1, 2);
  // A name is the source's name with the counter behind it. The third split was dropped because
  // lot 11 existed, yet it used up number 2, so lot 13, the second split from L1, is L1_3.
  EXPECT_EQ(info_.GetLotStatInfo(11)->lot_name_, "L1_0");
  EXPECT_EQ(info_.GetLotStatInfo(12)->lot_name_, "L2_1");
  EXPECT_EQ(info_.GetLotStatInfo(13)->lot_name_, "L1_3");
  // Lot 1 gave 5 and 2 wafers and has 18 left. Lot 2 kept its 10 when all of them were split off,
  // and the split whose new lot was dropped still took its 3, which leaves 7.
  EXPECT_EQ(info_.GetLotStatInfo(1)->curr_wafer_qty_, 25 - 5 - 2);
  EXPECT_EQ(info_.GetLotStatInfo(2)->curr_wafer_qty_, 10 - 3);

  const LotStatInfo& lot = *info_.GetLotStatInfo(11);
  EXPECT_EQ(lot.start_wafer_qty_, 5);
  EXPECT_EQ(lot.curr_wafer_qty_, 5);
  EXPECT_EQ(lot.product_name_.Str(), "P1");
  EXPECT_EQ(lot.cur_step_id_, 5);
  // The new lot starts at the step with its move-out and arrival both at the time of the split, so
  // it shows no travel of its own. The kind of lot and product come from the source, the step's
  // names from the call.
  const StepStatInfo& step = *lot.pending_steps_.Find(6);
  EXPECT_EQ(step.moveoutpreoptime_, T0 + 30);
  EXPECT_EQ(step.arrival_time_, T0 + 30);
  EXPECT_EQ(step.product_eg_name_.Str(), "PEG");
  EXPECT_EQ(step.work_center_id_, -1);
  EXPECT_EQ(step.stage_name_.Str(), "NULL");
  EXPECT_EQ(info_.GetStepRecordsInUse(), 3u);  // the dropped split kept no record
}

TEST_F(LotInfoTest, ScrapReworkAndSkip) {
  Register(1, "L1", 25);
  const LotStatInfo& lot = *info_.GetLotStatInfo(1);
  info_.SetScrappedLotInfo(1, 5, T0);
  EXPECT_EQ(lot.curr_wafer_qty_, 20);
  EXPECT_FALSE(lot.scrapped_);
  // The scrapped mark depends on no wafers being left: after the first 5 of 25 the lot goes on
  // with 20, and scrapping those 20 reaches 0 and sets both the mark and the time.
  info_.SetScrappedLotInfo(1, 20, T0 + 10);  // exactly the rest
  EXPECT_EQ(lot.curr_wafer_qty_, 0);
  EXPECT_TRUE(lot.scrapped_);
  EXPECT_EQ(lot.scrap_time_, T0 + 10);

  // An unload normally passes its mask layer to the lot, but a lot in rework is repeating earlier
  // steps and keeps the 4 it had. Once the rework step is complete the same call sets 9. Starting
  // the rework and completing its step together bring the count to 2.
  info_.SetReworkInfo(1);
  Printed([&] { info_.SetCompleteUnLoadTime(1, "S", T0, 9); });  // in rework: the mask layer stays
  EXPECT_EQ(lot.mask_layer_, 4);
  info_.SetCompleteReworkStepInfo(1);
  EXPECT_EQ(lot.rework_count_, 2);
  EXPECT_FALSE(lot.in_rework_);
  Printed([&] { info_.SetCompleteUnLoadTime(1, "S", T0, 9); });
  EXPECT_EQ(lot.mask_layer_, 9);
  info_.SetSkipStepInfo(1);
  EXPECT_EQ(lot.skipped_steps_, 1);
}

// ---------------------------------------------------------------- kanbans

TEST_F(LotInfoTest, KanbanNamesShowInTakenOrderAndReleaseTheFirstMatch) {
  info_.SetLotEventOutput(true, false);
  info_.SetWipOutput(true);
  Register(1, "L1");
  info_.AddKanban(1, "A");
  info_.AddKanban(1, "B");
  info_.AddKanban(1, "A");
  // Names are kept in the order they were taken and may repeat. Releasing A from A, B, A removes
  // the first A and leaves B|A; the next release of A leaves B, and taking B again gives the B|B
  // of the event row.
  info_.SetReleaseKanban(1, "A");
  Move(1, 5, T0);
  info_.SetArrivalInfo(1, -1, 5, "S5", "SS1", "A5", T0 + 10);
  const std::vector<std::string> wip = WipRows(T0 + 20);
  ASSERT_EQ(wip.size(), 1u);
  EXPECT_EQ(Cells(wip[0])[14], "B|A");
  info_.SetReleaseKanban(1, "A");
  info_.AddKanban(1, "B");
  WorkStep(1, 5, T0 + 30);
  const std::vector<std::string> rows = EventRows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(Cells(rows[0])[25], "B|B");

  Register(2, "L2");
  EXPECT_EQ(Printed([&] { info_.SetReleaseKanban(2, "C"); }), "");  // holds none
  // A lot that holds no kanban releases one silently. With at least one held, a name that does not
  // match is reported, and the list must come through unchanged.
  info_.AddKanban(2, "A");
  EXPECT_EQ(Printed([&] { info_.SetReleaseKanban(2, "C"); }),
            "Trace Management [Lot Info] SetReleaseKanban: Lotid: L2 didn't consume kanbanC\n");
  ASSERT_EQ(info_.GetLotStatInfo(2)->kanban_names_.size(), 1u);
  EXPECT_EQ(info_.GetLotStatInfo(2)->kanban_names_[0].Str(), "A");
}

// ---------------------------------------------------------------- WIP file

TEST_F(LotInfoTest, WipSnapshotShowsEveryLotInTheFabByState) {
  info_.SetWipOutput(true);
  EXPECT_EQ(folder_.Read("stat_wip.csv"), WIP_HEADER);

  Register(4, "WAITING");  // two pending alternatives, one of them on hold
  Move(4, 5, T0);
  Move(4, 6, T0);
  info_.SetStartHoldInfo(4, -1, 6, T0 + 10);
  info_.AddKanban(4, "A");
  info_.AddKanban(4, "B");
  Register(2, "PROCESSING");
  Move(2, 5, T0);
  info_.SetAltStepArrivalInfo(2, -1, 5, 105, 5, NO_VALUES, 205, 25, T0 + 10);
  info_.SetStartProcessInfo(2, "EQ", "NULL", T0 + 20, 0);
  Register(3, "UNLOADED");
  Move(3, 5, T0);
  WorkStep(3, 5, T0 + 10);
  Register(1, "SCRAPPED");
  info_.SetScrappedLotInfo(1, 25, T0);
  Register(5, "HELD_BEFORE");  // a hold that has ended
  Move(5, 5, T0);
  info_.SetStartHoldInfo(5, -1, 5, T0 + 10);
  info_.SetEndHoldInfo(5, -1, 5, T0 + 20);

  // The snapshot is stamped one second after the end of its period: an end of T0 + 3600 is written
  // as T0 + 3601.
  const std::string snapshot = TimeToString(T0 + 3601);
  const std::vector<std::string> rows = WipRows(T0 + 3600, 3);
  // The lots come by id, 2, 4 and 5, not in the order they were registered. Lot 3 has been
  // unloaded and not sent on and lot 1 has no wafers left, so neither has a row. Lot 4 has one row
  // for each pending alternative, and the hold shows at the alternative it was set for alone.
  const std::vector<std::string> expected = {
      "3," + snapshot + ",0,PROCESSING,P1,R1,S5,SS1,A5,25,V1,V2,V3,WC5,,0,,",
      "3," + snapshot + ",0,WAITING,P1,R1,S5,SS1,A5,25,V1,V2,V3,WC5,A|B,0,,",
      "3," + snapshot + ",0,WAITING,P1,R1,S6,SS1,A6,25,V1,V2,V3,WC6,A|B,1,,",
      "3," + snapshot + ",0,HELD_BEFORE,P1,R1,S5,SS1,A5,25,V1,V2,V3,WC5,,0,,",
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(LotInfoTest, WipSnapshotListsSplitOffPartsByPosition) {
  info_.SetWipOutput(true);
  Register(1, "L1");
  info_.SetNextEqptGroupInfo(1, 1, -1, 5, 5, 0, 5, 105, NO_VALUES, 205, 4, "EG", "R1", "S5", "NULL",
                             "NULL", "RC", "NULL", "NULL", "NULL", "", "NULL", "NULL", 25, T0, 5);
  Move(1, 8, T0);
  info_.SetSplitLotInfo(1, -1, 5, 20);
  info_.SetSplitLotInfo(1, -1, 8, 15);
  // Of 25 wafers 20 stay at alternative 5 and 15 at 8, so the parts split off are 5 and 10. The
  // parts come first, with Id 0 and 1 for their positions; the pending steps follow, both with Id
  // 2, the number of parts. Names of "NULL" are written here as they are.
  const std::vector<std::string> rows = WipRows(T0 + 100);
  const std::string head = "0," + TimeToString(T0 + 101) + ",";
  const std::vector<std::string> expected = {
      head + "0,L1,P1,R1,S5,NULL,NULL,5,NULL,NULL,NULL,NULL,,0,,",
      head + "1,L1,P1,R1,S8,SS1,A8,10,V1,V2,V3,WC8,,0,,",
      head + "2,L1,P1,R1,S5,NULL,NULL,20,NULL,NULL,NULL,NULL,,0,,",
      head + "2,L1,P1,R1,S8,SS1,A8,15,V1,V2,V3,WC8,,0,,",
  };
  EXPECT_EQ(rows, expected);
}

TEST_F(LotInfoTest, WipOffWritesNothingAndTheLotMoveTraceHasItsLayout) {
  Register(1, "L1");
  Move(1, 5, T0);
  info_.SetWipOutput(false);
  info_.WriteWipSnapshot(T0 + 100, 0);
  EXPECT_FALSE(folder_.Exists("stat_wip.csv"));

  // Unlike the lot event file, this one ends its header and its rows with a comma. The cells are
  // filled by position, so index 1 lands under LotID and the others stay empty.
  info_.WriteLotMoveHeader();
  LotMoveRow row;
  row.cells_[1] = "L1";
  info_.AddLotMoveRow(row);
  info_.FlushLotMoves();
  EXPECT_EQ(folder_.Read("trace_lotmove.csv"),
            "Id,LotID,RouteName,Step,Substep,AltStep,EquipmentGroup,Equipment,RecipeName,Reticle,"
            "Move,DateTime,\n,L1,,,,,,,,,,,\n");
  EXPECT_EQ(Printed([&] { info_.PrintLotCount(); }), "Lot Stat: 1\n");
}

// ---------------------------------------------------------------- step record pool

TEST_F(LotInfoTest, PoolReusesRecordsLastInFirstOutAndPoolsEachOnce) {
  StepStatInfo* first = info_.AcquireStepStatInfo();
  StepStatInfo* second = info_.AcquireStepStatInfo();
  first->step_name_ = StatText::Empty();
  first->queue_time_ = 5;
  // The records are given back as first, first, second. The last one in is handed out first, so
  // second comes back before first; had the repeated release been stored, first would be handed
  // out a second time and two steps would share one record.
  info_.ReleaseStepStatInfo(first);
  info_.ReleaseStepStatInfo(first);  // given back twice: pooled once
  info_.ReleaseStepStatInfo(second);
  EXPECT_EQ(info_.GetStepRecordsInUse(), 0u);
  EXPECT_EQ(info_.AcquireStepStatInfo(), second);
  StepStatInfo* again = info_.AcquireStepStatInfo();
  EXPECT_EQ(again, first);
  // A record is handed out in its starting state whatever its last user left in it: the names are
  // "NULL" apart from the product's equipment group, which is empty, the spans are 0 and the
  // sequence number is -1.
  EXPECT_EQ(again->step_name_.Str(), "NULL");
  EXPECT_EQ(again->product_eg_name_.Str(), "");
  EXPECT_EQ(again->queue_time_, 0);
  EXPECT_EQ(again->step_seq_nr_, -1);
  EXPECT_NE(info_.AcquireStepStatInfo(), first);  // nothing left to reuse
  // The count covers the records ever created, whether in use or pooled. Four distinct requests
  // after the first release would need more only if a returned record were not reused: two from
  // the start and one more when the pool was empty make 3.
  EXPECT_EQ(info_.GetStepRecordCount(), 3u);
}

TEST_F(LotInfoTest, RecordsStayBoundedOverALongRun) {
  // Lots pass through the fab three at a time, each revisiting its steps,
  // being moved twice to the same alternative, splitting and leaving early.
  size_t recordsAfterFirstRound = 0;
  for (int32_t round = 0; round < 200; ++round) {
    for (int32_t k = 0; k < 3; ++k) {
      const int32_t lotId = round * 3 + k;
      // Rounds lie 10000 s apart and the four visits of a round 1000 s apart. The lot ids are new
      // in each round, so nothing can be reused by id and the records can come from the pool
      // alone.
      const int64_t t = T0 + round * 10000;
      Register(lotId, "L" + std::to_string(lotId));
      for (int32_t stepNr = 0; stepNr < 4; ++stepNr) {
        Move(lotId, 5, t + stepNr * 1000);
        Move(lotId, 5, t + stepNr * 1000);  // replaces the first record
        Move(lotId, 6, t + stepNr * 1000);  // an alternative not taken
        // The split leaves a part at step 5 that is not merged before the lot leaves. Together
        // with the pending step 7 it gives RemoveLot two kinds of records to return, besides those
        // the unloads have released.
        info_.SetSplitLotInfo(lotId, -1, 5, 10);
        info_.SetArrivalInfo(lotId, -1, 5, "S5", "SS1", "A5", t + stepNr * 1000 + 10);
        WorkStep(lotId, 5, t + stepNr * 1000 + 20);
      }
      Move(lotId, 7, t + 9000);  // leaves while heading for a step
      info_.AddKanban(lotId, "K");
    }
    for (int32_t k = 0; k < 3; ++k) info_.RemoveLot(round * 3 + k);
    EXPECT_EQ(info_.GetStepRecordsInUse(), 0u);
    // The first round sets the number of records needed at once. If any path lost a single record,
    // later rounds would have to create new ones and the number would grow well before round 200.
    if (round == 0) recordsAfterFirstRound = info_.GetStepRecordCount();
  }
  EXPECT_EQ(info_.GetStepRecordCount(), recordsAfterFirstRound);
  EXPECT_EQ(info_.GetLotCount(), 0u);
}

TEST(StatTextPoolTest, EqualTextsShareOneCopy) {
  StatTextPool pool;
  const StatText a = pool.Intern("EG1");
  const StatText b = pool.Intern(std::string("EG") + "1");
  // Comparing the addresses shows that the two handles share storage; equal text alone would also
  // be true of two copies.
  EXPECT_EQ(&a.Str(), &b.Str());
  EXPECT_EQ(pool.Intern("NULL").Str(), "NULL");
  // IsNull asks whether the text is the word "NULL", which is what a default handle holds. An
  // empty text is something else, and the difference decides whether a step gets its event row.
  EXPECT_TRUE(pool.Intern("NULL").IsNull());
  EXPECT_TRUE(StatText().IsNull());
  EXPECT_FALSE(StatText::Empty().IsNull());
  EXPECT_EQ(pool.Size(), 2u);
}

// The pool remembers texts by where they lie; a buffer rewritten in place
// (a name replaced in the registry) must still get its own copy, also when
// the length stays the same.
TEST(StatTextPoolTest, TextRewrittenInPlaceGetsItsOwnCopy) {
  StatTextPool pool;
  char buffer[] = "EG1";
  const StatText first = pool.Intern(std::string_view(buffer, 3));
  buffer[2] = '2';
  // The address and the length are the same as at the first call and only the letters differ, so
  // the pool has to compare the contents before it trusts a remembered address. The earlier handle
  // reads the pool's own copy and still says EG1.
  const StatText second = pool.Intern(std::string_view(buffer, 3));
  EXPECT_EQ(first.Str(), "EG1");
  EXPECT_EQ(second.Str(), "EG2");
  EXPECT_EQ(pool.Intern(std::string_view(buffer, 2)).Str(), "EG");
  EXPECT_EQ(&pool.Intern("EG1").Str(), &first.Str());
  EXPECT_EQ(pool.Size(), 3u);
}

// Texts remembered by (space, id): a name replaced under the same id, the
// same id in another space, and ids or spaces outside the table each give
// the text they were called with, and equal texts still share one copy.
TEST(StatTextPoolTest, TextsByIdFollowTheirCurrentName) {
  StatTextPool pool;
  struct Case {
    const char* what;
    int space;
    int32_t id;
    const char* text;
  };
  // The cases run in order on one pool and build on each other: S5 is asked again, replaced by a
  // longer name and then by one of the same length. Step 4 is filled after step 5, which must
  // still give S5c afterwards. Ids and spaces beyond the table have no slot to be remembered in
  // and must still be answered.
  const Case cases[] = {
      {"first name of step 5", 3, 5, "S5"},
      {"same again", 3, 5, "S5"},
      {"step 5 renamed", 3, 5, "S5b"},
      {"renamed to the same length", 3, 5, "S5c"},
      {"id 5 in another space", 7, 5, "R5"},
      {"step 4, below a filled slot", 3, 4, "S4"},
      {"step 5 after its neighbour", 3, 5, "S5c"},
      {"negative id", 3, -1, "NULL"},
      {"id past the table", 3, StatTextPool::ID_LIMIT, "far"},
      {"space past the table", StatTextPool::ID_SPACES, 5, "odd"},
      {"negative space", -1, 5, "neg"},
      {"a text seen by id, asked by another id", 7, 9, "S4"},
  };
  for (const Case& c : cases) {
    // Each round has its own string, which may well lie where the one before it lay. A text
    // remembered by its address alone could then be mistaken for the previous one.
    const std::string text = c.text;  // a buffer of its own, as a registry's
    const StatText got = pool.InternAt(c.space, c.id, text);
    EXPECT_EQ(got.Str(), c.text) << c.what;
    EXPECT_EQ(&got.Str(), &pool.Intern(c.text).Str()) << c.what;
  }
}

// The copies lie in blocks: a handle taken before later blocks were added
// keeps reading its own name, short copy and flags included, and the text
// asked for again finds that first copy. Short and long names alternate
// across two block boundaries.
TEST(StatTextPoolTest, HandlesStayValidAcrossBlocks) {
  StatTextPool pool;
  // One text more than two full blocks makes a third block necessary. The handles are checked
  // after all texts are in, because a pool that moved its storage as it grew would leave the early
  // ones pointing at freed memory.
  const size_t count = 2 * StatTextPool::BLOCK_TEXTS + 1;
  std::vector<std::string> texts;
  std::vector<StatText> handles;
  for (size_t i = 0; i < count; ++i) {
    texts.push_back(i % 2 == 0 ? "S" + std::to_string(i)
                               : "a name longer than the copy " + std::to_string(i));
    handles.push_back(pool.Intern(texts.back()));
  }
  ASSERT_EQ(pool.Size(), count);
  for (size_t i = 0; i < count; ++i) {
    // The bytes held in the record itself are compared for short texts alone, as a longer one does
    // not fit there. Asking for the text once more must find this very record, and the size after
    // the loop shows that none was added.
    const PooledText& pooled = handles[i].Pooled();
    EXPECT_EQ(handles[i].Str(), texts[i]) << i;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(&pooled) % alignof(PooledText), 0u) << i;
    EXPECT_EQ(pooled.is_short, texts[i].size() <= PooledText::SHORT_SIZE) << i;
    if (pooled.is_short) {
      EXPECT_EQ(std::string_view(pooled.bytes, pooled.size), texts[i]) << i;
    }
    EXPECT_FALSE(handles[i].IsNull()) << i;
    EXPECT_EQ(&pool.Intern(texts[i]).Pooled(), &pooled) << i;
  }
  EXPECT_EQ(pool.Size(), count);
}

}  // namespace

// ---------------------------------------------------------------- lot file, completion, end of run

namespace {

// Totals are in minutes with two decimals. CompleteTime and TotalFabCycleTime are filled for a lot
// that has finished and stay empty for one the end of the run finds in the fab.
const char* const LOT_STAT_HEADER =
    "LotID,Id,ProductName,FabStartTime,CompleteTime,TotalFabCycleTime,TotalCycleTime,"
    "TotalProcTime,TotalQueueTime,TotalTravelTime,TotalHoldTime,TotalLoad/UnloadTime,"
    "StepCompleted,CurStep,ScrappedLot,StepSkippedCount,SplitCount,ReworkCount,StartWaferQty,"
    "CurrWaferQty,FabDueDate,CurrMaskLayer,Fab,DPML,LotType,ProductGroup,ProductGroup2,"
    "LotWeight\n";

// Columns of "stat_lot.csv" the tests read.
enum {
  // The values are positions in the header above, counted from 0. A name without a number
  // continues from the one before it, so LS_FAB_CYCLE is 5 and LS_LOAD is 11; a gap in the columns
  // has to be given a number.
  LS_LOT,
  LS_COMPLETE = 4,
  LS_FAB_CYCLE,
  LS_CYCLE,
  LS_PROC,
  LS_QUEUE,
  LS_TRAVEL,
  LS_HOLD,
  LS_LOAD,
  LS_CUR_STEP = 13,
  LS_SCRAPPED,
  LS_SPLITS = 16,
  LS_DUE = 20,
  LS_DPML = 23
};
// Columns of "stat_lotevent.csv" the tests read.
enum {
  // Counted on in the same way, the three names after EV_START_WAIT_OPERATOR are 19, 20 and 21.
  EV_EQUIPMENT = 8,
  EV_START_WAIT_OPERATOR = 18,
  EV_START_LOAD,
  EV_START_PROCESS,
  EV_COMPLETED_PROCESS,
  EV_PRODUCT_EG = 34
};

// The lot file on, every lot KPI kept.
class LotStatFileTest : public LotInfoTest {
 protected:
  LotStatFileTest() {
    // The header is written as the output is switched on, before any lot exists. The observer
    // copies each KPI, so tests can look at them after the lot has been removed.
    info_.SetLotStatOutput(true);
    info_.SetLotKpiObserver([this](const LotKpi& kpi) { kpis_.push_back(kpi); });
  }
  void RegisterAt(int32_t lotId, const std::string& name, int64_t fabStart, int64_t due = T0 + DAY,
                  int32_t maskLayer = 4) {
    info_.InsertLotInfo(lotId, 3, name, "FAB1", "P1", "PG1", "PG2", "Production", fabStart,
                        fabStart, due, 25, false, maskLayer, 1.0);
  }
  // Sent at time to alternative 1, arrived 60 s later, end of queue 40 s
  // after that.
  void QueueAt(int32_t lotId, int64_t time) {
    Move(lotId, 1, time);
    info_.SetArrivalInfo(lotId, -1, 1, "S1", "SS1", "A1", time + 60);
    info_.SetAltStepArrivalInfo(lotId, -1, 1, 101, 1, NO_VALUES, 201, 25, time + 100);
  }
  // The rows of "stat_lot.csv" after the header, split into cells.
  std::vector<std::vector<std::string>> LotRows() {
    // All rows written so far come back, also those of earlier calls, so a test that finishes lots
    // one by one looks at the last row.
    info_.FlushLotStat();
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(folder_.Read("stat_lot.csv"))) rows.push_back(Cells(line));
    EXPECT_FALSE(rows.empty());
    if (!rows.empty()) rows.erase(rows.begin());
    return rows;
  }
  // Formats seconds as the file does, so that tests can state spans in seconds: 740 becomes 12.33.
  static std::string Minutes(int64_t seconds) { return DoubleToString(seconds / 60.0); }
  // The stat_lot row, at the end of the run at T0 + 1000, of a lot that has
  // completed a step before and was sent on to step "S1" at T0; work is what
  // happened to it since.
  static std::vector<std::string> RowAtTheEnd(const std::function<void(LotInfo&)>& work) {
    ScratchFolder folder;
    LotInfo info(folder.Path());
    info.SetLotStatOutput(true);
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, 0, 25, false,
                       4, 1.0);
    // So that its arrival does not stand in for a move-out.
    info.GetLotStatInfo(1)->completed_step_count_ = 1;
    info.SetNextEqptGroupInfo(1, 1, -1, 1, 1, 0, 1, 101, NO_VALUES, 201, 4, "EG1", "R1", "S1",
                              "SS1", "A1", "RC1", "V1", "V2", "V3", "", "WC1", "NULL", 25, T0, 1);
    // The move above is dated T0, and the work is given in absolute times after it. If the work
    // sends no arrival, the lot counts as still on its way.
    work(info);
    // The end of the run writes the buffered rows out itself, so the file is read without a flush.
    // Should no row have been written, at(1) throws and the test fails there.
    info.WriteUnfinishedLots(T0 + 1000);
    return Cells(Lines(folder.Read("stat_lot.csv")).at(1));
  }

  std::vector<LotKpi> kpis_;
};

}  // namespace

TEST_F(LotStatFileTest, ALotLeavingTheFabGetsItsRowAndItsKpi) {
  EXPECT_EQ(folder_.Read("stat_lot.csv"), LOT_STAT_HEADER);
  Register(7, "LOT7");
  Move(7, 1, T0);
  info_.SetArrivalInfo(7, -1, 1, "S1", "SS1", "A1", T0 + 60);
  WorkStep(7, 1, T0 + 100);                       // loads at +200, unloaded at +1100
  info_.SetLotCompleteInfo(7, T0 + 9999, false);  // the time of completion is the last move-out
  info_.RemoveLot(7);
  EXPECT_EQ(info_.GetLotCount(), 0u);

  // In minutes: 1100 s from fab start to move-out are 18.33, 600 s of processing 10.00, 140 s of
  // queue from +60 to +200 are 2.33, 60 s of travel 1.00 and 130 s of load and unload 2.17. The
  // waits between load, process and unload are in the cycle but in no column.
  info_.FlushLotStat();
  EXPECT_EQ(folder_.Read("stat_lot.csv"),
            std::string(LOT_STAT_HEADER) + "LOT7,0,P1," + TimeToString(T0) + "," +
                TimeToString(T0 + 1100) +
                ",18.33,18.33,10.00,2.33,1.00,0.00,2.17,1,,FALSE,0,0,0,25,25," +
                TimeToString(T0 + DAY) + ",4,FAB1,,Production,PG1,PG2,1.00\n");
  ASSERT_EQ(kpis_.size(), 1u);
  const LotKpi& kpi = kpis_[0];
  EXPECT_EQ(kpi.lot_name_, "LOT7");
  EXPECT_EQ(kpi.product_name_, "P1");
  // The KPI writes its dates in ISO form, unlike the file, and its DPML is 0 where the file leaves
  // the cell empty. The durations are the same texts in both.
  EXPECT_EQ(kpi.fab_start_time_, "2023-11-14T22:13:20");
  EXPECT_EQ(kpi.fab_complete_time_, "2023-11-14T22:31:40");
  EXPECT_EQ(kpi.total_fab_cycle_time_, "18.33");
  EXPECT_EQ(kpi.total_cycle_time_, "18.33");
  EXPECT_EQ(kpi.total_proc_time_, "10.00");
  EXPECT_EQ(kpi.total_queue_time_, "2.33");
  EXPECT_EQ(kpi.total_travel_time_, "1.00");
  EXPECT_EQ(kpi.total_hold_time_, "0.00");
  EXPECT_EQ(kpi.total_load_unload_time_, "2.17");  // a 30 s load and a 100 s unload
  EXPECT_EQ(kpi.step_completed_, "1");
  EXPECT_EQ(kpi.scrapped_lot_, "FALSE");
  EXPECT_EQ(kpi.start_wafer_qty_, "25");
  EXPECT_EQ(kpi.curr_wafer_qty_, "25");
  EXPECT_EQ(kpi.fab_due_date_, "2023-11-15T22:13:20");
  EXPECT_EQ(kpi.dpml_, "0");
  EXPECT_EQ(kpi.lot_type_, "Production");
  EXPECT_EQ(kpi.product_group_, "PG1");
}

TEST_F(LotStatFileTest, DpmlCountsWholeDaysPerMaskLayerAndEmptyFiguresStayEmpty) {
  struct Case {
    const char* name;
    int64_t inFab;  // seconds from fab start to the last move-out
    int32_t maskLayer;
    int64_t due;
    const char* fabCycle;
    const char* dpml;
    const char* kpiDpml;
    const char* kpiDue;
  };
  // 164160 s are 1.9 days, of which 1 whole day counts: 1 / 2 = 0.50, and 3 days over 4 layers
  // give 0.75. Mask layer 0 must not be divided by, and half a day has no whole day, so both leave
  // the cell empty. With no time in the fab the fab cycle is empty too, while the total cycle is
  // 0.00.
  const Case cases[] = {
      {"1.9 days over 2 layers", 164160, 2, T0 + DAY, "2736.00", "0.50", "0.50",
       "2023-11-15T22:13:20"},
      {"3 days over 4 layers", 3 * DAY, 4, T0 + DAY, "4320.00", "0.75", "0.75",
       "2023-11-15T22:13:20"},
      {"mask layer 0", 164160, 0, T0 + DAY, "2736.00", "", "0", "2023-11-15T22:13:20"},
      {"less than a day", DAY / 2, 2, T0 + DAY, "720.00", "", "0", "2023-11-15T22:13:20"},
      {"moved out at its fab start, no due date", 0, 2, 0, "", "", "0", "1970-01-01T00:00:00"},
  };
  int32_t lotId = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RegisterAt(++lotId, "L", T0, c.due, c.maskLayer);
    // The move-out is set directly, in place of working a step, because the fab cycle is measured
    // up to it. The completion time passed next is five days after T0 for all cases and must not
    // show in the result.
    info_.GetLotStatInfo(lotId)->last_move_out_time_ = T0 + c.inFab;
    info_.SetLotCompleteInfo(lotId, T0 + 5 * DAY, false);
    info_.RemoveLot(lotId);
    const std::vector<std::string> row = LotRows().back();
    EXPECT_EQ(row[LS_FAB_CYCLE], c.fabCycle);
    EXPECT_EQ(row[LS_CYCLE], c.inFab == 0 ? "0.00" : c.fabCycle);
    EXPECT_EQ(row[LS_DPML], c.dpml);
    EXPECT_EQ(row[LS_DUE], c.due == 0 ? "" : TimeToString(c.due));
    ASSERT_EQ(kpis_.size(), static_cast<size_t>(lotId));
    EXPECT_EQ(kpis_.back().dpml_, c.kpiDpml);
    EXPECT_EQ(kpis_.back().total_fab_cycle_time_, c.fabCycle);
    EXPECT_EQ(kpis_.back().fab_due_date_, c.kpiDue);
  }
}

TEST_F(LotInfoTest, WithTheLotFileOffNoKpiIsPushedAndNoFileAppears) {
  std::vector<LotKpi> kpis;
  info_.SetLotKpiObserver([&](const LotKpi& kpi) { kpis.push_back(kpi); });
  // The KPI hangs on the same switch as the file, so an observer on its own receives nothing. Both
  // ways a lot can be written are tried, the completion of lot 1 and the end of the run for lot 2.
  info_.SetLotStatOutput(false);
  Register(1, "L1");
  info_.GetLotStatInfo(1)->last_move_out_time_ = T0 + 100;
  info_.SetLotCompleteInfo(1, T0 + 100, false);
  info_.RemoveLot(1);
  Register(2, "L2");
  info_.WriteUnfinishedLots(T0 + 200);
  EXPECT_TRUE(kpis.empty());
  EXPECT_FALSE(folder_.Exists("stat_lot.csv"));
}

TEST_F(LotStatFileTest, SwitchingTheLotFileOnAgainStartsItAfresh) {
  Register(1, "L1");
  info_.WriteUnfinishedLots(T0 + 100);
  EXPECT_EQ(Lines(folder_.Read("stat_lot.csv")).size(), 2u);
  info_.SetLotStatOutput(false);  // leaves the file alone
  EXPECT_EQ(Lines(folder_.Read("stat_lot.csv")).size(), 2u);
  // Switching on creates the file anew, so the row of L1 is gone. The output is therefore to be
  // set once, before the lots run, if their rows are to be kept.
  info_.SetLotStatOutput(true);
  EXPECT_EQ(folder_.Read("stat_lot.csv"), LOT_STAT_HEADER);
}

TEST_F(LotStatFileTest, TheEndOfTheRunWritesTheLotsStillInTheFabByFabStart) {
  info_.SetLotEventOutput(true, false);
  const int64_t end = T0 + 1000;
  RegisterAt(1, "QUEUED", T0 + 200);
  Move(1, 1, T0 + 200);
  info_.SetArrivalInfo(1, -1, 1, "S1", "SS1", "A1", T0 + 260);
  RegisterAt(3, "LOADING", T0 + 100);  // same fab start as lot 2: after it
  QueueAt(3, T0 + 100);
  info_.SetStartLoadTime(3, T0 + 300);
  RegisterAt(2, "PROCESSING", T0 + 100);
  QueueAt(2, T0 + 100);
  info_.SetStartLoadTime(2, T0 + 300);
  info_.SetCompleteLoadTime(2, T0 + 330);
  info_.SetStartProcessInfo(2, "EQ1", "NULL", T0 + 400, 0);
  RegisterAt(4, "SCRAPPED", T0);
  QueueAt(4, T0);
  info_.SetScrappedLotInfo(4, 25, T0 + 500);
  // A lot that finished one product of a chain keeps going: its row is
  // written at that completion, not again at the end.
  RegisterAt(5, "KEPT", T0 + 50);
  info_.GetLotStatInfo(5)->last_move_out_time_ = T0 + 600;
  info_.SetLotCompleteInfo(5, T0 + 600, true);
  info_.ResetLotStatInfo(5);

  // Closing the open steps goes through the same spans as the ordinary calls, but a lot caught
  // half way is normal here, so none of the messages about missing times may appear.
  const std::string printed = Printed([&] { info_.WriteUnfinishedLots(end); });
  EXPECT_EQ(printed, "");

  const std::vector<std::vector<std::string>> rows = LotRows();
  ASSERT_EQ(rows.size(), 5u);
  std::vector<std::string> order;
  for (const std::vector<std::string>& row : rows) order.push_back(row[LS_LOT]);
  // KEPT stands first because its row was made at its completion. The others are sorted by fab
  // start, T0 for SCRAPPED and T0 + 200 for QUEUED; lots 2 and 3 share T0 + 100 and follow by id,
  // though 3 was registered first.
  EXPECT_EQ(order,
            (std::vector<std::string>{"KEPT", "SCRAPPED", "PROCESSING", "LOADING", "QUEUED"}));
  // The open spans are counted to the end at +1000: processing from +400 gives 600 s, loading from
  // +300 gives 700 and queueing from +260 gives 740. The scrapped lot stopped at +500, so its
  // cycle is 500 s and not 1000.
  const std::vector<std::string>& scrapped = rows[1];
  EXPECT_EQ(scrapped[LS_SCRAPPED], "TRUE");
  EXPECT_EQ(scrapped[LS_CYCLE], Minutes(500));  // to the scrap
  EXPECT_EQ(scrapped[LS_COMPLETE], "");
  EXPECT_EQ(scrapped[LS_FAB_CYCLE], "");
  const std::vector<std::string>& processing = rows[2];
  EXPECT_EQ(processing[LS_PROC], Minutes(600));
  EXPECT_EQ(processing[LS_CYCLE], Minutes(900));
  EXPECT_EQ(processing[LS_CUR_STEP], "S1");
  EXPECT_EQ(processing[LS_COMPLETE], "");
  const std::vector<std::string>& loading = rows[3];
  EXPECT_EQ(loading[LS_LOAD], Minutes(700));
  EXPECT_EQ(loading[LS_PROC], "0.00");
  const std::vector<std::string>& queued = rows[4];
  EXPECT_EQ(queued[LS_QUEUE], Minutes(740));
  EXPECT_EQ(queued[LS_TRAVEL], Minutes(60));
  EXPECT_EQ(queued[LS_CUR_STEP], "S1");
  EXPECT_TRUE(kpis_.size() == 1u && kpis_[0].lot_name_ == "KEPT");  // lots in the fab push none

  // Event rows for the lots in the fab, none for the scrapped or the kept lot.
  std::vector<std::string> eventLots;
  for (const std::string& line : EventRows()) eventLots.push_back(Cells(line)[1]);
  EXPECT_EQ(eventLots, (std::vector<std::string>{"PROCESSING", "LOADING", "QUEUED"}));
}

TEST_F(LotStatFileTest, LotsWithTheSameFabStartAreWrittenByLotId) {
  // Enough lots that an order left to the sort itself would show.
  for (int32_t lotId = 1; lotId <= 60; ++lotId)
    RegisterAt(lotId, std::to_string(lotId), lotId % 2 == 0 ? T0 + 10 : T0);
  info_.WriteUnfinishedLots(T0 + 100);
  std::vector<std::string> order;
  for (const std::vector<std::string>& row : LotRows()) order.push_back(row[LS_LOT]);
  // Odd lots start at T0 and even ones 10 s later, so the order is 1, 3, up to 59 and then 2, 4,
  // up to 60.
  std::vector<std::string> expected;
  for (int32_t first : {1, 2})
    for (int32_t lotId = first; lotId <= 60; lotId += 2) expected.push_back(std::to_string(lotId));
  EXPECT_EQ(order, expected);
}

TEST_F(LotStatFileTest, AtTheEndALoadOrProcessCountsOnlyWhileItIsStillGoing) {
  struct Case {
    const char* name;
    std::function<void(LotInfo&)> work;  // after the end of queue at T0 + 100
    int64_t load, process;
  };
  // Loading from +300 to the end is 700 s, but a finished load stays at its 30 s while the lot
  // waits. Processing from +400 gives 600. When it ended at +800, 400 count, and the unload open
  // since +900 adds 100. The partly processed lot has the 100 s of its partial completion and
  // another 600, both from the same process start.
  const Case cases[] = {
      {"loading", [](LotInfo& info) { info.SetStartLoadTime(1, T0 + 300); }, 700, 0},
      {"loaded, waiting for its process start",
       [](LotInfo& info) {
         info.SetStartLoadTime(1, T0 + 300);
         info.SetCompleteLoadTime(1, T0 + 330);
       },
       30, 0},
      {"processing",
       [](LotInfo& info) {
         info.SetStartLoadTime(1, T0 + 300);
         info.SetStartProcessInfo(1, "EQ1", "NULL", T0 + 400, 0);
       },
       0, 600},
      {"processed, unloading",
       [](LotInfo& info) {
         info.SetStartLoadTime(1, T0 + 300);
         info.SetStartProcessInfo(1, "EQ1", "NULL", T0 + 400, 0);
         info.SetCompleteProcessTime(1, T0 + 800);
         info.SetStartUnloadTime(1, T0 + 900);
       },
       100, 400},
      {"partly processed",
       [](LotInfo& info) {
         info.SetStartLoadTime(1, T0 + 300);
         info.SetStartProcessInfo(1, "EQ1", "NULL", T0 + 400, 0);
         info.SetPartialCompleteInfo(1, T0 + 500);
       },
       0, 100 + 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> row = RowAtTheEnd([&](LotInfo& info) {
      info.SetArrivalInfo(1, -1, 1, "S1", "SS1", "A1", T0);
      info.SetAltStepArrivalInfo(1, -1, 1, 101, 1, NO_VALUES, 201, 25, T0 + 100);
      c.work(info);
    });
    EXPECT_EQ(row[LS_LOAD], Minutes(c.load));
    EXPECT_EQ(row[LS_PROC], Minutes(c.process));
  }
}

// A lot released at T0 queues 200 s at its first step, loads 30 s,
// processes 600 s and unloads 40 s, and is sent on at T0 + 870. The run
// ends at T0 + 2000 with the lot as far through its second step as each
// case takes it. Every unload is load/unload time, and the step the lot is
// at counts what it spent there so far, whatever it is doing: its time
// columns add up to its cycle time.
TEST_F(LotStatFileTest, ALotsTimeColumnsAddUpToItsCycleTimeWhereverTheRunLeavesIt) {
  const int64_t end = T0 + 2000;
  // The second step, one stage after the other.
  const std::function<void(LotInfo&)> stages[] = {
      [](LotInfo& info) { info.SetArrivalInfo(1, -1, 2, "S2", "SS1", "A2", T0 + 900); },
      [](LotInfo& info) {
        info.SetAltStepArrivalInfo(1, -1, 2, 102, 2, NO_VALUES, 202, 25, T0 + 950);
      },
      [](LotInfo& info) { info.SetStartLoadTime(1, T0 + 1000); },
      [](LotInfo& info) {
        info.SetCompleteLoadTime(1, T0 + 1030);
        info.SetStartProcessInfo(1, "EQ1", "NULL", T0 + 1030, 0);
      },
      [](LotInfo& info) {
        info.SetCompleteProcessTime(1, T0 + 1630);
        info.SetStartUnloadTime(1, T0 + 1630);
      },
      [](LotInfo& info) {
        info.SetCompleteUnLoadTime(1, "S2", T0 + 1700, 4);
        info.SetLotCompleteInfo(1, T0 + 1700, false);
        info.RemoveLot(1);
      },
  };
  struct Case {
    const char* name;
    int stages;                            // of the second step reached
    int64_t travel, queue, load, process;  // seconds, the first step's included
  };
  // The first step gives 200 queue, 600 processing and 30 + 40 = 70 load and unload. On its way
  // the lot travels from +870 to +2000, 1130 s. Arrived at +900 it has 30 s of travel and queues
  // 1100; loading since +1000 gives 1000, processing since +1030 gives 970 and unloading since
  // +1630 gives 370.
  const Case cases[] = {
      {"on its way", 0, 1130, 200, 70, 600},
      {"queued", 1, 30, 200 + 1100, 70, 600},
      {"taken at its step, waiting for its load", 2, 30, 200 + 1100, 70, 600},
      {"loading", 3, 30, 200 + 100, 70 + 1000, 600},
      {"processing", 4, 30, 300, 70 + 30, 600 + 970},
      {"unloading", 5, 30, 300, 70 + 30 + 370, 600 + 600},
      {"completed", 6, 30, 300, 70 + 30 + 70, 600 + 600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    LotInfo info(folder.Path());
    info.SetLotStatOutput(true);
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, 0, 25, false,
                       4, 1.0);
    info.SetNextEqptGroupInfo(1, 1, -1, 1, 1, 0, 1, 101, NO_VALUES, 201, 4, "EG1", "R1", "S1",
                              "SS1", "A1", "RC1", "V1", "V2", "V3", "", "WC1", "NULL", 25, T0, 1);
    info.SetArrivalInfo(1, -1, 1, "S1", "SS1", "A1", T0);
    info.SetAltStepArrivalInfo(1, -1, 1, 101, 1, NO_VALUES, 201, 25, T0 + 100);
    info.SetStartLoadTime(1, T0 + 200);
    info.SetCompleteLoadTime(1, T0 + 230);
    info.SetStartProcessInfo(1, "EQ1", "NULL", T0 + 230, 0);
    info.SetCompleteProcessTime(1, T0 + 830);
    info.SetStartUnloadTime(1, T0 + 830);
    info.SetCompleteUnLoadTime(1, "S1", T0 + 870, 4);
    info.SetNextEqptGroupInfo(1, 1, -1, 2, 2, 0, 2, 102, NO_VALUES, 202, 4, "EG2", "R1", "S2",
                              "SS1", "A2", "RC2", "V1", "V2", "V3", "", "WC2", "NULL", 25,
                              T0 + 870, 2);
    // A case runs its first stages in order, none of them for 0. The sixth completes and removes
    // the lot, so the end of the run finds no lot and merely writes out the row already made; in
    // each case the file has one row.
    for (int i = 0; i < c.stages; ++i) stages[i](info);
    info.WriteUnfinishedLots(end);

    const std::vector<std::string> lines = Lines(folder.Read("stat_lot.csv"));
    ASSERT_EQ(lines.size(), 2u);
    const std::vector<std::string> row = Cells(lines[1]);
    EXPECT_EQ(row[LS_TRAVEL], Minutes(c.travel));
    EXPECT_EQ(row[LS_QUEUE], Minutes(c.queue));
    EXPECT_EQ(row[LS_LOAD], Minutes(c.load));
    EXPECT_EQ(row[LS_PROC], Minutes(c.process));
    EXPECT_EQ(row[LS_HOLD], "0.00");
    // The expected cycle is the sum of the expected columns. For the lot being processed it is 30
    // + 300 + 100 + 1570 = 2000 s, the whole time since T0.
    EXPECT_EQ(row[LS_CYCLE], Minutes(c.travel + c.queue + c.load + c.process));
  }
}

TEST_F(LotStatFileTest, AtTheEndAWaitingLotCountsItsQueueHoldOrTravelSoFar) {
  struct Case {
    const char* name;
    std::function<void(LotInfo&)> wait;  // after the move at T0
    int64_t queue, hold, travel;
  };
  // Arrived at +60 the lot queues 940 s. On hold since +100 without having arrived it counts 900 s
  // of hold and neither queue nor travel, and once that hold is over its 300 s are all it shows. A
  // lot that was only sent off has travelled the full 1000 s.
  const Case cases[] = {
      {"queued after its travel",
       [](LotInfo& info) { info.SetArrivalInfo(1, -1, 1, "S1", "SS1", "A1", T0 + 60); }, 940, 0,
       60},
      {"held before its arrival and released",
       [](LotInfo& info) {
         info.SetStartHoldInfo(1, -1, 1, T0 + 100);
         info.SetEndHoldInfo(1, -1, 1, T0 + 400);
       },
       0, 300, 0},
      {"on hold at the end", [](LotInfo& info) { info.SetStartHoldInfo(1, -1, 1, T0 + 100); }, 0,
       900, 0},
      {"still on its way", [](LotInfo&) {}, 0, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::string> row = RowAtTheEnd(c.wait);
    EXPECT_EQ(row[LS_QUEUE], Minutes(c.queue));
    EXPECT_EQ(row[LS_HOLD], Minutes(c.hold));
    EXPECT_EQ(row[LS_TRAVEL], Minutes(c.travel));
  }
}

TEST_F(LotStatFileTest, EndOfRunEventRowsShowSplitOffPartsAndTheWaitingStep) {
  info_.SetLotEventOutput(true, false);
  Register(7, "LOT7");
  // Alternative step, recipe and third variable without names.
  info_.SetNextEqptGroupInfo(7, 1, -1, 11, 10, 0, 12, 13, NO_VALUES, 14, 4, "EG1", "R1", "S10",
                             "SS1", "NULL", "NULL", "V1", "V2", "NULL", "", "WC1", "ST1", 25, T0,
                             10);
  info_.SetArrivalInfo(7, -1, 12, "S10", "SS1", "NULL", T0 + 60);
  info_.SetSplitLotInfo(7, -1, 12, 10);  // 15 wafers split off, 10 stay
  info_.WriteUnfinishedLots(T0 + 1000);

  // The pieces shared by both rows. The rows differ in the Id, the recipe and third variable, the
  // wafers and the stage: the part split off is number 0 with 15 wafers, and the waiting step
  // takes the next number with the 10 that stayed.
  const std::string lot = ",LOT7,P1,R1,S10,SS1,NULL,EG1,,";
  const std::string times = ",," + TimeToString(T0) + "," + TimeToString(T0 + 60) + "," +
                            TimeToString(T0 + 60) + ",,,,,,,";
  const std::string tail = ",,,Production,N,10,N,";
  const std::string hold = ",N,0.00,," + TimeToString(T0 + DAY);
  // The split-off part copies its names as they are; the waiting step
  // prints the unset ones empty.
  EXPECT_EQ(EventRows(), (std::vector<std::string>{
                             "0" + lot + "NULL,V1,V2,NULL,WC1" + times + "15" + tail + hold,
                             "1" + lot + ",V1,V2,,WC1" + times + "10" + tail + "ST1" + hold,
                         }));
  // The lot has one row here although it has two event rows. Its queue runs from +60 to +1000, 940
  // s, and the part split off does not add a queue of its own.
  const std::vector<std::string> row = LotRows().at(0);
  EXPECT_EQ(row[LS_SPLITS], "1");
  EXPECT_EQ(row[LS_CUR_STEP], "S10");
  EXPECT_EQ(row[LS_QUEUE], Minutes(940));
  EXPECT_EQ(row[LS_TRAVEL], Minutes(60));
}

// Past its end of queue a lot waits at the step it was taken at (for an
// operator, say) until its load starts: the WIP snapshot and the end-of-run
// lot event rows show it there, once. Pending records, which only a move
// after the end of queue leaves beside it, stand for the lot instead.
TEST_F(LotStatFileTest, ALotPastItsEndOfQueueShowsOnceAtTheStepItWasTakenAt) {
  struct Case {
    const char* name;
    std::function<void(LotInfo&)> steps;  // after its registration
    std::vector<std::string> shownAt;     // the steps of its rows
  };
  const auto move = [](LotInfo& info, int32_t alt) {
    const std::string id = std::to_string(alt);
    info.SetNextEqptGroupInfo(1, 1, -1, alt, alt, 0, alt, 100 + alt, NO_VALUES, 200 + alt, 4,
                              "EG" + id, "R1", "S" + id, "SS1", "A" + id, "RC" + id, "V1", "V2",
                              "V3", "", "WC" + id, "NULL", 25, T0, alt);
  };
  const auto arriveAtBoth = [move](LotInfo& info) {
    move(info, 5);
    move(info, 6);
    info.SetArrivalInfo(1, -1, 5, "S5", "SS1", "A5", T0 + 60);
    info.SetArrivalInfo(1, -1, 6, "S6", "SS1", "A6", T0 + 60);
  };
  const auto takeFive = [arriveAtBoth](LotInfo& info) {
    arriveAtBoth(info);
    info.SetAltStepArrivalInfo(1, -1, 5, 105, 5, NO_VALUES, 205, 20, T0 + 100);
  };
  // The third case shows that starting the load changes nothing about where the lot is shown. In
  // the last the lot is sent on without an unload, so the step it was taken at is still its
  // current one; the two pending steps are shown and S5 is not.
  const Case cases[] = {
      {"at two alternatives, taken at neither", arriveAtBoth, {"S5", "S6"}},
      {"taken at one, waiting for its load", takeFive, {"S5"}},
      {"taken at one, loading",
       [takeFive](LotInfo& info) {
         takeFive(info);
         info.SetStartLoadTime(1, T0 + 300);
       },
       {"S5"}},
      {"taken at one, then sent on to two alternatives",
       [takeFive, move](LotInfo& info) {
         takeFive(info);
         move(info, 7);
         move(info, 8);
       },
       {"S7", "S8"}},
  };
  // Positions from 0 in the headers of the WIP file and the lot event file. They differ for the
  // same thing: the step is cell 6 in one and cell 4 in the other.
  constexpr size_t kWipStep = 6, kWipWafers = 9, kWipHold = 15;
  constexpr size_t kEventStep = 4, kEventArrival = 17, kEventWafers = 24;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    LotInfo info(folder.Path());
    info.SetWipOutput(true);
    info.SetLotEventOutput(true, false);
    info.InsertLotInfo(1, 3, "L1", "FAB1", "P1", "PG1", "PG2", "Production", T0, T0, T0 + DAY, 25,
                       false, 4, 1.0);
    c.steps(info);

    info.WriteWipSnapshot(T0 + 3600, 0);
    std::vector<std::string> wip = Lines(folder.Read("stat_wip.csv"));
    ASSERT_FALSE(wip.empty());
    wip.erase(wip.begin());
    // The snapshot is taken first, as the end of the run closes the lot's open step. Both files
    // are read without a flush, since ending the run writes the event rows out as well.
    info.WriteUnfinishedLots(T0 + 4000);
    std::vector<std::string> events = Lines(folder.Read("stat_lotevent.csv"));
    ASSERT_FALSE(events.empty());
    events.erase(events.begin());

    std::vector<std::string> wipSteps, eventSteps;
    for (const std::string& line : wip) wipSteps.push_back(Cells(line).at(kWipStep));
    for (const std::string& line : events) eventSteps.push_back(Cells(line).at(kEventStep));
    EXPECT_EQ(wipSteps, c.shownAt);
    EXPECT_EQ(eventSteps, c.shownAt);
    // The sizes are checked again because the expectations above do not stop the test, and the
    // first row is used next. The 20 wafers were given at the end of queue and replace the 25 of
    // the move.
    if (c.shownAt == std::vector<std::string>{"S5"} && wip.size() == 1 && events.size() == 1) {
      // The wafers of the step taken, not on hold; its arrival and the
      // start of its wait for the load.
      const std::vector<std::string> row = Cells(wip[0]);
      EXPECT_EQ(row[kWipWafers], "20");
      EXPECT_EQ(row[kWipHold], "0");
      const std::vector<std::string> event = Cells(events[0]);
      EXPECT_EQ(event[kEventArrival], TimeToString(T0 + 60));
      EXPECT_EQ(event[EV_START_WAIT_OPERATOR], TimeToString(T0 + 100));
      EXPECT_EQ(event[kEventWafers], "20");
    }
  }
}

TEST_F(LotStatFileTest, EndOfRunEventRowOfALotBeingWorkedAtShowsHowFarItGot) {
  info_.SetLotEventOutput(true, false);
  for (bool processing : {false, true}) {
    SCOPED_TRACE(processing ? "processing" : "loading");
    // Both lots start at T0, so their rows come by id: lot 1, still loading, is row 0 and lot 2,
    // in processing, is row 1.
    const int32_t lotId = processing ? 2 : 1;
    Register(lotId, "L");
    info_.SetNextEqptGroupInfo(lotId, 1, -1, 1, 1, 0, 1, 101, NO_VALUES, 201, 4, "EG1", "R1", "S1",
                               "SS1", "A1", "RC1", "V1", "V2", "V3", "PEG", "WC1", "NULL", 25, T0,
                               1);
    info_.SetArrivalInfo(lotId, -1, 1, "S1", "SS1", "A1", T0 + 60);
    info_.SetAltStepArrivalInfo(lotId, -1, 1, 101, 1, NO_VALUES, 201, 25, T0 + 100);
    info_.SetStartLoadTime(lotId, T0 + 300);
    if (processing) info_.SetStartProcessInfo(lotId, "EQ1", "NULL", T0 + 400, 0);
  }
  info_.WriteUnfinishedLots(T0 + 1000);
  const std::vector<std::string> rows = EventRows();
  ASSERT_EQ(rows.size(), 2u);
  const std::vector<std::string> loading = Cells(rows[0]);
  EXPECT_EQ(loading[EV_EQUIPMENT], "");  // named at the process start
  EXPECT_EQ(loading[EV_START_WAIT_OPERATOR], TimeToString(T0 + 100));
  EXPECT_EQ(loading[EV_START_LOAD], TimeToString(T0 + 300));
  EXPECT_EQ(loading[EV_START_PROCESS], "");
  EXPECT_EQ(loading[EV_PRODUCT_EG], "");
  // Both lots were sent off with the same product equipment group, but its cell is filled, like
  // the equipment's, for the lot whose processing has begun. The completed process cell stays
  // empty, as the end of the run does not count as a completion.
  const std::vector<std::string> processing = Cells(rows[1]);
  EXPECT_EQ(processing[EV_EQUIPMENT], "EQ1");
  EXPECT_EQ(processing[EV_START_LOAD], TimeToString(T0 + 300));
  EXPECT_EQ(processing[EV_START_PROCESS], TimeToString(T0 + 400));
  EXPECT_EQ(processing[EV_COMPLETED_PROCESS], "");
  EXPECT_EQ(processing[EV_PRODUCT_EG], "PEG");
}

TEST_F(LotStatFileTest, AKeptLotIsResetForItsNextProductAndWrittenAgainOnlyOnceRegisteredAgain) {
  Register(7, "LOT7");
  QueueAt(7, T0);
  LotStatInfo& lot = *info_.GetLotStatInfo(7);
  info_.SetScrappedLotInfo(7, 5, T0 + 150);
  info_.SetReworkInfo(7);
  info_.AddKanban(7, "K1");
  // These values are planted directly so that the reset has something in each place to clear or to
  // keep: the queue sample and the list of other places must go, the last move-out must stay.
  lot.last_move_out_time_ = T0 + 200;
  lot.queue_samples_.Add(40);
  lot.other_places_.AddIfAbsent(AltPlaceList::EQPT_GROUP, 3);
  info_.SetLotCompleteInfo(7, T0 + 200, true);
  info_.ResetLotStatInfo(7);

  // The written mark stays set after the reset and the completed one is cleared. The lot has had
  // its row for this product, so the end of the run must pass it by until it is registered again.
  EXPECT_TRUE(lot.written_);
  EXPECT_FALSE(lot.completed_);
  EXPECT_EQ(lot.curstepinfo_, nullptr);
  EXPECT_EQ(info_.GetStepRecordsInUse(), 0u);
  EXPECT_EQ(lot.fab_start_time_, 0);
  EXPECT_EQ(lot.mask_layer_, -1);
  EXPECT_EQ(lot.rework_count_, 0);
  EXPECT_FALSE(lot.in_rework_);
  EXPECT_EQ(lot.queue_samples_.Count(), 0);
  EXPECT_TRUE(lot.other_places_.Empty());
  EXPECT_TRUE(lot.kanban_names_.empty());
  // Kept: who the lot is and what it carries.
  EXPECT_EQ(lot.lot_name_, "LOT7");
  EXPECT_EQ(lot.curr_wafer_qty_, 20);
  EXPECT_EQ(lot.due_date_, T0 + DAY);
  EXPECT_EQ(lot.last_move_out_time_, T0 + 200);

  info_.WriteUnfinishedLots(T0 + 300);
  EXPECT_EQ(LotRows().size(), 1u);  // the completion's row only

  // Registered as the next product, it is written again at the end.
  info_.InsertLotInfo(7, 3, "LOT7", "FAB1", "P2", "PG1", "PG2", "Production", T0 + 200, T0 + 200,
                      T0 + DAY, 20, false, 4, 1.0);
  // The registration has cleared the written mark, so the lot gets its second row. The cycle
  // counts from the new fab start at +200 to the end at +400, 200 s, with nothing left of the
  // first product.
  info_.WriteUnfinishedLots(T0 + 400);
  const std::vector<std::vector<std::string>> rows = LotRows();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[1][2], "P2");
  EXPECT_EQ(rows[1][LS_CYCLE], Minutes(200));

  // Unknown lots change nothing.
  info_.SetLotCompleteInfo(99, T0, false);
  info_.ResetLotStatInfo(99);
  EXPECT_EQ(LotRows().size(), 2u);
}

TEST_F(LotStatFileTest, RowsOfFinishedLotsAreWrittenOutAsTheBufferFills) {
  const int32_t limit = LotInfo::LOT_STAT_ROW_LIMIT;
  for (int32_t lotId = 1; lotId <= limit; ++lotId) {
    Register(lotId, "L" + std::to_string(lotId));
    info_.GetLotStatInfo(lotId)->last_move_out_time_ = T0 + lotId;
    info_.SetLotCompleteInfo(lotId, T0 + lotId, false);
    info_.RemoveLot(lotId);
    // One lot short of the limit, the header and all rows would make exactly as many lines as the
    // limit, so a smaller number shows that rows are still waiting. The next lot fills the buffer
    // and brings the file to the limit plus the header.
    if (lotId == limit - 1) {
      EXPECT_LT(Lines(folder_.Read("stat_lot.csv")).size(), static_cast<size_t>(limit));
    }
  }
  // Written without a flush; nothing of the lots is left in memory.
  const std::vector<std::string> lines = Lines(folder_.Read("stat_lot.csv"));
  ASSERT_EQ(lines.size(), static_cast<size_t>(limit) + 1);
  EXPECT_EQ(Cells(lines.back())[LS_LOT], "L" + std::to_string(limit));
  EXPECT_EQ(info_.GetLotCount(), 0u);
  EXPECT_EQ(info_.GetStepRecordsInUse(), 0u);
}

}  // namespace lot_info_test
