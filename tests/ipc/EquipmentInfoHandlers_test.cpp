// The agent's views of single tools: get_eq_info, get_eq_list,
// get_next_ready_dispatch_time and get_eq_process_time.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AgentHandlerFixture.h"
#include "factory/EquipmentState.h"
#include "ipc/RequestHandlers.h"
#include "kernel/Console.h"
#include "model/BatchSetup.h"
#include "model/Distribution.h"
#include "model/EquipmentTime.h"
#include "model/Location.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Setup.h"
#include "model/Stage.h"

namespace equipment_info_handlers_test {

namespace {

using agent_handler_fixture::kNow;

// The sixteen texts of a row, in their order, joined by "|".
std::string Texts(const EqInfo& row) {
  const std::string* fields[] = {&row.name_,         &row.current_status_, &row.current_status_type_,
                                 &row.location_,     &row.equipment_type_, &row.fab_name_,
                                 &row.eq_group_,     &row.current_setup_,  &row.current_recipe_,
                                 &row.eq_id_,        &row.efficiency_,     &row.load_min_,
                                 &row.unload_min_,   &row.max_batch_,      &row.min_batch_,
                                 &row.expected_next_dispatch_time_};
  std::string text;
  for (const std::string* field : fields) text += (text.empty() ? "" : "|") + *field;
  return text;
}

// Tools of FAB1 unless said: DOWN (state SD, location BAY1, type 3, setup
// S1 brought by recipe RCP, efficiency 0.5, load 90 s, batch limits 4/2 for
// "*", free an hour after now, in groups GA and GB), PEND (PENDING_DOWN,
// in no group, free time in the past) and, in group GB of FAB1, two more
// tools: OTHER of FAB2 and SCHED, which dispatches by schedule.
class EquipmentInfoHandlersTest : public agent_handler_fixture::AgentHandlerFixture {
 protected:
  void SetUp() override {
    AgentHandlerFixture::SetUp();
    ga_ = AddGroup("GA", fab1_);
    gb_ = AddGroup("GB", fab1_);
    gb_in_fab2_ = AddGroup("GB", fab2_);
    down_ = AddTool("DOWN", fab1_);
    pend_ = AddTool("PEND", fab1_);
    other_ = AddTool("OTHER", fab2_);
    sched_ = AddTool("SCHED", fab1_);  // the highest id, listed first
    sched_->SetSchedulePolicy(true);

    down_->SetLocation(Model().FindOrAddLocation("BAY1"));
    down_->SetEquipmentType(3);
    down_->SetLoadTime(Model().AddRandomVariable(std::make_shared<ConstantVariable>(90.0)));
    down_->SetBatchParams(Model().GetDefaultBatchSetup(), 2, 4, 0, 0, 0);
    auto* setup = new ::Setup("S1");
    Model().AddSetup(setup);
    recipe_ = new Recipe("RCP");
    Model().AddRecipe(recipe_);

    StartFactory();
    factory_.AddEquipmentToGroup(nullptr, down_, gb_);
    factory_.AddEquipmentToGroup(nullptr, down_, ga_);
    factory_.AddEquipmentToGroup(nullptr, other_, gb_);
    factory_.AddEquipmentToGroup(nullptr, sched_, gb_);
    factory_.SetEquipmentState(down_, false, EQUIPMENT_SD);
    factory_.SetEquipmentState(pend_, true, EQUIPMENT_PENDING_DOWN);
    factory_.InitEquipmentSetup(down_, setup->GetId(), recipe_->GetId());
    factory_.SetEquipmentEfficiency(down_, 0.5);
    factory_.SetEquipmentFreeTime(down_, kNow + 3600, true);
    factory_.SetEquipmentFreeTime(pend_, kNow - 3600, true);
  }

