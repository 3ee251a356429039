/*
 * Tests the query interface that answers questions about the model and the running factory state.
 * The fixture fills a small model, sizes a state for it and sets both pointers in an interface
 * object of its own, so the process-wide instance stays out of most tests. The first tests check
 * chosen answers: nominal times, positions on the route, queues and free times. A table of calls
 * then runs every listed question with null inputs and with inputs beyond the tables, comparing
 * the answer and the printed text. The last test uses an object that has neither model nor state.
 */
#include "SimulatorModelAPI.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "factory/FactoryState.h"
#include "model/Distribution.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/OutputSwitches.h"
#include "model/Product.h"
#include "model/RandomVariable.h"
#include "model/Recipe.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Stage.h"
#include "model/Step.h"

namespace simulator_model_api_test {

namespace {

// Route R of steps A, B, C (positions 0, 1, 2), each run by group G of tools
// T0 and T1 with recipe RC; one reticle; the factory state sized to them.
class SimulatorModelAPITest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelData::ResetForTests();
    Model().CreateDefaultObjects();
    route_ = new Route("R", nullptr);
    Model().AddRoute(route_);
    group_ = new EquipmentGroup(nullptr, nullptr, "G");
    Model().AddEquipmentGroup(group_);
    recipe_ = new Recipe("RC");
    Model().AddRecipe(recipe_);
    for (const char* name : {"A", "B", "C"}) {
      auto* step = new Step(name, route_);
      step->SetEquipmentGroup(group_);
      step->SetRecipe(recipe_);
      auto* stage = new Stage(std::string("ST_") + name);
      Model().AddStage(stage);
      step->SetStage(stage);
      // The size before the push is the step's own index, so A, B and C get positions 0, 1 and 2.
      step->SetPosition(static_cast<int>(steps_.size()));
      Model().AddStep(step);
      route_->AddStep(step);
      steps_.push_back(step);
    }
    for (const char* name : {"T0", "T1"}) {
      auto* tool = new Equipment(name);
      tool->SetEquipmentType(2);
      Model().AddEquipment(tool);
      tools_.push_back(tool);
    }
    // The one reticle, so id 0 is known to the model while 1000 is not. It is placed on no tool.
    Model().AddReticle(new Reticle("K", 1));
    state_.SetModelData(&Model());
    // The sizes match the objects above: two tools, one group, one route. Both tools join G after
    // this, since memberships are kept in the sized state.
    state_.Init(2, 1, 1);
    for (Equipment* tool : tools_) state_.AddEquipmentToGroup(nullptr, tool, group_);
    // The two pointers are all the interface needs to answer. They refer to the fixture's own
    // state, not to the process-wide one.
    api_.model_data_ = &Model();
    api_.factory_state_ = &state_;
  }
  void TearDown() override { ModelData::ResetForTests(); }

  static ModelData& Model() { return *ModelData::GetInstance(); }

  // The lot comes back by value and carries product 0 and the ids of route, step and recipe. Its
  // group id is not set here, so a test that queues the lot sets it itself.
  Lot LotOn(const Step* step) const {
    return Lot(0, route_->GetId(), step->GetId(), recipe_->GetId(), 25, 0, 0, "L1", "P");
  }

  Route* route_ = nullptr;
  EquipmentGroup* group_ = nullptr;
  Recipe* recipe_ = nullptr;
  std::vector<Step*> steps_;
  std::vector<Equipment*> tools_;
  FactoryState state_;
  SimulatorModelAPI api_;
};

// Checks only identity; what this shared object answers depends on pointers that the fixture does
// not set in it.
TEST_F(SimulatorModelAPITest, GetInstanceIsTheOneObjectOfTheProcess) {
  EXPECT_NE(SimulatorModelAPI::GetInstance(), nullptr);
  EXPECT_EQ(SimulatorModelAPI::GetInstance(), SimulatorModelAPI::GetInstance());
}

