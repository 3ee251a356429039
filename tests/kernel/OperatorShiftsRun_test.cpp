// A whole run of tests/fixtures/operator_shifts_run: the example fab for
// four days with two 12-hour shifts a day, one 30-minute break in each, and
// one operator group, LITHO_OPS, loading the seven litho tools: three
// operators on the day shifts (06:00 to 18:00), none at night. Litho lots
// therefore load only by day; the others wait for the next day shift and
// none is lost.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace operator_shifts_run_test {

namespace {

TEST(OperatorShiftsRunTest, LithoLotsLoadOnlyWhenTheShiftHasOperatorsAndNoneIsLost) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("operator_shifts_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;

  // One row per daily period for the one group, the operators busy every day.
  const std::vector<CsvRow> groups = csvRows(folder.Read("stat_optgroup.csv"));
  ASSERT_EQ(groups.size(), 4u);
  for (size_t day = 0; day < groups.size(); ++day) {
    SCOPED_TRACE(day);
    const CsvRow& row = groups[day];
    EXPECT_EQ(row.at("PeriodNumber"), std::to_string(day));
    EXPECT_EQ(row.at("OperatorGroup"), "LITHO_OPS");
    EXPECT_GT(std::stod(row.at("BUSY(%)")), 0.0);
    // Three operators for 12 of 24 hours; two of them on a 30-minute break.
    EXPECT_EQ(row.at("TotalShiftTime"), "2160.00");
    EXPECT_EQ(row.at("AvgOperatorQty"), "1.50");
    EXPECT_EQ(row.at("TotalBreakTime"), "90.00");
    EXPECT_GT(std::stoi(row.at("FullfilledCount")), 0);
  }

  // Every litho load that starts during the run starts by day.
  int litho_loads = 0;
  for (const CsvRow& step : csvRows(folder.Read("stat_lotevent.csv"))) {
    const std::string& load = step.at("StartLoadTime");
    if (step.at("EquipmentGroup").rfind("LITHO_", 0) != 0 || load.size() < 13) continue;
    if (load.rfind("31/12/2023", 0) == 0) continue;  // in process before the start
    ++litho_loads;
    const int hour = std::stoi(load.substr(11, 2));
    EXPECT_TRUE(hour >= 6 && hour < 18) << step.at("LotID") << " loads at " << load;
  }
  EXPECT_GT(litho_loads, 0);

  // Lots started each day are finished or still in the factory.
  for (const CsvRow& day : csvRows(folder.Read("stat_fab.csv"))) {
    SCOPED_TRACE(day.at("PeriodNumber"));
    EXPECT_EQ(std::stoi(day.at("StartWIPLots")) + std::stoi(day.at("StartedLots")),
              std::stoi(day.at("CompletedLots")) + std::stoi(day.at("ScrappedLots")) +
                  std::stoi(day.at("EndWIPLots")));
  }
}

}  // namespace

}  // namespace operator_shifts_run_test
