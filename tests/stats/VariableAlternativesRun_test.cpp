// A whole run of tests/fixtures/step_scrap_stats_run changed so that its
// lot L1 (25 wafers, released at 00:10) meets a step of two alternatives,
// with hourly reports and the reset. Every step runs an hour on T1 (group
// G1): step 10 from 00:10, step 20 from 02:10 and step 30 from 03:10 to
// 04:10. Step 20's first alternative is on G2, whose only tool is down all
// run; the lot waits at both alternatives (an hour's hold) from its
// move-out at 01:10, across the end of period 1, and is taken at the
// second one, on G1, at 02:10.
//
// Each statistic variable shows one way the values of the alternatives
// meet the value the lot had at step 10:
//   variable 1: A1 at step 10, B1 and A1 at the alternatives: taken at the
//               value it has;
//   variable 2: A2 at step 10, A2 and B2: taken at the other value while
//               one alternative has the value it has;
//   variable 3: A3 at step 10, B3 and C3: no alternative has it;
// and the product x equipment-group variable has P|G1 at every step it
// runs, P|G2 at the first alternative. Step 30 has the value D.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace variable_alternatives_run_test {

namespace {

// Per row, "period value: started/completed lots, end WIP lots, arrived
// lots and total cycle time".
std::vector<std::string> Figures(const std::vector<CsvRow>& rows) {
  std::vector<std::string> shown;
  for (const CsvRow& row : rows) {
    shown.push_back(row.at("PeriodNumber") + " " + row.at("VariableName") + ": " +
                    row.at("StartedLots") + "/" + row.at("CompletedLots") + " end " +
                    row.at("EndWIPLots") + " in " + row.at("ArrivalLots") + " cycle " +
                    row.at("TotalCycleTime"));
  }
  return shown;
}

// The lot waits at every alternative's value. It stays at its own value
// while an alternative has it, until it is taken at one of another value,
// and leaves it at the move when none has it. It is counted completed once
// at each value it leaves, with the time from its coming there to its
// move-out from there, and arrives once at each value it comes to; a value
// only the alternative not taken had sees it arrive and leave.
TEST(VariableAlternativesRunTest, ALotLeavesItsValueOnceWhenTakenAtAnAlternative) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel(
      "step_scrap_stats_run", folder,
      {{"VORTELIX.cfg",
        "TABLE_NAME,FILE_PATH\n"
        "model_config,model_config.csv\n"
        "simulator_output,simulator_output.csv\n"
        "product,product.csv\n"
        "wafer_start_schedule,wafer_start_schedule.csv\n"
        "equipmentgroup_info,equipmentgroup_info.csv\n"
        "equipment_info,equipment_info.csv\n"
        "equipment_equipmentgroup_mapping,equipment_equipmentgroup_mapping.csv\n"
        "equipment_dispatch,equipment_dispatch.csv\n"
        "equipment_time,equipment_time.csv\n"
        "process_flow,process_flow.csv\n"
        "wip,wip.csv\n"
        "down_schedule,down_schedule.csv\n"},
       {"down_schedule.csv",
        "EQPT_ID,CHAMBER,START_TIME,SCHEDULED_START,LATEST_START,DURATION_IN_MINS,OP_GROUP,"
        "OP_DOWN_FRACTION,OP_DOWN_QTY,DOWN_TYPE,REMARK\n"
        "T2,,01/01/2024 00:00:00,01/01/2024 00:00:00,01/01/2024 00:00:00,600,,,,SD,pm\n"},
       {"model_config.csv",
        "PARAMETER,VALUE\n"
        "START_TIME,01/01/2024 00:00:00\n"
        "END_TIME,01/01/2024 05:00:00\n"
        "REPORT_INTERVAL_HOUR,1\n"
        "RANDOM_SEED,7\n"
        "START_PRINT_TRACE,01/01/2024 00:00:00\n"
        "END_PRINT_TRACE,01/01/2024 00:00:00\n"
        "REPORT_START_TIME,01/01/2024 00:00:00\n"
        "STATISTICS_RESET,1\n"
        "DISPATCH_DLL,\"\"\n"},
       {"simulator_output.csv",
        "PARAMETER,VALUE\n"
        "STAT_LOTEVENT,0\nSTAT_LOT,0\nSTAT_FAB,0\nSTAT_EQPTGROUP,0\nSTAT_EQPT,0\n"
        "STAT_PRODUCT,0\nSTAT_RECIPE,0\nSTAT_WORKCENTER,0\nSTAT_VARIABLE_1,1\n"
        "STAT_VARIABLE_2,1\nSTAT_VARIABLE_3,1\nWARNING_FILE,0\nSTAT_SIMULATOR,0\n"},
       {"wafer_start_schedule.csv",
        "FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,LOT_SIZE,DUE_DATE,PRIORITY\n"
        "FAB,L1,Production,P,01/01/2024 00:10:00,25,02/01/2024 00:00:00,\n"},
       {"equipment_time.csv",
        "FAB,EQPT_ID,EQPT_GROUP_NAME,RECIPE,PRODUCT,FULL_RAW_PROCESS_TIME_IN_MINS,"
        "FULL_INTERVAL_IN_MINS,FULL_RAW_PROCESS_TIME_DIST,FULL_INTERVAL_DIST\n"
        "FAB,,G1,RA,*,60,60,0,0\n"
        "FAB,,G2,RB,*,60,60,0,0\n"
        "FAB,,G1,RC,*,60,60,0,0\n"
        "FAB,,G1,RD,*,60,60,0,0\n"},
       {"process_flow.csv",
        "FAB,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,RATE_TO_ALTERNATIVE,EQPT_GROUP_NAME,RECIPE,"
        "SETUP,BATCH_SETUP,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE,REWORK_RATE,"
        "REWORK_RATE_DIST,REWORK_ROUTE,REWORK_STEP,REWORK_RETURN_ROUTE,REWORK_RETURN_STEP,"
        "SPLIT_RATE,SPLIT_RATE_DIST,SPLIT_SIZE,MERGE_STEP,HOLD_RATE,HOLD_RATE_DIST,"
        "HOLD_DURATION,SCRAP_RATE,SCRAP_RATE_DIST,SCRAP_SIZE,STANDARD_LEAD_TIME,ODD,STAGE,"
        "MASK_LAYER,RTD_VAR,STATS_VAR_1,WORK_CENTER,OPERATION_SEQ_NR,IS_LITHO,STATS_VAR_2,"
        "STATS_VAR_3\n"
        "FAB,R,10,,,,G1,RA,,,1,0,,,,,,,,,,,,,,,,,,60,60,,0,,A1,WA,1,0,A2,A3\n"
        "FAB,R,20,,1,,G2,RB,,,1,0,,,,,,,,,,,,1,0,60,,,,60,60,,0,,B1,WA,2,0,A2,B3\n"
        "FAB,R,20,,2,,G1,RC,,,1,0,,,,,,,,,,,,1,0,60,,,,60,60,,0,,A1,WA,2,0,B2,C3\n"
        "FAB,R,30,,,,G1,RD,,,1,0,,,,,,,,,,,,,,,,,,60,60,,0,,D,WA,3,0,D,D\n"}});
  ASSERT_EQ(run.code, 0) << run.output;
  EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;