TEST_F(SimulatorModelAPITest, ProcessTimeUsesNominalValuesAndLeavesTheEngineAlone) {
  // A uniform process time on T0 at A: a draw would move T0's engine and
  // give another value each time.
  RandomVariable process(std::make_shared<UniformVariable>(600.0, 1200.0));
  // The nominal value is given explicitly, so 900 can be expected exactly; a draw could return
  // anything between 600 and 1200.
  process.SetNominalValue(900.0);
  RandomVariable interval(std::make_shared<UniformVariable>(60.0, 120.0));
  interval.SetNominalValue(90.0);
  // The entry points at the two local variables, and the table below points at the entry. The step
  // therefore has a usable time table only while this test body runs.
  EquipmentTime entry(nullptr, nullptr, nullptr, nullptr, nullptr, &process, &interval, nullptr,
                      nullptr);
  auto table = std::make_shared<EquipmentTimeTable>();
  (*table)[tools_[0]->GetId()][Model().GetDefaultProduct()->GetId()]
          [Model().GetDefaultStage()->GetId()] = &entry;
  // The entry is stored under the default product and the default stage, while step A has the
  // stage ST_A. The answers below still come from it, so no entry for the exact stage is required.
  steps_[0]->SetEquipmentTimeTable(table, nullptr);

  Lot lot = LotOn(steps_[0]);
  // A copy of the whole engine state, taken before the first question. Comparing it afterwards
  // shows a draw even if the returned number happened to look right.
  const RandomEngine before = tools_[0]->GetEngine();
  const double first = api_.GetProcessTime(&lot, tools_[0]);
  // Asked twice on purpose: equal answers mean that a question does not change the next one, nor
  // the simulation's later random numbers.
  EXPECT_EQ(api_.GetProcessTime(&lot, tools_[0]), first);
  EXPECT_EQ(first, 900.0);
  EXPECT_EQ(api_.GetIntervalTime(&lot, tools_[0]), 90.0);
  EXPECT_TRUE(tools_[0]->GetEngine() == before);
}

TEST_F(SimulatorModelAPITest, EdgeCasesOfThePositionReticleAndTraceQuestions) {
  Lot lot = LotOn(steps_[0]);
  // Counted from position 0: two steps ahead is C, and three ahead lies beyond the end of the
  // route, which gives -1.
  EXPECT_EQ(api_.GetStepAhead(&lot, 2), steps_[2]->GetId());
  EXPECT_EQ(api_.GetStepAhead(&lot, 3), -1);
  // The lot's own step is included: A, B and C make 3.
  EXPECT_EQ(api_.GetRemainingStepCount(&lot), 3);
  // No push-pull segment starts or ends anywhere.
  EXPECT_EQ(api_.GetPushPullNumberAtStep(steps_[1]->GetId()), -1);
  // A reticle the model does not know counts as present; a known one that
  // nobody holds does not.
  EXPECT_TRUE(api_.IsReticleAtEquipment(tools_[0], 1000));
  EXPECT_FALSE(api_.IsReticleAtEquipment(tools_[0], 0));
  // No simulator_output table read: every switch counts as on.
  EXPECT_TRUE(api_.IsDispatchTraceOn());
  // An existing but empty table turns the trace off, and only its own switch turns it on again. An
  // absent table thus means the opposite of an empty one.
  Model().SetOutputSwitches(std::make_unique<OutputSwitches>());
  EXPECT_FALSE(api_.IsDispatchTraceOn());
  Model().GetOutputSwitches()->SetOn(SWITCH_DISPATCH_TRACE);
  EXPECT_TRUE(api_.IsDispatchTraceOn());
}

