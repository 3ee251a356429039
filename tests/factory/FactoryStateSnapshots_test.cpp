// The snapshot of the running factory: every lot with its latest move, the
// downs still running and the failure rules restarting from the latest
// downs, and every tool's setup and idle start; taking it changes nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "factory/FactoryState.h"
#include "model/DownKind.h"
#include "model/Equipment.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/ReaderUtil.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Step.h"
#include "model/UnscheduledDown.h"

namespace factory_state_snapshots_test {

namespace {

const std::string kWipHeader =
    "FAB,LOT_ID,FAB_START_DATE,PRODUCT,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,EVENT_TIME,EVENT,"
    "ENTER_STEP_TIME,EQPT_ID,FAB_DUE_DATE,LOT_SIZE,LOT_TYPE,PRIORITY\n";

int64_t At(const std::string& date) { return ParseDateTime(date, std::nullopt); }

// Fab F with route R of product P: step A (a process_flow row without
// SUB_STEP or ALTERNATIVE_NO) and step B with route step b and its
// alternative S1. Tools E0, E1, E2. The clock at 10/03/2025 12:00:00.
class FactoryStateSnapshotsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(At("01/03/2025 00:00:00"));
    config->SetEndTime(At("01/04/2025 00:00:00"));
    Model().SetModelConfig(std::move(config));
    fab_ = Model().FindOrAddFab("F");
    route_ = new Route("R", fab_);
    Model().AddRoute(route_);
    product_ = new Product("P", nullptr, nullptr, 0);
    Model().AddProduct(product_);
    step_a_ = AddStep("A", "DEFAULT_NO_VALUE", "DEFAULT_NO_VALUE");
    step_b_ = AddStep("B", "b", "S1");
    for (int i = 0; i < 3; ++i) {
      auto* equipment = new Equipment("E" + std::to_string(i));
      equipment->SetFab(fab_);
      Model().AddEquipment(equipment);
      Model().AppendToList(equipment);
      tools_.push_back(equipment);
    }
    state_.SetModelData(&Model());
    state_.Init(3, 0, 1);
    state_.AdvanceTime(now_, "test");
    folder_ = std::filesystem::temp_directory_path() /
              ("zm_factory_snapshot_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    ModelData::ResetForTests();
  }
  static ModelData& Model() { return *ModelData::GetInstance(); }

  // The head step, its route step and the alternative step a lot stands at.
  Step* AddStep(const std::string& head_name, const std::string& route_name,
                const std::string& own_name) {
    auto* head = new Step(head_name, route_);
    auto* route_step = new Step(route_name, route_);
    auto* own = new Step(own_name, route_);
    for (Step* step : {head, route_step, own}) Model().AddStep(step);
    route_step->SetStepType(Step::kInRoute);
    route_step->SetGroupStep(head);
    own->SetStepType(Step::kSubStep);
    own->SetGroupStep(route_step);
    route_step->AddSubStep(own);
    route_->AddStep(route_step);
    return own;
  }

  // A lot of the factory at the step; lots are released on 01/03/2025.
  Lot* NewLot(const std::string& name, Step* step, int route_id = -2) {
    Lot* lot = state_.CreateLot(product_->GetId(), route_id == -2 ? route_->GetId() : route_id,
                                step->GetId(), -1, 25, At("01/03/2025 00:00:00"),
                                At("20/03/2025 00:00:00"), name, "Prod");
    state_.SetLotPosition(lot, false);
    return lot;
  }
  static void Move(Lot* lot, int state, int equipment_id) {
    lot->SetEquipmentState(state);
    lot->SetStateEquipmentId(equipment_id);
  }

