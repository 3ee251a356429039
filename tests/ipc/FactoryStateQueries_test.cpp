// The agent's queries of the running factory, asked as the agent asks them:
// queue counts per group, work centre and product group, planned releases,
// and the failure and repair means of equipment.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AgentModelFixture.h"
#include "model/Chamber.h"
#include "model/Distribution.h"
#include "model/RandomVariable.h"
#include "model/UnscheduledDown.h"
#include "model/WaferStart.h"
#include "model/Workcenter.h"

namespace factory_state_queries_test {

namespace {

using agent_model_fixture::kEnd;
using agent_model_fixture::kStart;
using nlohmann::json;

constexpr int64_t kNow = kStart + 86400;  // 2024-01-02T00:00:00

// Groups G1 (E1, E2) and G2 (E3) of fab F1, and a second G1 in fab F2 with
// E4. Route R1: step S1 at G1 (work centre W1), step S2 at G2. Products P1
// of product group PG and P2 of none.
class FactoryStateQueriesTest : public agent_model_fixture::AgentModelTest {
 protected:
  void SetUp() override {
    AgentModelTest::SetUp();
    g1_ = AddGroup("F1", "G1");
    g2_ = AddGroup("F1", "G2");
    g1_other_fab_ = AddGroup("F2", "G1");
    for (const char* name : {"E1", "E2", "E3", "E4"}) e_.push_back(AddEquipment(name));
    p1_ = AddProduct("P1", AddProductGroup("PG"));
    p2_ = AddProduct("P2", nullptr);
    recipe_ = AddRecipe("RC");
    route_ = AddRoute("R1", p1_);
    s1_ = AddStep(route_, "S1", g1_, recipe_);
    s1_->ViewSubSteps().front()->SetWorkcenter(Model().FindOrAddWorkcenter("W1"));
    s2_ = AddStep(route_, "S2", g2_, recipe_);
    StartFactory(kNow);
    Join(e_[0], g1_);
    Join(e_[1], g1_);
    Join(e_[2], g2_);
    Join(e_[3], g1_other_fab_);
  }

  EquipmentGroup* g1_ = nullptr;
  EquipmentGroup* g2_ = nullptr;
  EquipmentGroup* g1_other_fab_ = nullptr;
  std::vector<Equipment*> e_;
  Product* p1_ = nullptr;
  Product* p2_ = nullptr;
  Recipe* recipe_ = nullptr;
  Route* route_ = nullptr;
  Step* s1_ = nullptr;
  Step* s2_ = nullptr;
};

TEST_F(FactoryStateQueriesTest, GroupStateCountsTheQueueAndEveryMemberOfTheFirstFabsGroup) {
  QueueLot("A", p1_, s1_, 25);
  QueueLot("B", p2_, s1_, 7);
  // A member that is down still counts as a tool of the group.
  state_.SetEquipmentState(e_[1], false, 2, 600);

  const json reply = Ask("get_eg_state", {"G1", "NO_SUCH_GROUP", "G2", "G1"});
  EXPECT_EQ(Status(reply), "00");
  const json expected = json::parse(R"([
    {"eq_group":"G1","snapshot_time":"2024-01-02T00:00:00","queue_lot_count":"2",
     "number_of_active_tool":"2","queue_wafer_count":"32"},
    {"eq_group":"G2","snapshot_time":"2024-01-02T00:00:00","queue_lot_count":"0",
     "number_of_active_tool":"1","queue_wafer_count":"0"},
    {"eq_group":"G1","snapshot_time":"2024-01-02T00:00:00","queue_lot_count":"2",
     "number_of_active_tool":"2","queue_wafer_count":"32"}])");
  EXPECT_EQ(reply.at("eg_state"), expected);
}

TEST_F(FactoryStateQueriesTest, WorkcenterStateCountsItsLotsAndHasNoTargetLevel) {
  QueueLot("A", p1_, s1_, 25);
  QueueLot("B", p1_, s1_, 5);
  QueueLot("C", p1_, s2_, 9);  // a step without work centre

  const json reply = Ask("get_workcenter_state", {"W1", "NO_SUCH_WC"});
  const json expected = json::parse(R"([
    {"workcenter":"W1","snapshot_time":"2024-01-02T00:00:00","queue_lot_count":"2",
     "queue_wafer_count":"30","target_lot_level":"-1"}])");
  EXPECT_EQ(reply.at("workcenter_list"), expected);
}