TEST_F(SimulatorModelAPITest, QueuesAreTheStatesOwnListsOrCopiesOfThem) {
  Lot first = LotOn(steps_[0]);
  Lot second = LotOn(steps_[0]);
  for (Lot* lot : {&first, &second}) {
    // Set before queuing, so that the lot and the queue it enters name the same group.
    lot->SetGroupId(group_->GetId());
    state_.EnqueueLot(lot, group_, nullptr);
  }
  // Selects the current queue for T0, which GetEquipmentQueue hands out below. T1 gets no such
  // call, and its list is asked for through the copying question instead.
  state_.SetCurrentLotQueue(tools_[0]);

  SimulatorModelAPI::LotList* queue = nullptr;
  api_.GetEquipmentQueue(tools_[0], queue);
  ASSERT_NE(queue, nullptr);
  // The same pointer, not an equal list: a caller of GetEquipmentQueue sees the state's own queue,
  // and changing it would change the state.
  EXPECT_EQ(queue, state_.GetCurrentQueuePointer(tools_[0]));
  EXPECT_EQ(queue->size(), 2u);
  EXPECT_EQ(api_.CountLotQueue(tools_[0]), 2);

  // Starts with a null element to show that the call replaces the contents. Appending would leave
  // three elements instead of the two lots in queue order.
  SimulatorModelAPI::LotList copy = {nullptr};
  api_.GetGroupQueue(group_->GetId(), copy);
  EXPECT_EQ(copy, (SimulatorModelAPI::LotList{&first, &second}));
  // T1 belongs to G as well, so it sees the same two lots that were queued for the group.
  api_.GetLotQueue(tools_[1], copy);
  EXPECT_EQ(copy, (SimulatorModelAPI::LotList{&first, &second}));
  // The lots are locals and are destroyed before the fixture's state, so they leave the queue
  // first and no pointer to a dead lot stays in it.
  state_.DequeueLot(&first);
  state_.DequeueLot(&second);
}

TEST_F(SimulatorModelAPITest, NextFreeTimeIsTheStoredTimeAlsoWhenItIsPast) {
  state_.SetEquipmentFreeTime(tools_[0], 5000, true);
  state_.SetEquipmentFreeTime(tools_[1], 1000, true);
  // The clock moves after both times are stored, which leaves T0's time ahead of 3000 and T1's
  // behind it.
  state_.AdvanceTime(3000, "test");
  struct Case {
    Equipment* tool;
    int64_t answer;
  };
  // A busy tool's time ahead, an idle tool's time behind now (since when it
  // is free), and 0 for no tool.
  for (const Case& c : {Case{tools_[0], 5000}, Case{tools_[1], 1000}, Case{nullptr, 0}}) {
    // For T1 the answer is 1000 and not 3000: the stored time is not raised to the current one, so
    // a caller that wants a start time must compare it with now.
    EXPECT_EQ(api_.GetEquipmentNextFreeTime(c.tool), c.answer)
        << (c.tool != nullptr ? c.tool->GetName() : "null");
  }
}

// Every operation with a null record and an id of -1, then with records and
// ids beyond their tables: the wrapped question's no-answer value and its
// message, never a read outside a table (the sanitizers watch for that).
struct Inputs {
  // One set of arguments that suits every call in the table. Each call takes what it needs, and
  // the same id serves as a step, group, recipe, time window or other id, depending on the
  // question.
  Lot* lot;
  Equipment* tool;
  EquipmentGroup* group;
  int id;
};

// Turns answers of different types into text, so that one table can hold all expectations. if
// constexpr compiles only the branch that fits the type; a comparison with nullptr, for instance,
// would not compile for a string.
template <class T>
std::string Show(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    // An address differs from run to run, so a pointer shows only whether there is a record.
    return value == nullptr ? "null" : "record";
  } else if constexpr (std::is_same_v<T, std::string>) {
    // The quotes make an empty string visible: it shows as two quote marks and cannot be confused
    // with an expectation that was left empty.
    return "\"" + value + "\"";
  } else if constexpr (std::is_same_v<T, bool>) {
    // Handled before the stream, which would print 1 and 0.
    return value ? "true" : "false";
  } else {
    std::ostringstream text;
    // The stream's default format drops a zero fraction, so a double of 1800.0 is expected as 1800
    // and 0.0 as 0.
    text << value;
    return text.str();
  }
}

// For questions that answer through a container: the number of elements left after the call is
// compared, not the elements.
template <class Container>
std::string Size(const Container& container) {
  return "size " + std::to_string(container.size());
}

