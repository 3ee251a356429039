#pragma once
// A factory built in memory for the tests of the agent's queries and
// commands, and a channel that answers whole request texts without sockets
// (IpcChannel::AnswerRequest): each test asks as the agent would and reads
// the reply's JSON.
//
// The model folder is a scratch folder (it receives "ipc.log"); the pipe
// interface is on. Tests add their records, then StartFactory.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "../stats/ScratchFolder.h"
#include "AgentFixtureSupport.h"
#include "factory/FactoryState.h"
#include "ipc/IpcChannel.h"
#include "model/DedicationManager.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Product.h"
#include "model/ProductGroup.h"
#include "model/Recipe.h"
#include "model/Route.h"
#include "model/Step.h"

namespace agent_model_fixture {

using agent_fixture_support::kEnd;
using agent_fixture_support::kStart;

class TestChannel : public IpcChannel {};

class AgentModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    agent_fixture_support::ResetModel(folder_.Path());
    Model().SetOption(OPTION_PIPE, true);
    Model().SetDedicationManager(std::make_unique<DedicationManager>(&Model()));
  }
  void TearDown() override {
    channel_.reset();
    ModelData::ResetForTests();
  }

  static ModelData& Model() { return *ModelData::GetInstance(); }
  static DedicationManager& Dedication() { return *Model().GetDedicationManager(); }

  // Records, registered and listed as the readers do.
  static EquipmentGroup* AddGroup(const std::string& fab, const std::string& name,
                                  const std::string& location = "L1") {
    auto* group =
        new EquipmentGroup(Model().FindOrAddLocation(location), Model().FindOrAddFab(fab), name);
    Model().AddEquipmentGroup(group);
    Model().AppendToList(group);
    return group;
  }
  static Equipment* AddEquipment(const std::string& name) {
    auto* equipment = new Equipment(name);
    Model().AddEquipment(equipment);
    Model().AppendToList(equipment);
    return equipment;
  }
  static ProductGroup* AddProductGroup(const std::string& name, int level = 0) {
    auto* group = new ProductGroup(name, level);
    Model().AddProductGroup(group);
    Model().AppendToList(group);
    return group;
  }
  static Product* AddProduct(const std::string& name, ProductGroup* group0) {
    auto* product = new Product(name, group0, nullptr, 0);
    Model().AddProduct(product);
    Model().AppendToList(product);
    return product;
  }
  static Recipe* AddRecipe(const std::string& name) { return Model().FindOrAddRecipe(name); }
  static Route* AddRoute(const std::string& name, Product* product) {
    Fab* fab = Model().FindOrAddFab("F1");
    auto* route = new Route(name, fab);
    Model().AddRoute(route);
    Model().AppendToList(route);
    if (product != nullptr) {
      product->SetRoute(fab, route);
      Model().AddRouteProduct(route, product);
    }
    return route;
  }
  // A route step of the route with one sub-step named "DEFAULT_NO_VALUE",
  // both running the recipe at the group, as the process flow makes them;
  // returns the route step. The pair is allowed for the route, and the
  // group runs the recipe.
  static Step* AddStep(Route* route, const std::string& name, EquipmentGroup* group,
                       Recipe* recipe, int layer = 1) {
    auto* head = new Step(name, route);
    Model().AddStep(head);
    Step* route_step = NewStep(route, "DEFAULT_NO_VALUE", group, recipe, layer);
    route_step->SetStepType(Step::kInRoute);
    route_step->SetGroupStep(head);
    Model().AddHeadStep(head);
    route->AddStep(route_step);
    Step* sub_step = NewStep(route, "DEFAULT_NO_VALUE", group, recipe, layer);
    sub_step->SetStepType(Step::kSubStep);
    sub_step->SetGroupStep(route_step);
    route_step->AddSubStep(sub_step);
    Model().AddRecipeStep(recipe, sub_step);
    Model().SetRouteDedicationFlag(route, recipe, group, true);
    Dedication().AddGroupRecipe(sub_step);
    return route_step;
  }

  // Sizes the factory state to the model, sets the clock and binds the
  // channel.
  void StartFactory(int64_t now = kStart) {
    state_.SetModelData(&Model());
    state_.SetDedicationManager(&Dedication());
    state_.Init(Model().GetEquipmentCount(), Model().GetGroupCount(), Model().GetRouteCount());
    state_.AdvanceTime(now, "test");
    channel_ = std::make_unique<TestChannel>();
    IpcChannel::Init(*channel_, &Model(), &state_, nullptr);
  }
  void Join(Equipment* equipment, EquipmentGroup* group) {
    state_.AddEquipmentToGroup(nullptr, equipment, group);
  }
  // A lot of the product at the route step's sub-step, queued at its group.
  Lot* QueueLot(const std::string& name, Product* product, Step* route_step, int wafers) {
    const Step* step = route_step->ViewSubSteps().front();
    Lot* lot = state_.CreateLot(product->GetId(), step->GetRoute()->GetId(), step->GetId(),
                                step->GetRecipe()->GetId(), wafers, kStart, kEnd, name, "P");
    lot->SetGroupId(step->GetEquipmentGroup()->GetId());
    state_.SetLotPosition(lot, false);
    state_.EnqueueLot(lot, step->GetEquipmentGroup(), nullptr);
    return lot;
  }

  // The reply to one request, parsed.
  nlohmann::json Ask(const std::string& command, const nlohmann::json& parameters = {},
                     const nlohmann::json& payload = {}) {
    nlohmann::json request = payload.is_object() ? payload : nlohmann::json::object();
    request["command_name"] = command;
    request["request_timestamp"] = "2024-05-01T08:30:00";
    request["parameters"] = parameters.is_array() ? parameters : nlohmann::json::array();
    return nlohmann::json::parse(channel_->AnswerRequest(request.dump()).reply);
  }
  // A query's reply holds its header under "header"; a command's answer,
  // and a refusal, is the header alone.
  static const nlohmann::json& Header(const nlohmann::json& reply) {
    return reply.contains("header") ? reply.at("header") : reply;
  }
  static std::string Status(const nlohmann::json& reply) {
    return Header(reply).at("status_code").get<std::string>();
  }
  static std::string Message(const nlohmann::json& reply) {
    return Header(reply).at("response_message").get<std::string>();
  }
  std::string Log() const {
    if (channel_) channel_->FlushLog();
    return folder_.Read("ipc.log");
  }

  ScratchFolder folder_;
  FactoryState state_;
  std::unique_ptr<TestChannel> channel_;

 private:
  static Step* NewStep(Route* route, const std::string& name, EquipmentGroup* group,
                       Recipe* recipe, int layer) {
    auto* step = new Step(name, route);
    step->SetEquipmentGroup(group);
    step->SetRecipe(recipe);
    step->SetMaskLayer(layer);
    Model().AddStep(step);
    return step;
  }
};

}  // namespace agent_model_fixture