TEST_F(FactoryStateQueriesTest, ProductGroupStateMatchesTheLevel0GroupNameExactly) {
  QueueLot("A", p1_, s1_, 25);
  QueueLot("B", p2_, s1_, 7);
  QueueLot("C", p1_, s2_, 3);

  const json pairs = json::parse(R"([
    {"product_group":"PG","eq_group":"G1"},
    {"product_group":"","eq_group":"G1"},
    {"product_group":"pg","eq_group":"G2"},
    {"product_group":"PG","eq_group":"NO_SUCH_GROUP"}])");
  const json reply = Ask("get_eg_product_group_state", {}, {{"eg_product_group_list", pairs}});
  struct Row {
    const char* group;
    const char* product_group;
    const char* lots;
    const char* wafers;
  };
  // "" stands for the products without a level-0 group; a pair without lots
  // still has its row of zeros; an unknown group has none.
  const std::vector<Row> expected = {{"G1", "PG", "1", "25"}, {"G1", "", "1", "7"},
                                     {"G2", "pg", "0", "0"}};
  const json& rows = reply.at("eg_product_group_state");
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(rows[i].at("eq_group"), expected[i].group);
    EXPECT_EQ(rows[i].at("product_group"), expected[i].product_group);
    EXPECT_EQ(rows[i].at("snapshot_time"), "2024-01-02T00:00:00");
    EXPECT_EQ(rows[i].at("queue_lot_count"), expected[i].lots);
    EXPECT_EQ(rows[i].at("queue_wafer_count"), expected[i].wafers);
  }
}

TEST_F(FactoryStateQueriesTest, NoRowsLeaveTheListKeyOut) {
  const json reply = Ask("get_eg_state", {"NO_SUCH_GROUP"});
  EXPECT_EQ(Status(reply), "00");
  EXPECT_FALSE(reply.contains("eg_state"));
}

// --- planned releases --------------------------------------------------------

class WaferStartQueryTest : public FactoryStateQueriesTest {
 protected:
  void SetUp() override {
    FactoryStateQueriesTest::SetUp();
    // Planned releases of P1 by lot name, at these times.
    for (const auto& [name, time] : std::vector<std::pair<std::string, int64_t>>{
             {"BEFORE", kNow - 3600},
             {"AT_NOW", kNow},
             {"SOON", kNow + 3600},
             {"LAST", kEnd - 1},
             {"AT_END", kEnd}}) {
      auto* start = new WaferStart(Model().FindOrAddFab("F1"), name, "PROD", time, time + 86400,
                                   25, 3);
      Model().AddWaferStart(start);
      start->SetProduct(p1_);
      p1_->AddWaferStart(start);
    }
  }
  static std::vector<std::string> LotIds(const json& reply) {
    std::vector<std::string> ids;
    if (reply.contains("wafer_start")) {
      for (const json& row : reply.at("wafer_start")) ids.push_back(row.at("lot_id"));
    }
    return ids;
  }
};

