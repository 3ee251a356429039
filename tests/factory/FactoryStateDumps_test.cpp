// The diagnostic dumps of the factory state: the dispatch trace, the profile
// file, the all-lot dump on standard output and the all-lot file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "factory/FactoryState.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelConfig.h"
#include "model/ModelData.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/Step.h"

namespace factory_state_dumps_test {

namespace {

// Several tests spell this instant out as text, such as 2024-01-01 01:00:00 for one hour later, so
// changing it means changing the expected strings too.
constexpr int64_t kStart = 1704067200;  // 2024-01-01 00:00:00
constexpr int64_t kHour = 3600;

// Route R1: head step S1 with route step SUB1 and its alternative step ALT,
// at group G1 (E1, E2). Lots A and B wait at ALT in G1; C is in the factory
// and waits nowhere. The trace window is the simulation's second hour.
class FactoryStateDumpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so the pattern has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/factory_state_dumps_test_XXXXXX";
    folder_ = ::mkdtemp(pattern);
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    Model().SetModelFolder(folder_);
    auto config = std::make_unique<ModelConfig>();
    config->SetStartTime(kStart);
    config->SetEndTime(kStart + 100 * kHour);
    config->SetTraceStart(kStart + kHour);
    config->SetTraceEnd(kStart + 2 * kHour);
    Model().SetModelConfig(std::move(config));

    route_ = new Route("R1", nullptr);
    Model().AddRoute(route_);
    group_ = new EquipmentGroup(nullptr, nullptr, "G1");
    Model().AddEquipmentGroup(group_);
    for (const char* name : {"E1", "E2"}) {
      equipment_.push_back(new Equipment(name));
      Model().AddEquipment(equipment_.back());
    }
    recipe_ = Model().FindOrAddRecipe("RC");
    auto* head = new Step("S1", route_);
    Model().AddStep(head);
    sub_ = new Step("SUB1", route_);
    sub_->SetStepType(Step::kInRoute);
    // The links lead from ALT through SUB1 to S1. The lots stand at ALT, yet the trace test
    // expects S1 in the current_step column.
    sub_->SetGroupStep(head);
    Model().AddStep(sub_);
    route_->AddStep(sub_);
    alt_ = new Step("ALT", route_);
    alt_->SetStepType(Step::kSubStep);
    alt_->SetGroupStep(sub_);
    alt_->SetEquipmentGroup(group_);
    sub_->AddSubStep(alt_);
    Model().AddStep(alt_);

