// The wip table on a route read from the process flow: the three lot states
// and how a row decides between them, the times and their defaults, rework,
// the WIP order, and the rows that are dropped.
#include "input/WipReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LotTablesTestSupport.h"
#include "model/Equipment.h"
#include "model/GroupMembership.h"
#include "model/Product.h"
#include "model/ProductChain.h"
#include "model/StepFinder.h"
#include "model/WipLot.h"

namespace wip_reader_test {

namespace {

const char* const kWipColumns[] = {
    "FAB",
    "LOT_ID",
    "PRODUCT",
    "ARRIVAL_TIME",
    "LOT_SIZE",
    "LOT_TYPE",
    "START_PROCESS_TIME",
    "STEP",
    "SUB_STEP",
    "PRIORITY",
    "SCHEDULE_TIME",
    "EXPECTED_RELEASE_TIME",
    "EQPT_ID",
    "REWORK_ROUTE",
    "REWORK_RETURN_STEP",
    "FAB_START_DATE",
    "FAB_DUE_DATE",
    "HOLD",
    "HOLD_DURATION",
    "ORIG_PLAN_FAB_OUT_DATE",
    "CURR_PLAN_FAB_OUT_DATE",
    "PRODUCT_CHAIN",
    "TW_START_TIME",
    "END_STEP",
    "END_SUB_STEP",
};

// Route R1: A (G1), B with route step b and its alternatives 1 (G1) and 2
// (G2), C (G2); rework route RW: X (G1). Product P is made on R1 in FAB,
// product Q only in fab F2. E1 belongs to G1, E2 to G2, E12 to both.
class WipReaderTest : public LotTablesTest {
 protected:
  void SetUp() override {
    LotTablesTest::SetUp();
    AddFlow("process_flow.csv",
            Header({"ROUTE", "STEP", "SUB_STEP", "ALTERNATIVE_NO", "EQPT_GROUP_NAME", "RECIPE"}) +
                "\nR1,A,,,G1,rA\nR1,B,b,1,G1,rB1\nR1,B,b,2,G2,rB2\nR1,C,,,G2,rC\nRW,X,,,G1,rX\n");
    ASSERT_EQ(ReadFlow().code, -1);
    r1_ = RouteNamed("R1");
    AddEquipment("E1", {group1_});
    AddEquipment("E2", {group2_});
    AddEquipment("E12", {group1_, group2_});
  }

  void AddEquipment(const std::string& name, const std::vector<EquipmentGroup*>& groups) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    for (EquipmentGroup* group : groups) {
      auto* membership = new GroupMembership(start_, end_, group, equipment, nullptr);
      Model().AddGroupMembership(membership);
      Model().AppendToList(membership);
      Model().AddEquipmentToGroup(group, equipment);
    }
  }

  // One data line: the given cells, every other cell empty except PRODUCT
  // (P) and STEP (A).
  static std::string Row(const std::map<std::string, std::string>& cells) {
    std::map<std::string, std::string> all = {{"PRODUCT", "P"}, {"STEP", "A"}};
    for (const auto& [column, text] : cells) all[column] = text;
    std::string line;
    bool first = true;
    for (const char* column : kWipColumns) {
      if (!first) line += ",";
      first = false;
      line += all[column];
    }
    return line + "\n";
  }
  static std::string HeaderLine() {
    std::string line;
    for (const char* column : kWipColumns) line += (line.empty() ? "" : ",") + std::string(column);
    return line + "\n";
  }

  RunResult ReadWip(const std::string& rows) {
    AddTable(TABLE_WIP, "wip.csv", HeaderLine() + rows);
    return Run([] { WipReader::Read(Model()); });
  }

  Step* StepOf(const std::string& step, const std::string& sub_step = kNoSubStep) const {
    return FindStep(r1_, step, sub_step);
  }

