// The snapshot_wip and snapshot_eq tables read back: the lot's place and move
// state, the cells' own defaults, the equipment's initial setup and time.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "LotTablesTestSupport.h"
#include "input/SnapshotEqReader.h"
#include "input/SnapshotWipReader.h"
#include "model/Equipment.h"
#include "model/Setup.h"
#include "model/SnapshotLot.h"
#include "model/StepFinder.h"

namespace snapshot_readers_test {

namespace {

const char* const kHeader =
    "FAB,LOT_ID,FAB_START_DATE,PRODUCT,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,EVENT_TIME,EVENT,"
    "ENTER_STEP_TIME,EQPT_ID,FAB_DUE_DATE,LOT_SIZE,LOT_TYPE,PRIORITY\n";

// Route R1 of product P: A, and B whose route step b has the alternatives
// S1, S2 and S3. Product Q is made only in fab F2. Equipment E1 exists.
class SnapshotReadersTest : public LotTablesTest {
 protected:
  void SetUp() override {
    LotTablesTest::SetUp();
    AddFlow("process_flow.csv",
            Header({"ROUTE", "STEP", "SUB_STEP", "ALTERNATIVE_NO", "EQPT_GROUP_NAME", "RECIPE"}) +
                "\nR1,A,,,G1,rA\nR1,B,b,S1,G1,r1\nR1,B,b,S2,G2,r2\nR1,B,b,S3,G1,r3\n"
                "R2,A,,,G1,rA\n");
    ASSERT_EQ(ReadFlow().code, -1);
    e1_ = new Equipment("E1");
    Model().AddEquipment(e1_);
    Model().AppendToList(e1_);
  }

  RunResult ReadSnapshotWip(const std::string& rows) {
    AddTable(TABLE_SNAPSHOT_WIP, "snapshot_wip.csv", kHeader + rows);
    return Run([] { SnapshotWipReader::Read(Model()); });
  }
  RunResult ReadSnapshotEq(const std::string& rows) {
    AddTable(TABLE_SNAPSHOT_EQ, "snapshot_eq.csv", "FAB,EQPT_ID,SETUP,IDLE_START_TIME\n" + rows);
    return Run([] { SnapshotEqReader::Read(Model()); });
  }
  Step* Alternative(int index) const {
    return FindStep(RouteNamed("R1"), "B", "b")->ViewSubSteps().at(index);
  }

  Equipment* e1_ = nullptr;
};

TEST_F(SnapshotReadersTest, EventNamesAreMatchedExactly) {
  const std::map<std::string, SnapshotEvent> cases = {
      {"START_TRAVEL", SnapshotEvent::START_TRAVEL},
      {"ARRIVAL", SnapshotEvent::ARRIVAL},
      {"START_LOAD", SnapshotEvent::START_LOAD},
      {"START_PROCESS", SnapshotEvent::START_PROCESS},
      {"START_UNLOAD", SnapshotEvent::START_UNLOAD},
      {"start_process", SnapshotEvent::ARRIVAL},
      {"", SnapshotEvent::ARRIVAL},
      {"DONE", SnapshotEvent::ARRIVAL},
  };
  std::string rows;
  for (const auto& [text, event] : cases)
    rows += "FAB,L_" + text + ",,P,R1,A,DEFAULT_NO_VALUE,,," + text + "\n";
  ASSERT_EQ(ReadSnapshotWip(rows).code, -1);
  for (const auto& [text, event] : cases) {
    SCOPED_TRACE(text);
    const SnapshotLot* lot = Model().FindSnapshotLot("L_" + text);
    ASSERT_NE(lot, nullptr);
    EXPECT_EQ(lot->GetEvent(), event);
  }
  EXPECT_EQ(static_cast<int>(Model().FindSnapshotLot("L_START_PROCESS")->GetEvent()), 3);
}

TEST_F(SnapshotReadersTest, RowBecomesALotWithItsCellsOrTheirDefaults) {
  const RunResult result = ReadSnapshotWip(
      // The ROUTE cell names another route and changes nothing.
      "FAB,FULL,15/12/2019 00:00:00,P,R2,B,b,S2,31/12/2019 23:00:00,START_LOAD,"
      "31/12/2019 22:00:00,E1,20/01/2020 00:00:00,24,Prod,5\n"
      ",EMPTY,,P,,B,b,,,,,NOPE,,,,\n"
      "FAB,OTHER,,P,R1,B,b,S9,,,,,,,Eng,\n");
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");

  const SnapshotLot* full = Model().FindSnapshotLot("FULL");
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->GetProduct(), Model().FindProduct("P"));
  EXPECT_EQ(full->GetRoute(), RouteNamed("R1"));
  EXPECT_EQ(full->GetStep(), Alternative(1));
  EXPECT_EQ(full->GetFabStartDate(), At("15/12/2019 00:00:00"));
  EXPECT_EQ(full->GetFabDueDate(), At("20/01/2020 00:00:00"));
  EXPECT_EQ(full->GetStepEntryTime(), At("31/12/2019 22:00:00"));
  EXPECT_EQ(full->GetEventAndTime(),
            std::make_pair(SnapshotEvent::START_LOAD, At("31/12/2019 23:00:00")));
  EXPECT_EQ(full->GetEquipment(), e1_);
  EXPECT_EQ(full->GetLotSize(), 24);
  EXPECT_EQ(full->GetLotType(), "Prod");
  EXPECT_EQ(full->GetPriority(), 5);