    state_.SetModelData(&Model());
    // Init is given the model's counts, so equipment, group and route must already have been
    // added.
    state_.Init(Model().GetEquipmentCount(), Model().GetGroupCount(), Model().GetRouteCount());
    state_.AdvanceTime(kStart, "test");
    // Both tools join G1 before any lot is queued; the tests expect a lot waiting in G1 to be
    // listed under E1 and E2 alike.
    for (Equipment* equipment : equipment_) state_.AddEquipmentToGroup(nullptr, equipment, group_);
    // The creation order matters: the dumps are expected to list A, B and C in this sequence.
    a_ = NewLot("A", true);
    b_ = NewLot("B", true);
    c_ = NewLot("C", false);
  }
  void TearDown() override {
    // The lots go first, while the route, steps and group they were set up with are still in the
    // model.
    state_.DestroyRemainingLots();
    ModelData::ResetForTests();
    std::filesystem::remove_all(folder_);
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  // Creates a lot at ALT. An unqueued lot still gets its group id, which is why C prints G1 but no
  // tools in the all-lot dump.
  Lot* NewLot(const std::string& name, bool queued) {
    Lot* lot = state_.CreateLot(0, route_->GetId(), alt_->GetId(), recipe_->GetId(), 25, kStart,
                                kStart, name, "P");
    lot->SetGroupId(group_->GetId());
    state_.SetLotPosition(lot, false);
    if (queued) state_.EnqueueLot(lot, group_, nullptr);
    return lot;
  }
  // A time-window entry of the lot on the equipment at SUB1, in batch 7.
  void Schedule(Lot* lot, Equipment* equipment) {
    // The row names SUB1 although the lots stand at its alternative ALT, so the arrival and start
    // calls made with ALT have to find an entry of the route step.
    auto row = std::make_unique<RuleAttribute>("ROW", equipment, nullptr, nullptr, route_, sub_,
                                               nullptr, lot->GetName(), 0, kStart + 100 * kHour,
                                               1, 7, 0, false);
    // The store takes over the row, and the state is handed what Add returns.
    state_.RegisterLotTimeWindows(equipment, lot, Model().GetRuleAttributeStore().Add(std::move(row)));
  }
  // A file that can't be opened reads as an empty string, so a missing file and an empty one look
  // the same to the caller.
  std::string Read(const std::string& path) const {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string TracePath() const { return folder_ + "/trace_lotdispatch/fsm_debug.csv"; }

  std::string folder_;
  FactoryState state_;
  Route* route_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  std::vector<Equipment*> equipment_;
  Recipe* recipe_ = nullptr;
  Step* sub_ = nullptr;
  Step* alt_ = nullptr;
  Lot* a_ = nullptr;
  Lot* b_ = nullptr;
  Lot* c_ = nullptr;
};

TEST_F(FactoryStateDumpsTest, TheDispatchTraceWritesInsideItsWindowInBatches) {
  std::filesystem::create_directory(folder_ + "/trace_lotdispatch");
  // Three entries give three rows per call, one for each on_off value: A has arrived (1), B has
  // arrived and started (its start time), C has done neither (0).
  Schedule(a_, equipment_[0]);
  Schedule(b_, equipment_[1]);
  Schedule(c_, equipment_[0]);
  state_.TimeWindowLotArrived(a_, alt_);
  state_.TimeWindowLotArrived(b_, alt_);
  state_.TimeWindowLotStarted(b_, alt_, kStart + 1800);

  // Before the window nothing is kept, whatever the flush says.
  state_.WriteFsmTrace(true);
  EXPECT_FALSE(std::filesystem::exists(TracePath()));

  // Moves to exactly the trace start, which already counts as inside the window.
  state_.AdvanceTime(kStart + kHour, "test");
  state_.WriteFsmTrace(false);
  // Lots in id order; a started entry shows its start, the others a flag.
  const std::string first =
      "time,equipment,batchid,lot,step,on_off,current_step\n"
      "2024-01-01 01:00:00,E1,7,A,SUB1,1,S1\n"
      "2024-01-01 01:00:00,E2,7,B,SUB1,2024-01-01 00:30:00,S1\n"
      "2024-01-01 01:00:00,E1,7,C,SUB1,0,S1\n";
  EXPECT_EQ(Read(TracePath()), first) << "the first write starts the file";

  // Later rows wait until 5000 have collected (3 rows a call).
  for (int call = 0; call < 1666; ++call) state_.WriteFsmTrace(false);
  EXPECT_EQ(Read(TracePath()), first);
  state_.WriteFsmTrace(false);
  std::string text = Read(TracePath());
  // The 4 stands for the header and the three rows of the first write.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 5001);

  // This call adds three rows of its own, which are written at once: 5001 + 3 = 5004.
  state_.WriteFsmTrace(true);
  text = Read(TracePath());
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4 + 5004) << "flush writes what waits";
  // The search starts at position 1 to pass over the header at position 0, so a hit would be a
  // second one.
  EXPECT_EQ(text.find("time,equipment", 1), std::string::npos) << "one header";
}

TEST_F(FactoryStateDumpsTest, TheProfileStartsItsFileOnceAndAppendsAfterwards) {
  // The 61 seconds show up as 00-01-01 in the profile's time column, which uses dashes and an
  // underscore where the other dumps use colons and a space.
  state_.AdvanceTime(kStart + 61, "test");
  state_.WriteProfile("first");
  state_.WriteProfile("second");
  const std::string a = std::to_string(a_->GetId());
  const std::string b = std::to_string(b_->GetId());
  const std::string c = std::to_string(c_->GetId());
  std::string snapshot;
  // Each call is expected to write 13 rows under its remark: 2 for the group queue, 4 for the
  // equipment queues, 3 for the lots in the factory and 4 for the queue positions. C waits
  // nowhere, so it appears only among the lots in the factory.
  for (const char* remark : {"first", "second"}) {
    const std::string prefix = std::string(remark) + ",2024-01-01_00-01-01,";
    snapshot += prefix + "equipmentgroup_queuelot_,G1," + a + ",A\n" + prefix +
                "equipmentgroup_queuelot_,G1," + b + ",B\n";
    for (const char* tool : {"E1", "E2"}) {
      snapshot += prefix + "equipment_queuelot_," + tool + "," + a + ",A\n" + prefix +
                  "equipment_queuelot_," + tool + "," + b + ",B\n";
    }
    snapshot += prefix + "all_lot_in_factory_,FAB," + a + ",A\n" + prefix +
                "all_lot_in_factory_,FAB," + b + ",B\n" + prefix + "all_lot_in_factory_,FAB," +
                c + ",C\n";
    // These rows run lot by lot and then tool by tool, with the lot id ahead of the tool, the
    // reverse of the equipment queue rows above.
    for (const auto& [id, name] : {std::pair{a, "A"}, std::pair{b, "B"}}) {
      for (const char* tool : {"E1", "E2"}) {
        snapshot += prefix + "current_lot_queue_position_equipment_," + id + "," + tool + "," +
                    name + "\n";
      }
    }
  }
  EXPECT_EQ(Read(folder_ + "/profile_factory_state.csv"),
            "REMARK,TIME,STRUCT_NAME,DIM_1,DIM_2,DIM_3\n" + snapshot);
}

TEST_F(FactoryStateDumpsTest, TheAllLotDumpPrintsEachLotWithItsPlaceAndQueues) {
  testing::internal::CaptureStdout();
  // The argument must leave no mark on the output, as the exact comparison below shows.
  state_.DumpAllLots("ignored");
  const std::string printed = testing::internal::GetCapturedStdout();
  const std::string now = ",2024-01-01 00:00:00,";
  // Each tool in EQLIST is followed by a bar, the last one included, so an empty list prints
  // nothing after the comma.
  EXPECT_EQ(printed, "===ALL_FACTORY_LOT===\n"
                     "AFL,SIM_TIME,LOTNAME,LOTID,ROUTE,STEP,EG,EQLIST\n"
                     "AFL" + now + "A," + std::to_string(a_->GetId()) + ",R1,ALT,G1,E1|E2|\n"
                     "AFL" + now + "B," + std::to_string(b_->GetId()) + ",R1,ALT,G1,E1|E2|\n"
                     "AFL" + now + "C," + std::to_string(c_->GetId()) + ",R1,ALT,G1,\n");
}

TEST_F(FactoryStateDumpsTest, TheAllLotFileNamesEveryLotOrSaysItCannotBeMade) {
  state_.WriteAllLots(folder_);
  EXPECT_EQ(Read(folder_ + "/dump_all_lot_in_factory.csv"), "Lot_Name\nA\nB\nC\n");

  testing::internal::CaptureStderr();
  // The parent folders don't exist and aren't created. The failure is reported on standard error
  // and the call returns normally.
  state_.WriteAllLots(folder_ + "/no/such/folder");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "failed to create file!\n");
}

}  // namespace

}  // namespace factory_state_dumps_test
