// The agent's look ahead along a route: which steps follow over the next
// mask layers, with their figures and the load of their groups and recipes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AgentModelFixture.h"
#include "model/BranchOption.h"

namespace downstream_flow_queries_test {

namespace {

using nlohmann::json;

// Route R1, route steps S1 to S5 with their layers, groups and recipes:
//   S1 1 G1 RA | S2 1 G2 RB | S3 2 G1 RA (sub-steps A and B) | S4 3 G2 RC |
//   S5 3 G1 RA
// Operation numbers 10 to 50; ODD 10, 8, 6, 4, 2; lead times 1 to 5.
// G1 holds E1 and E2, G2 holds E3.
class DownstreamFlowQueriesTest : public agent_model_fixture::AgentModelTest {
 protected:
  void SetUp() override {
    AgentModelTest::SetUp();
    g1_ = AddGroup("F1", "G1");
    g2_ = AddGroup("F1", "G2");
    for (const char* name : {"E1", "E2", "E3"}) e_.push_back(AddEquipment(name));
    product_ = AddProduct("P1", nullptr);
    route_ = AddRoute("R1", product_);
    Recipe* ra = AddRecipe("RA");
    Recipe* rb = AddRecipe("RB");
    Recipe* rc = AddRecipe("RC");
    const struct {
      const char* name;
      int layer;
      EquipmentGroup* group;
      Recipe* recipe;
    } steps[] = {{"S1", 1, g1_, ra}, {"S2", 1, g2_, rb}, {"S3", 2, g1_, ra},
                 {"S4", 3, g2_, rc}, {"S5", 3, g1_, ra}};
    int number = 0;
    for (const auto& s : steps) {
      ++number;
      Step* step = AddStep(route_, s.name, s.group, s.recipe, s.layer);
      steps_.push_back(step);
      SetFigures(step, number);
    }
    // S3 runs as either of two sub-steps: its one sub-step becomes A.
    Step* b = new Step("B", route_);
    b->SetStepType(Step::kSubStep);
    b->SetGroupStep(steps_[2]);
    b->SetEquipmentGroup(g1_);
    b->SetRecipe(ra);
    b->SetMaskLayer(2);
    Model().AddStep(b);
    steps_[2]->AddSubStep(b);
    SetFigures(steps_[2], 3);
  }
  // Operation number 10 n, ODD 12 - 2 n, lead time n, on the route step and
  // its sub-steps.
  static void SetFigures(Step* route_step, int n) {
    std::vector<Step*> steps = route_step->GetSubSteps();
    steps.push_back(route_step);
    for (Step* step : steps) {
      step->SetOperationSeqNr(10 * n);
      step->SetOdd(12 - 2 * n);
      step->SetStandardLeadTime(n);
    }
  }
  void Start() {
    StartFactory();
    Join(e_[0], g1_);
    Join(e_[1], g1_);
    Join(e_[2], g2_);
  }
  json Walk(const std::string& command, const std::string& step, const std::string& layers) {
    return Ask(command, {"R1", step, "DEFAULT_NO_VALUE", layers});
  }
  // "<group>/<layer>/<operation number>" per row.
  static std::vector<std::string> Steps(const json& reply, const char* key) {
    std::vector<std::string> rows;
    if (!reply.contains(key)) return rows;
    for (const json& row : reply.at(key)) {
      rows.push_back(row.at("eq_group").get<std::string>() + "/" +
                     row.at("layer").get<std::string>() + "/" +
                     row.at("operation_seq_number").get<std::string>());
    }
    return rows;
  }