  Route* r1_ = nullptr;
};

TEST_F(WipReaderTest, RowDecidesBetweenInProcessWaitingAndOnHold) {
  const std::string started = "31/12/2019 23:00:00";
  const RunResult result = ReadWip(
      Row({{"LOT_ID", "HOLD30"}, {"HOLD", "1"}, {"HOLD_DURATION", "30"}}) +
      Row({{"LOT_ID", "HOLD_HALF"}, {"HOLD", "1"}, {"HOLD_DURATION", "0.5"}}) +
      Row({{"LOT_ID", "HOLD_TINY"}, {"HOLD", "1"}, {"HOLD_DURATION", "0.01"}}) +
      Row({{"LOT_ID", "HOLD2"}, {"HOLD", "2"}, {"HOLD_DURATION", "30"}}) +
      Row({{"LOT_ID", "HOLD_RUNNING"},
           {"HOLD", "1"},
           {"HOLD_DURATION", "30"},
           {"START_PROCESS_TIME", started},
           {"EQPT_ID", "E1"}}) +
      Row({{"LOT_ID", "RUNNING"},
           {"START_PROCESS_TIME", started},
           {"EQPT_ID", "E1"},
           {"SCHEDULE_TIME", "31/12/2019 22:00:00"}}) +
      Row({{"LOT_ID", "OTHER_GROUP"}, {"START_PROCESS_TIME", started}, {"EQPT_ID", "E2"}}) +
      Row({{"LOT_ID", "NO_SUCH_TOOL"}, {"START_PROCESS_TIME", started}, {"EQPT_ID", "ZZ"}}) +
      Row({{"LOT_ID", "TOOL_NOT_STARTED"}, {"EQPT_ID", "E1"}}) +
      // Both alternatives' groups hold E12: the first one in list order.
      Row({{"LOT_ID", "ALT_FIRST"},
           {"STEP", "B"},
           {"SUB_STEP", "b"},
           {"START_PROCESS_TIME", started},
           {"EQPT_ID", "E12"}}) +
      Row({{"LOT_ID", "ALT_SECOND"},
           {"STEP", "B"},
           {"SUB_STEP", "b"},
           {"START_PROCESS_TIME", started},
           {"EQPT_ID", "E2"}}));
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");

  struct Expected {
    const char* lot;
    WipLotState state;
    int hold;
    const char* equipment;  // null: none
    Step* step;
  };
  // Every route step has its alternative steps (one when the table names
  // none): a lot in process stands at the one that runs on its equipment.
  Step* a = StepOf("A");
  Step* b = StepOf("B", "b");
  ASSERT_TRUE(a != nullptr && b != nullptr);
  ASSERT_EQ(a->ViewSubSteps().size(), 1u);
  ASSERT_EQ(b->ViewSubSteps().size(), 2u);
  const Expected cases[] = {
      {"HOLD30", WipLotState::OnHold, 1800, nullptr, a},
      {"HOLD_HALF", WipLotState::OnHold, 30, nullptr, a},
      {"HOLD_TINY", WipLotState::OnHold, 0, nullptr, a},
      {"HOLD2", WipLotState::Waiting, 0, nullptr, a},
      {"HOLD_RUNNING", WipLotState::InProcess, 0, "E1", a->ViewSubSteps()[0]},
      {"RUNNING", WipLotState::InProcess, 0, "E1", a->ViewSubSteps()[0]},
      {"OTHER_GROUP", WipLotState::Waiting, 0, nullptr, a},
      {"NO_SUCH_TOOL", WipLotState::Waiting, 0, nullptr, a},
      {"TOOL_NOT_STARTED", WipLotState::Waiting, 0, nullptr, a},
      {"ALT_FIRST", WipLotState::InProcess, 0, "E12", b->ViewSubSteps()[0]},
      {"ALT_SECOND", WipLotState::InProcess, 0, "E2", b->ViewSubSteps()[1]},
  };
  for (const Expected& c : cases) {
    SCOPED_TRACE(c.lot);
    const WipLot* lot = Model().FindWipLot(c.lot);
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->GetState(), c.state);
    EXPECT_EQ(lot->GetHoldDuration(), c.hold);
    EXPECT_EQ(lot->GetEquipment(), c.equipment ? Model().FindEquipment(c.equipment) : nullptr);
    EXPECT_EQ(lot->GetStep(), c.step);
    ASSERT_NE(lot->GetStep(), nullptr);
    // Only a lot in process keeps its start-process and schedule times.
    if (c.state == WipLotState::InProcess) {
      EXPECT_EQ(lot->GetStartProcessTime(), At(started));
    } else {
      EXPECT_EQ(lot->GetStartProcessTime(), 0);
      EXPECT_EQ(lot->GetScheduleTime(), 0);
    }
  }
  EXPECT_EQ(Model().FindWipLot("RUNNING")->GetScheduleTime(), At("31/12/2019 22:00:00"));
  // An empty SCHEDULE_TIME is the base time: here the run's start.
  EXPECT_EQ(Model().FindWipLot("HOLD_RUNNING")->GetScheduleTime(), start_);
}

