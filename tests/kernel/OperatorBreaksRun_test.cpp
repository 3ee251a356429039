// Whole runs of tests/fixtures/operator_breaks_run: one tool E1 whose one
// lot (06:00) needs an operator of OPA to load and to unload, and a 12-hour
// run in one report period. OPA has 5 operators on S1 (00:00 to 04:00) and
// again on S2 (04:00 to 24:00); S1 has a break at 03:50 for 40% of them,
// 30 minutes long. Each case may replace the shift tables to set up another
// break pattern; the operator-group row must count only the operator time
// really spent on a break.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace operator_breaks_run_test {

namespace {

TEST(OperatorBreaksRunTest, BreakTimeCountsOnlyTheOperatorsReallyAway) {
  struct Case {
    const char* name;
    const char* shift_info;      // replaces shift_info.csv when set
    const char* operator_shift;  // replaces operator_shift.csv when set
    const char* shift_break;     // replaces shift_break.csv when set
    const char* break_minutes;   // TotalBreakTime
    const char* idle_minutes;    // TotalIdleTime: shift - break - busy (20 for the lot)
  };
  const Case cases[] = {
      // The first wave (2 operators) is cut at 04:00 after 10 minutes; the
      // waves that follow at 04:00 take no time and must not leave a break
      // open for the rest of the period.
      {"waves cut at the shift end", nullptr, nullptr, nullptr, "20.00", "3559.92"},
      // Both operators are away from 02:00 to 02:30; the second break finds
      // nobody free at 02:10 and waits, which must not erase the first.
      {"a break start that waits for operators",
       "SHIFT,START_TIME,END_TIME\nS1,01/01/2024 00:00:00,02/01/2024 00:00:00\n",
       "OP_GROUP,SHIFT,COMPLIANCE_SCORE,NUMBER_OF_OPERATOR,REMARK\nOPA,S1,1,2,x\n",
       "SHIFT,BREAK_START_TIME,OP_BREAK_FRACTION,DURATION_IN_MINS,DURATION_DIST\n"
       "S1,01/01/2024 02:00:00,1,30,\nS1,01/01/2024 02:10:00,0.5,30,\n",
       "60.00", "1359.97"},
      // One operator is away from 02:00 to 02:30 and the other from 02:10 to
      // 02:40: the second wave must not erase the first.
      {"two breaks whose operators are out at once",
       "SHIFT,START_TIME,END_TIME\nS1,01/01/2024 00:00:00,02/01/2024 00:00:00\n",
       "OP_GROUP,SHIFT,COMPLIANCE_SCORE,NUMBER_OF_OPERATOR,REMARK\nOPA,S1,1,2,x\n",
       "SHIFT,BREAK_START_TIME,OP_BREAK_FRACTION,DURATION_IN_MINS,DURATION_DIST\n"
       "S1,01/01/2024 02:00:00,0.5,30,\nS1,01/01/2024 02:10:00,0.5,30,\n",
       "60.00", "1359.97"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const FixtureRunResult run = runFixtureModel("operator_breaks_run", folder,
                                                 {{"shift_info.csv", c.shift_info},
                                                  {"operator_shift.csv", c.operator_shift},
                                                  {"shift_break.csv", c.shift_break}});
    ASSERT_EQ(run.code, 0) << run.output;

    const std::vector<CsvRow> groups = csvRows(folder.Read("stat_optgroup.csv"));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].at("OperatorGroup"), "OPA");
    EXPECT_EQ(groups[0].at("TotalBusyTime"), "20.00");
    EXPECT_EQ(groups[0].at("TotalBreakTime"), c.break_minutes);
    EXPECT_EQ(groups[0].at("TotalIdleTime"), c.idle_minutes);
  }
}

}  // namespace

}  // namespace operator_breaks_run_test