TEST_F(WaferStartQueryTest, TheWindowHoldsItsStartNotItsEndAndNeverNow) {
  using Ids = std::vector<std::string>;
  struct Case {
    json parameters;
    Ids lots;
  };
  const std::vector<Case> cases = {
      // From now to the end of the run.
      {json::array(), {"SOON", "LAST"}},
      // Any count but two means the same.
      {{"2024-01-01T00:00:00"}, {"SOON", "LAST"}},
      // A window reaching past the end is cut there; now stays out.
      {{"2024-01-01T00:00:00", "2030-01-01T00:00:00"}, {"BEFORE", "SOON", "LAST"}},
      {{"2024-01-02T01:00:00", "2024-01-02T01:00:01"}, {"SOON"}},
      {{"2024-01-02T01:00:01", "2024-01-02T01:00:00"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parameters.dump());
    const json reply = Ask("get_wafer_start", c.parameters);
    EXPECT_EQ(Status(reply), "00");
    EXPECT_EQ(LotIds(reply), c.lots);
  }
}

TEST_F(WaferStartQueryTest, ARowCarriesTheEntryAsPlanned) {
  const json reply = Ask("get_wafer_start", {"2024-01-02T01:00:00", "2024-01-02T01:00:01"});
  ASSERT_EQ(reply.at("wafer_start").size(), 1u);
  const json& row = reply.at("wafer_start")[0];
  EXPECT_EQ(row.at("id"), std::to_string(p1_->GetWaferStarts()[2]->GetId()));
  EXPECT_EQ(row.at("fab"), "F1");
  EXPECT_EQ(row.at("lot_type"), "PROD");
  EXPECT_EQ(row.at("product"), "P1");
  EXPECT_EQ(row.at("start_time"), "2024-01-02T01:00:00");
  EXPECT_EQ(row.at("lot_size"), 25);
  EXPECT_EQ(row.at("due_date"), "2024-01-03T01:00:00");
  EXPECT_EQ(row.at("priority"), 3);
}

TEST_F(WaferStartQueryTest, AMalformedTimeIsRefused) {
  testing::internal::CaptureStdout();
  const json reply = Ask("get_wafer_start", {"2024-01-02", "2024-01-03T00:00:00"});
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(Status(reply), "01");
  EXPECT_NE(Message(reply).find("wrong format"),
            std::string::npos);
  EXPECT_FALSE(reply.contains("wafer_start"));
  EXPECT_EQ(printed, "wrong format hh:mm:ss\n");
}

// --- failure and repair means --------------------------------------------------

TEST_F(FactoryStateQueriesTest, UptimeRatioListsTheToolsOwnRulesWithOneMeanEach) {
  const auto variable = [](std::shared_ptr<Distribution> distribution) {
    return Model().AddRandomVariable(std::move(distribution));
  };
  const auto add_down = [&](RandomVariable* mttf, RandomVariable* mttr, const char* kind,
                            Chamber* chamber = nullptr) {
    auto* down = new UnscheduledDown(mttf, mttr, kStart, kEnd, nullptr, 0, 0, kind, "");
    Model().AddUnscheduledDown(down);
    e_[0]->AddUnscheduledDown(chamber, down);
    return down;
  };
  RandomVariable* custom = variable(std::make_shared<CustomVariable>("C"));
  custom->SetValue(30);
  const UnscheduledDown* listed[] = {
      add_down(variable(std::make_shared<ConstantVariable>(1440)),
               variable(std::make_shared<ExponentialVariable>(0.1)), "ENG"),
      add_down(variable(std::make_shared<ExponentialVariable>(600)), custom, "UD"),
  };
  // Left out: a mean that is not one number, and a chamber's rule.
  add_down(variable(std::make_shared<UniformVariable>(10, 20)),
           variable(std::make_shared<ConstantVariable>(5)), "UD");
  add_down(variable(std::make_shared<ConstantVariable>(5)),
           variable(std::make_shared<NormalVariable>(10, 1)), "UD");
  auto* chamber = new Chamber("CH1", e_[0], 0);
  Model().AddChamber(chamber);
  add_down(variable(std::make_shared<ConstantVariable>(5)),
           variable(std::make_shared<ConstantVariable>(5)), "UD", chamber);

  const json reply = Ask("get_eq_uptime_ratio", {"E1", "E3", "NO_SUCH_TOOL"});
  const json& rows = reply.at("eq_uptime_ratio");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].at("id"), std::to_string(listed[0]->GetId()));
  EXPECT_EQ(rows[0].at("eq_name"), "E1");
  // The means are 32-bit floats, written as their exact value.
  EXPECT_EQ(rows[0].at("mttf").dump(), "1440.0");
  EXPECT_EQ(rows[0].at("mttr").dump(), "0.10000000149011612");
  EXPECT_EQ(rows[0].at("down_type"), "ENG");
  EXPECT_EQ(rows[1].at("id"), std::to_string(listed[1]->GetId()));
  EXPECT_EQ(rows[1].at("mttf").dump(), "600.0");
  EXPECT_EQ(rows[1].at("mttr").dump(), "30.0");
  EXPECT_EQ(rows[1].at("down_type"), "UD");
}

}  // namespace

}  // namespace factory_state_queries_test
