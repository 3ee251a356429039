// A whole run of tests/fixtures/chamber_membership_stats_run, hourly reports
// with the reset, no lots on the tools below. Cluster tools CT and CU each
// have a capacity reduction on chamber _B from 01:00 to 02:00; CW is a plain
// tool without downs. At 01:30:
// - on CT only chamber CT_A moves from GCT1 to GCT2; CT_B stays in GCT1, so
//   GCT1 holds the tool for the whole run and GCT2 from 01:30;
// - on CU both chambers move from GCU1 to GCU2;
// - CW moves whole from GCW1 to GCW2.
// A group's share of a tool lasts while any of its memberships on the tool
// is open, and starts when the first of them does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../kernel/FixtureRun.h"
#include "ScratchFolder.h"

namespace chamber_membership_run_test {

namespace {

TEST(ChamberMembershipRunTest, AGroupKeepsTheToolWhileAnyOfItsChambersStaysInIt) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("chamber_membership_stats_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;
  const std::vector<CsvRow> groups = csvRows(folder.Read("stat_eqptgroup.csv"));

  struct Case {
    const char* group;
    // Per period 0, 1, 2: "idle/CR/operation valid" minutes.
    std::vector<std::string> periods;
  };
  const std::vector<Case> cases = {
      {"GCT1", {"59.98/0.00/59.98 TRUE", "30.02/29.98/60.00 TRUE", "60.00/0.00/60.00 TRUE"}},
      {"GCT2", {"0.00/0.00/0.00 FALSE", "15.00/14.98/29.98 TRUE", "60.00/0.00/60.00 TRUE"}},
      {"GCU1", {"59.98/0.00/59.98 TRUE", "15.02/15.00/30.02 TRUE", "0.00/0.00/0.00 FALSE"}},
      {"GCU2", {"0.00/0.00/0.00 FALSE", "15.00/14.98/29.98 TRUE", "60.00/0.00/60.00 TRUE"}},
      {"GCW1", {"59.98/0.00/59.98 TRUE", "30.02/0.00/30.02 TRUE", "0.00/0.00/0.00 FALSE"}},
      {"GCW2", {"0.00/0.00/0.00 FALSE", "29.98/0.00/29.98 TRUE", "60.00/0.00/60.00 TRUE"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> seen;
    for (const CsvRow& row : groups) {
      if (row.at("EquipmentGroup") != c.group) continue;
      seen.push_back(row.at("TotalIdleTime") + "/" + row.at("TotalCRTime") + "/" +
                     row.at("TotalOperationTime") + " " + row.at("VALID_STAT"));
    }
    EXPECT_EQ(seen, c.periods) << c.group;
  }

  // The tool's own figures do not depend on its groups.
  for (const CsvRow& row : csvRows(folder.Read("stat_eqpt.csv"))) {
    if (row.at("Equipment") != "CT" || row.at("PeriodNumber") != "1") continue;
    EXPECT_EQ(row.at("TotalIdleTime") + "/" + row.at("TotalCRTime"), "30.02/29.98");
  }
}

}  // namespace

}  // namespace chamber_membership_run_test
