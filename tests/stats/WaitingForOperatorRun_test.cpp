// A whole run of tests/fixtures/operator_shifts_run with the WIP snapshot on:
// the litho tools load only while the day shift (06:00 to 18:00) has
// operators, and every daily report and the end of the run fall at
// midnight, when litho lots taken at their tool wait for an operator to
// load them. Such a lot is still in the fab: it must show in the snapshot
// and in the end-of-run lot event rows like any other.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace waiting_for_operator_run_test {

namespace {

FixtureRunResult runWithLotFiles(const ScratchFolder& folder) {
  return runFixtureModel(
      "operator_shifts_run", folder,
      {{"simulator_output.csv",
        "PARAMETER,VALUE\n"
        "STAT_LOTEVENT,1\nSTAT_LOT,1\nSTAT_FAB,1\nSTAT_WIP,1\nSTAT_EQPTGROUP,0\nSTAT_EQPT,0\n"
        "STAT_PRODUCT,0\nSTAT_RECIPE,0\nSTAT_WORKCENTER,0\nSTAT_OPTGROUP,0\nWARNING_FILE,0\n"
        "STAT_SIMULATOR,0\n"}});
}

}  // namespace

TEST(WaitingForOperatorRunTest, LotsWaitingForAnOperatorStayInTheSnapshotAndTheEndOfRunRows) {
  ScratchFolder folder;
  const FixtureRunResult run = runWithLotFiles(folder);
  ASSERT_EQ(run.code, 0) << run.output;

  // Each period end's snapshot holds as many lots as the fab's end WIP.
  std::map<std::string, std::set<std::string>> snapshotLots;
  for (const CsvRow& row : csvRows(folder.Read("stat_wip.csv")))
    snapshotLots[row.at("PeriodNumber")].insert(row.at("LotID"));
  const std::vector<CsvRow> periods = csvRows(folder.Read("stat_fab.csv"));
  ASSERT_FALSE(periods.empty());
  for (const CsvRow& period : periods) {
    SCOPED_TRACE("period " + period.at("PeriodNumber"));
    EXPECT_EQ(snapshotLots[period.at("PeriodNumber")].size(),
              static_cast<size_t>(std::stoi(period.at("EndWIPLots"))));
  }

  // Every lot still in the fab at the end has an end-of-run row, and some
  // of them are waiting for an operator: taken at their tool, not loading.
  std::set<std::string> openRows;
  int waitingForOperator = 0;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (!row.at("CompleteUnloadTime").empty()) continue;
    openRows.insert(row.at("LotID"));
    if (!row.at("StartWaitOperatorTime").empty() && row.at("StartLoadTime").empty()) {
      ++waitingForOperator;
      EXPECT_EQ(row.at("EquipmentGroup").rfind("LITHO_", 0), 0u) << row.at("LotID");
    }
  }
  EXPECT_GT(waitingForOperator, 0);
  int inFab = 0;
  for (const CsvRow& lot : csvRows(folder.Read("stat_lot.csv"))) {
    if (!lot.at("CompleteTime").empty() || lot.at("ScrappedLot") == "TRUE") continue;
    ++inFab;
    EXPECT_EQ(openRows.count(lot.at("LotID")), 1u) << lot.at("LotID");
  }
  EXPECT_GT(inFab, 0);
}

// The tools load and unload their lots in a minute or two, the diffusion
// and oven tools a batch at a time. Whether a lot left the fab or is still
// in it (waiting for an operator at its tool included), its time columns
// add up to its cycle time: its unloads count as load/unload time, and a
// lot waiting for an operator has queued since its arrival.
TEST(WaitingForOperatorRunTest, EveryLotsTimeColumnsAddUpToItsCycleTime) {
  ScratchFolder folder;
  const FixtureRunResult run = runWithLotFiles(folder);
  ASSERT_EQ(run.code, 0) << run.output;
  std::set<std::string> waitingForOperator;
  for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
    if (row.at("CompleteUnloadTime").empty() && !row.at("StartWaitOperatorTime").empty() &&
        row.at("StartLoadTime").empty())
      waitingForOperator.insert(row.at("LotID"));
  }
  EXPECT_FALSE(waitingForOperator.empty());
  int unloaded = 0;
  for (const CsvRow& lot : csvRows(folder.Read("stat_lot.csv"))) {
    SCOPED_TRACE(lot.at("LotID"));
    double columns = 0.0;
    for (const char* column : {"TotalProcTime", "TotalQueueTime", "TotalTravelTime",
                               "TotalHoldTime", "TotalLoad/UnloadTime"})
      columns += std::stod(lot.at(column));
    EXPECT_NEAR(columns, std::stod(lot.at("TotalCycleTime")), 0.03);  // the cells round
    if (std::stoi(lot.at("StepCompleted")) > 0) ++unloaded;
    if (waitingForOperator.count(lot.at("LotID")) != 0) {
      EXPECT_GT(std::stod(lot.at("TotalQueueTime")), 0.0);
    }
  }
  EXPECT_GT(unloaded, 0);
}

}  // namespace waiting_for_operator_run_test
