// A whole run of tests/fixtures/step_scrap_stats_run, hourly reports with
// the reset: step 10 (work centre WA, group G1, tool T1) scraps 5 wafers of
// every lot it unloads. L1 (25 wafers) is unloaded at 01:30 and goes on
// with 20; L2 (5 wafers) is unloaded at 02:20 and is scrapped whole. The
// scrap comes after the unload, which has already taken the lot out of the
// work centre's WIP: the work centre counts the scrap where the tool and
// the group do, and its WIP is that of a run without the scrap.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace step_scrap_run_test {

namespace {

// Four hours in hourly periods, each reset.
const char* const kFourHoursHourlyPeriods =
    "PARAMETER,VALUE\n"
    "START_TIME,01/01/2024 00:00:00\n"
    "END_TIME,01/01/2024 04:00:00\n"
    "REPORT_INTERVAL_HOUR,1\n"
    "RANDOM_SEED,7\n"
    "START_PRINT_TRACE,01/01/2024 00:00:00\n"
    "END_PRINT_TRACE,01/01/2024 00:00:00\n"
    "REPORT_START_TIME,01/01/2024 00:00:00\n"
    "STATISTICS_RESET,1\n"
    "DISPATCH_DLL,\"\"\n";

TEST(StepScrapRunTest, TheWorkCentreCountsTheScrapOfItsStepOutsideItsWip) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("step_scrap_stats_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;
  const std::vector<CsvRow> centres = csvRows(folder.Read("stat_workcenter_0.csv"));
  const std::vector<CsvRow> groups = csvRows(folder.Read("stat_eqptgroup.csv"));
  const std::vector<CsvRow> tools = csvRows(folder.Read("stat_eqpt.csv"));

  struct Case {
    const char* period;
    // ScrappedLots/ScrappedWafers/ScrappedCount, then EndWIPLots/EndWIPWafers
    // and AvgWIPWafers.
    std::string centre;
    std::string scrapCount;  // the tool's and the group's ScrappedCount/ScrappedWafers
  };
  const std::vector<Case> cases = {
      {"0", "0/0/0 end 2/30 avg 9.16", "0/0"},
      {"1", "0/5/1 end 1/5 avg 17.51", "1/5"},
      {"2", "1/5/1 end 0/0 avg 1.67", "1/5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("period ") + c.period);
    const CsvRow wa = periodRowIn(centres, c.period, "VariableName", "WA");
    if (!wa.empty()) {
      EXPECT_EQ(wa.at("ScrappedLots") + "/" + wa.at("ScrappedWafers") + "/" +
                    wa.at("ScrappedCount") + " end " + wa.at("EndWIPLots") + "/" +
                    wa.at("EndWIPWafers") + " avg " + wa.at("AvgWIPWafers"),
                c.centre);
    }
    for (const CsvRow& row : {periodRowIn(groups, c.period, "EquipmentGroup", "G1"),
                              periodRowIn(tools, c.period, "Equipment", "T1")}) {
      if (row.empty()) continue;
      EXPECT_EQ(row.at("ScrappedCount") + "/" + row.at("ScrappedWafers"), c.scrapCount);
    }
  }
  // The other step's work centre scraps nothing.
  for (const CsvRow& row : centres) {
    if (row.at("VariableName") != "WB") continue;
    EXPECT_EQ(row.at("ScrappedLots") + "/" + row.at("ScrappedWafers") + "/" +
                  row.at("ScrappedCount"),
              "0/0/0")
        << "period " << row.at("PeriodNumber");
  }
}

// The same run with statistic variable 1 on (V10 at step 10, V20 at step
// 20) and an hour more: the scrap leaves the value of the step it happened
// at, as it leaves the work centre. L1 completes there with the 20 wafers it
// kept, and L2, scrapped whole, leaves the value's WIP for good.
TEST(StepScrapRunTest, TheStatisticVariableOfTheStepCountsItsScrap) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "step_scrap_stats_run", folder,
      {{"model_config.csv", kFourHoursHourlyPeriods},
       {"simulator_output.csv",
        "PARAMETER,VALUE\n"
        "STAT_LOTEVENT,0\nSTAT_LOT,0\nSTAT_FAB,0\nSTAT_EQPTGROUP,0\nSTAT_EQPT,0\n"
        "STAT_PRODUCT,0\nSTAT_RECIPE,0\nSTAT_WORKCENTER,1\nSTAT_VARIABLE_1,1\n"
        "WARNING_FILE,0\nSTAT_SIMULATOR,0\n"},
       {"process_flow.csv",
        "FAB,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,RATE_TO_ALTERNATIVE,EQPT_GROUP_NAME,RECIPE,"
        "SETUP,BATCH_SETUP,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE,REWORK_RATE,"
        "REWORK_RATE_DIST,REWORK_ROUTE,REWORK_STEP,REWORK_RETURN_ROUTE,REWORK_RETURN_STEP,"
        "SPLIT_RATE,SPLIT_RATE_DIST,SPLIT_SIZE,MERGE_STEP,HOLD_RATE,HOLD_RATE_DIST,"
        "HOLD_DURATION,SCRAP_RATE,SCRAP_RATE_DIST,SCRAP_SIZE,STANDARD_LEAD_TIME,ODD,STAGE,"
        "MASK_LAYER,RTD_VAR,STATS_VAR_1,WORK_CENTER,OPERATION_SEQ_NR,IS_LITHO\n"
        "FAB,R,10,,,,G1,RA,,,1,0,,,,,,,,,,,,,,,1,0,5,50,50.0,,0,,V10,WA,1,0\n"
        "FAB,R,20,,,,G2,RB,,,1,0,,,,,,,,,,,,,,,,,,25,75.0,,0,,V20,WB,2,0\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;
  const std::vector<CsvRow> values = csvRows(folder.Read("stat_variable_1_0.csv"));
  const std::vector<CsvRow> centres = csvRows(folder.Read("stat_workcenter_0.csv"));

  struct Case {
    const char* period;
    // CompletedWafers, ScrappedLots/ScrappedWafers/ScrappedCount, then
    // EndWIPLots/EndWIPWafers and AvgWIPLots/AvgWIPWafers of V10.
    std::string value;
  };
  const std::vector<Case> cases = {
      {"1", "done 20 scrap 0/5/1 end 1/5 avg 1.50/17.51"},
      {"2", "done 0 scrap 1/5/1 end 0/0 avg 0.33/1.67"},
      {"3", "done 0 scrap 0/0/0 end 0/0 avg 0.00/0.00"},
  };
  auto number = [](const CsvRow& row, const char* column) {
    const std::string cell = row.count(column) != 0 ? row.at(column) : "";
    return cell.empty() ? std::string("0") : cell;
  };
  auto average = [](const CsvRow& row, const char* column) {
    const std::string cell = row.count(column) != 0 ? row.at(column) : "";
    return cell.empty() ? std::string("0.00") : cell;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("period ") + c.period);
    // A value with nothing to show in a period writes no row then.
    CsvRow v10;
    for (const CsvRow& row : values) {
      if (row.at("PeriodNumber") == c.period && row.at("VariableName") == "V10") v10 = row;
    }
    EXPECT_EQ("done " + number(v10, "CompletedWafers") + " scrap " +
                  number(v10, "ScrappedLots") + "/" + number(v10, "ScrappedWafers") + "/" +
                  number(v10, "ScrappedCount") + " end " + number(v10, "EndWIPLots") + "/" +
                  number(v10, "EndWIPWafers") + " avg " + average(v10, "AvgWIPLots") + "/" +
                  average(v10, "AvgWIPWafers"),
              c.value);
  }
  // Naming its work centre, the scrap record is still counted once there.
  int32_t centreScraps = 0;
  for (const CsvRow& row : centres) {
    if (row.at("VariableName") == "WA") centreScraps += std::stoi(number(row, "ScrappedCount"));
  }
  EXPECT_EQ(centreScraps, 2);
}

// Step 10 now samples 10 wafers of each lot and scraps 25 of them after the
// unload: L1 (25 wafers) is unloaded with its sample at 01:30 and scrapped
// whole, L2 (5 wafers, fewer than the sample) at 02:20. The value of the
// step holds only the sample of L1, while the scrap names all its wafers:
// the value counts the wafers it holds, and the lot, left with none, leaves
// its WIP for good.
TEST(StepScrapRunTest, AScrapAtASampledStepEmptiesTheValueOfTheSample) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "step_scrap_stats_run", folder,
      {{"model_config.csv", kFourHoursHourlyPeriods},
       {"simulator_output.csv",
        "PARAMETER,VALUE\n"
        "STAT_LOTEVENT,0\nSTAT_LOT,0\nSTAT_FAB,0\nSTAT_EQPTGROUP,0\nSTAT_EQPT,0\n"
        "STAT_PRODUCT,0\nSTAT_RECIPE,0\nSTAT_WORKCENTER,0\nSTAT_VARIABLE_1,1\n"
        "WARNING_FILE,0\nSTAT_SIMULATOR,0\n"},
       {"process_flow.csv",
        "FAB,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,RATE_TO_ALTERNATIVE,EQPT_GROUP_NAME,RECIPE,"
        "SETUP,BATCH_SETUP,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE,REWORK_RATE,"
        "REWORK_RATE_DIST,REWORK_ROUTE,REWORK_STEP,REWORK_RETURN_ROUTE,REWORK_RETURN_STEP,"
        "SPLIT_RATE,SPLIT_RATE_DIST,SPLIT_SIZE,MERGE_STEP,HOLD_RATE,HOLD_RATE_DIST,"
        "HOLD_DURATION,SCRAP_RATE,SCRAP_RATE_DIST,SCRAP_SIZE,STANDARD_LEAD_TIME,ODD,STAGE,"
        "MASK_LAYER,RTD_VAR,STATS_VAR_1,WORK_CENTER,OPERATION_SEQ_NR,IS_LITHO\n"
        "FAB,R,10,,,,G1,RA,,,0.5,0,10,,,,,,,,,,,,,,1,0,25,50,50.0,,0,,V10,WA,1,0\n"
        "FAB,R,20,,,,G2,RB,,,1,0,,,,,,,,,,,,,,,,,,25,75.0,,0,,V20,WB,2,0\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;
  const std::vector<CsvRow> values = csvRows(folder.Read("stat_variable_1_0.csv"));

  // Per period, V10's StartedWafers, ScrappedLots/ScrappedWafers/
  // ScrappedCount and EndWIPLots/EndWIPWafers; "none": no row.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"0", "started 10 scrap 0/0/0 end 2/15"},
      {"1", "started 5 scrap 1/10/1 end 1/5"},
      {"2", "started 0 scrap 1/5/1 end 0/0"},
      {"3", "none"},
  };
  for (const auto& [period, figures] : expected) {
    SCOPED_TRACE("period " + period);
    std::string shown = "none";
    for (const CsvRow& row : values) {
      if (row.at("PeriodNumber") != period || row.at("VariableName") != "V10") continue;
      shown = "started " + row.at("StartedWafers") + " scrap " + row.at("ScrappedLots") + "/" +
              row.at("ScrappedWafers") + "/" + row.at("ScrappedCount") + " end " +
              row.at("EndWIPLots") + "/" + row.at("EndWIPWafers");
    }
    EXPECT_EQ(shown, figures);
  }
}

}  // namespace

}  // namespace step_scrap_run_test