TEST_F(WipReaderTest, EmptyCellsTakeTheirDefaults) {
  const RunResult result = ReadWip(Row({{"LOT_ID", "EARLY"},
                                        {"ARRIVAL_TIME", "31/12/2019 00:00:00"},
                                        {"LOT_SIZE", "25"},
                                        {"LOT_TYPE", "Prod"}}) +
                                   Row({{"LOT_ID", "LATE"},
                                        {"ARRIVAL_TIME", "02/01/2020 00:00:00"},
                                        {"PRIORITY", "7"},
                                        {"FAB_START_DATE", "15/12/2019 00:00:00"},
                                        {"FAB_DUE_DATE", "20/01/2020 00:00:00"},
                                        {"TW_START_TIME", "31/12/2019 12:00:00"},
                                        {"ORIG_PLAN_FAB_OUT_DATE", "21/01/2020 00:00:00"},
                                        {"END_STEP", "C"},
                                        {"PRODUCT_CHAIN", "CH"},
                                        {"LOT_TYPE", "Eng"}}) +
                                   Row({{"LOT_ID", "NOW"},
                                        {"LOT_TYPE", "Prod"},
                                        {"END_STEP", "NOPE"},
                                        {"PRODUCT_CHAIN", "NOPE"}}));
  ASSERT_EQ(result.code, -1) << result.output;

  const WipLot* early = Model().FindWipLot("EARLY");
  const WipLot* late = Model().FindWipLot("LATE");
  const WipLot* now = Model().FindWipLot("NOW");
  ASSERT_TRUE(early && late && now);
  // The fab start date falls back to the arrival only when it is before the
  // run's start.
  EXPECT_EQ(early->GetArrivalTime(), start_ - 86400);
  EXPECT_EQ(early->GetFabStartDate(), start_ - 86400);
  EXPECT_EQ(late->GetArrivalTime(), start_ + 86400);
  EXPECT_EQ(late->GetFabStartDate(), At("15/12/2019 00:00:00"));
  EXPECT_EQ(now->GetArrivalTime(), start_);
  EXPECT_EQ(now->GetFabStartDate(), start_);

  EXPECT_EQ(early->GetLotSize(), 25);
  EXPECT_EQ(now->GetLotSize(), 0);
  EXPECT_EQ(now->GetPriority(), 9999);
  EXPECT_EQ(late->GetPriority(), 7);
  EXPECT_EQ(now->GetFabDueDate(), end_);
  EXPECT_EQ(now->GetOrigPlanFabOutDate(), end_);
  EXPECT_EQ(now->GetCurrPlanFabOutDate(), end_);
  EXPECT_EQ(late->GetFabDueDate(), At("20/01/2020 00:00:00"));
  EXPECT_EQ(late->GetOrigPlanFabOutDate(), At("21/01/2020 00:00:00"));
  EXPECT_EQ(now->GetTimeWindowStart(), 0);
  EXPECT_EQ(late->GetTimeWindowStart(), At("31/12/2019 12:00:00"));
  EXPECT_EQ(late->GetEndStep(), StepOf("C"));
  EXPECT_EQ(now->GetEndStep(), nullptr);
  EXPECT_EQ(late->GetProductChain(), nullptr);  // no chain CH exists
  EXPECT_EQ(now->GetProductChain(), nullptr);
  EXPECT_EQ(late->GetLotType(), "Eng");
  EXPECT_FALSE(now->IsInRework());
  EXPECT_EQ(Model().GetLotNameTable(LOT_TYPE_NAME),
            (std::map<int, std::string>{{0, "Prod"}, {1, "Eng"}}));
}