  EquipmentGroup* ga_ = nullptr;
  EquipmentGroup* gb_ = nullptr;
  EquipmentGroup* gb_in_fab2_ = nullptr;
  Equipment* sched_ = nullptr;
  Equipment* down_ = nullptr;
  Equipment* pend_ = nullptr;
  Equipment* other_ = nullptr;
  Recipe* recipe_ = nullptr;
};

TEST_F(EquipmentInfoHandlersTest, AnEqInfoRowDescribesTheToolAsTheFactoryStateHasIt) {
  const get_eq_list_response_Schema reply =
      get_eq_info_request(channel_, {"DOWN", "NOPE", "PEND", "DOWN"});
  EXPECT_EQ(reply.header_.status_code_, "00");
  ASSERT_EQ(reply.rows_.size(), 3u) << "an unknown name gives no row, a repeated one two";
  const std::string down_id = std::to_string(down_->GetId());
  EXPECT_EQ(Texts(reply.rows_[0]), "DOWN|Down|SD|BAY1|3|FAB1|GA|S1|RCP|" + down_id +
                                       "|0.500000|1.500000|0.000000|4|2|2024-01-02T01:00:00");
  // Up while pending down; in no group; no setup; a free time in the past
  // reads now; no batch entry for "*" gives 1.
  EXPECT_EQ(Texts(reply.rows_[1]), "PEND|Up|PENDING_DOWN||1|FAB1||||" +
                                       std::to_string(pend_->GetId()) +
                                       "|1.000000|0.000000|0.000000|1|1|2024-01-02T00:00:00");
  EXPECT_EQ(Texts(reply.rows_[2]), Texts(reply.rows_[0]));
}

TEST_F(EquipmentInfoHandlersTest, RepliesWithoutRowsCarryOnlyTheHeader) {
  for (const Params& names : {Params{}, Params{"NOPE", "down"}}) {
    const get_eq_list_response_Schema reply = get_eq_info_request(channel_, names);
    const nlohmann::json json = get_eq_list_response_Schema::ToJson(reply);
    EXPECT_EQ(json.size(), 1u) << json.dump();
    EXPECT_TRUE(json.contains("header"));
  }
  EXPECT_TRUE(get_eq_list_request(channel_, {"NOPE"}).rows_.empty());
}

TEST_F(EquipmentInfoHandlersTest, EachRowDrawsTheHandlingTimesWithTheToolsOwnEngine) {
  pend_->SetLoadTime(Model().AddRandomVariable(std::make_shared<UniformVariable>(60.0, 120.0)));
  RandomEngine copy = pend_->GetEngine();
  const get_eq_list_response_Schema reply = get_eq_info_request(channel_, {"PEND", "PEND"});
  ASSERT_EQ(reply.rows_.size(), 2u);
  UniformVariable same(60.0, 120.0);
  const std::string first = formatText("%f", same.Sample(copy) / 60);
  const std::string second = formatText("%f", same.Sample(copy) / 60);
  EXPECT_EQ(reply.rows_[0].load_min_, first);
  EXPECT_EQ(reply.rows_[1].load_min_, second);
  EXPECT_NE(first, second);
  EXPECT_TRUE(pend_->GetEngine() == copy) << "one draw per row, none for a missing unload time";
}

TEST_F(EquipmentInfoHandlersTest, TheNextDispatchTimeIsNeverBeforeNow) {
  Equipment* late = AddTool("LATE", fab1_);  // made after the state was sized
  const get_next_ready_dispatch_time_response_Schema reply =
      get_next_ready_dispatch_time_request(channel_, {"DOWN", "PEND", "LATE", "NOPE"});
  ASSERT_EQ(reply.rows_.size(), 3u);
  EXPECT_EQ(reply.rows_[0].eq_name_ + " " + reply.rows_[0].value_, "DOWN 2024-01-02T01:00:00");
  EXPECT_EQ(reply.rows_[1].eq_name_ + " " + reply.rows_[1].value_, "PEND 2024-01-02T00:00:00");
  EXPECT_EQ(reply.rows_[2].eq_name_ + " " + reply.rows_[2].value_,
            late->GetName() + " 1970-01-01T00:00:00");
}

TEST_F(EquipmentInfoHandlersTest, AGroupListsItsCurrentMembersFoundInTheFirstFab) {
  auto names = [](const get_eq_list_response_Schema& reply) {
    std::string text;
    for (const EqInfo& row : reply.rows_) {
      text += row.name_ + "/" + row.eq_group_ + "/" + row.fab_name_ + " ";
    }
    return text;
  };
  // GB of FAB1 wins over GB of FAB2; schedule tools first, then by id; the
  // fab is the group's, not the tool's; a group named twice comes twice.
  EXPECT_EQ(names(get_eq_list_request(channel_, {"GB", "NOPE", "GA", "GB"})),
            "SCHED/GB/FAB1 DOWN/GB/FAB1 OTHER/GB/FAB1 DOWN/GA/FAB1 "
            "SCHED/GB/FAB1 DOWN/GB/FAB1 OTHER/GB/FAB1 ");
  // Only the group's own row differs from get_eq_info's.
  const get_eq_list_response_Schema listed = get_eq_list_request(channel_, {"GA"});
  ASSERT_EQ(listed.rows_.size(), 1u);
  EXPECT_EQ(Texts(listed.rows_[0]), Texts(get_eq_info_request(channel_, {"DOWN"}).rows_[0]));

  factory_.RemoveEquipmentFromGroup(nullptr, down_, gb_);
  factory_.AddEquipmentToGroup(nullptr, pend_, gb_);
  EXPECT_EQ(names(get_eq_list_request(channel_, {"GB"})),
            "SCHED/GB/FAB1 PEND/GB/FAB1 OTHER/GB/FAB1 ");
}

// A request may name one group over and over, each name adding the group's
// rows again: the reply is refused once it is surely longer than a message
// may be, before the rest of its rows are made.
TEST_F(EquipmentInfoHandlersTest, AGroupNamedOverAndOverIsRefusedBeforeItsRowsOutgrowTheLimit) {
  auto request = [](size_t names) {
    const nlohmann::json message = {{"command_name", "get_eq_list"},
                                    {"request_timestamp", "2024-05-01T08:30:00"},
                                    {"parameters", std::vector<std::string>(names, "GB")}};
    return message.dump();
  };
  // A refusal is a bare header.
  auto header = [this](const std::string& text) {
    const nlohmann::json reply = nlohmann::json::parse(channel_.AnswerRequest(text).reply);
    return reply.contains("header") ? reply["header"] : reply;
  };
  // Room for the three rows of one name, three times over.
  channel_.SetMaxReplyBytes(channel_.AnswerRequest(request(3)).reply.size());
  EXPECT_EQ(header(request(3))["status_code"], "00") << "a reply of the limit's length is sent";
  // Without the check, 200,000 names would make 600,000 rows first.
  const nlohmann::json refused = header(request(200000));
  EXPECT_EQ(refused["status_code"], "01");
  const std::string message = refused["response_message"];
  EXPECT_TRUE(message.starts_with("get_eq_list: reply of more than ")) << message;
  EXPECT_TRUE(message.ends_with(" bytes is above the limit of " +
                                std::to_string(channel_.GetMaxReplyBytes())))
      << message;
  EXPECT_EQ(channel_.lines.back(), "===Reply refused:" + message);
}

TEST_F(EquipmentInfoHandlersTest, ProcessTimesAreTheStoredMinutesOfTheToolsOwnRows) {
  auto* product = new Product("P1", nullptr, nullptr, 0);
  Model().AddProduct(product);
  auto* stage = new Stage("ST1");
  Model().AddStage(stage);
  // A draw of this variable would not give its stored value.
  RandomVariable* process = Model().AddRandomVariable(std::make_shared<UniformVariable>(0, 1));
  process->SetNominalValue(90);
  RandomVariable* interval = Model().AddRandomVariable(std::make_shared<ConstantVariable>(30));
  interval->SetNominalValue(30);
  auto add_row = [&](Equipment* tool, EquipmentGroup* group, Product* for_product,
                     Stage* at_stage) {
    auto* entry = new EquipmentTime(tool, group, for_product, recipe_, at_stage, process,
                                    interval, nullptr, nullptr);
    Model().AddEquipmentTime(entry);
    if (tool != nullptr) Model().AddEquipmentTimeOf(tool, entry);
  };
  add_row(down_, nullptr, product, stage);
  add_row(down_, nullptr, Model().GetDefaultProduct(), Model().GetDefaultStage());
  add_row(pend_, nullptr, product, nullptr);
  add_row(nullptr, gb_, product, stage);  // the group's row is not OTHER's

  const get_eq_process_time_response_Schema reply =
      get_eq_process_time_request(channel_, {"DOWN", "OTHER", "PEND"});
  std::vector<std::string> rows;
  for (const EqProcessTime& row : reply.rows_) {
    rows.push_back(row.eq_group_ + "|" + row.product_ + "|" + row.eq_name_ + "|" + row.recipe_ +
                   "|" + row.stage_ + "|" + row.process_time_mins_ + "|" +
                   row.interval_time_mins_);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "GA|P1|DOWN|RCP|ST1|1.500000|0.500000",
                      "GA|*|DOWN|RCP|*|1.500000|0.500000",
                      "|P1|PEND|RCP||1.500000|0.500000",
                  }));
}

}  // namespace

}  // namespace equipment_info_handlers_test