  // Empty cells: the run's start for the event time and fab start, its end
  // for the step entry and due date, 0 for size and priority; an unknown
  // tool is none; no ALTERNATIVE_NO (or an unknown one) is the last
  // alternative.
  const SnapshotLot* empty = Model().FindSnapshotLot("EMPTY");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetEventAndTime(), std::make_pair(SnapshotEvent::ARRIVAL, start_));
  EXPECT_EQ(empty->GetFabStartDate(), start_);
  EXPECT_EQ(empty->GetStepEntryTime(), end_);
  EXPECT_EQ(empty->GetFabDueDate(), end_);
  EXPECT_EQ(empty->GetPriority(), 0);
  EXPECT_EQ(empty->GetLotSize(), 0);
  EXPECT_EQ(empty->GetEquipment(), nullptr);
  EXPECT_EQ(empty->GetStep(), Alternative(2));
  EXPECT_EQ(Model().FindSnapshotLot("OTHER")->GetStep(), Alternative(2));

  EXPECT_EQ(Model().GetLotNameTable(LOT_NAME),
            (std::map<int, std::string>{{0, "FULL"}, {1, "EMPTY"}, {2, "OTHER"}}));
  EXPECT_EQ(Model().GetLotNameTable(LOT_TYPE_NAME),
            (std::map<int, std::string>{{0, "Prod"}, {1, ""}, {2, "Eng"}}));
}

