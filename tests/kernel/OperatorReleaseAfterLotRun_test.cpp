// A whole run of tests/fixtures/operator_release_after_lot_run: one tool E1
// (load and unload 10 minutes, process 60), a one-step route, two lots of P
// released at 00:00 and one operator of OPA for the 12-hour run. The
// operator fractions hold the operator past the end of a lot's step: an
// unload fraction of 3 keeps it 30 minutes for a 10-minute unload, a process
// fraction of 2 keeps it 120 minutes for a 60-minute process, while the lot
// unloads without operators and leaves the factory. The operator comes free
// after the lot (or its batch) is gone, and the busy time must still be
// closed for the booking it was opened for. E1 is a unit tool, a batch tool
// or a cluster tool of one chamber.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace operator_release_after_lot_run_test {

namespace {

constexpr const char* kEquipmentHeader =
    "FAB,EQPT_ID,LOCATION,CAPACITY,EQPT_TYPE,MAX_WAIT_MAX_BATCH_IN_MINS,"
    "MAX_WAIT_MIN_BATCH_IN_MINS,MIN_BATCH_SIZE,MAX_BATCH_SIZE,CONCURRENT_WAFERS,MODE_TYPE,"
    "LOAD_TIME,LOAD_TIME_DIST,UNLOAD_TIME,UNLOAD_TIME_DIST,BATCH_WAIT_BY_EARLIEST_ARRIVAL,"
    "RESUME_PTIME,BATCH_SIZE_TYPE,BATCH_FORM_MARGIN,BATCH_WAIT_TIMEOUT,PREEMPTION,PRELOAD_TYPE,"
    "CASCADE_TIME,PARAM_1,PARAM_2,PARAM_3,PARAM_4,PARAM_5,PARAM_6,PARAM_7,PARAM_8,PARAM_9,"
    "PARAM_10,DISPATCH_MAX_QLOT,DISPATCH_INTERVAL_COUNT,WAIT_FOR_FULL_OP_MODE\n";
constexpr const char* kOperatorHeader =
    "EQPT_ID,OP_GROUP,OP_LOAD_FRACTION,OP_LOAD_QTY,OP_UNLOAD_FRACTION,OP_UNLOAD_QTY,"
    "OPERATOR_PROCESS_FRACTION,OP_PROCESS_QTY,WAITING_TIME,OP_LOAD_TIME\n";

// The tables a cluster tool of one chamber adds to the fixture.
constexpr const char* kClusterConfig =
    "TABLE_NAME,FILE_PATH\n"
    "model_config,model_config.csv\nsimulator_output,simulator_output.csv\n"
    "product,product.csv\nwafer_start_schedule,wafer_start_schedule.csv\n"
    "equipmentgroup_info,equipmentgroup_info.csv\nequipment_info,equipment_info.csv\n"
    "equipment_equipmentgroup_mapping,equipment_equipmentgroup_mapping.csv\n"
    "equipment_dispatch,equipment_dispatch.csv\nequipment_time,equipment_time.csv\n"
    "process_flow,process_flow.csv\nwip,wip.csv\noperator_info,operator_info.csv\n"
    "shift_info,shift_info.csv\nshift_break,shift_break.csv\n"
    "operator_shift,operator_shift.csv\nequipment_operator,equipment_operator.csv\n"
    "equipment_chamber_info,equipment_chamber_info.csv\n"
    "equipment_chamber_operating_mode,equipment_chamber_operating_mode.csv\n";
constexpr const char* kClusterChambers = "EQPT_ID,CHAMBER,ORDER_NUMBER\nE1,E1_A,1\n";
constexpr const char* kClusterModes =
    "EQPT_ID,OPERATING_MODE,CHAMBER_KEY,THP_FACTOR\nE1,RA,100000000000000000,100\n";

TEST(OperatorReleaseAfterLotRunTest, BusyTimeClosesWhenOperatorsComeFreeAfterTheLotLeft) {
  enum Tool { kUnit, kBatch, kCluster };
  struct Case {
    const char* name;
    Tool tool;              // kBatch: both lots in one batch; kCluster: one chamber
    const char* operators;  // the row of E1 in equipment_operator.csv
    const char* busy;       // stat_optgroup TotalBusyTime, minutes
  };
  const Case cases[] = {
      // Each lot: load 10 + unload 3 x 10.
      {"unit tool, unload fraction 3", kUnit, "E1,OPA,1,1,3,1,0,0,,", "80.00"},
      // The batch: load 10 + unload 3 x 10.
      {"batch tool, unload fraction 3", kBatch, "E1,OPA,1,1,3,1,0,0,,", "40.00"},
      {"cluster tool, unload fraction 3", kCluster, "E1,OPA,1,1,3,1,0,0,,", "80.00"},
      // Each lot: process 2 x 60; the second waits for the first's release.
      {"unit tool, process fraction 2", kUnit, "E1,OPA,0,0,0,0,2,1,,", "240.00"},
      // The batch: process 2 x 60.
      {"batch tool, process fraction 2", kBatch, "E1,OPA,0,0,0,0,2,1,,", "120.00"},
      {"cluster tool, process fraction 2", kCluster, "E1,OPA,0,0,0,0,2,1,,", "240.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const bool cluster = c.tool == kCluster;
    const std::string equipment = std::string(kEquipmentHeader) + "FAB,E1,Fab,1," +
                                  (cluster ? "3" : "1") + ",0,0,1," +
                                  (c.tool == kBatch ? "2" : "1") +
                                  ",25,1,10,0,10,0,,0,0,,,,,,,,,,,,,,,,,,\n";
    const std::string operators = std::string(kOperatorHeader) + c.operators + "\n";
    const FixtureRunResult run = runFixtureModel(
        "operator_release_after_lot_run", folder,
        {{"equipment_info.csv", equipment.c_str()},
         {"equipment_operator.csv", operators.c_str()},
         {"VORTELIX.cfg", cluster ? kClusterConfig : nullptr},
         {"equipment_chamber_info.csv", cluster ? kClusterChambers : nullptr},
         {"equipment_chamber_operating_mode.csv", cluster ? kClusterModes : nullptr}});
    ASSERT_EQ(run.code, 0) << run.output;

    const std::vector<CsvRow> groups = csvRows(folder.Read("stat_optgroup.csv"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].at("TotalBusyTime"), c.busy);
    // Both lots completed.
    for (const char* lot : {"L1", "L2"}) {
      SCOPED_TRACE(lot);
      EXPECT_EQ(stepsRunIn(folder, lot), std::vector<std::string>{"10:25"});
    }
  }
}

}  // namespace

}  // namespace operator_release_after_lot_run_test