  EquipmentGroup* g1_ = nullptr;
  EquipmentGroup* g2_ = nullptr;
  std::vector<Equipment*> e_;
  Product* product_ = nullptr;
  Route* route_ = nullptr;
  std::vector<Step*> steps_;
};

TEST_F(DownstreamFlowQueriesTest, TheWalkCoversTheStartLayerAndNMoreAfterTheStartStep) {
  Start();
  using Rows = std::vector<std::string>;
  struct Case {
    const char* step;
    const char* layers;
    Rows rows;
    bool at_end;
  };
  const std::vector<Case> cases = {
      {"S1", "0", {"G2/1/20"}, false},
      // A step with sub-steps gives them, not itself.
      {"S1", "1", {"G2/1/20", "G1/2/30", "G1/2/30"}, false},
      {"S1", "2x", {"G2/1/20", "G1/2/30", "G1/2/30", "G2/3/40", "G1/3/50"}, true},
      {"S1", "x", {"G2/1/20"}, false},  // no number reads 0
      {"S1", "-1", {}, false},
      {"S4", "0", {"G1/3/50"}, true},
      {"S5", "7", {}, true},
      {"NO_SUCH_STEP", "3", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.step) + " " + c.layers);
    const size_t log_before = Log().size();
    const json reply = Walk("get_downstream_route_step", c.step, c.layers);
    EXPECT_EQ(Status(reply), "00");
    EXPECT_EQ(Steps(reply, "route_step"), c.rows);
    const std::string logged = Log().substr(log_before);
    const std::string end_line = std::string("At last step get_downstream_eg_list,R1,") + c.step +
                                 ",DEFAULT_NO_VALUE," + c.layers + "\n";
    EXPECT_EQ(logged.find(end_line) != std::string::npos, c.at_end) << logged;
  }
}

TEST_F(DownstreamFlowQueriesTest, OtherParameterCountsAndUnknownRoutesGiveNoRowsAndNoLogLine) {
  Start();
  for (const json& parameters :
       {json::array({"R1", "S1", "DEFAULT_NO_VALUE"}),
        json::array({"R1", "S1", "DEFAULT_NO_VALUE", "1", "extra"}),
        json::array({"NO_SUCH_ROUTE", "S1", "DEFAULT_NO_VALUE", "1"})}) {
    SCOPED_TRACE(parameters.dump());
    for (const char* command : {"get_downstream_route_step", "get_downstream_eg_list"}) {
      const size_t log_before = Log().size();
      const json reply = Ask(command, parameters);
      EXPECT_EQ(Status(reply), "00");
      EXPECT_EQ(reply.size(), 1u) << "only the header";
      EXPECT_EQ(Log().find("At last step", log_before), std::string::npos);
    }
  }
}

TEST_F(DownstreamFlowQueriesTest, StepFiguresAreRelativeToTheRoutesFirstAndLastSteps) {
  Start();
  const json row = Walk("get_downstream_route_step", "S1", "0").at("route_step")[0];
  EXPECT_EQ(row, json::parse(R"({"eq_group":"G2","standard_lead_time":"2.000000",
      "ODD":"8.000000","ODD_ratio":"0.200000","layer":"1","operation_seq_number":"20",
      "step_position":"0.400000"})"));

  // Without an ODD on the first step every ratio is 0.
  steps_[0]->SetOdd(0);
  const json reply = Walk("get_downstream_route_step", "S1", "5");
  for (const json& step : reply.at("route_step")) {
    EXPECT_EQ(step.at("ODD_ratio"), "0.000000");
  }
}

TEST_F(DownstreamFlowQueriesTest, ABranchGroupStandsForTheFirstStepOfItsFirstOption) {
  // R1 continues S5 -> BG (a branch group) -> S6 -> S7; BG's first option
  // starts at S7, its second at S6.
  auto* group_step = new Step("BG", route_);
  group_step->SetStepType(Step::kBranchGroup);
  group_step->SetEquipmentGroup(g2_);
  Model().AddStep(group_step);
  route_->AddStep(group_step);
  Step* s6 = AddStep(route_, "S6", g2_, AddRecipe("RB"), 3);
  Step* s7 = AddStep(route_, "S7", g1_, AddRecipe("RA"), 3);
  SetFigures(s6, 6);
  SetFigures(s7, 7);
  for (Step* first : {s7, s6}) {
    auto* option = new BranchOption("O", route_);
    option->SetFirstStep(first);
    Model().AppendToList(option);
    group_step->AddBranchGroup(option);
  }
  Start();
  EXPECT_EQ(Steps(Walk("get_downstream_route_step", "S5", "0"), "route_step"),
            (std::vector<std::string>{"G1/3/70"}));
}

TEST_F(DownstreamFlowQueriesTest, GroupAndRecipeLoadsSumEveryOccurrenceOfTheirPair) {
  Start();
  // G1 waits with 25 + 10 wafers of RA, G2 with 5 of RB. E2 may not run RA.
  QueueLot("L1", product_, steps_[0], 25);
  QueueLot("L2", product_, steps_[0], 10);
  QueueLot("L3", product_, steps_[1], 5);
  Dedication().AddBlacklistEntry(e_[1], nullptr, Model().FindRecipe("RA"),
                                 Model().GetDefaultProduct(), Model().GetDefaultRoute(),
                                 Model().GetDefaultStage(), agent_model_fixture::kStart,
                                 agent_model_fixture::kEnd);
  Dedication().ApplyDedication(Dedication().GetPendingChanges().back());
  const int lots_in_factory = state_.CountLotsInFactory();
  const int next_id = Lot::NextLotId();

  const json reply = Walk("get_downstream_eg_list", "S1", "5");
  struct Row {
    const char* group;
    const char* recipe;
    const char* queue_lots;
    const char* tools;
    const char* queue_wafers;
    const char* aggregated;
    const char* recipe_lots;
    const char* recipe_wafers;
    const char* recipe_tools;
  };
  // G1's RA share (35 wafers over 1 tool) counts for each of its 3 steps;
  // G2 adds 5 for RB and 5 for RC (E3 may take the RB lot either way).
  const std::vector<Row> expected = {
      {"G2", "RB", "1", "1", "5", "10.000000", "1", "5", "1"},
      {"G1", "RA", "2", "2", "35", "105.000000", "2", "35", "1"},
      {"G1", "RA", "2", "2", "35", "105.000000", "2", "35", "1"},
      {"G2", "RC", "1", "1", "5", "10.000000", "1", "5", "1"},
      {"G1", "RA", "2", "2", "35", "105.000000", "2", "35", "1"},
  };
  const json& rows = reply.at("eg_flow_info");
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const Row& e = expected[i];
    EXPECT_EQ(rows[i].at("eq_group"), e.group);
    EXPECT_EQ(rows[i].at("recipe"), e.recipe);
    EXPECT_EQ(rows[i].at("queue_lot_count"), e.queue_lots);
    EXPECT_EQ(rows[i].at("number_of_active_tool"), e.tools);
    EXPECT_EQ(rows[i].at("queue_wafer_count"), e.queue_wafers);
    EXPECT_EQ(rows[i].at("agg_effective_wip_load"), e.aggregated);
    EXPECT_EQ(rows[i].at("recipe_wip_lot"), e.recipe_lots);
    EXPECT_EQ(rows[i].at("recipe_wip_wafer"), e.recipe_wafers);
    EXPECT_EQ(rows[i].at("recipe_active_tool"), e.recipe_tools);
  }
  EXPECT_EQ(rows[0].at("step_position"), "0.400000") << "the step figures lead each row";
  // One probe lot per new (group, recipe) pair took an id and left nothing.
  EXPECT_EQ(Lot::NextLotId(), next_id + 3 + 1);
  EXPECT_EQ(state_.CountLotsInFactory(), lots_in_factory);
}

}  // namespace

}  // namespace downstream_flow_queries_test
