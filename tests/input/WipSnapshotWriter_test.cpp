// The lot and equipment files of a factory snapshot: the cells of each row,
// and the rows read back as the same lots at the same steps and the same
// equipment setups.
#include "input/WipSnapshotWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "input/SnapshotEqReader.h"
#include "input/SnapshotWipReader.h"
#include "model/Equipment.h"
#include "model/Product.h"
#include "model/Setup.h"
#include "model/SnapshotLot.h"
#include "model/StepFinder.h"

namespace wip_snapshot_writer_test {

namespace {

const std::string kWipHeader =
    "FAB,LOT_ID,FAB_START_DATE,PRODUCT,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,EVENT_TIME,EVENT,"
    "ENTER_STEP_TIME,EQPT_ID,FAB_DUE_DATE,LOT_SIZE,LOT_TYPE,PRIORITY\n";

// Route R1 of product P: A, whose process_flow row has no SUB_STEP or
// ALTERNATIVE_NO, and B whose route step b has the alternatives S1 and S2.
// Equipment E1 and E2.
class WipSnapshotWriterTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    SetRunWindow("01/03/2025 00:00:00", "01/04/2025 00:00:00");
    ReadProductRows("FAB,P,R1,G,\n");
    AddFlow("process_flow.csv",
            Header({"ROUTE", "STEP", "SUB_STEP", "ALTERNATIVE_NO", "EQPT_GROUP_NAME", "RECIPE"}) +
                "\nR1,A,,,G1,rA\nR1,B,b,S1,G1,r1\nR1,B,b,S2,G2,r2\n");
    ASSERT_EQ(ReadFlow().code, -1);
    e1_ = AddEquipment("E1");
    e2_ = AddEquipment("E2");
  }
  static Equipment* AddEquipment(const std::string& name) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    return equipment;
  }

  std::string Snapshot() const { return Folder() + "/snap"; }
  int64_t At(const std::string& date) const { return Model().ParseDateTime(date); }
  // The step a lot stands at: A's own row, or one of B's alternatives.
  Step* StepA() const { return FindStep(RouteNamed("R1"), "A", kNoSubStep)->ViewSubSteps().at(0); }
  Step* StepB(int alternative) const {
    return FindStep(RouteNamed("R1"), "B", "b")->ViewSubSteps().at(alternative);
  }
  SnapshotLot Row(const std::string& name, Step* step, SnapshotEvent event, int64_t time,
                  Equipment* equipment, int64_t entry, const std::string& lot_type = "Prod") {
    SnapshotLot row(name, Model().FindProduct("P"), step != nullptr ? RouteNamed("R1") : nullptr,
                    step, At("01/03/2025 00:00:00"), At("20/03/2025 00:00:00"), 25, 3, lot_type);
    row.SetEvent(event, time);
    row.SetEquipment(equipment);
    row.SetStepEntryTime(entry);
    return row;
  }

  Equipment* e1_ = nullptr;
  Equipment* e2_ = nullptr;
};

TEST_F(WipSnapshotWriterTest, LotsAreWrittenWithTheirStepMoveAndTimes) {
  const int64_t process_start = At("10/03/2025 08:00:00");
  const int64_t travel_start = At("10/03/2025 09:30:00");
  SnapshotLotMap lots;
  lots["L1"].push_back(Row("L1", StepA(), SnapshotEvent::ARRIVAL, At("10/03/2025 07:00:00"),
                           nullptr, At("10/03/2025 06:00:00"), "DEFAULT_NO_VALUE"));
  // Two lots of one name share one list, in list order.
  lots["L0"].push_back(Row("L0", StepB(1), SnapshotEvent::START_PROCESS, process_start, e1_,
                           At("10/03/2025 07:30:00")));
  lots["L0"].push_back(Row("L0", StepB(0), SnapshotEvent::START_TRAVEL, travel_start, e2_,
                           travel_start));
  lots["NO_ROUTE"].push_back(Row("NO_ROUTE", nullptr, SnapshotEvent::ARRIVAL, process_start,
                                 nullptr, process_start));
  ASSERT_TRUE(WriteWipSnapshot(Snapshot(), lots));
  EXPECT_EQ(ReadFile("snap/snapshot_wip.csv"),
            kWipHeader +
                "FAB,L0,01/03/2025 00:00:00,P,R1,B,b,S2,10/03/2025 08:00:00,START_PROCESS,"
                "10/03/2025 07:30:00,E1,20/03/2025 00:00:00,25,Prod,3\n"
                "FAB,L0,01/03/2025 00:00:00,P,R1,B,b,S1,10/03/2025 09:30:00,START_TRAVEL,"
                "10/03/2025 09:30:00,E2,20/03/2025 00:00:00,25,Prod,3\n"
                "FAB,L1,01/03/2025 00:00:00,P,R1,A,,,10/03/2025 07:00:00,ARRIVAL,"
                "10/03/2025 06:00:00,,20/03/2025 00:00:00,25,,3\n"
                ",NO_ROUTE,01/03/2025 00:00:00,P,,,,,10/03/2025 08:00:00,ARRIVAL,"
                "10/03/2025 08:00:00,,20/03/2025 00:00:00,25,Prod,3\n");

  // Read back, every lot with a route stands where it stood, empty
  // SUB_STEP and ALTERNATIVE_NO included; the lot without one is told.
  Model().AddTableFile(TABLE_SNAPSHOT_WIP, Snapshot() + "/snapshot_wip.csv");
  ASSERT_EQ(Run([] { SnapshotWipReader::Read(Model()); }).output,
            Snapshot() + "/snapshot_wip.csv line 5 column STEP : value  names no step of route "
                         "R1, lot NO_ROUTE is left out of the run\n");
  using Place = std::tuple<std::string, Step*, SnapshotEvent, int64_t, Equipment*, int64_t>;
  std::vector<Place> places;
  for (const SnapshotLot* lot : Model().ViewAllSnapshotLots()) {
    places.emplace_back(lot->GetName(), lot->GetStep(), lot->GetEvent(), lot->GetEventTime(),
                        lot->GetEquipment(), lot->GetStepEntryTime());
  }
  EXPECT_EQ(places, (std::vector<Place>{
                        {"L0", StepB(1), SnapshotEvent::START_PROCESS, process_start, e1_,
                         At("10/03/2025 07:30:00")},
                        {"L0", StepB(0), SnapshotEvent::START_TRAVEL, travel_start, e2_,
                         travel_start},
                        {"L1", StepA(), SnapshotEvent::ARRIVAL, At("10/03/2025 07:00:00"), nullptr,
                         At("10/03/2025 06:00:00")},
                    }));
}

