// A whole run of tests/fixtures/permanent_split_rolling_run: one lot L1 of
// product P (group PG) splits 5 of its 25 wafers off for good at step 20 of
// four. The split-off lot is the last of P's lots that the rolling product
// statistics see, so its record decides the group they name.
#include <gtest/gtest.h>

#include <string>

#include "../stats/ScratchFolder.h"
#include "FixtureRun.h"
#include "KernelTestSupport.h"

namespace permanent_split_rolling_run_test {

namespace {

TEST(PermanentSplitRollingRunTest, RollingRowsNameTheGroupOfASplitOffLotsProduct) {
  ScratchFolder folder;
  const FixtureRunResult run = runFixtureModel("permanent_split_rolling_run", folder);
  ASSERT_EQ(run.code, 0) << run.output;
  const std::vector<CsvRow> rows = csvRows(folder.Read("stat_rolling_product.csv"));
  ASSERT_FALSE(rows.empty());
  for (const CsvRow& row : rows) {
    SCOPED_TRACE(row.at("PeriodStartTime"));
    EXPECT_EQ(row.at("ProductName"), "P");
    EXPECT_EQ(row.at("ProductGroup"), "PG");
  }
  EXPECT_EQ(lotRowIn(folder, "L1").at("CurrWaferQty"), "20");
}

}  // namespace

}  // namespace permanent_split_rolling_run_test
