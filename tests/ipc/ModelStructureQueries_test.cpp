// The agent's queries of the model's structure: groups, work centres and
// their links, product groups and products.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AgentModelFixture.h"
#include "model/Workcenter.h"

namespace model_structure_queries_test {

namespace {

using nlohmann::json;

// Groups G1 and G2 of fab F1, then G1 of fab F2 and G3 of F1. The process
// flow links: G1 (F1) runs steps of W2 and W1 and sends to W3; W1 and W2
// lead to W3; W3 is last. G1 of F2 runs W4. WX is named only by the
// mapping table (created last).
class ModelStructureQueriesTest : public agent_model_fixture::AgentModelTest {
 protected:
  void SetUp() override {
    AgentModelTest::SetUp();
    g1_ = AddGroup("F1", "G1", "BAY1");
    AddGroup("F1", "G2", "BAY2");
    g1_f2_ = AddGroup("F2", "G1", "BAY9");
    AddGroup("F1", "G3", "BAY1");
    Workcenter* w2 = Model().FindOrAddWorkcenter("W2");
    Workcenter* w1 = Model().FindOrAddWorkcenter("W1");
    Workcenter* w3 = Model().FindOrAddWorkcenter("W3");
    Workcenter* w4 = Model().FindOrAddWorkcenter("W4");
    Model().FindOrAddWorkcenter("WX");
    // Named on several steps: each pair is filed once per step.
    for (Workcenter* workcenter : {w1, w2, w1}) Model().AddWorkcenterOfGroup(g1_, workcenter);
    Model().AddNextWorkcenterOfGroup(g1_, w3);
    Model().AddWorkcenterOfGroup(g1_f2_, w4);
    Model().AddNextWorkcenterOf(w2, w3);
    Model().AddNextWorkcenterOf(w1, w3);
    StartFactory();
  }
  static std::vector<std::pair<std::string, std::string>> Pairs(const json& reply) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!reply.contains("workcenter_list")) return pairs;
    for (const json& row : reply.at("workcenter_list")) {
      pairs.emplace_back(row.at("workcenter"), row.at("eg_name"));
    }
    return pairs;
  }

  EquipmentGroup* g1_ = nullptr;
  EquipmentGroup* g1_f2_ = nullptr;
};

TEST_F(ModelStructureQueriesTest, ListsComeInCreationOrderAndIgnoreParameters) {
  ProductGroup* memory = AddProductGroup("MEMORY");
  ProductGroup* unnamed = AddProductGroup("");
  AddProductGroup("LEVEL1", 1);
  AddProduct("P2", memory);
  AddProduct("P1", unnamed);
  AddProduct("P3", memory);
  AddProduct("P4", Model().FindProductGroup(0, "*"));

  const json groups = Ask("get_all_eg_list", {"ignored"});
  EXPECT_EQ(groups.at("eg_list"), json::parse(R"([
      {"fab":"F1","eq_group":"G1","location":"BAY1"},
      {"fab":"F1","eq_group":"G2","location":"BAY2"},
      {"fab":"F2","eq_group":"G1","location":"BAY9"},
      {"fab":"F1","eq_group":"G3","location":"BAY1"}])"));
  EXPECT_EQ(Ask("get_all_workcenter_list", {"W1"}).at("workcenter_list"),
            json::parse(R"(["W2","W1","W3","W4","WX"])"));
  // Level 0 only, without the placeholder "*"; the empty name is a group.
  EXPECT_EQ(Ask("get_all_product_group_list").at("product_group_list"),
            json::parse(R"([{"product_group":"MEMORY"},{"product_group":""}])"));
  EXPECT_EQ(Ask("get_all_product_list").at("product_list"), json::parse(R"([
      {"product":"P2","product_group":"MEMORY"},
      {"product":"P1","product_group":""},
      {"product":"P3","product_group":"MEMORY"},
      {"product":"P4","product_group":"*"}])"));
}

TEST_F(ModelStructureQueriesTest, WorkcentersOfAGroupComeFromTheFirstFabOnceEachInIdOrder) {
  using Rows = std::vector<std::pair<std::string, std::string>>;
  // W2 was made before W1, so its id is lower.
  EXPECT_EQ(Pairs(Ask("get_workcenter_of_eg", {"G1", "NO_SUCH_GROUP", "G2", "G1"})),
            (Rows{{"W2", "G1"}, {"W1", "G1"}, {"W2", "G1"}, {"W1", "G1"}}));
  EXPECT_EQ(Pairs(Ask("get_next_workcenter_of_eg", {"G1"})), (Rows{{"W3", "G1"}}));
  EXPECT_EQ(Pairs(Ask("get_next_workcenter_of_wc", {"W1", "W3", "NO_SUCH_WC", "W2"})),
            (Rows{{"W3", "W1"}, {"W3", "W2"}}));
}

TEST_F(ModelStructureQueriesTest, NoRowsLeaveOnlyTheHeader) {
  for (const char* command : {"get_workcenter_of_eg", "get_next_workcenter_of_eg"}) {
    SCOPED_TRACE(command);
    // G3 names no work centre; the last one of the flows leads nowhere.
    const json reply = Ask(command, {"G3", "NO_SUCH_GROUP"});
    EXPECT_EQ(Status(reply), "00");
    EXPECT_EQ(reply.size(), 1u) << reply.dump();
  }
  EXPECT_EQ(Ask("get_next_workcenter_of_wc", {"W3"}).size(), 1u);
  EXPECT_EQ(Ask("get_all_product_list").size(), 1u) << "a model without products";
}

}  // namespace

}  // namespace model_structure_queries_test