// One question with its expected results. A message is a piece of text that must occur in the
// output; an empty message demands that nothing is printed at all.
struct NoAnswerCase {
  const char* name;
  // Takes the interface and the inputs as arguments, so the same call can run with both sets of
  // inputs.
  std::function<std::string(SimulatorModelAPI&, const Inputs&)> call;
  // Holds for both sets of inputs unless the last field gives another answer for those beyond the
  // tables.
  std::string answer;
  // Printed with the null inputs, and with the inputs beyond the tables.
  std::string null_message;
  std::string past_message;
  // The answer beyond the tables when it differs: the process times of an
  // unknown lot on an unknown tool are the tool's default.
  std::string past_answer = "";
};

TEST_F(SimulatorModelAPITest, NullRecordsAndIdsOutsideTheirTablesGetTheNoAnswerValue) {
  using A = SimulatorModelAPI;
  using I = Inputs;
  // Not every no-answer value is 0 or -1: the step group time is 1800, the batch size and the time
  // window load are 1, and a trigger priority returns the fallback passed in, 77. Lists that start
  // with a null element must end empty, while the set holding 5 must keep its one element. Queue
  // pointers start at a real list, so null shows that the call reset them.
  const std::vector<NoAnswerCase> cases = {
      {"GetStepName", [](A& a, const I& i) { return Show(a.GetStepName(i.id)); }, "\"\"", "", ""},
      {"GetLotStepName", [](A& a, const I& i) { return Show(a.GetLotStepName(i.lot)); }, "\"\"", "", ""},
      {"GetStepAhead", [](A& a, const I& i) { return Show(a.GetStepAhead(i.lot, 1)); }, "-1", "", ""},
      {"GetNextStepName", [](A& a, const I& i) { return Show(a.GetNextStepName(i.lot, 1)); }, "\"\"", "", ""},
      {"GetStageAheadName", [](A& a, const I& i) { return Show(a.GetStageAheadName(i.lot, 1)); }, "\"\"", "", ""},
      {"GetNextStepStageName", [](A& a, const I& i) { return Show(a.GetNextStepStageName(i.lot)); }, "\"\"", "", ""},
      {"GetNextStepGroupName", [](A& a, const I& i) { return Show(a.GetNextStepGroupName(i.lot)); }, "\"\"", "", ""},
      {"GetSubStepIds", [](A& a, const I& i) { std::vector<int> v; a.GetSubStepIds(i.id, v); return Size(v); }, "size 0", "", ""},
      {"GetLotStepEquipment", [](A& a, const I& i) { std::vector<Equipment*> v; a.GetLotStepEquipment(i.lot, v); return Size(v); }, "size 0", "", ""},
      {"GetStepAheadEquipment",
       [](A& a, const I& i) { std::vector<Equipment*> v; return Show(a.GetStepAheadEquipment(i.lot, 1, v)) + " " + Size(v); },
       "2147483647 size 0", "", "Route Not Found 7"},
      {"GetRouteLastMaskLayer", [](A& a, const I& i) { return Show(a.GetRouteLastMaskLayer(i.lot)); }, "0", "", ""},
      {"GetRemainingMaskLayers", [](A& a, const I& i) { return Show(a.GetRemainingMaskLayers(i.lot)); }, "0", "", ""},
      {"GetRemainingStepCount", [](A& a, const I& i) { return Show(a.GetRemainingStepCount(i.lot)); }, "-1", "", ""},
      {"GetLotProductName", [](A& a, const I& i) { return Show(a.GetLotProductName(i.lot)); }, "\"\"", "", ""},
      {"GetLotProductGroupName", [](A& a, const I& i) { return Show(a.GetLotProductGroupName(i.lot)); }, "\"\"", "", ""},
      {"GetLotRouteName", [](A& a, const I& i) { return Show(a.GetLotRouteName(i.lot)); }, "\"\"", "", ""},
      {"GetLotStageName", [](A& a, const I& i) { return Show(a.GetLotStageName(i.lot)); }, "\"\"", "", ""},
      {"GetLotGroupName", [](A& a, const I& i) { return Show(a.GetLotGroupName(i.lot)); }, "\"\"", "", ""},
      {"GetLotRecipeName", [](A& a, const I& i) { return Show(a.GetLotRecipeName(i.lot)); }, "\"\"", "", ""},
      {"GetLotBatchSetupName", [](A& a, const I& i) { return Show(a.GetLotBatchSetupName(i.lot)); }, "\"\"", "", ""},
      {"GetLotSetupName", [](A& a, const I& i) { return Show(a.GetLotSetupName(i.lot)); }, "\"\"", "", ""},
      {"GetLotOperationName", [](A& a, const I& i) { return Show(a.GetLotOperationName(i.lot)); }, "\"\"", "", ""},
      {"GetGroupName", [](A& a, const I& i) { return Show(a.GetGroupName(i.id)); }, "\"\"", "", ""},
      {"GetStepGroupId", [](A& a, const I& i) { return Show(a.GetStepGroupId(i.id)); }, "-1", "", ""},
      {"GetStepStageId", [](A& a, const I& i) { return Show(a.GetStepStageId(i.id)); }, "-1", "", ""},
      {"GetStepMainNumber", [](A& a, const I& i) { return Show(a.GetStepMainNumber(i.id)); }, "0", "", ""},
      {"GetStepGroupTime", [](A& a, const I& i) { return Show(a.GetStepGroupTime(i.id)); }, "1800", "", ""},
      {"GetLotBatchSetupId", [](A& a, const I& i) { return Show(a.GetLotBatchSetupId(i.lot)); }, "-1", "", ""},
      {"GetLotSetupId", [](A& a, const I& i) { return Show(a.GetLotSetupId(i.lot)); }, "-1", "", ""},
      {"GetLotStepGroup", [](A& a, const I& i) { return Show(a.GetLotStepGroup(i.lot)); }, "null", "", ""},
      {"GetRecipe", [](A& a, const I& i) { return Show(a.GetRecipe(i.id)); }, "null",
       "Not able to find recipe :-1", "Not able to find recipe :1000"},
      {"GetLotReticleIds", [](A& a, const I& i) { std::vector<int> v; a.GetLotReticleIds(i.lot, v); return Size(v); },
       "size 0", "", "Not able to find recipe :1000"},
      {"GetFirstEquipmentOfGroup", [](A& a, const I& i) { return Show(a.GetFirstEquipmentOfGroup(i.group)); }, "null", "", ""},
      {"GetProcessTime", [](A& a, const I& i) { return Show(a.GetProcessTime(i.lot, i.tool)); }, "0", "", "", "1800"},
      {"GetIntervalTime", [](A& a, const I& i) { return Show(a.GetIntervalTime(i.lot, i.tool)); }, "0", "", "", "1800"},
      {"GetAverageProcessTime", [](A& a, const I& i) { return Show(a.GetAverageProcessTime(i.id, i.lot)); }, "0", "", ""},
      {"GetAverageIntervalTime", [](A& a, const I& i) { return Show(a.GetAverageIntervalTime(i.id, i.lot)); }, "0", "", ""},
      {"GetRemainingCycleTimeToStep", [](A& a, const I& i) { return Show(a.GetRemainingCycleTimeToStep(i.id, i.id)); }, "0",
       "GetRemainingCycleTimeToStep step not found : -1,-1", "GetRemainingCycleTimeToStep step not found : 1000,1000"},
      {"GetRemainingCycleTime", [](A& a, const I& i) { return Show(a.GetRemainingCycleTime(i.lot)); }, "0", "", "GetRemainingCycleTimeToStep step not found : 1000"},
      {"GetRouteCycleTime", [](A& a, const I& i) { return Show(a.GetRouteCycleTime(i.lot)); }, "0", "", "GetRemainingCycleTimeToStep step not found : 1000"},
      {"GetStepRemainingCycleTime", [](A& a, const I& i) { return Show(a.GetStepRemainingCycleTime(i.lot)); }, "0", "", "GetRemainingCycleTimeToStep step not found : 1000"},
      {"GetCycleTimeAhead", [](A& a, const I& i) { return Show(a.GetCycleTimeAhead(i.lot, 100.0)); }, "0", "", ""},
      {"GetLotOddText", [](A& a, const I& i) { return Show(a.GetLotOddText(i.lot)); }, "\"\"", "", ""},
      {"GetLotStandardLeadTimeText", [](A& a, const I& i) { return Show(a.GetLotStandardLeadTimeText(i.lot)); }, "\"\"", "", ""},
      {"GetStepLeadTimeEnd", [](A& a, const I& i) { return Show(a.GetStepLeadTimeEnd(i.lot)); }, "0", "", "Not able to find route :1000"},
      {"GetStepLeadTimeStart", [](A& a, const I& i) { return Show(a.GetStepLeadTimeStart(i.lot)); }, "0", "", "Not able to find route :1000"},
      {"GetRemainingLeadTime", [](A& a, const I& i) { return Show(a.GetRemainingLeadTime(i.lot)); }, "0", "", "Not able to find route :1000"},
      {"GetStepCycleTimeParam", [](A& a, const I& i) { return Show(a.GetStepCycleTimeParam(i.id, 0)); }, "0", "", ""},
      {"GetSetupTimeById", [](A& a, const I& i) { return Show(a.GetSetupTimeById(i.tool, i.id, i.id)); }, "0", "", ""},
      {"GetMaxBatchSizeById", [](A& a, const I& i) { return Show(a.GetMaxBatchSizeById(i.tool, i.id)); }, "1", "", ""},
      {"CountAllowedEquipment", [](A& a, const I& i) { return Show(a.CountAllowedEquipment(i.lot)); }, "0", "", ""},
      {"GetAvailableAllowedEquipmentText", [](A& a, const I& i) { return Show(a.GetAvailableAllowedEquipmentText(i.lot)); }, "\"0\"", "", ""},
      {"GetLotBatchId", [](A& a, const I& i) { return Show(a.GetLotBatchId(i.lot, i.tool, 0)); }, "-1", "", "Not able to find route :1000"},
      {"MatchesRuleAttribute", [](A& a, const I& i) { return Show(a.MatchesRuleAttribute(i.lot, i.tool, 0)); }, "-2", "",
       "Not able to find route :1000\nNot able to find recipe :1000"},
      {"GetLinkedBatches", [](A& a, const I& i) { std::set<int> s = {5}; a.GetLinkedBatches(i.id, s); return Size(s); }, "size 1", "", ""},
      {"GetTimeWindowName", [](A& a, const I& i) { return Show(a.GetTimeWindowName(i.id)); }, "\"\"", "", ""},
      {"GetTimeWindowLimit", [](A& a, const I& i) { return Show(a.GetTimeWindowLimit(i.id)); }, "0", "", ""},
      {"GetTimeWindowPriority", [](A& a, const I& i) { return Show(a.GetTimeWindowPriority(i.id)); }, "0", "", ""},
      {"GetTimeWindowStartStepId", [](A& a, const I& i) { return Show(a.GetTimeWindowStartStepId(i.id)); }, "0", "", ""},
      {"GetTimeWindowEndStepId", [](A& a, const I& i) { return Show(a.GetTimeWindowEndStepId(i.id)); }, "0", "", ""},
      {"GetTimeWindowTriggerTime", [](A& a, const I& i) { return Show(a.GetTimeWindowTriggerTime(i.id, 0)); }, "0", "", ""},
      {"GetTimeWindowTriggerPriority", [](A& a, const I& i) { return Show(a.GetTimeWindowTriggerPriority(i.id, 0, 77)); }, "77", "", ""},
      {"GetTimeWindowStepIds", [](A& a, const I& i) { std::vector<int> v; a.GetTimeWindowStepIds(i.id, v); return Size(v); }, "size 0", "", ""},
      {"GetLinkedTimeWindowIds", [](A& a, const I& i) { std::vector<int> v; a.GetLinkedTimeWindowIds(i.id, v); return Size(v); }, "size 0", "", ""},
      {"GetWindowsFromLotStep", [](A& a, const I& i) { std::vector<int> v; a.GetWindowsFromLotStep(i.lot, v); return Size(v); }, "size 0", "", ""},
      {"GetWindowsToLotStep", [](A& a, const I& i) { std::vector<int> v; a.GetWindowsToLotStep(i.lot, v); return Size(v); }, "size 0", "", ""},
      {"GetLotTimeWindowEntries", [](A& a, const I& i) { std::map<int, int64_t> m; a.GetLotTimeWindowEntries(i.lot, m); return Size(m); }, "size 0", "", ""},
      {"IsPushPullStart", [](A& a, const I& i) { return Show(a.IsPushPullStart(i.id)); }, "false", "", ""},
      {"IsPushPullEnd", [](A& a, const I& i) { return Show(a.IsPushPullEnd(i.id)); }, "false", "", ""},
      {"GetPushPullWip", [](A& a, const I& i) { return Show(a.GetPushPullWip(i.id)); }, "0", "", ""},
      {"GetPushPullNumberAtStep", [](A& a, const I& i) { return Show(a.GetPushPullNumberAtStep(i.id)); }, "-1", "", ""},
      {"GetPushPullEndGroup", [](A& a, const I& i) { return Show(a.GetPushPullEndGroup(i.id)); }, "null", "", ""},
      {"GetLotQueue", [](A& a, const I& i) { A::LotList l = {nullptr}; a.GetLotQueue(i.tool, l); return Size(l); }, "size 0", "", ""},
      {"GetEquipmentQueue", [](A& a, const I& i) { static A::LotList other; A::LotList* q = &other; a.GetEquipmentQueue(i.tool, q); return Show(q); }, "null", "", ""},
      {"GetGroupQueue", [](A& a, const I& i) { A::LotList l = {nullptr}; a.GetGroupQueue(i.id, l); return Size(l); }, "size 0", "", ""},
      {"GetPushPullWaitList", [](A& a, const I& i) { static A::LotList other; A::LotList* q = &other; a.GetPushPullWaitList(i.id, q); return Show(q); }, "null", "", ""},
      {"CountLotQueue", [](A& a, const I& i) { return Show(a.CountLotQueue(i.tool)); }, "0", "", ""},
      {"IsLotFastEquipment", [](A& a, const I& i) { return Show(a.IsLotFastEquipment(i.lot, i.tool)); }, "false", "", ""},
      {"IsEquipmentUp", [](A& a, const I& i) { return Show(a.IsEquipmentUp(i.tool)); }, "false", "", ""},
      {"GetEquipmentSetupId", [](A& a, const I& i) { return Show(a.GetEquipmentSetupId(i.tool)); }, "-1", "", ""},
      {"IsReticleAtEquipment", [](A& a, const I& i) { return Show(a.IsReticleAtEquipment(i.tool, i.id)); }, "true", "", ""},
      {"GetEquipmentNextFreeTime", [](A& a, const I& i) { return Show(a.GetEquipmentNextFreeTime(i.tool)); }, "0", "", ""},
      {"GetLotDispatchScore", [](A& a, const I& i) { return Show(a.GetLotDispatchScore(i.lot)); }, "0", "", ""},
      {"GetEquipmentTimeWindowValue", [](A& a, const I& i) { return Show(a.GetEquipmentTimeWindowValue(i.tool)); }, "0", "", ""},
      {"QueryGroupTimeWindowLots", [](A& a, const I& i) { return Show(a.QueryGroupTimeWindowLots(i.id)); }, "0", "", ""},
      {"QueryLotTimeWindowSteps", [](A& a, const I& i) { return Show(a.QueryLotTimeWindowSteps(i.lot)); }, "0", "", ""},
      {"QueryTimeWindowLoad", [](A& a, const I& i) { return Show(a.QueryTimeWindowLoad(i.lot, i.id, 0)); }, "1", "", ""},
      {"QueryTimeWindowCount", [](A& a, const I& i) { return Show(a.QueryTimeWindowCount(i.id, i.tool)); }, "0", "", ""},
      {"QueryLotTimeWindow", [](A& a, const I& i) { return Show(a.QueryLotTimeWindow(i.lot, i.id)); }, "-1", "", ""},
      {"GetTimeWindowEquipment", [](A& a, const I& i) { return Show(a.GetTimeWindowEquipment(i.lot, i.id)); }, "null", "", ""},
  };

  // Records the model and the state do not hold: ids past every table.
  Lot ghost_lot(1000, 1000, 1000, 1000, 25, 0, 0, "GHOST", "P");
  // The constructor gets no group id, so it is set separately to lie beyond the tables like the
  // others.
  ghost_lot.SetGroupId(1000);
  // Tool and group are built but not added to the model, so the calls receive real objects that
  // neither the model nor the state holds.
  Equipment ghost_tool("GHOST");
  EquipmentGroup ghost_group(nullptr, nullptr, "GHOST");
  // Null pointers go with -1, the id below every table; the other set pairs real objects with
  // 1000, the id above them.
  const Inputs null_inputs{nullptr, nullptr, nullptr, -1};
  const Inputs past_inputs{&ghost_lot, &ghost_tool, &ghost_group, 1000};
  // The lot's own id is read at run time, because the message about a missing route contains it
  // and the table cannot know it beforehand.
  const std::string ghost_id = std::to_string(ghost_lot.GetId());

  for (const NoAnswerCase& c : cases) {
    // Each question runs twice, first with the null inputs and then with those beyond the tables.
    for (const bool past : {false, true}) {
      // Adds the question's name and the kind of input to a failure, which would otherwise point
      // at the same few lines for every case.
      SCOPED_TRACE(std::string(c.name) + (past ? " beyond the tables" : " null and -1"));
      testing::internal::CaptureStdout();
      // The capture encloses just this call, so the printed text belongs to one question and one
      // set of inputs.
      const std::string answer = c.call(api_, past ? past_inputs : null_inputs);
      const std::string printed = testing::internal::GetCapturedStdout();
      // An empty past_answer means the usual answer applies. This is unambiguous, because an
      // expected empty string would be written with its quotes. For GetProcessTime it yields 0
      // with null inputs and 1800 with the unknown lot and tool.
      EXPECT_EQ(answer, past && !c.past_answer.empty() ? c.past_answer : c.answer);
      std::string message = past ? c.past_message : c.null_message;
      // Puts the real id of the lot in place of the 7 written in the table for
      // GetStepAheadEquipment.
      if (message == "Route Not Found 7") message = "Route Not Found " + ghost_id;
      if (message.empty()) {
        // Silence is part of the contract: a question without a listed message must not start
        // printing one.
        EXPECT_EQ(printed, "");
      } else {
        // A search rather than an exact comparison, so line ends and further text around the
        // message do not matter. A message of two lines must still occur with both lines next to
        // each other.
        EXPECT_NE(printed.find(message), std::string::npos) << printed;
      }
    }
  }
}

