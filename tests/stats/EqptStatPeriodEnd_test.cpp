/*
 * Runs whole reporting periods through the equipment collector and compares the rows it writes, as
 * full lines or cell by cell, with figures worked out by hand. The tests feed lot and down events
 * in time order, close one or more periods with ProcessPeriodEnd, then read the files back from a
 * scratch folder or ask the collector for its KPI records. The fixture shares one folder between
 * the equipment and the group collector; tests that need a folder of their own build a second
 * collector. Report rows reach a file only after output is switched on, and the header comes only
 * from WriteHeader.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"

namespace eqpt_stat_period_end_test {

namespace {

constexpr int64_t kT0 = 1704067200;  // 2024-01-01 00:00:00 UTC, the statistics start
constexpr int64_t kHour = 3600;
// The report rows print a bound between two periods one second late: the first hour ends at
// 01:00:01 and the next period starts there. A bound equal to the statistics start or to this end
// prints unchanged, as 00:00:00 and 02:00:00.
constexpr int64_t kSimEnd = kT0 + 2 * kHour;
constexpr int32_t kA = 1;
constexpr int32_t kB = 3;
constexpr int32_t kChamber = 11;
const std::vector<int32_t> kChambers = {kChamber};

// The newline that ends the last row adds no empty line, so the size of the result is the number
// of rows, header included. An empty file gives an empty vector.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Empty cells are kept, because the tests address columns by position: "a,,b" gives three cells.
// The equipment rows rely on this, as their ChamberQty cell is blank. Quotes have no meaning here,
// so a name with a comma in it would shift the columns.
std::vector<std::string> Cells(const std::string& line) {
  std::vector<std::string> cells;
  size_t from = 0;
  for (size_t comma; (comma = line.find(',', from)) != std::string::npos; from = comma + 1)
    cells.push_back(line.substr(from, comma - from));
  cells.push_back(line.substr(from));
  return cells;
}

// The seven state shares of a row (PROD, SD, UD, ENGR, IDLE, NST, CR).
double ShareSum(const std::vector<std::string>& c) {
  double sum = 0.0;
  // Indexes count from 0 in the header's order. CR stands apart at 52 because its two columns come
  // near the end of the row. A blank cell here would make std::stod throw.
  for (int column : {22, 24, 26, 28, 30, 32, 52}) sum += std::stod(c[column]);
  return sum;
}

// Equipment A has one chamber and B has none, so a period end gives two equipment rows but one
// chamber row.
class EqptStatPeriodEndTest : public testing::Test {
 protected:
  void SetUp() override {
    // Registered out of order: the rows come in ascending id.
    stat_.AddEquipment(kB, "B", "FAB", {}, kT0);
    stat_.AddEquipment(kA, "A", "FAB", {{kChamber, "A-C1"}}, kT0);
    groups_.AddEqptGroup(5, "G5", "FAB");
    groups_.AddEqptGroup(6, "G6", "FAB");
  }
  // Tests that look only at KPI records or at the state log leave this out; the figures are built
  // either way.
  void SwitchOn() {
    stat_.SetOutput(true);
    stat_.WriteHeader();
  }
  // One lot through A: queued from the start, loaded at 5 minutes, processed
  // from 10 to 30, unloaded by 31:40; then a down of 10 minutes at 40, and
  // twelve dispatch decisions that saw three lots each.
  void OneLotAndADown() {
    // Arrival at 0 and dispatch at 300 s give the single queue sample of 5.00 minutes.
    stat_.SetEndLotQueueForMachTime(kA, 5, -1, kT0, kT0 + 300);
    stat_.SetStartLoadTime(kA, 5, -1, 25, kChambers, kT0 + 300, 1, false);
    stat_.SetStartProcessLotInfo(kA, 5, -1, 1, kChambers, kT0 + 600, false, 1.0, 25, 0, 0);
    stat_.SetCompleteProcessLotInfo(kA, 5, kChambers, kT0 + 1800, 1.0, 25);
    // The unload start takes over as the beginning of the handling time. The row therefore shows
    // 1900 - 1800 = 100 s, printed as 1.67 minutes, and not the 1600 s since the load began.
    stat_.SetStartUnloadTime(kA, 5, -1, kT0 + 1800);
    // This ends the lot's stay: its cycle time runs from the arrival to here, 1900 s or 31.67
    // minutes.
    stat_.SetEndMachBusyTime(kA, 5, -1, 25, kT0 + 1900);
    // Chamber -1 takes the whole equipment down. The chamber keeps its own state, so its row shows
    // 40 idle minutes where the equipment's shows 30 idle and 10 down.
    stat_.SetStartMachDownTime(kA, -1, 1, kT0 + 2400, "UD", 0.0, "repair");
    stat_.SetEndMachDownTime(kA, -1, 1, kT0 + 3000, "UD", 1.0);
    for (int i = 0; i < 12; ++i) stat_.AddDispatch(kA, 3);
  }
  void PeriodEnd(int64_t start, int64_t end, bool reset, int32_t number) {
    stat_.ProcessPeriodEnd(start, end, end - start, reset, number, &groups_, kT0, kSimEnd);
  }

  // The folder must be declared before the two collectors: members are built in order of
  // declaration, and both take its path. They are also destroyed before it.
  ScratchFolder out_;
  EqptStat stat_{out_.Path()};
  EqptGroupStat groups_{out_.Path()};
};

TEST_F(EqptStatPeriodEndTest, TheRowsCarryEveryFigureOfThePeriod) {
  SwitchOn();
  OneLotAndADown();
  // The states add up to the hour: 20 minutes of production (33.33%), 10 of UD (16.67%) and 30
  // idle (50.00%).
  PeriodEnd(kT0, kT0 + kHour, true, 0);

  const std::vector<std::string> lines = Lines(out_.Read("stat_eqpt.csv"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(
      lines[0],
      "PeriodNumber,PeriodStartTime,PeriodEndTime,Equipment,DispatchedLots,StartedLots,"
      "StartedWafers,CompletedLots,CompletedWafers,ScrappedCount,ScrappedWafers,TotalCycleTime,"
      "AvgCycleTime,StdDevCycleTime,TotalQueueTime,AvgQueueTime,StdDevQueueTime,AvgProcTime,"
      "StdDevProcessTime,NoOperatorIdleTime,NoReticleIdleTime,TotalProdTime,PROD(%),TotalSDTime,"
      "SD(%),TotalUDTime,UD(%),TotalEngrTime,ENGR(%),TotalIdleTime,IDLE(%),TotalNSTime,NST(%),"
      "TotalLoad/UnloadTime,TotalSetupTime,AvgBatchSize,StdDevBatchSize,MaxBatchSize,"
      "NoOfBatchFormed,AvgTrainSize,MaxTrainSize,PartialCompleteLot,StartWIPLots,"
      "StartWIPWafers,EndWIPLots,EndWIPWafers,ChamberQty,TotalOperationTime,"
      "TotalAvailProdLossTime,AvgBatchEfficiency,AvgIntervalTime,TotalCRTime,CR(%),"
      "DISPATCH_CNT,DISPATCH_AVG_QUEUE,TotalProcTime");
  // Production 20 minutes, the down 10, idle the remaining 30; no batches.
  EXPECT_EQ(lines[1],
            "0,01/01/2024 00:00:00,01/01/2024 01:00:01,A,1,1,25,1,25,0,0,31.67,31.67,0.00,5.00,"
            "5.00,0.00,20.00,0.00,0.00,0.00,20.00,33.33,0.00,0.00,10.00,16.67,0.00,0.00,30.00,"
            "50.00,0.00,0.00,1.67,0.00,0.00,0.00,0,0,1.00,1,0,0,0,0,0,,60.00,0.00,0.00,0.00,0.00,"
            "0.00,12.00,3.00,20.00");
  EXPECT_EQ(lines[2],
            "0,01/01/2024 00:00:00,01/01/2024 01:00:01,B,0,0,0,0,0,0,0,0.00,0.00,0.00,0.00,0.00,"
            "0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,60.00,100.00,0.00,"
            "0.00,0.00,0.00,0.00,0.00,0,0,0.00,0,0,0,0,0,0,,60.00,0.00,0.00,0.00,0.00,0.00,0.00,"
            "0.00,0.00");
  EXPECT_EQ(Cells(lines[1]).size(), EqptStat::COLUMN_COUNT);

  // The chamber file has no header; its shares are of the chamber's own time.
  EXPECT_EQ(out_.Read("stat_eqpt_chmbr.csv"),
            "0,01/01/2024 00:00:00,01/01/2024 01:00:01,A,A-C1,1,25,1,25,20.00,33.33,0.00,0.00,"
            "0.00,0.00,0.00,0.00,40.00,66.67,0.00,0.00,60.00,0.00,0.00\n");

  // The records follow the order of the rows, ascending by id, and hold the same rounded text.
  // Only the time format differs: ISO with a T instead of day/month/year.
  ASSERT_EQ(stat_.GetLastKpis().size(), 2u);
  const EqKpi& kpi = stat_.GetLastKpis()[0];
  EXPECT_EQ(kpi.eq_name_, "A");
  EXPECT_EQ(kpi.period_start_time_, "2024-01-01T00:00:00");
  EXPECT_EQ(kpi.period_end_time_, "2024-01-01T01:00:01");
  EXPECT_EQ(kpi.prod_percentage_, "33.33");
  EXPECT_EQ(kpi.idle_percentage_, "50.00");
  EXPECT_EQ(kpi.total_down_time_, "10.00");
  EXPECT_EQ(kpi.total_production_time_, "20.00");
  EXPECT_EQ(kpi.avg_cycle_time_, "31.67");
  EXPECT_EQ(kpi.number_of_batch_formed_, "0");
  EXPECT_EQ(stat_.GetLastKpis()[1].eq_name_, "B");
}

// Each period end writes its KPI records over the last one's: a record
// must carry nothing of the period before.
TEST_F(EqptStatPeriodEndTest, TheKpiRecordsOfAPeriodEndKeepNothingOfTheLast) {
  OneLotAndADown();
  PeriodEnd(kT0, kT0 + kHour, true, 0);
  // No event falls into this second hour, so anything but zeros and a full idle share would be
  // left over from the first record.
  PeriodEnd(kT0 + kHour, kSimEnd, true, 1);

  ASSERT_EQ(stat_.GetLastKpis().size(), 2u);
  const EqKpi& a = stat_.GetLastKpis()[0];
  // The value is a reference into the collector's own record, so the table has to be read before
  // another period end overwrites it.
  struct Field {
    const char* name;
    const std::string& value;
    const char* expected;
  };
  const Field fields[] = {
      {"name", a.eq_name_, "A"},
      {"number", a.period_number_, "1"},
      {"start", a.period_start_time_, "2024-01-01T01:00:01"},
      {"end", a.period_end_time_, "2024-01-01T02:00:00"},
      {"started", a.started_lot_count_, "0"},
      {"production share", a.prod_percentage_, "0.00"},
      {"idle share", a.idle_percentage_, "100.00"},
      {"average cycle", a.avg_cycle_time_, "0.00"},
      {"completed wafers", a.completed_wafers_, "0"},
      {"production", a.total_production_time_, "0.00"},
      {"down", a.total_down_time_, "0.00"},
  };
  for (const Field& field : fields) EXPECT_EQ(field.value, field.expected) << field.name;
  EXPECT_EQ(stat_.GetLastKpis()[1].eq_name_, "B");
}

TEST_F(EqptStatPeriodEndTest, ThePeriodBoundsAndTheStartWipFollowThePeriods) {
  // With reset each row covers its own period; the lot loaded in the first
  // and still processing is the second's start WIP.
  SwitchOn();
  stat_.SetStartLoadTime(kA, 5, -1, 25, kChambers, kT0 + 300, 1, false);
  // The lot has no completion, so production runs from 600 s to the end of the first hour, 3000 s
  // or 50.00 minutes, and then through all 60 minutes of the second.
  stat_.SetStartProcessLotInfo(kA, 5, -1, 1, kChambers, kT0 + 600, false, 1.0, 25, 0, 0);
  PeriodEnd(kT0, kT0 + kHour, true, 0);
  PeriodEnd(kT0 + kHour, kSimEnd, true, 1);
  const std::vector<std::string> lines = Lines(out_.Read("stat_eqpt.csv"));
  ASSERT_EQ(lines.size(), 5u);
  struct Case {
    size_t line;
    const char* start;
    const char* end;
    const char* startWip;
    const char* endWip;
    const char* production;
  };
  const Case cases[] = {
      {1, "01/01/2024 00:00:00", "01/01/2024 01:00:01", "0", "1", "50.00"},
      {3, "01/01/2024 01:00:01", "01/01/2024 02:00:00", "1", "1", "60.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const std::vector<std::string> cells = Cells(lines[c.line]);
    EXPECT_EQ(cells[1], c.start);
    EXPECT_EQ(cells[2], c.end);
    EXPECT_EQ(cells[42], c.startWip);
    EXPECT_EQ(cells[44], c.endWip);
    EXPECT_EQ(cells[21], c.production);
    // Each share is rounded to two decimals by itself, so the sum can miss 100 slightly. In the
    // first hour it is 83.33 + 16.67.
    EXPECT_NEAR(ShareSum(cells), 100.0, 0.02);
  }
  EXPECT_EQ(Cells(lines[3])[5], "0");  // started lots restart with the period

  // Without reset the second report repeats the first's counts plus the rest.
  ScratchFolder other;
  // A collector with its own folder keeps these rows apart from the ones checked above. It has
  // only A, so each period end adds a single line.
  EqptStat stat(other.Path());
  stat.AddEquipment(kA, "A", "FAB", {}, kT0);
  stat.SetOutput(true);
  stat.SetStartLoadTime(kA, 5, -1, 25, {}, kT0 + 300, 1, false);
  stat.ProcessPeriodEnd(kT0, kT0 + kHour, kHour, false, 0, nullptr, kT0, kSimEnd);
  stat.SetStartLoadTime(kA, 6, -1, 25, {}, kT0 + 4000, 1, false);
  // The period starts at the statistics start again and spans both hours, which is how a
  // cumulative report is asked for. Both lots only load and never start processing, so the whole
  // 120 minutes stay idle.
  stat.ProcessPeriodEnd(kT0, kSimEnd, 2 * kHour, false, 1, nullptr, kT0, kSimEnd);
  const std::vector<std::string> cumulative = Lines(other.Read("stat_eqpt.csv"));
  ASSERT_EQ(cumulative.size(), 2u);  // no header written
  EXPECT_EQ(Cells(cumulative[0])[5], "1");
  EXPECT_EQ(Cells(cumulative[1])[5], "2");
  EXPECT_EQ(Cells(cumulative[1])[1], "01/01/2024 00:00:00");
  EXPECT_EQ(Cells(cumulative[1])[29], "120.00");  // idle since the start
}

TEST_F(EqptStatPeriodEndTest, EveryGroupWithAShiftOpenGetsTheSameFiguresAndKeepsItsShift) {
  SwitchOn();
  // Both shifts are open before the first event, so neither group misses a part of the hour.
  stat_.SetEqptShiftTime(kA, 5, kT0);
  stat_.SetEqptShiftTime(kA, 6, kT0);
  OneLotAndADown();
  PeriodEnd(kT0, kT0 + kHour, true, 0);
  for (int32_t group : {5, 6}) {
    SCOPED_TRACE(group);
    const EqptGroupStatInfo& g = *groups_.GetEqptGroupStatInfo(group);
    EXPECT_DOUBLE_EQ(g.production_minutes_, 20.0);
    EXPECT_DOUBLE_EQ(g.ud_minutes_, 10.0);
    EXPECT_DOUBLE_EQ(g.idle_minutes_, 30.0);
    EXPECT_DOUBLE_EQ(g.handling_minutes_, 100.0 / 60.0);
  }
  // A period end hands the minutes over but closes no shift; the groups go on collecting in the
  // next period.
  EXPECT_EQ(stat_.GetEqptStatInfo(kA)->shift_start_times_.Size(), 2u);
  // The group's row now has state time behind it.
  groups_.SetOutput(true);
  // The group collector has an output switch of its own, separate from the one SwitchOn sets.
  groups_.WriteHeader();
  groups_.ProcessPeriodEnd(kT0, kT0 + kHour, kHour, true, 0, kT0, kSimEnd);
  const std::vector<std::string> rows = Lines(out_.Read("stat_eqptgroup.csv"));
  // A header and one row for each of the two groups, so rows[1] belongs to group 5.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(Cells(rows[1])[50], "TRUE");
}

TEST_F(EqptStatPeriodEndTest, WithTheFileOffTheRowsAreBuiltAndTheKpiKeptButNothingWritten) {
  stat_.SetEqptTrace(true);  // the state log alone does not open the files
  OneLotAndADown();
  PeriodEnd(kT0, kT0 + kHour, true, 0);
  EXPECT_FALSE(out_.Exists("stat_eqpt.csv"));
  EXPECT_FALSE(out_.Exists("stat_eqpt_chmbr.csv"));
  ASSERT_EQ(stat_.GetLastKpis().size(), 2u);
  EXPECT_EQ(stat_.GetLastKpis()[0].prod_percentage_, "33.33");
}

TEST_F(EqptStatPeriodEndTest, ChamberRowsShareTheChambersOwnTime) {
  // Registered at the period end, the second equipment's chamber has no
  // time at all.
  stat_.AddEquipment(7, "C", "FAB", {{71, "C-C1"}}, kT0 + kHour);
  SwitchOn();
  // A chamber's time is not weighted by the factor: although half the capacity remains, the row
  // shows the full 30 minutes from 1800 s on as CR, 50.00% of its hour.
  stat_.SetStartMachDownTime(kA, kChamber, 1, kT0 + 1800, "CR", 0.5, "");
  PeriodEnd(kT0, kT0 + kHour, true, 0);
  const std::vector<std::string> rows = Lines(out_.Read("stat_eqpt_chmbr.csv"));
  // B has no chamber and this file has no header, which leaves one row for A and one for C.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(rows[0].find(",A,")),
            ",A,A-C1,0,0,0,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,30.00,50.00,0.00,0.00,60.00,"
            "30.00,50.00");
  // With a total time of zero the shares print as 0.00.
  EXPECT_EQ(rows[1].substr(rows[1].find(",C,")),
            ",C,C-C1,0,0,0,0,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,0.00,"
            "0.00,0.00");
  EXPECT_EQ(Cells(rows[0]).size(), EqptStat::CHAMBER_COLUMN_COUNT);
}

TEST_F(EqptStatPeriodEndTest, WithoutChambersTheChamberFileIsThereAndEmpty) {
  // What an earlier run left in the folder is not taken for this run's rows.
  ScratchFolder folder;
  { std::ofstream(folder.Path() + "/stat_eqpt_chmbr.csv") << "0,earlier,run\n"; }
  EqptStat chamberless(folder.Path());
  chamberless.AddEquipment(kB, "B", "FAB", {}, kT0);
  chamberless.SetOutput(true);
  chamberless.WriteHeader();
  chamberless.ProcessPeriodEnd(kT0, kT0 + kHour, kHour, true, 0, nullptr, kT0, kSimEnd);
  EXPECT_TRUE(folder.Exists("stat_eqpt_chmbr.csv"));
  EXPECT_EQ(folder.Read("stat_eqpt_chmbr.csv"), "");
}

TEST_F(EqptStatPeriodEndTest, ADownAcrossTwoPeriodEndsGivesThreeStateLogRows) {
  stat_.SetEqptTrace(true);
  // Each period end cuts the open down in two and logs the piece so far, so the remark has to be
  // carried into every following piece. The log prints the cut at 01:00:00 exactly, without the
  // extra second of the report rows.
  stat_.SetStartMachDownTime(kA, -1, 4, kT0 + 1800, "SD", 0.0, "pm");
  PeriodEnd(kT0, kT0 + kHour, true, 0);
  PeriodEnd(kT0 + kHour, kT0 + 2 * kHour, true, 1);
  stat_.SetEndMachDownTime(kA, -1, 4, kT0 + 2 * kHour + 600, "SD", 1.0);
  // Logged rows wait in a buffer; this period end writes out the last piece, which the down's end
  // at 02:10 produced.
  PeriodEnd(kT0 + 2 * kHour, kT0 + 3 * kHour, true, 2);
  EXPECT_EQ(out_.Read("trace_equipment_0.csv"),
            "Equipment,Chamber,State,StartTime,EndTime,Remark\n"
            "A,,SD,01/01/2024 00:30:00,01/01/2024 01:00:00,pm\n"
            "A,,SD,01/01/2024 01:00:00,01/01/2024 02:00:00,pm\n"
            "A,,SD,01/01/2024 02:00:00,01/01/2024 02:10:00,pm\n");
}

}  // namespace

}  // namespace eqpt_stat_period_end_test