TEST_F(WipReaderTest, ProductChainIsSetWhenItExists) {
  auto* chain = new ProductChain("CH");
  Model().AddProductChain(chain);
  Model().AppendToList(chain);
  ASSERT_EQ(ReadWip(Row({{"LOT_ID", "L"}, {"PRODUCT_CHAIN", "CH"}})).code, -1);
  EXPECT_EQ(Model().FindWipLot("L")->GetProductChain(), chain);
}

TEST_F(WipReaderTest, ReworkLotStandsInTheReworkRouteAndReturnsToTheMainRoute) {
  const RunResult result = ReadWip(Row({{"LOT_ID", "RW1"},
                                        {"REWORK_ROUTE", "RW"},
                                        {"STEP", "X"},
                                        {"SUB_STEP", "zz"},
                                        {"REWORK_RETURN_STEP", "C"}}) +
                                   Row({{"LOT_ID", "RW2"},
                                        {"REWORK_ROUTE", "RW"},
                                        {"STEP", "X"},
                                        {"REWORK_RETURN_STEP", "NOPE"}}) +
                                   Row({{"LOT_ID", "RW3"}, {"REWORK_ROUTE", "RW"}, {"STEP", "X"}}));
  ASSERT_EQ(result.code, -1) << result.output;
  Route* rw = RouteNamed("RW");
  const WipLot* lot = Model().FindWipLot("RW1");
  ASSERT_NE(lot, nullptr);
  EXPECT_TRUE(lot->IsInRework());
  EXPECT_EQ(lot->GetReworkRoute(), rw);
  EXPECT_EQ(lot->GetStep(), FindStep(rw, "X", kNoSubStep));
  EXPECT_EQ(lot->GetReworkReturnStep(), StepOf("C"));
  ASSERT_NE(Model().FindWipLot("RW2"), nullptr);
  EXPECT_EQ(Model().FindWipLot("RW2")->GetReworkReturnStep(), nullptr);
  ASSERT_NE(Model().FindWipLot("RW3"), nullptr);
  EXPECT_EQ(Model().FindWipLot("RW3")->GetReworkReturnStep(), nullptr);
  // A return step that names no step of R1 is kept as none, and said; one
  // left empty is not.
  EXPECT_EQ(ReadFile("wip.warning"),
            "\n" + Folder() +
                "/wip.csv line 3 column REWORK_RETURN_STEP : value NOPE names no step of route R1, "
                "the lot returns to the route's first step after its rework\n");
}

TEST_F(WipReaderTest, RowsThatCannotBePlacedAreDroppedSilently) {
  const RunResult result =
      ReadWip(Row({{"LOT_ID", "KEPT"}}) + Row({{"LOT_ID", "NO_FAB"}, {"FAB", "F9"}}) +
              Row({{"LOT_ID", "NO_PRODUCT"}, {"PRODUCT", "Z"}}) +
              // Q is made only in F2, so it has no route in FAB.
              Row({{"LOT_ID", "NO_ROUTE"}, {"PRODUCT", "Q"}}) +
              Row({{"LOT_ID", "NO_STEP"}, {"STEP", "Y"}}) +
              Row({{"LOT_ID", "NO_SUB_STEP"}, {"STEP", "B"}, {"SUB_STEP", "q"}}) +
              Row({{"LOT_ID", "NO_REWORK_ROUTE"}, {"REWORK_ROUTE", "RZ"}, {"STEP", "X"}}) +
              Row({{"LOT_ID", "NOT_IN_REWORK_ROUTE"}, {"REWORK_ROUTE", "RW"}, {"STEP", "A"}}) +
              Row({{"LOT_ID", "KEPT"}, {"PRIORITY", "3"}}));
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  // Two rows of one lot id: both listed, the later one indexed.
  const std::vector<WipLot*>& lots = Model().ViewAllWipLots();
  ASSERT_EQ(lots.size(), 2u);
  EXPECT_EQ(lots[0]->GetName(), "KEPT");
  EXPECT_EQ(lots[1]->GetName(), "KEPT");
  EXPECT_EQ(Model().FindWipLot("KEPT"), lots[1]);
  EXPECT_EQ(Model().FindWipLot("KEPT")->GetPriority(), 3);
  EXPECT_EQ(Model().GetLotNameTable(LOT_NAME), (std::map<int, std::string>{{0, "KEPT"}}));
  EXPECT_FALSE(Exists("wip.warning"));
}

