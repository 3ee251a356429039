// The dispatch_rule_attribute_priority table: row checks, filing, the
// schedule's batches (closures, order, linked batches) and the check of the
// start-of-run WIP against the schedule.
#include "input/RuleAttributeReader.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ProcessFlowTestSupport.h"
#include "model/Equipment.h"
#include "model/Product.h"
#include "model/RuleAttribute.h"
#include "model/RuleAttributeStore.h"
#include "model/StepFinder.h"
#include "model/TimeWindow.h"
#include "model/WipLot.h"

namespace rule_attribute_reader_test {

namespace {

// The columns most cases use; the others follow in ExtraHeader tables.
const char* const kHeader =
    "RULE_ATTR_ID,FAB,EQPT_ID,ROUTE,STEP,LOT_ID,PRIORITY,BATCH_ID,MAX_LOT,EARLIEST_START_TIME\n";

// Sets up one route with steps S1 and S2, a plain equipment E1 and a schedule equipment ES, so
// that a row's handling can be steered through its EQPT_ID alone. Tests feed rows through
// ReadRules and then look at the lists in the store. The names used in rows must be known before
// the read, because rows with an unknown lot, product, recipe, route step or fab are dropped.
class RuleAttributeReaderTest : public ProcessFlowTest {
 protected:
  void SetUp() override {
    ProcessFlowTest::SetUp();
    // Dates are day first, so the run lasts from 1 January to 1 February 2024. A row's 02/01/2024
    // is therefore the second day of the run, not a date past its end.
    const auto window = SetRunWindow("01/01/2024 00:00:00", "01/02/2024 00:00:00");
    start_ = window.first;
    end_ = window.second;
    AddFlow("flow.csv", Header({"ROUTE", "STEP", "EQPT_GROUP_NAME"}) + "\nR1,S1,G1\nR1,S2,G1\n");
    ASSERT_EQ(ReadFlow().code, -1);
    for (const char* name : {"E1", "ES"}) {
      auto* equipment = new Equipment(name);
      equipment->SetFab(fab_);
      Model().AddEquipment(equipment);
      Model().AppendToList(equipment);
    }
    // Must be set before rows are read: rows on ES with a lot form the schedule, while the same
    // row on E1 is an ordinary rule.
    Model().FindEquipment("ES")->SetSchedulePolicy(true);
    // Only these names pass the lot check. W9 is registered too, but the schedule cases leave it
    // out of their rows on purpose.
    for (const char* lot : {"A", "B", "C", "D", "E", "F", "L", "W1", "W2", "W3", "W9"}) {
      Model().RegisterLotName(lot, LOT_NAME);
    }
    auto* product = new Product("P1", nullptr, nullptr, 0);
    Model().AddProduct(product);
    Model().AppendToList(product);
    Model().FindOrAddRecipe("RC1");
  }

  // The counter gives each table its own file name, starting at rules_1.csv, which the missing
  // column test relies on.
  RunResult ReadRules(const std::string& text) {
    AddTable(TABLE_DISPATCH_RULE_ATTRIBUTE_PRIORITY, "rules_" + std::to_string(++files_) + ".csv",
             text);
    return Run([] { RuleAttributeReader::Read(Model()); });
  }
  static RuleAttributeStore& Store() { return Model().GetRuleAttributeStore(); }
  static Equipment* Eq(const std::string& name) { return Model().FindEquipment(name); }
  Step* StepNamed(const std::string& name) const { return FindStep(RouteNamed("R1"), name, kNoSubStep); }
  static std::vector<std::string> Names(const std::vector<RuleAttribute*>& records) {
    std::vector<std::string> names;
    for (const RuleAttribute* record : records) names.push_back(record->GetName());
    return names;
  }
  // Returns the first match in the store's order, or null if the row was dropped. Where two rows
  // share a name, the second cannot be reached this way.
  static const RuleAttribute* Named(const std::string& name) {
    for (const RuleAttribute* record : Store().ViewAll()) {
      if (record->GetName() == name) return record;
    }
    return nullptr;
  }
  // A lot in process on the equipment at the start of the run.
  void AddWipOn(const std::string& lot, Equipment* equipment) {
    // The lot stands at S1 in state InProcess on the given equipment, which is what the check of
    // the start-of-run WIP looks for. It has to be added before the rules are read, since that
    // check runs inside the read.
    auto* wip = new WipLot(fab_, lot, Model().FindProduct("P1"), start_, end_, start_, start_,
                           start_, 25, StepNamed("S1"), equipment, WipLotState::InProcess);
    Model().AddWipLot(wip);
    Model().AppendToList(wip);
  }

