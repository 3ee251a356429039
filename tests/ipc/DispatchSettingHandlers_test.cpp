// The agent's dispatch settings: rule tables, dispatch parameters and the
// hand-over of tools to the agent.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "AgentHandlerFixture.h"
#include "ipc/RequestHandlers.h"
#include "model/UserDefineValueStore.h"

namespace dispatch_setting_handlers_test {

namespace {

using agent_handler_fixture::kNow;

// The rank defaults to 0, so a case that leaves it out still sends one. Fields not set here keep
// the row type's own defaults.
EqDispatchRule Rule(const std::string& tool, const std::string& rule, int32_t rank = 0) {
  EqDispatchRule row;
  row.eq_name_ = tool;
  row.dispatch_rule_ = rule;
  row.rank_ = rank;
  return row;
}

// The arguments follow the field order of DispatchParam: target name, target type, parameter name,
// value. Key and value may stay empty, as in a query row that names just its target.
DispatchParam Param(const std::string& name, const std::string& type, const std::string& key = "",
                    const std::string& value = "") {
  return DispatchParam{name, type, key, value};
}

// "rank:rule" pairs in rank order, then "=> " and the rule in force.
std::string RulesOf(const Equipment& tool) {
  std::string text;
  for (const auto& [rank, rule] : tool.GetDispatchRules()) {
    text += std::to_string(rank) + ":" + rule + " ";
  }
  // An empty table adds nothing before the arrow, so a tool without rules reads "=> FIFODispatch".
  return text + "=> " + tool.GetDispatchRule();
}

// Two tools and a group of one fab, none of them joined yet. SetUp does not start the factory:
// each test calls StartFactory itself, which lets it add routes, products and steps to the model
// first.
class DispatchSettingHandlersTest : public agent_handler_fixture::AgentHandlerFixture {
 protected:
  void SetUp() override {
    // The base set-up has to run first, as the lines below use its fab1_ and its Add helpers.
    AgentHandlerFixture::SetUp();
    tool_ = AddTool("E1", fab1_);
    other_ = AddTool("E2", fab1_);
    group_ = AddGroup("G1", fab1_);
  }