// Runs without the fixture, on an object whose model and state were never set, so every question
// here has to notice that before it looks anything up.
TEST(SimulatorModelAPIUnfilledTest, AnObjectWithoutModelOrStateAnswersNothing) {
  SimulatorModelAPI empty;
  Lot lot(0, 0, 0, 0, 25, 0, 0, "L1", "P");
  std::vector<int> ids;
  EXPECT_EQ(empty.GetStepAhead(&lot, 1), -1);
  EXPECT_EQ(empty.GetStepName(0), "");
  // Gives 0, not the 1800 that an unknown lot and tool get from a filled object: without a model
  // no default time is used.
  EXPECT_EQ(empty.GetProcessTime(&lot, nullptr), 0.0);
  EXPECT_EQ(empty.GetFactoryState(), nullptr);
  EXPECT_EQ(empty.GetModelFolder(), "");
  // Two questions answer yes when nothing is known: the dispatch trace counts as on, and the
  // reticle counts as present, so missing data does not make a reticle look absent.
  EXPECT_TRUE(empty.IsDispatchTraceOn());
  EXPECT_TRUE(empty.IsReticleAtEquipment(nullptr, 0));
  // A question that answers through a container leaves it empty and does not fail.
  empty.GetSubStepIds(0, ids);
  EXPECT_TRUE(ids.empty());
}

}  // namespace

}  // namespace simulator_model_api_test
