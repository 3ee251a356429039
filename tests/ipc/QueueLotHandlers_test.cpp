// The agent's lot lists against a small factory: which lots each list
// shows, under which id and name, the columns each fills, and the log lines
// of the processed-lot list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "AgentQueueFixture.h"
#include "factory/QueueLot.h"
#include "ipc/QueueLotJson.h"
#include "ipc/ReplyRoom.h"
#include "ipc/RequestHandlers.h"

namespace queue_lot_handlers_test {

namespace {

using agent_queue_fixture::AgentHandlerTest;
using agent_queue_fixture::kEnd;
using agent_queue_fixture::kNow;

// The keys of a table whose arrays are not empty.
std::vector<std::string> FilledKeys(const QueueLot& table) {
  std::vector<std::string> keys;
  // The default json object keeps its keys sorted, so the key lists of two tables can be compared
  // with == whatever order the columns were filled in.
  const nlohmann::json json = QueueLotJson(table);
  for (const auto& [key, values] : json.items()) {
    if (!values.empty()) keys.push_back(key);
  }
  return keys;
}

// The helpers call the request handlers directly and keep only the lots_ of each reply, so these
// tests look at columns rather than at message text. They share channel_, where log lines pile up
// from call to call until a test clears them.
class QueueLotHandlersTest : public AgentHandlerTest {
 protected:
  QueueLot EqList(const Params& names) {
    return get_eq_queue_lot_list_request(channel_, names).lots_;
  }
  QueueLot WorkcenterList(const Params& names) {
    return get_workcenter_queue_lot_list_request(channel_, names).lots_;
  }
  QueueLot Wip() { return get_all_wip_request(channel_).lots_; }
};

TEST_F(QueueLotHandlersTest, EachListFillsItsColumnsWithTheLotsValues) {
  Lot* lot = QueuedLot("A");
  // 150 seconds after arrival is 2.5 minutes, yet hold_duration_ below expects 2.0: the part of a
  // minute is dropped, not rounded.
  lot->SetHold(lot->GetArrivalTime() + 150);  // 2.5 minutes: 2 whole ones
  // A start time is set although the lot still waits in the queue. It makes the lists differ
  // below: the two queue lists give the end of the run, the list of all lots gives this time,
  // 23:59:00.
  lot->SetProcessStartTime(kNow - 60);

  const QueueLot eq = EqList({"E0"});
  const QueueLot wc = WorkcenterList({"W1"});
  const QueueLot wip = Wip();
  // A column counts as filled once it has an entry, even an empty text or -1. The work centre list
  // can therefore fill the same 34 columns as the equipment list while having no tool to name.
  EXPECT_EQ(FilledKeys(eq).size(), 34u);
  EXPECT_EQ(FilledKeys(wc), FilledKeys(eq));
  EXPECT_EQ(FilledKeys(wip).size(), 44u);
  EXPECT_TRUE(wip.complete_process_time_.empty() && wip.dispatching_score_.empty());

  for (const QueueLot* table : {&eq, &wc, &wip}) {
    // This one is fatal because the checks after it read element 0 of each column, which an empty
    // table does not have.
    ASSERT_EQ(table->lot_name_, std::vector<std::string>{"A"});
    EXPECT_EQ(table->step_[0], "H1");
    EXPECT_EQ(table->sub_step_[0], "");  // a route step names its head step only
    EXPECT_EQ(table->eq_group_[0], "G0");
    EXPECT_EQ(table->current_location_[0], "BAY1");
    EXPECT_EQ(table->product_group_[0], "PG");
    EXPECT_EQ(table->setup_name_[0], "SU1");
    EXPECT_EQ(table->batch_setup_name_[0], "BS1");
    EXPECT_EQ(table->work_center_[0], "W1");
    EXPECT_EQ(table->next_work_center_[0], "W2");
    EXPECT_EQ(table->route_[0], "R1");
    EXPECT_EQ(table->layer_[0], 3);
    EXPECT_EQ(table->remaining_cycle_time_mins_[0], 500.0);
    EXPECT_EQ(table->route_cycle_time_mins_[0], 500.0);
    EXPECT_EQ(table->standard_lead_time_mins_[0], 120.0);
    EXPECT_EQ(table->arrival_time_[0], "2024-01-01T23:50:00");
    EXPECT_EQ(table->hold_duration_[0], 2.0);
  }
  // Queued lots have not started: their start is the end of the run.
  EXPECT_EQ(eq.start_process_time_[0], "2024-01-11T00:00:00");
  EXPECT_EQ(wc.start_process_time_[0], "2024-01-11T00:00:00");
  EXPECT_EQ(wip.start_process_time_[0], "2024-01-01T23:59:00");
  EXPECT_EQ(eq.eq_name_[0], "E0");
  // Without a tool the name is an empty text, but the entry is still there, so the column stays as
  // long as the others.
  EXPECT_EQ(wc.eq_name_[0], "");
  EXPECT_EQ(eq.queue_eq_count_[0], 1);
  EXPECT_EQ(wip.current_stage_[0], "ST1");
  // Equipment-bound times: none for a work centre, not asked for every lot.
  EXPECT_GE(eq.process_time_mins_[0], 0.0);
  // The two placeholders differ: -1.0 stands in the work centre list, where no single tool is
  // given, and 0.0 in the list of all lots.
  for (const auto& times : {wc.setup_time_mins_, wc.process_time_mins_, wc.interval_time_mins_}) {
    EXPECT_EQ(times, std::vector<double>{-1.0});
  }
  for (const auto& times :
       {wip.setup_time_mins_, wip.process_time_mins_, wip.interval_time_mins_}) {
    EXPECT_EQ(times, std::vector<double>{0.0});
  }
  // The lines stand in the order of the calls. Wip() adds none, so exactly two are expected after
  // three requests.
  EXPECT_EQ(channel_.lines,
            (std::vector<std::string>{"=>get_eq_queue_lot_list queuelot:1",
                                      "=>get_workcenter_queue_lot_list queuelot:1"}));
}

TEST_F(QueueLotHandlersTest, AnAlternativeStepIsNamedUnderItsRouteStepAndHeadStep) {
  auto* alternative = new Step("S1_ALT", route_);
  alternative->SetEquipmentGroup(group_);
  alternative->SetRecipe(recipe_);
  alternative->SetStepType(Step::kSubStep);
  // This link is what the row is named from: the lot waits at S1_ALT, but the table shows head
  // step H1 and, as sub step, S1 of steps_[0]. The alternative's own name appears in neither
  // column.
  alternative->SetGroupStep(steps_[0]);
  Model().AddStep(alternative);
  QueuedLot("A", alternative);
  for (const QueueLot& table : {EqList({"E0"}), Wip()}) {
    EXPECT_EQ(table.step_, std::vector<std::string>{"H1"});
    EXPECT_EQ(table.sub_step_, std::vector<std::string>{"S1"});
  }
}

TEST_F(QueueLotHandlersTest, AFamilyIsOneRowAndEveryNameIsAnsweredAsOftenAsGiven) {
  // The parent is created but not queued, so it can enter the equipment list only through its
  // children. Being created first also gives it the lowest id, which puts it first in the list of
  // all lots.
  Lot* parent = NewLot("P");
  Lot* first = QueuedLot("C1");
  Lot* second = QueuedLot("C2");
  for (Lot* child : {first, second}) {
    child->SetChild(true);
    child->SetParent(parent);
  }
  QueuedLot("B");

  // E0 yields P and B, NOPE yields nothing, and the second E0 yields P and B again. The family row
  // carries the parent's name and id but the wafer quantity of its first child.
  const QueueLot eq = EqList({"E0", "NOPE", "E0"});
  EXPECT_EQ(eq.lot_name_, (std::vector<std::string>{"P", "B", "P", "B"}));
  EXPECT_EQ(eq.lot_id_[0], parent->GetId());
  EXPECT_EQ(eq.wafer_qty_[0], first->GetQuantity());
  // The work centre list also makes one row of the family, but under the first child's own name
  // and id instead of the parent's.
  const QueueLot wc = WorkcenterList({"W1"});
  EXPECT_EQ(wc.lot_name_, (std::vector<std::string>{"C1", "B"}));
  EXPECT_EQ(wc.lot_id_[0], first->GetId());
  // The whole factory, in ascending id, without de-duplication.
  EXPECT_EQ(Wip().lot_name_, (std::vector<std::string>{"P", "C1", "C2", "B"}));
}

// Each name adds its lots again: a tool named over and over stops the reply
// once it is surely longer than a message may be.
TEST_F(QueueLotHandlersTest, AToolNamedOverAndOverStopsTheListAtTheReplyLimit) {
  QueuedLot("A");
  QueuedLot("B");
  const Params twice(2, "E0");
  // The reply for two names is made and measured first, and only then does its size become the
  // limit. Four rows therefore fit exactly, which shows that a reply of the limit's length is
  // still allowed.
  channel_.SetMaxReplyBytes(get_eq_queue_lot_list_response_Schema::ToText(
                                get_eq_queue_lot_list_request(channel_, twice))
                                .size());
  EXPECT_EQ(EqList(twice).lot_name_.size(), 4u) << "a reply of the limit's length is made";
  // With two lots for each name this would be 200000 rows against a limit that holds four.
  EXPECT_THROW(EqList(Params(100000, "E0")), ReplyTooLarge);
}

TEST_F(QueueLotHandlersTest, FinishedAndExemptLotsStayOutOfTheQueueLists) {
  QueuedLot("FIN")->SetFinished(true);
  auto* exempt_recipe = new Recipe("ETCH,,,,,,X");
  Model().AddRecipe(exempt_recipe);
  steps_[1]->SetRecipe(exempt_recipe);
  // The step is put into W1, the work centre asked for below, so that the lot is not missing from
  // that list merely for standing elsewhere.
  steps_[1]->SetWorkcenter(Model().FindWorkcenter("W1"));
  QueuedLot("EXEMPT", steps_[1]);
  QueuedLot("A");

  EXPECT_EQ(EqList({"E0"}).lot_name_, std::vector<std::string>{"A"});
  EXPECT_EQ(WorkcenterList({"W1"}).lot_name_, std::vector<std::string>{"A"});
  // The list of all lots drops only the finished lot. The exempt one is still in the factory and
  // comes first, as it was created before A.
  EXPECT_EQ(Wip().lot_name_, (std::vector<std::string>{"EXEMPT", "A"}));
}

TEST_F(QueueLotHandlersTest, NoNamesGiveATableOfEmptyColumns) {
  QueuedLot("A");
  for (const QueueLot& table : {EqList({}), WorkcenterList({}), EqList({"NOPE"})}) {
    const nlohmann::json json = QueueLotJson(table);
    // The keys do not depend on rows: a table without lots still has every key, each with an empty
    // array.
    EXPECT_EQ(json.size(), QueueLot::kKeyCount);
    EXPECT_TRUE(FilledKeys(table).empty()) << json.dump();
  }
  // Neither an empty name list nor an unknown tool adds a log line.
  EXPECT_TRUE(channel_.lines.empty());
}

TEST_F(QueueLotHandlersTest, AClusterToolListsALotOnlyWhileItsGroupMayUseChambers) {
  e0_->SetProcessorType(4);
  QueuedLot("A");
  // The tool has no operating modes: any chamber it may use runs the lot.
  EXPECT_TRUE(EqList({"E0"}).lot_name_.empty());
  // The chamber mask is looked up by tool id at each request: the same lot, not queued again,
  // appears as soon as one chamber bit is set.
  machines_.masks[e0_->GetId()] = ChamberMask(ChamberMask::BitOf(1));
  EXPECT_EQ(EqList({"E0"}).lot_name_, std::vector<std::string>{"A"});
}

TEST_F(QueueLotHandlersTest, AllWipCountsTheWafersOfTheLotsOtherOpenSplits) {
  Lot* lot = QueuedLot("A");
  // No open split: the lot's own wafers and no split steps.
  const QueueLot wip = Wip();
  // The split and return columns hold one entry for each lot even when there is nothing to tell: 0
  // for wafers and an empty text for names.
  EXPECT_EQ(wip.wafer_qty_, std::vector<int>{25});
  EXPECT_EQ(wip.parent_split_wafer_qty_, std::vector<int>{0});
  EXPECT_EQ(wip.child_split_wafer_qty_, std::vector<int>{0});
  EXPECT_EQ(wip.split_step_, std::vector<std::string>{""});
  EXPECT_EQ(wip.merge_substep_, std::vector<std::string>{""});
  EXPECT_EQ(wip.return_route_, std::vector<std::string>{""});

  // A rework return point names the route, the head step and the step.
  lot->PushReturnStep(route_->GetId(), steps_[1]->GetId());
  // The return point was pushed as ids, and the row turns them into names. steps_[1] becomes H2 in
  // the step column and S2 in the sub step column.
  const QueueLot reworked = Wip();
  EXPECT_EQ(reworked.return_route_, std::vector<std::string>{"R1"});
  EXPECT_EQ(reworked.return_step_, std::vector<std::string>{"H2"});
  EXPECT_EQ(reworked.return_sub_step_, std::vector<std::string>{"S2"});
}

struct RecallCase {
  // The group name and then the count, both as texts, just as a request carries them.
  Params parameters;
  std::string log;  // empty: none
  size_t rows;
};

TEST_F(QueueLotHandlersTest, TheProcessedLotListTakesAKnownGroupAndACountUpToAHundred) {
  // More lots than the cap of 100 are recorded, so the case asking for 250 is cut by the cap and
  // not by a lack of lots.
  for (int i = 1; i <= 120; ++i) {
    state_.RecordProcessedLotHistory(NewLot("L" + std::to_string(i)), e0_);
  }
  // Asking for too many still gives an answer: 250 is logged next to the cap and 100 rows come
  // back. The other logged cases give no rows, and their line ends with what was refused: the
  // count, the group name or the number of parameters.
  const std::vector<RecallCase> cases = {
      {{"G0", "5"}, "", 5},
      {{"G0", "250"}, "get_eg_processed_lot_list, recall exceed history taking,250,100", 100},
      {{"G0", "0"}, "get_eg_processed_lot_list, not valid recall count,0", 0},
      {{"G0", "-3"}, "get_eg_processed_lot_list, not valid recall count,-3", 0},
      {{"G0", "x"}, "get_eg_processed_lot_list, not valid recall count,x", 0},
      {{"G0"}, "Incorrect parameter for get_eg_processed_lot_list([eg,cnt]),1", 0},
      {{"G0", "5", "6"}, "Incorrect parameter for get_eg_processed_lot_list([eg,cnt]),3", 0},
      {{"GX", "5"}, "get_eg_processed_lot_list, EG Not Found,GX", 0},
  };
  for (const RecallCase& c : cases) {
    // Lines from the case before would otherwise be compared with this one.
    channel_.lines.clear();
    const QueueLot table = get_eg_processed_lot_list_request(channel_, c.parameters).lots_;
    EXPECT_EQ(table.CountRows(), c.rows) << c.parameters.size() << " " << c.log;
    EXPECT_EQ(channel_.lines, c.log.empty() ? std::vector<std::string>{}
                                            : std::vector<std::string>{c.log});
  }
  const QueueLot newest = get_eg_processed_lot_list_request(channel_, {"G0", "2"}).lots_;
  // The newest record comes first, so a count of 2 out of 120 gives L120 and then L119.
  EXPECT_EQ(newest.lot_name_, (std::vector<std::string>{"L120", "L119"}));
  EXPECT_EQ(FilledKeys(newest).size(), 36u);
}

TEST_F(QueueLotHandlersTest, WithThePipeInterfaceOffNothingIsRemembered) {
  // The option is switched off before the lot is recorded, since recording is what it governs
  // here. The group and the count of the request are valid, so the zero rows come from the empty
  // history.
  Model().SetOption(OPTION_PIPE, false);
  state_.RecordProcessedLotHistory(NewLot("A"), e0_);
  EXPECT_EQ(get_eg_processed_lot_list_request(channel_, {"G0", "10"}).lots_.CountRows(), 0u);
}

}  // namespace

}  // namespace queue_lot_handlers_test
