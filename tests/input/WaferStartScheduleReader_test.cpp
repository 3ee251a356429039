// The wafer_start_schedule table on a product read from the product table
// and a route filled by the process flow: due dates, priorities, the lot
// dictionaries, start and end steps, chains and the rows that are dropped.
#include "input/WaferStartScheduleReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/WaferStart.h"

namespace wafer_start_schedule_reader_test {

namespace {

class WaferStartScheduleReaderTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    ReadProductRows("FAB,P,R1,G,\n");
    AddFlow("process_flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME", "RECIPE"}) +
                                    "\nR1,A,G1,rA\nR1,B,G2,rB\n");
    ASSERT_EQ(ReadFlow().code, -1);
    chain_ = new ProductChain("C");
    Model().AddProductChain(chain_);
    Model().AppendToList(chain_);
  }
  static RunResult ReadStarts() {
    return Run([] { WaferStartScheduleReader::Read(Model()); });
  }
  ProductChain* chain_ = nullptr;
};

TEST_F(WaferStartScheduleReaderTest, RowsBecomeScheduledStartsOfTheirProduct) {
  AddFixtureTable(TABLE_WAFER_START_SCHEDULE, "product_tables/wafer_start_schedule.csv");
  const RunResult result = ReadStarts();
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.output, "");

  Product* p = Model().FindProduct("P");
  const std::vector<WaferStart*> starts = p->GetWaferStarts();
  ASSERT_EQ(starts.size(), 3u);  // L1, L2, L1 again; L3 to L5 dropped
  const int64_t jan1 = Model().ParseDateTime("01/01/2018 00:00:00");
  Route* route = RouteNamed("R1");

  WaferStart* l1 = starts[0];
  EXPECT_EQ(l1->GetLotId(), "L1");
  EXPECT_EQ(l1->GetLotType(), "Prod");
  EXPECT_EQ(l1->GetStartTime(), jan1);
  EXPECT_EQ(l1->GetDueDate(), jan1 + 7776000);  // 90 days of target cycle time
  EXPECT_EQ(l1->GetLotSize(), 25);
  EXPECT_EQ(l1->GetPriority(), 9999);
  EXPECT_EQ(l1->GetProduct(), p);
  EXPECT_EQ(l1->GetFab(), fab_);
  EXPECT_EQ(l1->GetStartStep(), RouteStepOf(route, "A"));
  EXPECT_EQ(l1->GetEndStep(), RouteStepOf(route, "B"));
  ASSERT_NE(l1->GetStartStep(), nullptr);
  EXPECT_EQ(l1->GetProductChain(), chain_);

  // Unknown steps and chain leave them null, and the row stays.
  WaferStart* l2 = starts[1];
  EXPECT_EQ(l2->GetDueDate(), Model().ParseDateTime("05/01/2018 00:00:00"));
  EXPECT_EQ(l2->GetPriority(), 0);
  EXPECT_EQ(l2->GetStartStep(), nullptr);
  EXPECT_EQ(l2->GetEndStep(), nullptr);
  EXPECT_EQ(l2->GetProductChain(), nullptr);

  // A repeated lot id: both planned, the later one indexed, numbered once.
  EXPECT_EQ(starts[2]->GetLotId(), "L1");
  EXPECT_EQ(starts[2]->GetPriority(), 7);
  EXPECT_EQ(Model().FindWaferStart("L1"), starts[2]);
  EXPECT_EQ(Model().GetLotNameTable(LOT_NAME),
            (std::map<int, std::string>{{0, "L1"}, {1, "L2"}}));
  EXPECT_EQ(Model().GetLotNameTable(LOT_TYPE_NAME),
            (std::map<int, std::string>{{0, "Prod"}, {1, "Eng"}}));
  // Dropped rows register nothing: the empty FAB is "DEFAULT_NO_VALUE",
  // where P has no route.
  EXPECT_EQ(Model().FindWaferStart("L3"), nullptr);
  EXPECT_EQ(Model().GetLotNumber("Late", LOT_TYPE_NAME), -1);
}

TEST_F(WaferStartScheduleReaderTest, MissingMandatoryColumnStopsTheRun) {
  AddTable(TABLE_WAFER_START_SCHEDULE, "w.csv",
           "FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,LOT_SIZE,PRIORITY\n");
  const RunResult result = ReadStarts();
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/w.csv", "DUE_DATE"));
}

TEST_F(WaferStartScheduleReaderTest, DateThatCannotBeReadStopsNamingRowColumnAndValue) {
  struct Case {
    const char* row;
    const char* column;
    const char* value;
    const char* message;
  };
  const Case cases[] = {
      {"FAB,L2,Prod,P,tomorrow,25,,", "START_TIME", "tomorrow", "wrong format dd/mm/yyyy \n"},
      // Bytes lost in the middle of a long file.
      {"FAB,L2,Prod,P,01/0,25,,", "START_TIME", "01/0", "wrong format dd/mm/yyyy \n"},
      {"FAB,L2,Prod,P,01/01/2018 00:00:00,25,02/01/2018 00:0,", "DUE_DATE",
       "02/01/2018 00:0", "wrong format hh:mm:ss_status\n"},
  };
  AddTable(TABLE_WAFER_START_SCHEDULE, "w.csv", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    WriteFile("w.csv",
              "FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,LOT_SIZE,DUE_DATE,PRIORITY\n"
              "FAB,L1,Prod,P,01/01/2018 00:00:00,25,,\n" +
                  std::string(c.row) + "\n");
    const RunResult result = ReadStarts();
    EXPECT_EQ(result.code, 2);
    EXPECT_EQ(result.output, BadDateStop(Folder() + "/w.csv", 3, c.column, c.value, c.message));
  }
}

// A target cycle time so long that start plus target leaves 64 bits: the
// row is refused instead of getting a wrapped due date.
TEST_F(WaferStartScheduleReaderTest, DueDateBeyondSixtyFourBitsRefusesTheRow) {
  ReadProductRows("FAB,FAR,R1,G,106751991166143\n", "far.csv");
  ASSERT_GT(Model().FindProduct("FAR")->GetTargetCycleTime(), 9223372036000000000);
  AddTable(TABLE_WAFER_START_SCHEDULE, "w.csv",
           "FAB,LOT_ID,LOT_TYPE,PRODUCT,START_TIME,LOT_SIZE,DUE_DATE,PRIORITY\n"
           "FAB,L1,Prod,FAR,01/01/2018 00:00:00,25\n"
           "FAB,L2,Prod,FAR,01/01/2018 00:00:00,25,02/01/2018 00:00:00\n");
  const RunResult result = ReadStarts();
  EXPECT_EQ(result.code, -1);
  EXPECT_NE(result.output.find("line 2 column DUE_DATE"), std::string::npos) << result.output;
  EXPECT_EQ(Model().FindWaferStart("L1"), nullptr);
  EXPECT_EQ(Model().GetLotNumber("L1", LOT_NAME), -1);
  EXPECT_NE(Model().FindWaferStart("L2"), nullptr);
}

}  // namespace

}  // namespace wafer_start_schedule_reader_test
