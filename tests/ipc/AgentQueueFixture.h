#pragma once
// A small factory for the agent's handlers: the channel's log and the
// machines' settings are recorded instead of written.
//
// Fab FAB, group G0 at location BAY1 with equipment E0 (own queue). Route R1
// runs S1 then S2 then S3, each a route step under its head step (H1, H2,
// H3), all at G0 with recipe RA; S1 has setup SU1, batch setup BS1, stage
// ST1, work centres W1 -> W2, ODD 500, standard lead time 2 minutes, layer 3.
// Product P1 of product group PG. The pipe interface is on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AgentFixtureSupport.h"
#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "model/BatchSetup.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Setup.h"
#include "model/Stage.h"
#include "model/Step.h"
#include "model/Workcenter.h"

namespace agent_queue_fixture {

using agent_fixture_support::kEnd;
using agent_fixture_support::kNow;
using agent_fixture_support::kStart;
using LogChannel = agent_fixture_support::LogLinesChannel;
using agent_fixture_support::RecordingMachines;

class AgentHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agent_fixture_support::ResetModel();
    fab_ = Model().FindOrAddFab("FAB");
    Model().AppendToList(fab_);
    auto* bay = new Location("BAY1");
    Model().AddLocation(bay);
    group_ = new EquipmentGroup(bay, fab_, "G0");
    Model().AddEquipmentGroup(group_);
    e0_ = AddEquipment("E0");
    recipe_ = new Recipe("RA");
    Model().AddRecipe(recipe_);
    auto* product_group = new ProductGroup("PG", 0);
    Model().AddProductGroup(product_group);
    product_ = new Product("P1", product_group, nullptr, 0);
    Model().AddProduct(product_);
    route_ = new Route("R1", fab_);
    Model().AddRoute(route_);
    for (const char* name : {"S1", "S2", "S3"}) steps_.push_back(AddRouteStep(name));
    Step* s1 = steps_[0];
    setup_ = Model().FindOrAddSetup("SU1");
    s1->SetSetup(setup_);
    auto* batch_setup = new BatchSetup("BS1");
    Model().AddBatchSetup(batch_setup);
    s1->SetBatchSetup(batch_setup);
    auto* stage = new Stage("ST1");
    Model().AddStage(stage);
    s1->SetStage(stage);
    s1->SetWorkcenter(Model().FindOrAddWorkcenter("W1"));
    s1->SetNextWorkcenter(Model().FindOrAddWorkcenter("W2"));
    s1->SetOdd(500);
    s1->SetStandardLeadTime(2);
    s1->SetMaskLayer(3);

    // The log file stays closed: the pipe interface is turned on after.
    IpcChannel::Init(channel_, &Model(), &state_, &machines_);
    Model().SetOption(OPTION_PIPE, true);
    state_.SetModelData(&Model());
    state_.Init(Model().GetEquipmentCount(), Model().GetGroupCount(), Model().GetRouteCount());
    state_.AdvanceTime(kNow, "test");
    state_.AddEquipmentToGroup(nullptr, e0_, group_);
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  Equipment* AddEquipment(const std::string& name) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    return equipment;
  }
  // A route step of R1 at G0 under a head step named "H" + its number.
  Step* AddRouteStep(const std::string& name) {
    auto* head = new Step("H" + name.substr(1), route_);
    Model().AddStep(head);
    auto* step = new Step(name, route_);
    step->SetEquipmentGroup(group_);
    step->SetRecipe(recipe_);
    step->SetStepType(Step::kInRoute);
    step->SetGroupStep(head);
    Model().AddStep(step);
    route_->AddStep(step);
    return step;
  }
  // A lot of the factory at the step (S1 by default), not yet queued.
  Lot* NewLot(const std::string& name, Step* step = nullptr) {
    if (step == nullptr) step = steps_[0];
    Lot* lot = state_.CreateLot(product_->GetId(), route_->GetId(), step->GetId(),
                                recipe_->GetId(), 25, kStart, kEnd, name, "PROD");
    lot->SetGroupId(group_->GetId());
    lot->SetArrivalTime(kNow - 600);
    state_.SetLotPosition(lot, false);
    return lot;
  }
  // A lot queued at G0 and E0.
  Lot* QueuedLot(const std::string& name, Step* step = nullptr) {
    Lot* lot = NewLot(name, step);
    // With the pipe interface on, lots queue only where the agent lets them.
    Model().SetRouteDedicationFlag(route_, recipe_, group_, true);
    state_.EnqueueLot(lot, group_, nullptr);
    return lot;
  }
  std::vector<std::string> QueueNames() {
    FactoryState::LotList queue;
    state_.GetLotQueue(e0_, queue);
    std::vector<std::string> names;
    for (const Lot* lot : queue) names.push_back(lot->GetName());
    return names;
  }

  FactoryState state_;
  LogChannel channel_;
  RecordingMachines machines_;
  Fab* fab_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  Equipment* e0_ = nullptr;
  Recipe* recipe_ = nullptr;
  ::Setup* setup_ = nullptr;
  Product* product_ = nullptr;
  Route* route_ = nullptr;
  std::vector<Step*> steps_;
};

}  // namespace agent_queue_fixture
