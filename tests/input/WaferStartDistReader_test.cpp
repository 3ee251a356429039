// The wafer_start_dist table on product P (route R1 of steps A and B in fab
// FAB; fab FAB2 exists without a route of P): the entries' times, rates,
// limits and factors, the rows dropped, the file without optional columns,
// and the rows whose release spacing cannot be above 0.
#include "input/WaferStartDistReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/Distribution.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/RandomVariable.h"
#include "model/WaferStart.h"

namespace wafer_start_dist_reader_test {

namespace {

const char kHeader[] =
    "FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,END_TIME,START_RATE_IN_MINS,START_RATE_DIST,LOT_SIZE,"
    "PRIORITY,REPEAT_NO,STEP,SUB_STEP,PRODUCT_CHAIN,WORKLOAD_EG,WORKLOAD_MIN,DUE_PT_FACTOR_MIN,"
    "DUE_PT_FACTOR_MAX,DUE_PT_FACTOR_DIST,START_RATE_IN_MINS_MAX,CONWIP\n";
const char kMandatoryHeader[] =
    "FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,END_TIME,START_RATE_IN_MINS,START_RATE_DIST,LOT_SIZE,"
    "PRIORITY,REPEAT_NO\n";

class WaferStartDistReaderTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    window_ = SetRunWindow("01/01/2018 00:00:00", "31/01/2018 00:00:00");
    Model().FindOrAddFab("FAB2");
    ReadProductRows("FAB,P,R1,G,\n");
    AddFlow("process_flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "RECIPE"}) +
                                    "\nR1,A,G1,rA\nR1,B,G2,rB\n");
    ASSERT_EQ(ReadFlow().code, -1);
    chain_ = new ProductChain("C");
    Model().AddProductChain(chain_);
    Model().AppendToList(chain_);
    product_ = Model().FindProduct("P");
  }
  static RunResult ReadStarts() { return Run([] { WaferStartDistReader::Read(Model()); }); }
  WaferStart* Entry(const std::string& lot_id) const {
    for (WaferStart* entry : product_->GetWaferStarts()) {
      if (entry->GetLotId() == lot_id) return entry;
    }
    return nullptr;
  }
  static const UniformVariable* Uniform(const RandomVariable* variable) {
    return variable == nullptr ? nullptr
                               : dynamic_cast<const UniformVariable*>(variable->GetDistribution());
  }

  std::pair<int64_t, int64_t> window_;
  Product* product_ = nullptr;
  ProductChain* chain_ = nullptr;
};

TEST_F(WaferStartDistReaderTest, RowsBecomeRateEntriesOfTheirProduct) {
  AddTable(TABLE_WAFER_START_DIST, "d.csv",
           std::string(kHeader) +
               // Constant 45 minutes whatever MAX says; every default.
               "FAB,K,Prod,P,,,45,0,25,,,,,,,,,,,90,\n"
               // Times clipped to the run; a range with its mean; every option.
               "FAB,R,Eng,P,01/12/2017 00:00:00,01/03/2018 00:00:00,30,1,20,5,3,B,,C,G1,100,"
               "0.5,1.5,1,90,40\n"
               // A start after the end is kept; DIST 1 without MAX is [0, 30];
               // a factor code other than 1 gives no factor; unknown step,
               // chain and group leave those parts unset.
               "FAB,U,Prod,P,10/01/2018 00:00:00,05/01/2018 00:00:00,30,1,25,,,NOPE,,NOCHAIN,"
               "G9,5,0.5,1.5,2,,\n"
               // Dropped before anything is registered.
               "FAB,X1,Gone1,NOPE,,,45,0,25\n"
               "NOFAB,X2,Gone2,P,,,45,0,25\n"
               "FAB2,X3,Gone3,P,,,45,0,25,,,A\n");
  // The ten optional columns absent: all empty. An empty FAB is "FAB", and
  // a row of a fab where P has no route is kept when it names no step.
  AddTable(TABLE_WAFER_START_DIST, "d2.csv",
           std::string(kMandatoryHeader) + ",M,,P,,,45,0,25,,\nFAB2,N,Prod,P,,,45,0,25,,\n");
  const RunResult result = ReadStarts();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  const std::vector<WaferStart*> starts = product_->GetWaferStarts();
  ASSERT_EQ(starts.size(), 5u);
  const auto [run_start, run_end] = window_;

  WaferStart* k = Entry("K");
  EXPECT_EQ(k->GetStartTime(), run_start);
  EXPECT_EQ(k->GetEndTime(), run_end);
  EXPECT_EQ(k->GetDueDate(), 0);
  EXPECT_EQ(k->GetLotSize(), 25);
  EXPECT_EQ(k->GetRepeatCount(), 1);
  EXPECT_EQ(k->GetPriority(), 9999);
  EXPECT_EQ(k->GetWipCap(), 2147483647);
  EXPECT_EQ(k->GetDueTimeFactor(), nullptr);
  EXPECT_EQ(k->GetStartStep(), nullptr);
  EXPECT_EQ(k->GetProduct(), product_);
  EXPECT_EQ(Uniform(k->GetStartRate()), nullptr);
  EXPECT_DOUBLE_EQ(k->GetStartRate()->GetValue(), 45);
  EXPECT_NE(k->GetSourceRow().find("/d.csv line 2"), std::string::npos) << k->GetSourceRow();
  // Not a scheduled start: target scrap cannot name it.
  EXPECT_EQ(Model().FindWaferStart("K"), nullptr);

  WaferStart* r = Entry("R");
  EXPECT_EQ(r->GetStartTime(), run_start);
  EXPECT_EQ(r->GetEndTime(), run_end);
  EXPECT_EQ(r->GetLotSize(), 20);
  EXPECT_EQ(r->GetRepeatCount(), 3);
  EXPECT_EQ(r->GetPriority(), 5);
  EXPECT_EQ(r->GetWipCap(), 40);
  EXPECT_EQ(r->GetStartStep(), RouteStepOf(RouteNamed("R1"), "B"));
  EXPECT_EQ(r->GetProductChain(), chain_);
  EXPECT_EQ(r->GetGroupValues().at(group1_), 100);
  const UniformVariable* range = Uniform(r->GetStartRate());
  ASSERT_NE(range, nullptr);
  EXPECT_DOUBLE_EQ(range->GetA(), 30);
  EXPECT_DOUBLE_EQ(range->GetB(), 90);
  EXPECT_DOUBLE_EQ(r->GetStartRate()->GetValue(), 60);  // the closed-loop spacing
  const UniformVariable* factor = Uniform(r->GetDueTimeFactor());
  ASSERT_NE(factor, nullptr);
  EXPECT_DOUBLE_EQ(factor->GetA(), 0.5);
  EXPECT_DOUBLE_EQ(factor->GetB(), 1.5);
  EXPECT_DOUBLE_EQ(r->GetDueTimeFactor()->GetValue(), 1.0);

  WaferStart* u = Entry("U");
  EXPECT_GT(u->GetStartTime(), u->GetEndTime());
  const UniformVariable* from_zero = Uniform(u->GetStartRate());
  ASSERT_NE(from_zero, nullptr);
  EXPECT_DOUBLE_EQ(from_zero->GetA(), 0);
  EXPECT_DOUBLE_EQ(from_zero->GetB(), 30);
  EXPECT_EQ(u->GetDueTimeFactor(), nullptr);
  EXPECT_EQ(u->GetStartStep(), nullptr);
  EXPECT_EQ(u->GetProductChain(), nullptr);
  EXPECT_TRUE(u->GetGroupValues().empty());

  EXPECT_EQ(Entry("M")->GetFab(), fab_);
  EXPECT_EQ(Entry("M")->GetWipCap(), 2147483647);
  EXPECT_EQ(Entry("M")->GetDueTimeFactor(), nullptr);
  EXPECT_NE(Entry("N"), nullptr);
  EXPECT_GE(Model().GetLotNumber("", LOT_TYPE_NAME), 0);  // M's empty type
  for (const char* gone : {"Gone1", "Gone2", "Gone3"}) {
    EXPECT_EQ(Model().GetLotNumber(gone, LOT_TYPE_NAME), -1) << gone;
  }
}

