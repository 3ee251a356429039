// A whole run of tests/fixtures/batch_parent_split_run: lots L1 (25 wafers)
// and L2 (20) go PRE -> step 20 -> POST -> LAST. Step 20 has two
// alternatives: 1 on FURN_1, a batch tool that waits for three lots and so
// never starts, and 2 on FURN2_1, a batch tool of up to four lots. The
// copies queued at alternative 2 are batched there and their parents run in
// their place. A split rule of size 10 sits on one alternative only; the
// parent must be split by the rule of the alternative it actually runs, as
// on a unit tool.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace batch_parent_split_run_test {

namespace {

constexpr const char* kFlowHeader =
    "FAB,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,RATE_TO_ALTERNATIVE,EQPT_GROUP_NAME,RECIPE,SETUP,"
    "BATCH_SETUP,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE,REWORK_RATE,REWORK_RATE_DIST,"
    "REWORK_ROUTE,REWORK_STEP,REWORK_RETURN_ROUTE,REWORK_RETURN_STEP,SPLIT_RATE,SPLIT_RATE_DIST,"
    "SPLIT_SIZE,MERGE_STEP,HOLD_RATE,HOLD_RATE_DIST,HOLD_DURATION,SCRAP_RATE,SCRAP_RATE_DIST,"
    "SCRAP_SIZE,STANDARD_LEAD_TIME,ODD,STAGE,MASK_LAYER,RTD_VAR,STATS_VAR_1,WORK_CENTER,"
    "OPERATION_SEQ_NR,IS_LITHO\n";
constexpr const char* kSplit = "1,0,10";  // SPLIT_RATE, SPLIT_RATE_DIST, SPLIT_SIZE
constexpr const char* kNoSplit = ",,";

std::string Flow(bool split_at_first, bool split_at_second) {
  return std::string(kFlowHeader) +
         "FAB,R,10,,,,PRE,R10,,,1,0,,,,,,,,,,,,,,,,,,10,10,,0,,,W,1,0\n"
         "FAB,R,20,,1,,FURN,R20,,,1,0,,,,,,,," +
         (split_at_first ? kSplit : kNoSplit) +
         ",,,,,,,,60,70,,0,,,W,2,0\n"
         "FAB,R,20,,2,,FURN2,R20,,,1,0,,,,,,,," +
         (split_at_second ? kSplit : kNoSplit) +
         ",,,,,,,,60,70,,0,,,W,2,0\n"
         "FAB,R,30,,,,POST,R30,,,1,0,,,,,,,,,,,,,,,,,,30,100,,0,,,W,3,0\n"
         "FAB,R,40,,,,LAST,R40,,,1,0,,,,,,,,,,,,,,,,,,10,110,,0,,,W,4,0\n";
}

// The wafers the lot ran step 20 with; empty when it never did.
std::string WafersAtStep20(const ScratchFolder& folder, const std::string& lot) {
  for (const std::string& step : stepsRunIn(folder, lot)) {
    if (step.rfind("20:", 0) == 0) return step.substr(3);
  }
  return "";
}

TEST(BatchParentSplitRunTest, ParentStandingInForItsChildSplitsByTheAlternativeItRuns) {
  struct Case {
    const char* name;
    int furn2_max_batch;  // 1 makes FURN2_1 a unit tool
    bool split_at_first;
    bool split_at_second;
    const char* l1, *l2;       // wafers L1 and L2 run step 20 with
    const char* l1_split_off;  // wafers of L1's split-off lot at step 20, "" when none
  };
  const Case cases[] = {
      {"batch tool, rule only at the other alternative", 4, true, false, "25", "20", ""},
      {"batch tool, rule at the alternative run", 4, false, true, "15", "10", "10"},
      {"unit tool, rule only at the other alternative", 1, true, false, "25", "20", ""},
      {"unit tool, rule at the alternative run", 1, false, true, "15", "10", "10"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    std::filesystem::copy(std::filesystem::path(ZELMORIA_FIXTURES) / "batch_parent_split_run",
                          folder.Path(), std::filesystem::copy_options::recursive);
    std::ofstream(folder.Path() + "/process_flow.csv", std::ios::trunc)
        << Flow(c.split_at_first, c.split_at_second);
    if (c.furn2_max_batch != 4) {
      const std::string path = folder.Path() + "/equipment_info.csv";
      std::string text = folder.Read("equipment_info.csv");
      const std::string row = "FAB,FURN2_1,Fab,1,1,0,0,1,4,";
      const size_t at = text.find(row);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, row.size(), "FAB,FURN2_1,Fab,1,1,0,0,1," +
                                       std::to_string(c.furn2_max_batch) + ",");
      std::ofstream(path, std::ios::trunc) << text;
    }
    resetRunState(folder.Path());
    const StopResult run = runProgramIn(folder.Path());
    resetRunState(folder.Path());
    ASSERT_EQ(run.code, 0) << run.output;

    EXPECT_EQ(WafersAtStep20(folder, "L1"), c.l1);
    EXPECT_EQ(WafersAtStep20(folder, "L2"), c.l2);
    EXPECT_EQ(WafersAtStep20(folder, "L1_0"), c.l1_split_off);
  }
}

}  // namespace

}  // namespace batch_parent_split_run_test