// A folder used for an earlier snapshot: without lots the file is the
// header alone, so the earlier lots do not come back with this snapshot's
// tools and downs; it reads back as no lots.
TEST_F(WipSnapshotWriterTest, NoLotsReplaceAnOlderFileWithTheHeaderAlone) {
  std::filesystem::create_directories(Snapshot());
  WriteFile("snap/snapshot_wip.csv",
            kWipHeader + "FAB,OLD,,P,R1,A,,,,ARRIVAL,,,,25,,0\n");
  EXPECT_TRUE(WriteWipSnapshot(Snapshot(), {}));
  EXPECT_EQ(ReadFile("snap/snapshot_wip.csv"), kWipHeader);
  Model().AddTableFile(TABLE_SNAPSHOT_WIP, Snapshot() + "/snapshot_wip.csv");
  ASSERT_EQ(Run([] { SnapshotWipReader::Read(Model()); }).output, "");
  EXPECT_TRUE(Model().ViewAllSnapshotLots().empty());
  EXPECT_FALSE(Model().HasSnapshotLot("OLD"));
  // No tools: no equipment file, and no folder made for it.
  EXPECT_TRUE(WriteEqSnapshot(Folder() + "/none", {}));
  EXPECT_FALSE(std::filesystem::exists(Folder() + "/none"));
}

TEST_F(WipSnapshotWriterTest, EquipmentRowsReadBackAsTheirSetupAndIdleStart) {
  ::Setup* s1 = Model().FindOrAddSetup("S1");
  e2_->SetInitialState(s1, At("01/03/2025 00:00:00"));
  const int64_t idle = At("09/03/2025 12:00:00");
  ASSERT_TRUE(WriteEqSnapshot(Snapshot(), {{"FAB", e1_, s1, idle}, {"FAB", e2_, nullptr, 0}}));
  EXPECT_EQ(ReadFile("snap/snapshot_eq.csv"),
            "FAB,EQPT_ID,SETUP,IDLE_START_TIME\n"
            "FAB,E1,S1,09/03/2025 12:00:00\n"
            "FAB,E2,,\n");

  Model().AddTableFile(TABLE_SNAPSHOT_EQ, Snapshot() + "/snapshot_eq.csv");
  ASSERT_EQ(Run([] { SnapshotEqReader::Read(Model()); }).output, "");
  EXPECT_EQ(e1_->GetInitialSetup(), s1);
  EXPECT_EQ(e1_->GetAvailableFrom(), idle);
  // Never idle-started: the run's start.
  EXPECT_EQ(e2_->GetInitialSetup(), nullptr);
  EXPECT_EQ(e2_->GetAvailableFrom(), At("01/03/2025 00:00:00"));
}

TEST_F(WipSnapshotWriterTest, AFileThatCannotBeMadeIsReported) {
  SnapshotLotMap lots;
  lots["L1"].push_back(Row("L1", StepA(), SnapshotEvent::ARRIVAL, 0, nullptr, 0));
  EXPECT_FALSE(WriteWipSnapshot(Folder() + "/no/such", lots));
  EXPECT_FALSE(WriteEqSnapshot(Folder() + "/no/such", {{"FAB", e1_, nullptr, 0}}));
}

}  // namespace

}  // namespace wip_snapshot_writer_test
