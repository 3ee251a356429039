// Whole runs of tests/fixtures/schedule_interval_interrupted_run: a
// schedule-driven tool B1 (route: 5 on Z1 for 10 min, 10 on B1 for 60 min
// with a 30 min interval, 20 on Y1) whose plan gives each of L1..L4 its own
// batch. L1 starts on B1 at 00:10 and ends its interval at 00:40, which
// takes its planned batch; a failure at 00:50 (30 min to repair) sends it
// back to the queue. It must get its plan back and run what is left (20 min)
// once the tool is up, ahead of L2; a lot that lost its plan never starts.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FixtureRun.h"

namespace schedule_interval_run_test {

namespace {

constexpr const char* kEquipmentInfo =
    "FAB,EQPT_ID,LOCATION,CAPACITY,EQPT_TYPE,MAX_WAIT_MAX_BATCH_IN_MINS,"
    "MAX_WAIT_MIN_BATCH_IN_MINS,MIN_BATCH_SIZE,MAX_BATCH_SIZE,CONCURRENT_WAFERS,MODE_TYPE,"
    "LOAD_TIME,LOAD_TIME_DIST,UNLOAD_TIME,UNLOAD_TIME_DIST,BATCH_WAIT_BY_EARLIEST_ARRIVAL,"
    "RESUME_PTIME,BATCH_SIZE_TYPE,BATCH_FORM_MARGIN,BATCH_WAIT_TIMEOUT,PREEMPTION,PRELOAD_TYPE,"
    "CASCADE_TIME,PARAM_1,PARAM_2,PARAM_3,PARAM_4,PARAM_5,PARAM_6,PARAM_7,PARAM_8,PARAM_9,"
    "PARAM_10,DISPATCH_MAX_QLOT,DISPATCH_INTERVAL_COUNT,WAIT_FOR_FULL_OP_MODE\n"
    "FAB,B1,Fab,1,%TYPE%,,,1,1,25,1,0,0,0,0,,1,0,,,,,,,,,,,,,,,,,,\n"
    "FAB,Z1,Fab,1,1,,,1,1,25,1,0,0,0,0,,1,0,,,,,,,,,,,,,,,,,,\n"
    "FAB,Y1,Fab,1,1,,,1,1,25,1,0,0,0,0,,1,0,,,,,,,,,,,,,,,,,,\n";

TEST(ScheduleIntervalRunTest, LotInterruptedAfterItsIntervalGetsItsPlanBack) {
  struct Case {
    const char* name;
    const char* eqpt_type;  // 2: a unit tool with an interval, 3: a cluster tool
  };
  const Case cases[] = {{"unit tool", "2"}, {"cluster tool", "3"}};
  const std::map<std::string, std::string> expected = {
      {"L1", "01/01/2024 01:20:00"},
      {"L2", "01/01/2024 01:40:00"},
      {"L3", "01/01/2024 02:40:00"},
      {"L4", "01/01/2024 03:40:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string equipment = kEquipmentInfo;
    equipment.replace(equipment.find("%TYPE%"), 6, c.eqpt_type);
    ScratchFolder folder;
    const FixtureRunResult run = runFixtureModel("schedule_interval_interrupted_run", folder,
                                                 {{"equipment_info.csv", equipment.c_str()}});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(processStartsAt(folder, "10"), expected);
    // Every lot, the interrupted one too, ends its route.
    for (const char* lot : {"L1", "L2", "L3", "L4"}) {
      SCOPED_TRACE(lot);
      EXPECT_EQ(stepsRunIn(folder, lot), (std::vector<std::string>{"5:25", "10:25", "20:25"}));
    }
  }
}

}  // namespace

}  // namespace schedule_interval_run_test
