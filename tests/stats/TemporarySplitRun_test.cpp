// A whole run of tests/fixtures/temporary_split_run, hourly reports: lot L1
// of 25 wafers splits at step 20 (recipe RB, work centre WB), keeping 5.
// Those 5 run steps 30 and 40 (RD, work centre WD); from 02:35 the 20 held
// aside run step 40 as the lot, merge with the rest and leave the fab at
// 02:45. The held-aside wafers must leave RB and WB when they are sent to
// step 40 and be counted at RD and WD, with the statistics reset at every
// report and without.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace temporary_split_run_test {

namespace {

// "start lots/wafers end lots/wafers avg lots/wafers" of a recipe or work
// centre row.
std::string WipOf(const CsvRow& row) {
  if (row.empty()) return "";
  return "start " + row.at("StartWIPLots") + "/" + row.at("StartWIPWafers") + " end " +
         row.at("EndWIPLots") + "/" + row.at("EndWIPWafers") + " avg " + row.at("AvgWIPLots") +
         "/" + row.at("AvgWIPWafers");
}

// The fixture's model configuration with the reset on ("1") or off ("0").
std::string ConfigWithReset(const char* reset) {
  return std::string(
             "PARAMETER,VALUE\n"
             "START_PRINT_TRACE,01/01/2024 00:00:00\n"
             "END_PRINT_TRACE,01/01/2024 00:00:00\n"
             "DISPATCH_DLL,\"\"\n"
             "START_TIME,01/01/2024 00:00:00\n"
             "END_TIME,01/01/2024 04:00:00\n"
             "REPORT_INTERVAL_HOUR,1\n"
             "RANDOM_SEED,7\n"
             "REPORT_START_TIME,01/01/2024 00:00:00\n"
             "STATISTICS_RESET,") +
         reset + "\n";
}

std::string CompletedOf(const CsvRow& row) {
  if (row.empty()) return "";
  return row.at("CompletedLots") + "/" + row.at("CompletedWafers");
}

TEST(TemporarySplitRunTest, HeldAsideWafersLeaveTheSplitStepAndArriveAtTheMergeStep) {
  struct Case {
    const char* name;
    const char* reset;  // STATISTICS_RESET; null: the fixture's configuration, with the reset on
    // Period 3, the first report after the lot left: RB and WB.
    std::string splitStepWip;
  };
  const std::vector<Case> cases = {
      {"reset at every report", nullptr, "start 0/0 end 0/0 avg 0.00/0.00"},
      // The period runs from the start: the averages keep the whole run.
      {"no reset", "0", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchFolder folder;
    const std::string config = c.reset != nullptr ? ConfigWithReset(c.reset) : std::string();
    const FixtureRunResult run = runFixtureModel(
        "temporary_split_run", folder,
        {{"model_config.csv", c.reset != nullptr ? config.c_str() : nullptr}});
    ASSERT_EQ(run.code, 0) << run.output;
    // No figure went below zero on the way.
    EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;
    const std::vector<CsvRow> recipes = csvRows(folder.Read("stat_recipe.csv"));
    const std::vector<CsvRow> centres = csvRows(folder.Read("stat_workcenter_0.csv"));

    const CsvRow rb = periodRowIn(recipes, "3", "RecipeName", "RB");
    const CsvRow wb = periodRowIn(centres, "3", "VariableName", "WB");
    if (!c.splitStepWip.empty()) {
      EXPECT_EQ(WipOf(rb), c.splitStepWip);
      EXPECT_EQ(WipOf(wb), c.splitStepWip);
    }
    for (const CsvRow* row : {&rb, &wb}) {
      if (row->empty()) continue;
      EXPECT_EQ(row->at("EndWIPLots") + "/" + row->at("EndWIPWafers"), "0/0");
    }

    // Both parts ran step 40 in period 2: the 5 from 02:25, the 20 from
    // 02:35, each arriving there.
    const std::string mergePeriod = c.reset == nullptr ? "2" : "3";
    const CsvRow rd = periodRowIn(recipes, mergePeriod, "RecipeName", "RD");
    const CsvRow wd = periodRowIn(centres, mergePeriod, "VariableName", "WD");
    EXPECT_EQ(CompletedOf(wd), "2/25");
    EXPECT_EQ(CompletedOf(rd), "2/25");
    for (const CsvRow* row : {&rd, &wd}) {
      if (row->empty()) continue;
      EXPECT_EQ(row->at("ArrivalLots") + "/" + row->at("ArrivalWafers"), "2/25");
      EXPECT_EQ(row->at("EndWIPLots") + "/" + row->at("EndWIPWafers"), "0/0");
    }
  }
}

// The same run with statistic variable 1 on and a value per step: VA at
// step 10, VB at steps 20 and 30, VD at step 40. The lot's 5 move on from VB
// to VD at 02:25; the 20 held aside wait under VB until they are sent to
// step 40 at 02:35, where they join the lot, which leaves at 02:45.
TEST(TemporarySplitRunTest, HeldAsideWafersLeaveTheSplitStepsValueForTheMergeStepsValue) {
  const char* flow =
      "FAB,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,RATE_TO_ALTERNATIVE,EQPT_GROUP_NAME,RECIPE,SETUP,"
      "BATCH_SETUP,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE,REWORK_RATE,REWORK_RATE_DIST,"
      "REWORK_ROUTE,REWORK_STEP,REWORK_RETURN_ROUTE,REWORK_RETURN_STEP,SPLIT_RATE,"
      "SPLIT_RATE_DIST,SPLIT_SIZE,MERGE_STEP,HOLD_RATE,HOLD_RATE_DIST,HOLD_DURATION,SCRAP_RATE,"
      "SCRAP_RATE_DIST,SCRAP_SIZE,STANDARD_LEAD_TIME,ODD,STAGE,MASK_LAYER,RTD_VAR,STATS_VAR_1,"
      "WORK_CENTER,OPERATION_SEQ_NR,IS_LITHO\n"
      "FAB,R,10,,,,G1,RA,,,1,0,,,,,,,,,,,,,,,,,,50,50.0,,0,,VA,WA,1,0\n"
      "FAB,R,20,,,,G2,RB,,,1,0,,,,,,,,1,0,5,40,,,,,,,25,75.0,,0,,VB,WB,2,0\n"
      "FAB,R,30,,,,G3,RC,,,1,0,,,,,,,,,,,,,,,,,,25,75.0,,0,,VB,WB,3,0\n"
      "FAB,R,40,,,,G1,RD,,,1,0,,,,,,,,,,,,,,,,,,25,75.0,,0,,VD,WD,4,0\n";
  const char* outputs =
      "PARAMETER,VALUE\n"
      "STAT_LOTEVENT,0\n"
      "STAT_LOT,0\n"
      "STAT_FAB,0\n"
      "STAT_EQPTGROUP,0\n"
      "STAT_EQPT,0\n"
      "STAT_PRODUCT,0\n"
      "STAT_VARIABLE_1,1\n"
      "WARNING_FILE,0\n"
      "STAT_SIMULATOR,0\n";
  struct Case {
    const char* name;
    const char* resetValue;
  };
  for (const Case& c : {Case{"reset at every report", "1"}, Case{"no reset", "0"}}) {
    SCOPED_TRACE(c.name);
    const std::string config = ConfigWithReset(c.resetValue);
    ScratchFolder folder;
    const FixtureRunResult run = runFixtureModel(
        "temporary_split_run", folder,
        {{"process_flow.csv", flow}, {"simulator_output.csv", outputs},
         {"model_config.csv", config.c_str()}});
    ASSERT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;
    const std::vector<CsvRow> values = csvRows(folder.Read("stat_variable_1_0.csv"));

    // Period 2, in which everything moved: VB let the 20 go and holds
    // nothing; VD took them into the lot, one arrival of 25 wafers that
    // left complete.
    const CsvRow vb = periodRowIn(values, "2", "VariableName", "VB");
    const CsvRow vd = periodRowIn(values, "2", "VariableName", "VD");
    if (!vb.empty()) {
      EXPECT_EQ(vb.at("EndWIPLots") + "/" + vb.at("EndWIPWafers"), "0/0");
    }
    if (!vd.empty()) {
      EXPECT_EQ("arrived " + vd.at("ArrivalLots") + "/" + vd.at("ArrivalWafers") +
                    " completed " + CompletedOf(vd) + " end " + vd.at("EndWIPLots") + "/" +
                    vd.at("EndWIPWafers"),
                "arrived 1/25 completed 1/25 end 0/0");
    }
  }
}

// The same run with step 20 sampling 10 of the lot's 25 wafers (a sampling
// size counts only below a rate of 1): the lot arrives there with 10. A
// split there keeping 5 sets 20 aside, which run on as the lot from the
// merge step, at another group than the split's or at the same one, or at
// the split step's own recipe, work centre and statistic value; a permanent
// split of 5 gives the lot back the wafers the sample left out, so that it
// loads 20. Every group, and every work centre at each tool, counts the
// wafers its tools load and unload; the wafers the merge brings and those
// the sample gave back arrive where they show up, so that no WIP of a
// group, recipe, work centre or value goes below none and each comes back
// to none once the lots have left.
TEST(TemporarySplitRunTest, TheWafersToolsLoadAfterASplitAtASampledStepAddUpEverywhere) {
  const char* header =
      "FAB,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,RATE_TO_ALTERNATIVE,EQPT_GROUP_NAME,RECIPE,SETUP,"
      "BATCH_SETUP,SAMPLING_RATE,SAMPLING_RATE_DIST,SAMPLING_SIZE,REWORK_RATE,REWORK_RATE_DIST,"
      "REWORK_ROUTE,REWORK_STEP,REWORK_RETURN_ROUTE,REWORK_RETURN_STEP,SPLIT_RATE,"
      "SPLIT_RATE_DIST,SPLIT_SIZE,MERGE_STEP,HOLD_RATE,HOLD_RATE_DIST,HOLD_DURATION,SCRAP_RATE,"
      "SCRAP_RATE_DIST,SCRAP_SIZE,STANDARD_LEAD_TIME,ODD,STAGE,MASK_LAYER,RTD_VAR,STATS_VAR_1,"
      "WORK_CENTER,OPERATION_SEQ_NR,IS_LITHO\n"
      "FAB,R,10,,,,G1,RA,,,1,0,,,,,,,,,,,,,,,,,,50,50.0,,0,,VA,WA,1,0\n";
  const char* step30 = "FAB,R,30,,,,G3,RC,,,1,0,,,,,,,,,,,,,,,,,,25,75.0,,0,,VB,WB,3,0\n";
  const char* outputs =
      "PARAMETER,VALUE\n"
      "STAT_LOTEVENT,1\n"
      "STAT_LOT,0\n"
      "STAT_FAB,0\n"
      "STAT_EQPTGROUP,1\n"
      "STAT_EQPT,1\n"
      "STAT_PRODUCT,0\n"
      "STAT_RECIPE,1\n"
      "STAT_WORKCENTER,1\n"
      "STAT_VARIABLE_1,1\n"
      "STAT_VARIABLE_3,1\n"
      "WARNING_FILE,0\n"
      "STAT_SIMULATOR,0\n";
  struct Case {
    const char* name;
    const char* step20;
    const char* step40;
    std::string step40Wafers;  // as the lot event rows show them
    int loaded;                // wafers loaded over the run
    const char* step40Value;   // statistic value 1 of step 40, which the lot leaves the fab from
  };
  const char* temporary =
      "FAB,R,20,,,,G2,RB,,,0.999,0,10,,,,,,,1,0,5,40,,,,,,,25,75.0,,0,,VB,WB,2,0\n";
  const char* permanent =
      "FAB,R,20,,,,G2,RB,,,0.999,0,10,,,,,,,1,0,5,,,,,,,,25,75.0,,0,,VB,WB,2,0\n";
  const char* step40AtG1 = "FAB,R,40,,,,G1,RD,,,1,0,,,,,,,,,,,,,,,,,,25,75.0,,0,,VD,WD,4,0\n";
  const char* step40AtG2 = "FAB,R,40,,,,G2,RD,,,1,0,,,,,,,,,,,,,,,,,,25,75.0,,0,,VD,WD,4,0\n";
  const char* step40AsStep20 =
      "FAB,R,40,,,,G2,RB,,,1,0,,,,,,,,,,,,,,,,,,25,75.0,,0,,VB,WB,4,0\n";
  const std::vector<Case> cases = {
      // Steps 10 to 40: 25, 5, 5, then 5 and 20.
      {"merge at another group", temporary, step40AtG1, "5 20", 60, "VD"},
      {"merge at the split step's group", temporary, step40AtG2, "5 20", 60, "VD"},
      // The part waits under the recipe, work centre and value the lot comes
      // back to.
      {"merge at the split step's recipe, work centre and value", temporary, step40AsStep20,
       "5 20", 60, "VB"},
      // Step 10: 25; steps 20 to 40: the lot's 20 and the new lot's 5.
      {"permanent split", permanent, step40AtG1, "20 5", 100, "VD"},
  };
  const std::map<std::string, std::string> toolGroups = {{"T1", "G1"}, {"T2", "G2"}, {"T3", "G3"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string flow = std::string(header) + c.step20 + step30 + c.step40;
    ScratchFolder folder;
    const FixtureRunResult run = runFixtureModel(
        "temporary_split_run", folder,
        {{"process_flow.csv", flow.c_str()}, {"simulator_output.csv", outputs}});
    ASSERT_EQ(run.code, 0) << run.output;
    // No WIP went below none on the way.
    EXPECT_EQ(run.output.find("Trace Management"), std::string::npos) << run.output;

    std::string step40;
    for (const CsvRow& row : csvRows(folder.Read("stat_lotevent.csv"))) {
      if (row.at("Step") == "40") step40 += (step40.empty() ? "" : " ") + row.at("WaferQty");
    }
    EXPECT_EQ(step40, c.step40Wafers);

    // "started/completed" wafers by period and group, and by period and
    // tool: the tools' own, summed by group, and the groups' and the work
    // centres' tool rows.
    std::map<std::string, std::pair<int, int>> tools;
    std::map<std::string, std::pair<int, int>> toolsByGroup;
    for (const CsvRow& row : csvRows(folder.Read("stat_eqpt.csv"))) {
      const std::pair<int, int> wafers = {std::stoi(row.at("StartedWafers")),
                                          std::stoi(row.at("CompletedWafers"))};
      tools[row.at("PeriodNumber") + " " + row.at("Equipment")] = wafers;
      std::pair<int, int>& sum =
          toolsByGroup[row.at("PeriodNumber") + " " + toolGroups.at(row.at("Equipment"))];
      sum.first += wafers.first;
      sum.second += wafers.second;
    }
    auto shown = [](const std::pair<int, int>& wafers) {
      return std::to_string(wafers.first) + "/" + std::to_string(wafers.second);
    };
    const std::vector<CsvRow> groups = csvRows(folder.Read("stat_eqptgroup.csv"));
    ASSERT_FALSE(groups.empty());
    int loaded = 0;
    for (const CsvRow& row : groups) {
      const std::string key = row.at("PeriodNumber") + " " + row.at("EquipmentGroup");
      SCOPED_TRACE(key);
      EXPECT_EQ(row.at("StartedWafers") + "/" + row.at("CompletedWafers"),
                shown(toolsByGroup[key]));
      EXPECT_GE(std::stoi(row.at("EndWIPWafers")), 0);
      loaded += std::stoi(row.at("StartedWafers"));
    }
    EXPECT_EQ(loaded, c.loaded);
    for (const char* group : {"G1", "G2", "G3"}) {
      const CsvRow last = periodRowIn(groups, "3", "EquipmentGroup", group);
      if (!last.empty()) {
        EXPECT_EQ(last.at("EndWIPLots") + "/" + last.at("EndWIPWafers"), "0/0");
      }
    }
    // Each tool works for one work centre a period here, so its row there
    // matches the tool's own.
    const std::vector<CsvRow> centreTools = csvRows(folder.Read("stat_workcenter_eqpt_0.csv"));
    ASSERT_FALSE(centreTools.empty());
    for (const CsvRow& row : centreTools) {
      const std::string key = row.at("PeriodNumber") + " " + row.at("Equipment");
      SCOPED_TRACE(key + " " + row.at("WorkCenter"));
      const int started = std::stoi(row.at("StartedWafers"));
      const int completed = std::stoi(row.at("CompletedWafers"));
      if (started != 0 || completed != 0) {
        EXPECT_EQ(shown({started, completed}), shown(tools[key]));
      }
    }

    // The recipes, work centres and values hold no wafer at the end, and
    // the lot's 25 wafers leave the fab from step 40's value.
    struct WipFile {
      const char* file;
      const char* nameColumn;
    };
    for (const WipFile& f : {WipFile{"stat_recipe.csv", "RecipeName"},
                             WipFile{"stat_workcenter_0.csv", "VariableName"},
                             WipFile{"stat_variable_1_0.csv", "VariableName"},
                             WipFile{"stat_variable_4_0.csv", "VariableName"}}) {
      const std::vector<CsvRow> rows = csvRows(folder.Read(f.file));
      ASSERT_FALSE(rows.empty()) << f.file;
      for (const CsvRow& row : rows) {
        SCOPED_TRACE(std::string(f.file) + " " + row.at("PeriodNumber") + " " +
                     row.at(f.nameColumn));
        EXPECT_GE(std::stoi(row.at("EndWIPWafers")), 0);
        if (row.at("PeriodNumber") == "3") {
          EXPECT_EQ(row.at("EndWIPLots") + "/" + row.at("EndWIPWafers"), "0/0");
        }
      }
    }
    int leaving = 0;
    for (const CsvRow& row : csvRows(folder.Read("stat_variable_1_0.csv"))) {
      if (row.at("VariableName") == c.step40Value) leaving += std::stoi(row.at("CompletedWafers"));
    }
    EXPECT_EQ(leaving, 25);
  }
}

}  // namespace

}  // namespace temporary_split_run_test