  int64_t start_ = 0;
  int64_t end_ = 0;
  int files_ = 0;
};

// Lot B is in batches 1 and 2 and so ties them together, while C is alone in batch 3. The warning
// file lists the batches with their closures in that form: 1 and 2 both give 1|2, and 3 gives only
// itself.
TEST_F(RuleAttributeReaderTest, ScheduleRowsFormBatchesOrderedByPriorityAndClosedOverSharedLots) {
  const RunResult result = ReadRules(std::string(kHeader) +
                                     "a1,FAB,ES,R1,S1,A,5,1,3,02/01/2024 00:00:00\n"
                                     "b1,FAB,ES,R1,S1,B,5,1,,03/01/2024 00:00:00\n"
                                     "b2,FAB,ES,R1,S2,B,3,2,,\n"
                                     "c3,FAB,ES,R1,S1,C,5,3,,\n"
                                     "plan,FAB,ES,,,,7,,4,\n");  // no lot: not in the schedule
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(ReadFile("dispatch_rule_attribute_priority.warning"), "\n1,1|2|\n2,1|2|\n3,3|\n");

  std::set<int> closure;
  Store().GetLinkedBatches(3, closure);
  EXPECT_EQ(closure, (std::set<int>{3}));
  // The same set is passed again on purpose: batch 3 from the call before must be gone, so the
  // call replaces the contents and does not add to them.
  Store().GetLinkedBatches(1, closure);
  EXPECT_EQ(closure, (std::set<int>{1, 2}));
  // Priority 5 ends with batch 3 (the later row wins); batch 1 has no
  // priority of its own left.
  std::vector<int> order;
  Store().GetEquipmentRuleAttributes(order, Eq("ES"));
  // Priority 3 puts batch 2 first. The plan row with priority 7 has no lot and adds nothing to the
  // order.
  EXPECT_EQ(order, (std::vector<int>{2, 3}));
  // Counts lots A and B, although batch 1 has lost its place in the order.
  EXPECT_EQ(Store().GetBatchLotCount(Eq("ES"), 1), 2);
  EXPECT_EQ(Store().GetBatchEarliestStart(1), start_ + 2 * 86400);  // the batch's last row
  // Batch 2 has an empty time cell, so it may start from the beginning of the run.
  EXPECT_EQ(Store().GetBatchEarliestStart(2), start_);
  // Every schedule-equipment row keeps MAX_LOT, with or without lot.
  EXPECT_EQ(Named("a1")->GetMaxLots(), 3);
  EXPECT_EQ(Named("b1")->GetMaxLots(), 0);
  EXPECT_EQ(Named("plan")->GetMaxLots(), 4);
  EXPECT_EQ(Names(Store().GetRuleAttributesOfLot("B")), (std::vector<std::string>{"b1", "b2"}));
  // The plan row has no lot, yet it is not in the general list either, because its equipment is a
  // schedule equipment.
  EXPECT_TRUE(Store().ViewUnnamed().empty());
  EXPECT_EQ(Store().GetCount(), 5u);
}

// The first three rows are kept and the rest are dropped without any message, which is why the
// output is empty. A route needs a step and a step needs a route; one without the other drops the
// row, as does a name that is not known. An unknown equipment is the exception: the row stays, but
// without equipment.
TEST_F(RuleAttributeReaderTest, RowChecksAndFiling) {
  const RunResult result = ReadRules(
      "RULE_ATTR_ID,FAB,EQPT_ID,PROCESS_GROUP,PRODUCT,ROUTE,STEP,SUB_STEP,RECIPE,LOT_ID,PRIORITY,"
      "BATCH_ID\n"
      "unknown_eq,FAB,NOEQ,,,,,,,A,1,7\n"   // kept: no equipment, batch -1
      "general,FAB,,,P1,R1,S2,,RC1,,2,\n"    // kept in the general list
      "on_e1,FAB,E1,,,,,,,,3,7\n"             // kept: E1's list and the general list
      "no_priority,FAB,,,,,,,,,,\n"
      "no_fab,,,,,,,,,,1,\n"
      "bad_fab,NOFAB,,,,,,,,,1,\n"
      "bad_group,FAB,,NOGROUP,,,,,,,1,\n"
      "bad_product,FAB,,,NOPRODUCT,,,,,,1,\n"
      "route_no_step,FAB,,,,R1,,,,,1,\n"
      "step_no_route,FAB,,,,,S1,,,,1,\n"
      "bad_step,FAB,,,,R1,S9,,,,1,\n"
      "bad_sub_step,FAB,,,,R1,S1,X,,,1,\n"
      "bad_recipe,FAB,,,,,,,NORECIPE,,1,\n"
      "bad_lot,FAB,,,,,,,,NOLOT,1,\n");
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(Names(Store().ViewAll()),
            (std::vector<std::string>{"unknown_eq", "general", "on_e1"}));

  const RuleAttribute* unknown = Named("unknown_eq");
  EXPECT_EQ(unknown->GetEquipment(), nullptr);
  // The row asks for batch 7, but a batch number is kept only with a known equipment.
  EXPECT_EQ(unknown->GetBatchId(), -1);
  EXPECT_EQ(Names(Store().GetRuleAttributesOfLot("A")), (std::vector<std::string>{"unknown_eq"}));
  const RuleAttribute* general = Named("general");
  EXPECT_EQ(general->GetStep(), StepNamed("S2"));
  EXPECT_EQ(general->GetRoute(), RouteNamed("R1"));
  EXPECT_NE(general->GetRecipe(), nullptr);
  // The table has no columns for the active period, so it falls back to the whole run.
  EXPECT_EQ(general->GetActiveStart(), start_);
  EXPECT_EQ(general->GetActiveEnd(), end_);
  // E1 is not a schedule equipment, so the number is stored on the record but forms no schedule
  // batch.
  EXPECT_EQ(Named("on_e1")->GetBatchId(), 7);
  // The row named unknown_eq is missing here because it names a lot and is filed under that lot.
  EXPECT_EQ(Names(Store().ViewUnnamed()), (std::vector<std::string>{"general", "on_e1"}));
  // No schedule batch: no warning file.
  EXPECT_FALSE(Exists("dispatch_rule_attribute_priority.warning"));
}

// A parameter takes its number from its column's name, not its place, so PARAM_6 may stand before
// PARAM_2. Text is read up to the first character that is not part of a number: 1.5x gives 1.5,
// while abc and an empty cell give 0. A cell that is not there at all leaves no entry in the map.
TEST_F(RuleAttributeReaderTest, ParametersAndMustFollow) {
  const RunResult result = ReadRules(
      "RULE_ATTR_ID,FAB,EQPT_ID,ROUTE,STEP,LOT_ID,PRIORITY,PRIORITY_MUST_FOLLOW,PARAM_1,PARAM_6,"
      "PARAM_2\n"
      "r1,FAB,,,,,1,2,1.5x,01/01/2024 00:00:00,7\n"
      "r2,FAB,,,,,1,0,,,\n"
      "r3,FAB,,,,,1,,abc\n");  // a short row: PARAM_6 and PARAM_2 have no cell
  ASSERT_EQ(result.code, -1) << result.output;
  // A date in a parameter cell is stored in minutes, and ParseDateTime counts seconds, hence the
  // division by 60.
  const double minutes = static_cast<double>(Model().ParseDateTime("01/01/2024 00:00:00")) / 60;
  const struct {
    const char* name;
    bool must_follow;
    std::map<int, double> params;
  } cases[] = {
      {"r1", true, {{1, 1.5}, {2, 7}, {6, minutes}}},
      {"r2", false, {{1, 0}, {6, 0}}},  // the line's last empty cell is no cell
      {"r3", false, {{1, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RuleAttribute* record = Named(c.name);
    // Stops the test if the row was dropped, before the record is used.
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->IsPriorityMustFollow(), c.must_follow);
    EXPECT_EQ(record->GetParams(), c.params);
  }
}

// Rules are ordered by priority, lowest number first. Among the three with priority 5, r4 leads
// because it ends on 20 January, while r1 and r3 last until the run ends on 1 February. When s1
// arrives it goes to the end of the list, and only the sort caused by r5 brings it to the front.
TEST_F(RuleAttributeReaderTest, LotListsStayInRuleOrderAsRowsArrive) {
  const RunResult result = ReadRules(
      "RULE_ATTR_ID,FAB,EQPT_ID,ROUTE,STEP,LOT_ID,PRIORITY,BATCH_ID,ACTIVE_END_TIME\n"
      "r1,FAB,E1,,,L,5,,\n"
      "r2,FAB,,,,L,3,,\n"
      "r3,FAB,E1,,,L,5,2,\n"
      "r4,FAB,,,,L,5,,20/01/2024 00:00:00\n"
      "s1,FAB,ES,R1,S1,L,1,9,\n"  // a schedule row is appended as it comes
      "r5,FAB,,,,L,4,,\n");       // and the next row sorts the whole list
  ASSERT_EQ(result.code, -1) << result.output;
  EXPECT_EQ(Names(Store().GetRuleAttributesOfLot("L")),
            (std::vector<std::string>{"s1", "r2", "r5", "r4", "r1", "r3"}));
  // The list of every record is sorted at the file's end.
  EXPECT_EQ(Names(Store().ViewAll()), (std::vector<std::string>{"s1", "r2", "r5", "r4", "r1", "r3"}));
}

// Lots A and D are tied by time windows to batches of their co-batched
// lots; E's tie is undone because its linked batch holds only untimed rows.
TEST_F(RuleAttributeReaderTest, LinkedBatchesFollowTimeWindows) {
  // The window must start at S1 before the rows are read, as this is what makes a row at S1 timed
  // and a row at S2 untimed.
  auto* window = new TimeWindow("TW");
  Model().AddTimeWindow(window);
  Model().AddTimeWindowStartingAt(StepNamed("S1"), window);
  const RunResult result = ReadRules(std::string(kHeader) +
                                     "a,FAB,ES,R1,S1,A,1,1,,\n"   // timed
                                     "b,FAB,ES,R1,S2,B,1,1,,\n"
                                     "b,FAB,ES,R1,S2,B,2,2,,\n"
                                     "d,FAB,ES,R1,S1,D,2,2,,\n"   // timed
                                     "e,FAB,ES,R1,S1,E,3,4,,\n"   // timed
                                     "f,FAB,ES,R1,S2,F,3,4,,\n"
                                     "f,FAB,ES,R1,S2,F,4,5,,\n");
  ASSERT_EQ(result.code, -1) << result.output;
  const struct {
    const char* lot;
    std::set<int> linked;
  } cases[] = {{"A", {2}}, {"B", {}}, {"D", {1}}, {"E", {}}, {"F", {}}};
  // A shares batch 1 with B, and B is also in batch 2, which holds the timed row of D, so A is
  // linked to 2. D reaches batch 1 through B in the same way. E shares batch 4 with F, but F's
  // other batch, 5, has no timed row. B and F have no timed row of their own and get no links.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.lot);
    EXPECT_EQ(Model().GetBatchIdsOfLot(c.lot), c.linked);
  }
}

// One start-of-run situation: the lots in process on ES, the schedule rows, and the messages and
// exit code they must lead to. Code -1 stands for a run that goes on.
struct ScheduleCheckCase {
  const char* label;
  bool schedule_dispatch;
  const char* rows;  // nullptr: no table at all
  std::vector<std::string> wip;
  std::string output;
  int code;
};

// The first case fails twice: W9 is in no batch, and ES has two lots in process against one row.
// In the second both lots are found, so only the count of three rows against two lots is reported.
// The last two show that W9 does no harm when there is no table or when schedule dispatching is
// off.
const ScheduleCheckCase kScheduleCheckCases[] = {
    {"LotInNoBatch", true, "w1,FAB,ES,R1,S1,W1,1,5,,\n", {"W1", "W9"},
     "Schedule Mode Error, equipment is not schedule equipment or processing wip not found in "
     "batch dispatch_rule_attribute_priority :W9\n"
     "Schedule Mode Error, equipment is not schedule equipment or processing wip count not the "
     "same as priority input :ES\n",
     2},
    {"ThreeRowsTwoLots", true,
     "w1,FAB,ES,R1,S1,W1,1,5,,\nw2,FAB,ES,R1,S1,W2,1,5,,\nw3,FAB,ES,R1,S1,W3,1,5,,\n",
     {"W1", "W2"},
     "Schedule Mode Error, equipment is not schedule equipment or processing wip count not the "
     "same as priority input :ES\n",
     2},
    {"CountsMatch", true, "w1,FAB,ES,R1,S1,W1,1,5,,\nw2,FAB,ES,R1,S1,W2,1,5,,\n", {"W1", "W2"},
     "", -1},
    {"NoTable", true, nullptr, {"W9"}, "", -1},
    {"NoScheduleDispatching", false, "w1,FAB,ES,R1,S1,W1,1,5,,\n", {"W9"}, "", -1},
};

class ScheduleCheckTest : public RuleAttributeReaderTest,
                          public testing::WithParamInterface<ScheduleCheckCase> {};

// The messages, and the stop after the last one (exit 2, not the success
// code).
TEST_P(ScheduleCheckTest, StartOfRunWipMustMatchTheSchedule) {
  const ScheduleCheckCase& c = GetParam();
  // The option and the lots are in place before the read, because the check is its last step and
  // would otherwise see neither.
  Model().SetOption(OPTION_SCHEDULE_DISPATCH, c.schedule_dispatch);
  for (const std::string& lot : c.wip) AddWipOn(lot, Eq("ES"));
  // ReadRules would add a table, so the case without one runs the reader directly.
  const RunResult result = c.rows != nullptr ? ReadRules(std::string(kHeader) + c.rows)
                                             : Run([] { RuleAttributeReader::Read(Model()); });
  EXPECT_EQ(result.output, c.output);
  EXPECT_EQ(result.code, c.code);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScheduleCheckTest, testing::ValuesIn(kScheduleCheckCases),
                         [](const testing::TestParamInfo<ScheduleCheckCase>& info) {
                           // The label becomes part of the test's name, so it must be unique and
                           // made of letters, digits or underscores, with no spaces.
                           return std::string(info.param.label);
                         });

// The header alone is enough to stop the run; no data row is needed. BATCH_ID is absent as well
// but is not reported, as that column is optional.
TEST_F(RuleAttributeReaderTest, MissingMandatoryColumnStopsTheRun) {
  const RunResult result = ReadRules("RULE_ATTR_ID,FAB,EQPT_ID,ROUTE,STEP,PRIORITY\n");
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.output, MissingColumnStop(Folder() + "/rules_1.csv", "LOT_ID"));
}

}  // namespace

}  // namespace rule_attribute_reader_test
