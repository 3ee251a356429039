// A whole run of tests/fixtures/step_scrap_stats_run, hourly reports with
// the reset: step 10 (work centre WA, group G1, tool T1) scraps 5 wafers of
// every lot it unloads. L1 (25 wafers) is unloaded at 01:30 and goes on
// with 20; L2 (5 wafers) is unloaded at 02:20 and is scrapped whole. The
// scrap comes after the unload, which has already taken the lot out of the
// work centre's WIP: the work centre counts the scrap where the tool and
// the group do, and its WIP is that of a run without the scrap.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace step_scrap_run_test {

namespace {

CsvRow RowOf(const std::vector<CsvRow>& rows, const std::string& period,
             const std::string& nameColumn, const std::string& name) {
  for (const CsvRow& row : rows) {
    if (row.at("PeriodNumber") == period && row.at(nameColumn) == name) return row;
  }
  ADD_FAILURE() << "no row of " << name << " in period " << period;
  return {};
}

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
    const CsvRow wa = RowOf(centres, c.period, "VariableName", "WA");
    if (!wa.empty()) {
      EXPECT_EQ(wa.at("ScrappedLots") + "/" + wa.at("ScrappedWafers") + "/" +
                    wa.at("ScrappedCount") + " end " + wa.at("EndWIPLots") + "/" +
                    wa.at("EndWIPWafers") + " avg " + wa.at("AvgWIPWafers"),
                c.centre);
    }
    for (const CsvRow& row : {RowOf(groups, c.period, "EquipmentGroup", "G1"),
                              RowOf(tools, c.period, "Equipment", "T1")}) {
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

}  // namespace

}  // namespace step_scrap_run_test