  std::string Folder() const { return folder_.string(); }
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  const int64_t now_ = At("10/03/2025 12:00:00");
  FactoryState state_;
  Fab* fab_ = nullptr;
  Route* route_ = nullptr;
  Product* product_ = nullptr;
  Step* step_a_ = nullptr;
  Step* step_b_ = nullptr;
  std::vector<Equipment*> tools_;
  std::filesystem::path folder_;
};

TEST_F(FactoryStateSnapshotsTest, EachLotIsWrittenWithItsLatestMove) {
  // Queued at its group as a run leaves it: state ARRIVAL with equipment id
  // 0, the first tool's id, which the row must not name.
  Lot* queued = NewLot("QUEUED", step_b_);
  Move(queued, 1, 0);
  queued->SetArrivalTime(At("10/03/2025 10:00:00"));
  queued->SetUnloadEndTime(At("10/03/2025 09:50:00"));  // left the step before
  Lot* processing = NewLot("PROCESSING", step_b_);
  Move(processing, 3, 1);
  processing->SetProcessStartTime(At("10/03/2025 08:00:00"));
  processing->SetUnloadEndTime(At("10/03/2025 07:00:00"));
  Lot* travelling = NewLot("TRAVELLING", step_b_);
  Move(travelling, 0, 2);
  travelling->SetUnloadEndTime(At("10/03/2025 11:30:00"));
  // Not moved since its release: about to arrive, entering at its release.
  NewLot("NEW", step_a_)->SetLotType("DEFAULT_NO_VALUE");
  // Two lots of one name, in id order.
  Lot* loading = NewLot("TWIN", step_a_);
  Move(loading, 2, 0);
  loading->SetLoadStartTime(At("10/03/2025 11:55:00"));
  Lot* unloading = NewLot("TWIN", step_b_);
  Move(unloading, 4, 1);
  unloading->SetUnloadStartTime(At("10/03/2025 11:58:00"));

  testing::internal::CaptureStdout();
  ASSERT_TRUE(state_.SnapshotWip(Folder()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(Read("snapshot_wip.csv"),
            kWipHeader +
                "F,NEW,01/03/2025 00:00:00,P,R,A,,,10/03/2025 12:00:00,ARRIVAL,"
                "01/03/2025 00:00:00,,20/03/2025 00:00:00,25,,9999\n"
                "F,PROCESSING,01/03/2025 00:00:00,P,R,B,b,S1,10/03/2025 08:00:00,START_PROCESS,"
                "10/03/2025 07:00:00,E1,20/03/2025 00:00:00,25,Prod,9999\n"
                "F,QUEUED,01/03/2025 00:00:00,P,R,B,b,S1,10/03/2025 10:00:00,ARRIVAL,"
                "10/03/2025 09:50:00,,20/03/2025 00:00:00,25,Prod,9999\n"
                "F,TRAVELLING,01/03/2025 00:00:00,P,R,B,b,S1,10/03/2025 11:30:00,START_TRAVEL,"
                "10/03/2025 11:30:00,E2,20/03/2025 00:00:00,25,Prod,9999\n"
                "F,TWIN,01/03/2025 00:00:00,P,R,A,,,10/03/2025 11:55:00,START_LOAD,"
                "01/03/2025 00:00:00,E0,20/03/2025 00:00:00,25,Prod,9999\n"
                "F,TWIN,01/03/2025 00:00:00,P,R,B,b,S1,10/03/2025 11:58:00,START_UNLOAD,"
                "01/03/2025 00:00:00,E1,20/03/2025 00:00:00,25,Prod,9999\n");
  EXPECT_EQ(state_.CountLotsInFactory(), 6);
}

TEST_F(FactoryStateSnapshotsTest, ALotWithoutRouteIsNamedAndStillWritten) {
  NewLot("LOST", step_a_, 77);
  testing::internal::CaptureStdout();
  ASSERT_TRUE(state_.SnapshotWip(Folder()));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Not able to find route :77\n");
  EXPECT_EQ(Read("snapshot_wip.csv"),
            kWipHeader + ",LOST,01/03/2025 00:00:00,P,,A,,,10/03/2025 12:00:00,ARRIVAL,"
                         "01/03/2025 00:00:00,,20/03/2025 00:00:00,25,Prod,9999\n");
}

TEST_F(FactoryStateSnapshotsTest, ALotAtASampledStepIsWrittenWithAllItsWafers) {
  // Lots of 25 wafers. At a sampled step a lot runs the sample and keeps the
  // rest aside until the step ends; a row of the sample would start the
  // restart without the wafers held back.
  struct Case {
    const char* name;
    void (*prepare)(Lot&);
    int written;
  };
  const Case cases[] = {
      {"WHOLE", [](Lot&) {}, 25},
      {"SAMPLED", [](Lot& lot) { lot.ReduceQuantity(10); }, 25},
      // Scrapped at an earlier step, then sampled: what is left.
      {"SCRAPPED", [](Lot& lot) {
         lot.TakeWafers(3);
         lot.ReduceQuantity(10);
       }, 22},
      // Scrapped while the sample runs, as at a place of a litho cluster:
      // the wafers kept aside still count the scrapped ones.
      {"SCRAP_IN_SAMPLE", [](Lot& lot) {
         lot.ReduceQuantity(10);
         lot.TakeWafers(2);
       }, 23},
      // A temporary split keeps 15 wafers with the lot, which are then
      // sampled: the part the lot runs, as at a step without sampling.
      {"SPLIT", [](Lot& lot) {
         lot.RecordVirtualSplit(15, 1);
         lot.ReduceQuantity(5);
       }, 15},
      {"SPLIT_UNSAMPLED", [](Lot& lot) { lot.RecordVirtualSplit(15, 1); }, 15},
  };
  std::vector<Lot*> lots;
  for (const Case& c : cases) {
    Lot* lot = NewLot(c.name, step_b_);
    Move(lot, 3, 1);
    lot->SetProcessStartTime(At("10/03/2025 08:00:00"));
    c.prepare(*lot);
    lots.push_back(lot);
  }
  ASSERT_TRUE(state_.SnapshotWip(Folder()));
  std::istringstream rows(Read("snapshot_wip.csv"));
  std::string line;
  std::getline(rows, line);  // the header
  std::map<std::string, int> written;
  while (std::getline(rows, line)) {
    std::vector<std::string> fields;
    std::istringstream cells(line);
    for (std::string cell; std::getline(cells, cell, ',');) fields.push_back(cell);
    ASSERT_EQ(fields.size(), 16u) << line;
    written[fields[1]] = std::stoi(fields[13]);  // LOT_SIZE
  }
  for (const Case& c : cases) EXPECT_EQ(written[c.name], c.written) << c.name;
  // Taking the snapshot leaves the sample running.
  EXPECT_EQ(lots[1]->GetQuantity(), 10);
  EXPECT_EQ(lots[1]->GetSavedQuantity(), 25);
}

TEST_F(FactoryStateSnapshotsTest, DownsAndToolsAreWrittenAndNothingChanges) {
  Equipment* e1 = tools_[1];
  // A UD down of an hour that began 1000 s ago, and an SD down long over.
  state_.RecordEquipmentDown(e1, DOWN_UD, now_ - 1000, 3600);
  state_.RecordEquipmentDown(tools_[2], DOWN_SD, now_ - 7200, 600);
  RandomVariable failure(600);
  RandomVariable repair(30);
  UnscheduledDown rule(&failure, &repair, At("01/03/2025 00:00:00"), At("01/04/2025 00:00:00"),
                       nullptr, 0, 0, "UD", "rule");
  e1->AddUnscheduledDown(nullptr, &rule);
  ::Setup* setup = Model().FindOrAddSetup("S1");
  state_.InitEquipmentSetup(e1, setup->GetId(), -1);
  state_.RaiseEquipmentIdleStart(e1, At("10/03/2025 11:00:00"));

  ASSERT_TRUE(state_.SnapshotDowns(Folder()));
  ASSERT_TRUE(state_.SnapshotScheduledDowns(Folder()));
  ASSERT_TRUE(state_.SnapshotEquipment(Folder()));
  // The rule restarts when the running down ends.
  EXPECT_EQ(Read("down_unschedule.csv").substr(Read("down_unschedule.csv").find('\n') + 1),
            "E1,,10/03/2025 12:43:20,01/04/2025 00:00:00,600.000000,30.000000,0,0,,,,UD,rule,,\n");
  EXPECT_EQ(Read("down_schedule.csv").substr(Read("down_schedule.csv").find('\n') + 1),
            "E1,,10/03/2025 12:00:00,,,43.333334,,,,UD,snapshot_down,,,,\n");
  // E0 and E2 were never set up; their idle start is the run's start.
  EXPECT_EQ(Read("snapshot_eq.csv"),
            "FAB,EQPT_ID,SETUP,IDLE_START_TIME\n"
            "F,E0,,01/03/2025 00:00:00\n"
            "F,E1,S1,10/03/2025 11:00:00\n"
            "F,E2,,01/03/2025 00:00:00\n");
  EXPECT_EQ(state_.GetEquipmentSetupId(tools_[0]), -1);
  EXPECT_EQ(state_.GetEquipmentDownEnd(e1, DOWN_UD), now_ + 2600);
  EXPECT_FALSE(state_.GetEquipmentDownStart(tools_[0], DOWN_UD).has_value());
}

TEST_F(FactoryStateSnapshotsTest, AFactoryWithoutLotsReplacesAnOlderLotFile) {
  std::ofstream(folder_ / "snapshot_wip.csv") << "older\n";
  EXPECT_TRUE(state_.SnapshotWip(Folder()));
  EXPECT_EQ(Read("snapshot_wip.csv"),
            "FAB,LOT_ID,FAB_START_DATE,PRODUCT,ROUTE,STEP,SUB_STEP,ALTERNATIVE_NO,EVENT_TIME,EVENT,"
            "ENTER_STEP_TIME,EQPT_ID,FAB_DUE_DATE,LOT_SIZE,LOT_TYPE,PRIORITY\n");
}

}  // namespace

}  // namespace factory_state_snapshots_test