  Equipment* tool_ = nullptr;
  Equipment* other_ = nullptr;
  EquipmentGroup* group_ = nullptr;
};

TEST_F(DispatchSettingHandlersTest, RuleCommandsEditTheRankedTable) {
  StartFactory();
  using Command = std::function<CommandRefusal(IpcChannel&, std::vector<EqDispatchRule>)>;
  // The three commands take different request types. Wrapping each in the same signature lets one
  // table of cases drive them all.
  const Command change = [](IpcChannel& channel, std::vector<EqDispatchRule> rows) {
    change_dispatch_rule_request_Schema request;
    request.rows_ = std::move(rows);
    return change_dispatch_rule_request(channel, request);
  };
  const Command add = [](IpcChannel& channel, std::vector<EqDispatchRule> rows) {
    add_eq_dispatch_rule_request_Schema request;
    request.rows_ = std::move(rows);
    return add_eq_dispatch_rule_request(channel, request);
  };
  const Command remove = [](IpcChannel& channel, std::vector<EqDispatchRule> rows) {
    remove_eq_dispatch_rule_request_Schema request;
    request.rows_ = std::move(rows);
    return remove_eq_dispatch_rule_request(channel, request);
  };
  struct Case {
    const char* what;
    std::map<int, std::string> before;
    Command command;
    std::vector<EqDispatchRule> rows;
    std::string after;
  };
  // The rule at the lowest rank is in force. Change and remove ignore the rank sent: X sent with
  // rank 7 lands at rank 1, and removing A with rank 4 from {1:A, 4:A} takes rank 1 and leaves
  // 4:A.
  const std::vector<Case> cases = {
      {"change leaves only the rule sent, at rank 1", {{1, "A"}, {2, "B"}}, change,
       {Rule("E1", "X", 7)}, "1:X => X"},
      {"change: the last row of a tool wins", {}, change, {Rule("E1", "X"), Rule("E1", "Y")},
       "1:Y => Y"},
      {"add at an occupied rank changes nothing", {{2, "A"}}, add, {Rule("E1", "X", 2)},
       "2:A => A"},
      {"add at rank 0 puts the rule in force", {{1, "A"}}, add, {Rule("E1", "X", 0)},
       "0:X 1:A => X"},
      {"add at rank 2 stays behind a changed rule at rank 1", {{1, "A"}}, add, {Rule("E1", "X", 2)},
       "1:A 2:X => A"},
      {"remove takes the lowest rank of the name only", {{1, "A"}, {4, "A"}}, remove,
       {Rule("E1", "A", 4)}, "4:A => A"},
      {"removing the last rule leaves FIFO in force", {{3, "A"}}, remove, {Rule("E1", "A")},
       "=> FIFODispatch"},
      {"remove of a name not held changes nothing", {{3, "A"}}, remove, {Rule("E1", "B")},
       "3:A => A"},
      {"unknown and lower-case tool names are passed over", {{3, "A"}}, change,
       {Rule("NOPE", "X"), Rule("e1", "X")}, "3:A => A"},
  };
  for (const Case& c : cases) {
    // This replaces the tool's whole table, so no case depends on what an earlier one left behind.
    tool_->SetDispatchRules(c.before);
    // Rows without effect, such as an occupied rank or an unknown tool, are not refused either.
    // Only the table shows whether anything changed.
    EXPECT_EQ(c.command(channel_, c.rows), std::nullopt) << c.what;
    EXPECT_EQ(RulesOf(*tool_), c.after) << c.what;
  }
  EXPECT_EQ(RulesOf(*other_), "=> FIFODispatch");
}

TEST_F(DispatchSettingHandlersTest, TheRuleQueryListsTheTableAsStored) {
  StartFactory();
  // The ranks are given out of order on purpose; the reply must list rank 1 before rank 3.
  tool_->SetDispatchRules({{3, "CR"}, {1, "FIFO_X"}});
  const get_eq_dispatch_rule_response_Schema reply =
      get_eq_dispatch_rule_request(channel_, {"E2", "E1", "NOPE"});
  const nlohmann::json json = get_eq_dispatch_rule_response_Schema::ToJson(reply);
  const std::string id = std::to_string(tool_->GetId());
  // Comparing the dumped text also pins the JSON types: eq_id is a string, rank a number.
  EXPECT_EQ(json["eq_dispatch_rule"].dump(),
            R"([{"dispatch_rule":"FIFO_X","eq_id":")" + id + R"(","eq_name":"E1","rank":1},)" +
                R"({"dispatch_rule":"CR","eq_id":")" + id + R"(","eq_name":"E1","rank":3}])")
      << "a tool without rules gives no row, not the FIFO fallback";
  // Without rows the key is missing altogether, rather than holding an empty array.
  EXPECT_FALSE(get_eq_dispatch_rule_response_Schema::ToJson(
                   get_eq_dispatch_rule_request(channel_, {"E2"}))
                   .contains("eq_dispatch_rule"));
}

TEST_F(DispatchSettingHandlersTest, SettingParametersReplacesAToolsSetAndMergesOtherScopes) {
  StartFactory();
  UserDefineValueStore& store = *UserDefineValueStore::Instance();
  // Value "a" is to be overwritten and "c" to vanish, since the request sends no "c" for E1.
  store.Set("E1", SCOPE_EQUIPMENT, "a", "0");
  store.Set("E1", SCOPE_EQUIPMENT, "c", "3");
  store.Set("G1", SCOPE_EQUIPMENT, "x", "9");
  store.Set("G1", SCOPE_EG, "z", "5");
  store.Set("E3", SCOPE_EQUIPMENT, "kept", "1");

  set_eq_dispatch_param_request_Schema request;
  // E1 has two rows, and both values must survive. The old EQUIPMENT values are therefore dropped
  // once per target, not once per row, or writing b would lose a.
  request.rows_ = {Param("E1", "EQUIPMENT", "a", "1"), Param("E1", "EQUIPMENT", "b", "2"),
                   Param("G1", "EG", "a", "1"), Param("E2", "equipment", "k", "v")};
  EXPECT_EQ(set_eq_dispatch_param_request(channel_, request), std::nullopt);

  using Values = UserDefineValueStore::Values;
  EXPECT_EQ(store.GetValues("EQUIPMENT", "E1"), (Values{{"a", "1"}, {"b", "2"}}));
  EXPECT_EQ(store.GetValues("EQUIPMENT", "G1"), Values{}) << "dropped whatever scope is sent";
  EXPECT_EQ(store.GetValues("EG", "G1"), (Values{{"z", "5"}, {"a", "1"}}));
  EXPECT_EQ(store.GetValues("GLOBAL", "E2"), (Values{{"k", "v"}})) << "lower case is GLOBAL";
  EXPECT_EQ(store.GetValues("EQUIPMENT", "E3"), (Values{{"kept", "1"}}));

  // The query returns every value of the target whatever param_name says,
  // and echoes the scope text as sent.
  get_eq_dispatch_param_request_Schema query;
  // NOPE has no stored values and so adds no row.
  query.rows_ = {Param("E1", "EQUIPMENT", "b"), Param("E2", "equipment"), Param("NOPE", "EG")};
  std::vector<std::string> rows;
  for (const DispatchParam& row : get_eq_dispatch_param_request(channel_, query).rows_) {
    rows.push_back(row.target_name_ + "|" + row.target_type_ + "|" + row.param_name_ + "|" +
                   row.param_value_);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"E1|EQUIPMENT|a|1", "E1|EQUIPMENT|b|2",
                                            "E2|equipment|k|v"}));
}