TEST_F(WaferStartDistReaderTest, ARowWithoutReleaseSpacingAboveZeroStopsTheRunUnlessItReleasesNothing) {
  Model().AddNamedDistribution("NAMED", std::make_shared<UniformVariable>(0, 1));
  struct Case {
    const char* cells;   // START_RATE_IN_MINS,START_RATE_DIST,...,START_RATE_IN_MINS_MAX
    const char* column;  // empty: the row is accepted
    const char* value;
  };
  const Case cases[] = {
      {"0,0,", "START_RATE_IN_MINS", "0"},
      {"-1,2,", "START_RATE_IN_MINS", "-1"},
      {"0,1,", "START_RATE_IN_MINS", "0"},
      {",,", "START_RATE_IN_MINS", ""},
      {"0,nosuch,", "START_RATE_IN_MINS", "0"},
      {"-5,1,10", "START_RATE_IN_MINS", "-5"},
      {"5,1,0", "START_RATE_IN_MINS_MAX", "0"},
      {"5,1,-2", "START_RATE_IN_MINS_MAX", "-2"},
      // Accepted: a named distribution (the release guards its draws), a
      // range from 0, and a sub-second constant.
      {"0,NAMED,", "", ""},
      {"0,1,10", "", ""},
      {"0.001,0,", "", ""},
  };
  AddTable(TABLE_WAFER_START_DIST, "d.csv", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    const std::string cells = c.cells;
    const std::string rate = cells.substr(0, cells.find(','));
    const std::string rest = cells.substr(cells.find(',') + 1);
    const std::string dist = rest.substr(0, rest.find(','));
    const std::string max = rest.substr(rest.find(',') + 1);
    WriteFile("d.csv", std::string(kHeader) + "FAB,OK,Prod,P,,,45,0,25\nFAB,Z,Prod,P,,," + rate +
                           "," + dist + ",25,,,,,,,,,,," + max + ",\n");
    const RunResult result = ReadStarts();
    if (*c.column == '\0') {
      EXPECT_EQ(result.code, -1);
      EXPECT_EQ(result.output, "");
      continue;
    }
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.output, "*DATA_ERROR* " + Folder() + "/d.csv line 3 column " + c.column +
                                 " : value " + c.value + " gives no time between releases above 0\n");
    // The same row with a span that ends before it starts releases nothing
    // and is kept.
    WriteFile("d.csv", std::string(kHeader) + "FAB,OK,Prod,P,,,45,0,25\nFAB,Z,Prod,P,02/01/2024 " +
                           "00:00:00,01/01/2024 00:00:00," + rate + "," + dist +
                           ",25,,,,,,,,,,," + max + ",\n");
    const RunResult empty_span = ReadStarts();
    EXPECT_EQ(empty_span.code, -1);
    EXPECT_EQ(empty_span.output, "");
  }
}

TEST_F(WaferStartDistReaderTest, MissingMandatoryColumnStopsTheRun) {
  AddTable(TABLE_WAFER_START_DIST, "d.csv",
           "FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,END_TIME,START_RATE_IN_MINS,START_RATE_DIST,"
           "LOT_SIZE,PRIORITY\n");
  const RunResult result = ReadStarts();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/d.csv", "REPEAT_NO"));
}

}  // namespace

}  // namespace wafer_start_dist_reader_test