TEST_F(WipReaderTest, HoldTooLongForItsFieldDropsTheRow) {
  // 40 million minutes do not fit the hold's 32-bit seconds.
  const RunResult result =
      ReadWip(Row({{"LOT_ID", "LONG"}, {"HOLD", "1"}, {"HOLD_DURATION", "40000000"}}) +
              Row({{"LOT_ID", "OK"}, {"HOLD", "1"}, {"HOLD_DURATION", "35000000"}}));
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_NE(result.output.find("column HOLD_DURATION : value 40000000 cannot be represented"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(Model().FindWipLot("LONG"), nullptr);
  ASSERT_NE(Model().FindWipLot("OK"), nullptr);
  EXPECT_EQ(Model().FindWipLot("OK")->GetHoldDuration(), 2100000000);
}

TEST_F(WipReaderTest, ListIsInWipOrderAfterEachFile) {
  // Waiting B and C arrive at 10:00, held D at 09:30, A is in process since
  // 09:00 (arrival 08:00): D, B, C, then A. A second file's lot joins the
  // order.
  AddTable(TABLE_WIP, "first.csv",
           HeaderLine() + Row({{"LOT_ID", "B"}, {"ARRIVAL_TIME", "31/12/2019 10:00:00"}}) +
               Row({{"LOT_ID", "A"},
                    {"ARRIVAL_TIME", "31/12/2019 08:00:00"},
                    {"START_PROCESS_TIME", "31/12/2019 09:00:00"},
                    {"EQPT_ID", "E1"}}) +
               Row({{"LOT_ID", "C"}, {"ARRIVAL_TIME", "31/12/2019 10:00:00"}}) +
               Row({{"LOT_ID", "D"}, {"ARRIVAL_TIME", "31/12/2019 09:30:00"}, {"HOLD", "1"}}));
  AddTable(TABLE_WIP, "second.csv",
           HeaderLine() + Row({{"LOT_ID", "E"}, {"ARRIVAL_TIME", "31/12/2019 06:00:00"}}));
  ASSERT_EQ(Run([] { WipReader::Read(Model()); }).code, -1);
  std::vector<std::string> order;
  for (const WipLot* lot : Model().ViewAllWipLots()) order.push_back(lot->GetName());
  EXPECT_EQ(order, (std::vector<std::string>{"E", "D", "B", "C", "A"}));
}

TEST_F(WipReaderTest, MissingMandatoryColumnStopsTheLoad) {
  // Every column up to CURR_PLAN_FAB_OUT_DATE must be named, even the unused
  // EXPECTED_RELEASE_TIME; the four after it may be left out.
  std::string header = HeaderLine();
  header.replace(header.find("EXPECTED_RELEASE_TIME,"), 22, "");
  AddTable(TABLE_WIP, "wip.csv", header + "FAB,L\n");
  const RunResult result = Run([] { WipReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/wip.csv", "EXPECTED_RELEASE_TIME"));
  EXPECT_TRUE(Model().ViewAllWipLots().empty());
}

TEST_F(WipReaderTest, OptionalColumnsMayBeLeftOut) {
  std::string header = HeaderLine();
  header = header.substr(0, header.find(",PRODUCT_CHAIN")) + "\n";
  AddTable(TABLE_WIP, "wip.csv", header + ",L,P,,,,,A\n");
  const RunResult result = Run([] { WipReader::Read(Model()); });
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  ASSERT_NE(Model().FindWipLot("L"), nullptr);
  EXPECT_EQ(Model().FindWipLot("L")->GetStep(), StepOf("A"));
}

}  // namespace

}  // namespace wip_reader_test
