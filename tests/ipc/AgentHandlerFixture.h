#pragma once
// A small fab built in code for the tests of the agent's query and command
// handlers: two fabs, tools and groups made by the test, a factory state at
// a fixed now, and a channel whose "ipc.log" lines are kept in memory and
// whose decision deadlines are recorded.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../stats/ScratchFolder.h"
#include "AgentFixtureSupport.h"
#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Fab.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"

namespace agent_handler_fixture {

using agent_fixture_support::kEnd;
using agent_fixture_support::kNow;
using agent_fixture_support::kStart;
using LoggingChannel = agent_fixture_support::LogLinesChannel;
using agent_fixture_support::RecordingMachines;

class AgentHandlerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // With the pipe interface on, the channel opens "ipc.log" there.
    agent_fixture_support::ResetModel(folder_.Path());
    fab1_ = Model().FindOrAddFab("FAB1");
    fab2_ = Model().FindOrAddFab("FAB2");
  }
  void TearDown() override {
    dedication_.reset();
    ModelData::ResetForTests();
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  Equipment* AddTool(const std::string& name, Fab* fab) {
    auto* tool = new Equipment(name);
    tool->SetFab(fab);
    Model().AddEquipment(tool);
    return tool;
  }
  EquipmentGroup* AddGroup(const std::string& name, Fab* fab) {
    auto* group = new EquipmentGroup(nullptr, fab, name);
    Model().AddEquipmentGroup(group);
    return group;
  }

  Recipe* AddRecipe(const std::string& name) {
    auto* recipe = new Recipe(name);
    Model().AddRecipe(recipe);
    return recipe;
  }
  // A product with its route in the fab.
  Product* AddProduct(const std::string& name, Fab* fab, Route* route) {
    auto* product = new Product(name, nullptr, nullptr, 0);
    Model().AddProduct(product);
    Model().AppendToList(product);
    product->SetRoute(fab, route);
    return product;
  }
  Route* AddRoute(const std::string& name, Fab* fab) {
    auto* route = new Route(name, fab);
    Model().AddRoute(route);
    return route;
  }
  // A step of the route run at the group with the recipe, as the flow reader
  // makes it: the route step and its one alternative (a sub-step), both
  // entered under the recipe. The route step is returned; lots wait there.
  Step* AddStep(Route* route, const std::string& name, EquipmentGroup* group, Recipe* recipe) {
    auto* step = new Step(name, route);
    auto* alternative = new Step(name, route);
    for (Step* one : {step, alternative}) {
      one->SetEquipmentGroup(group);
      one->SetRecipe(recipe);
      Model().AddStep(one);
      Model().AddRecipeStep(recipe, one);
    }
    route->AddStep(step);
    step->SetStepType(Step::kInRoute);
    alternative->SetStepType(Step::kSubStep);
    alternative->SetGroupStep(step);
    dedication_recipes_.push_back(step);
    return step;
  }
  // A lot of the product in the factory, waiting at the step's group.
  Lot* AddWaitingLot(const std::string& name, Product* product, Step* step) {
    Lot* lot = factory_.CreateLot(product->GetId(), step->GetRoute()->GetId(), step->GetId(),
                                  step->GetRecipe()->GetId(), 25, kStart, kEnd, name, "P");
    factory_.SetLotPosition(lot, false);
    lot->SetGroupId(step->GetEquipmentGroup()->GetId());
    factory_.EnqueueLot(lot, step->GetEquipmentGroup(), nullptr);
    return lot;
  }

  // Sizes the factory state for what the test made so far (a tool made
  // later lies outside its tables), moves its clock to kNow and binds the
  // channel.
  void StartFactory() {
    dedication_ = std::make_unique<DedicationManager>(&Model());
    for (const Step* step : dedication_recipes_) dedication_->AddGroupRecipe(step);
    factory_.SetModelData(&Model());
    factory_.SetDedicationManager(dedication_.get());
    factory_.Init(Model().GetEquipmentCount(), Model().GetGroupCount(),
                  Model().GetRouteCount());
    factory_.AdvanceTime(kNow, "test");
    IpcChannel::Init(channel_, &Model(), &factory_, &machines_);
  }

  ScratchFolder folder_;
  Fab* fab1_ = nullptr;
  Fab* fab2_ = nullptr;
  std::unique_ptr<DedicationManager> dedication_;
  std::vector<const Step*> dedication_recipes_;
  FactoryState factory_;
  RecordingMachines machines_;
  LoggingChannel channel_;
};

}  // namespace agent_handler_fixture