TEST_F(SnapshotReadersTest, LotsKeepTableOrderAndUnplaceableRowsAreDropped) {
  const RunResult result = ReadSnapshotWip(
      "FAB,L2,,P,,A,DEFAULT_NO_VALUE\n"
      "F9,NO_FAB,,P,,A,DEFAULT_NO_VALUE\n"
      "FAB,NO_PRODUCT,,Z,,A,DEFAULT_NO_VALUE\n"
      "FAB,NO_ROUTE,,Q,,A,DEFAULT_NO_VALUE\n"  // Q is made only in F2
      "FAB,NO_STEP,,P,,Y,DEFAULT_NO_VALUE\n"
      "FAB,NO_SUB_STEP,,P,,B,c\n"
      // An empty SUB_STEP stands for "DEFAULT_NO_VALUE", as the snapshot
      // writer writes it: the lot stands at A.
      "FAB,EMPTY_SUB_STEP,,P,,A,\n"
      "FAB,L1,,P,,A,DEFAULT_NO_VALUE\n"
      "FAB,L2,,P,,B,b,S1\n");
  ASSERT_EQ(result.code, -1) << result.output;
  // Only a step the route lacks is told: the lot would vanish from the run.
  EXPECT_EQ(result.output,
            InFolder("$FOLDER/snapshot_wip.csv line 6 column STEP : value Y names no step of "
                     "route R1, lot NO_STEP is left out of the run\n"
                     "$FOLDER/snapshot_wip.csv line 7 column STEP : value B with SUB_STEP c names "
                     "no step of route R1, lot NO_SUB_STEP is left out of the run\n"));
  std::vector<std::string> names;
  for (const SnapshotLot* lot : Model().ViewAllSnapshotLots()) names.push_back(lot->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"L2", "EMPTY_SUB_STEP", "L1", "L2"}));
  EXPECT_EQ(Model().FindSnapshotLot("EMPTY_SUB_STEP")->GetStep(),
            Model().FindSnapshotLot("L1")->GetStep());
  // The later row of a lot id is the one found by name.
  EXPECT_EQ(Model().FindSnapshotLot("L2"), Model().ViewAllSnapshotLots()[3]);
  EXPECT_EQ(Model().FindSnapshotLot("L2")->GetStep(), Alternative(0));
  EXPECT_FALSE(Exists("snapshot_wip.warning"));
}

TEST_F(SnapshotReadersTest, EquipmentTakesItsSetupAndAvailableTime) {
  ::Setup* s1 = Model().FindOrAddSetup("S1");
  ::Setup* s2 = Model().FindOrAddSetup("S2");
  auto* e2 = new Equipment("E2");
  Model().AddEquipment(e2);
  Model().AppendToList(e2);
  e2->SetInitialState(s1, start_);
  auto* e3 = new Equipment("E3");
  Model().AddEquipment(e3);
  Model().AppendToList(e3);
  e3->SetInitialState(s1, start_);

  const RunResult result = ReadSnapshotEq(
      "FAB,E1,S1,02/01/2020 00:00:00\n"
      ",E1,S2,03/01/2020 00:00:00\n"  // a later row for E1 wins
      "FAB,E2,,\n"                    // no setup, and the run's start
      "FAB,E3,NOPE,04/01/2020 00:00:00\n"
      "F9,E3,S1,05/01/2020 00:00:00\n"  // unknown fab: dropped
      "FAB,ZZ,S1,05/01/2020 00:00:00\n");
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(e1_->GetInitialSetup(), s2);
  EXPECT_EQ(e1_->GetAvailableFrom(), At("03/01/2020 00:00:00"));
  EXPECT_EQ(e2->GetInitialSetup(), nullptr);
  EXPECT_EQ(e2->GetAvailableFrom(), start_);
  EXPECT_EQ(e3->GetInitialSetup(), nullptr);
  EXPECT_EQ(e3->GetAvailableFrom(), At("04/01/2020 00:00:00"));
  EXPECT_EQ(Model().FindEquipment("ZZ"), nullptr);
}

TEST_F(SnapshotReadersTest, EveryColumnIsMandatory) {
  AddTable(TABLE_SNAPSHOT_WIP, "snapshot_wip.csv",
           "FAB,LOT_ID,FAB_START_DATE,PRODUCT,STEP,SUB_STEP,ALTERNATIVE_NO,EVENT_TIME,EVENT\n");
  RunResult result = Run([] { SnapshotWipReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/snapshot_wip.csv", "ROUTE"));

  AddTable(TABLE_SNAPSHOT_EQ, "snapshot_eq.csv", "FAB,EQPT_ID,IDLE_START_TIME\nFAB,E1,\n");
  result = Run([] { SnapshotEqReader::Read(Model()); });
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/snapshot_eq.csv", "SETUP"));
  EXPECT_EQ(e1_->GetAvailableFrom(), 0);  // untouched: the row was never read
}

}  // namespace

}  // namespace snapshot_readers_test