  const std::map<std::string, std::vector<std::string>> expected = {
      {"stat_variable_1_0.csv",
       {"0 A1: 1/0 end 1 in 1 cycle 0.00",
        // Waiting, then on G1 through step 20: neither completed nor arrived
        // again.
        "1 A1: 0/0 end 1 in 0 cycle 0.00",
        "1 B1: 0/0 end 1 in 1 cycle 0.00",
        "2 A1: 0/0 end 1 in 0 cycle 0.00",
        "2 B1: 0/0 end 0 in 0 cycle 0.00",
        // From 00:10 to the move-out to step 30 at 03:10.
        "3 A1: 0/1 end 0 in 0 cycle 180.00",
        "3 D: 1/0 end 1 in 1 cycle 0.00",
        "4 D: 0/1 end 0 in 0 cycle 60.00"}},
      {"stat_variable_2_0.csv",
       {"0 A2: 1/0 end 1 in 1 cycle 0.00",
        "1 A2: 0/0 end 1 in 0 cycle 0.00",
        "1 B2: 0/0 end 1 in 1 cycle 0.00",
        // Left when taken at B2, its stay ending with its move-out at 01:10.
        "2 A2: 0/1 end 0 in 0 cycle 60.00",
        "2 B2: 1/0 end 1 in 0 cycle 0.00",
        "3 B2: 0/1 end 0 in 0 cycle 120.00",
        "3 D: 1/0 end 1 in 1 cycle 0.00",
        "4 D: 0/1 end 0 in 0 cycle 60.00"}},
      {"stat_variable_3_0.csv",
       {"0 A3: 1/0 end 1 in 1 cycle 0.00",
        // Left at the move-out, as at a move to one step.
        "1 A3: 0/1 end 0 in 0 cycle 60.00",
        "1 B3: 0/0 end 1 in 1 cycle 0.00",
        "1 C3: 0/0 end 1 in 1 cycle 0.00",
        "2 B3: 0/0 end 0 in 0 cycle 0.00",
        "2 C3: 1/0 end 1 in 0 cycle 0.00",
        "3 C3: 0/1 end 0 in 0 cycle 120.00",
        "3 D: 1/0 end 1 in 1 cycle 0.00",
        "4 D: 0/1 end 0 in 0 cycle 60.00"}},
      {"stat_variable_4_0.csv",
       {"0 P|G1: 1/0 end 1 in 1 cycle 0.00",
        "1 P|G1: 0/0 end 1 in 0 cycle 0.00",
        "1 P|G2: 0/0 end 1 in 1 cycle 0.00",
        "2 P|G1: 0/0 end 1 in 0 cycle 0.00",
        "2 P|G2: 0/0 end 0 in 0 cycle 0.00",
        "3 P|G1: 0/0 end 1 in 0 cycle 0.00",
        // The lot leaves the fab at 04:10.
        "4 P|G1: 0/1 end 0 in 0 cycle 240.00"}},
  };
  for (const auto& [file, rows] : expected) {
    SCOPED_TRACE(file);
    EXPECT_EQ(Figures(csvRows(folder.Read(file))), rows);
  }
}

}  // namespace

}  // namespace variable_alternatives_run_test