TEST_F(DispatchSettingHandlersTest, RegisteringHandsAToolToTheAgentWithItsOwnQueue) {
  Recipe* recipe = AddRecipe("R1");
  Route* route = AddRoute("ROUTE", fab1_);
  Product* product = AddProduct("P1", fab1_, route);
  Step* step = AddStep(route, "S1", group_, recipe);
  StartFactory();
  factory_.AddEquipmentToGroup(nullptr, tool_, group_);
  factory_.AddEquipmentToGroup(nullptr, other_, group_);
  tool_->SetHomogeneous(true);  // shares the group's queue
  Lot* lot = AddWaitingLot("L1", product, step);
  factory_.SetCurrentLotQueue(tool_);
  // The lot must be visible through the shared queue but absent from the tool's own, or the checks
  // after registering would prove nothing.
  ASSERT_EQ(factory_.GetCurrentQueuePointer(tool_)->size(), 1u);
  ASSERT_TRUE(factory_.ViewEquipmentQueue(tool_).empty());

  register_eq_for_dispatch_request_Schema request;
  // The unknown name comes first to show that it neither refuses the request nor stops E1 from
  // being handled.
  request.eq_list_ = {"NOPE", "E1"};
  EXPECT_EQ(register_eq_for_dispatch_request(channel_, request), std::nullopt);

  EXPECT_EQ(tool_->GetDispatchMode(), 1);
  EXPECT_FALSE(tool_->IsHomogeneous());
  // Addresses are compared, not contents: the current queue must be the tool's own list, not an
  // equal copy.
  EXPECT_EQ(factory_.GetCurrentQueuePointer(tool_), &factory_.ViewEquipmentQueue(tool_));
  EXPECT_EQ(factory_.ViewEquipmentQueue(tool_), FactoryState::LotList{lot})
      << "the own queue is filled from the group";
  // Exactly one deadline is expected, for E1 at the current time; neither NOPE nor E2 may add one.
  EXPECT_EQ(machines_.deadlines, (std::vector<std::pair<int32_t, int64_t>>{{tool_->GetId(), kNow}}));
  EXPECT_EQ(other_->GetDispatchMode(), 2) << "an unnamed tool is left alone";
}

}  // namespace

}  // namespace dispatch_setting_handlers_test
