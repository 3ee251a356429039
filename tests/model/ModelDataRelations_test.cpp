/*
 * Checks how the model store links records to one another and what its queries answer for known,
 * unknown and null keys. The fixture resets the store and creates the defaults before each test;
 * its helpers then register routes, steps and other records whose relations a test files by hand.
 * Most tests run a table of cases through one query and compare pointers, so they check identity
 * and, where the result is a list, its order. Some queries append to or replace a container passed
 * in by the caller, and those tests start from a filled one to show which of the two happens.
 * Calls that end the run are caught as RunStop together with what they printed.
 */
#include "model/ModelData.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kernel/RunStop.h"
#include "model/AlternativeOption.h"
#include "model/BankStepCondition.h"
#include "model/BranchOption.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/Fab.h"
#include "model/Kanban.h"
#include "model/Location.h"
#include "model/Lot.h"
#include "model/Operation.h"
#include "model/OperatorGroup.h"
#include "model/Product.h"
#include "model/PushPull.h"
#include "model/Recipe.h"
#include "model/Reticle.h"
#include "model/Route.h"
#include "model/Shift.h"
#include "model/Step.h"
#include "model/TimeWindow.h"
#include "model/Workcenter.h"

namespace model_data_relations_test {

namespace {

class ModelDataRelationsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Options, relations and ids live in the shared store, so they must be cleared before the
    // defaults take their ids again.
    ModelData::ResetForTests();
    model_.CreateDefaultObjects();
  }

  // Lists the record and hands the typed pointer back, so a test can create and keep it in one
  // statement. Pass only objects made with new, and do not delete them in the test, since the
  // store does that.
  template <class Record>
  Record* Own(Record* record) {
    model_.AppendToList(record);  // the store deletes what it holds
    return record;
  }

  // Registers the route without putting it into the list of all routes; the queries tested here
  // find it through the pointer they are given.
  Route* NewRoute(const std::string& name) {
    auto* route = new Route(name, nullptr);
    model_.AddRoute(route);
    return route;
  }

  // Steps S0..S(n-1) appended to the route and registered by id.
  std::vector<Step*> NewSteps(Route* route, int n) {
    std::vector<Step*> steps;
    for (int i = 0; i < n; ++i) {
      auto* step = new Step("S" + std::to_string(i), route);
      model_.AddStep(step);
      route->AddStep(step);
      steps.push_back(step);
    }
    return steps;
  }

  // A step outside every route, registered by id.
  Step* NewLooseStep(const std::string& name) {
    auto* step = new Step(name, nullptr);
    model_.AddStep(step);
    return step;
  }

  // Bound before SetUp runs, so it depends on the reset keeping the same instance.
  ModelData& model_ = *ModelData::GetInstance();
};

// What a call printed, and the exit code of the stop it made (-1: none).
struct Stopped {
  std::string printed;
  // Stays -1 if the call returns normally, so a call that fails to stop the run does not match the
  // expected exit code.
  int code = -1;
};

// Runs the call with standard output captured and turns a RunStop into data. The catch lies inside
// the capture, so the output is collected whether the call returns or stops.
Stopped StopOf(const std::function<void()>& call) {
  Stopped stopped;
  testing::internal::CaptureStdout();
  try {
    call();
  } catch (const RunStop& stop) {
    stopped.code = stop.code();
  }
  // Ends the capture begun above; it must be reached before another capture can start.
  stopped.printed = testing::internal::GetCapturedStdout();
  return stopped;
}

// --- route entry ----------------------------------------------------------------

TEST_F(ModelDataRelationsTest, EntryStepIsTheFirstStepOrTheGroupStepItIsAnOptionOf) {
  Route* route = NewRoute("R");
  std::vector<Step*> s = NewSteps(route, 3);
  Step* group = NewLooseStep("G");
  Step* alternative_group = NewLooseStep("AG");
  BranchOption branch("B", route);
  AlternativeOption alternative("A", route);
  BranchOption branch_without_step("B0", route);

  // The cases set the two options of S0 in turn. A branch option takes precedence over an
  // alternative one, even when it has no group step: the last case gives S0 itself, not AG.
  const struct {
    const char* what;
    BranchOption* branch;
    AlternativeOption* alternative;
    Step* expected;
  } cases[] = {
      {"plain first step", nullptr, nullptr, s[0]},
      {"option of a branch group", &branch, nullptr, group},
      {"option of an alternative group", nullptr, &alternative, alternative_group},
      {"branch before alternative", &branch, &alternative, group},
      {"branch group without step", &branch_without_step, &alternative, s[0]},
  };
  // The table holds pointers to the options, so group steps set after it was built still take
  // effect. B0 is left without one on purpose for the last case.
  branch.SetGroupStep(group);
  alternative.SetGroupStep(alternative_group);
  for (const auto& c : cases) {
    // Both options are written in every round, null included, so nothing carries over from the
    // case before.
    s[0]->SetBranchOption(c.branch);
    s[0]->SetAlternativeOption(c.alternative);
    EXPECT_EQ(FirstStepOfRoute(route), c.expected) << c.what;
    // A null current step means the route has not been entered yet, so the answer must be the same
    // entry step as above.
    EXPECT_EQ(NextStepOfRoute(route, nullptr), c.expected) << c.what;
  }
  // Past the entry the route order counts: S0 leads to S1, and the last step has no successor.
  EXPECT_EQ(NextStepOfRoute(route, s[0]), s[1]);
  EXPECT_EQ(NextStepOfRoute(route, s[2]), nullptr);
}

TEST_F(ModelDataRelationsTest, RouteWithoutStepsEndsTheRun) {
  Route* empty = NewRoute("EMPTY");
  Step* loose = NewLooseStep("X");
  // Three ways to meet an empty route: asking for its first step, entering it with no current
  // step, and continuing from a step that is not on it. Each must print the same message and stop
  // with the same code.
  for (const auto& call : std::vector<std::function<void()>>{
           [&] { FirstStepOfRoute(empty); }, [&] { NextStepOfRoute(empty, nullptr); },
           [&] { NextStepOfRoute(empty, loose); }}) {
    const Stopped stopped = StopOf(call);
    EXPECT_EQ(stopped.printed, "EMPTY has no steps \n");
    EXPECT_EQ(stopped.code, EXIT_CODE_FAILURE);
  }
}

// --- reticles and travel ------------------------------------------------------------

TEST_F(ModelDataRelationsTest, LotReticlesAreThoseOfItsStepForItsProduct) {
  auto* recipe = new Recipe("R1");
  model_.AddRecipe(recipe);
  auto* product = new Product("P1", nullptr, nullptr, 0);
  auto* other_product = new Product("P2", nullptr, nullptr, 0);
  model_.AddProduct(product);
  model_.AddProduct(other_product);
  // RT1 is registered before RT2 but listed after it in the need below, so getting RT1 first shows
  // that the result follows ids and not the order of entry.
  auto* r1 = new Reticle("RT1", 1);
  auto* r2 = new Reticle("RT2", 1);
  model_.AddReticle(r1);
  model_.AddReticle(r2);
  Step* with_needs = NewLooseStep("NEEDS");
  Step* without_needs = NewLooseStep("NONE");
  (*model_.ReticleTableAt(recipe, with_needs))[product->GetId()] = {r2, r1};

  // An unknown product or step gives an empty result without a message, while an unknown recipe is
  // reported on standard output.
  const struct {
    const char* what;
    int product_id;
    int step_id;
    int recipe_id;
    std::vector<Reticle*> expected;
    const char* printed;
  } cases[] = {
      {"step needs for the product, in id order", product->GetId(), with_needs->GetId(),
       recipe->GetId(), {r1, r2}, ""},
      {"no entry for the product", other_product->GetId(), with_needs->GetId(), recipe->GetId(),
       {}, ""},
      {"step without needs", product->GetId(), without_needs->GetId(), recipe->GetId(), {}, ""},
      {"unknown step", product->GetId(), 99, recipe->GetId(), {}, ""},
      {"unknown product", 99, with_needs->GetId(), recipe->GetId(), {}, ""},
      {"unknown recipe", product->GetId(), with_needs->GetId(), 77, {},
       "Not able to find recipe :77\n"},
  };
  for (const auto& c : cases) {
    // Built from bare ids, so that ids without a record, such as 99 and 77, can be tried as well.
    Lot lot(c.product_id, 0, c.step_id, c.recipe_id, 25, 0, 0, "L", "P");
    testing::internal::CaptureStdout();
    EXPECT_EQ(model_.GetLotReticles(&lot), c.expected) << c.what;
    // The -5 already present must survive, which shows that the call appends and does not clear
    // the list.
    std::vector<int> ids = {-5};
    model_.AppendLotReticleIds(&lot, ids);
    const std::string printed = testing::internal::GetCapturedStdout();
    std::vector<int> expected_ids = {-5};
    for (const Reticle* reticle : c.expected) expected_ids.push_back(reticle->GetId());
    EXPECT_EQ(ids, expected_ids) << c.what;
    // Both queries ran inside one capture and each prints the message, so the text is expected
    // twice; for the other cases an empty string doubled is still empty.
    EXPECT_EQ(printed, std::string(c.printed) + c.printed) << c.what;
  }
  // A null lot is accepted and has no reticles.
  EXPECT_TRUE(model_.GetLotReticles(nullptr).empty());
}

TEST_F(ModelDataRelationsTest, TravelTimeNeedsBothLocations) {
  auto* a = new Location("A");
  auto* b = new Location("B");
  auto* c = new Location("C");
  for (Location* location : {a, b, c}) model_.AddLocation(location);
  auto* a_to_b = model_.MakeDistribution("0", 60, 0);
  // Travel times are directed: filing A to B says nothing about B to A.
  model_.SetTravelTime(a, b, a_to_b);
  EXPECT_EQ(model_.FindTravelTime(a, b), a_to_b);
  EXPECT_EQ(model_.FindTravelTime(b, a), nullptr);
  // C has no travel time in either role, so it is tried once as the destination and once as the
  // start.
  EXPECT_EQ(model_.FindTravelTime(a, c), nullptr);
  EXPECT_EQ(model_.FindTravelTime(c, b), nullptr);
  EXPECT_EQ(model_.FindTravelTime(nullptr, b), nullptr);
  EXPECT_EQ(model_.FindTravelTime(a, nullptr), nullptr);
}

// --- operators --------------------------------------------------------------------

TEST_F(ModelDataRelationsTest, OperatorGroupsPerShiftThenTheDefaultForOneNeedSlot) {
  OperatorGroup* none = model_.GetDefaultOperatorGroup();  // id 0
  auto* loaders = Own(new OperatorGroup("LOADERS"));
  auto* unloaders = Own(new OperatorGroup("UNLOADERS"));
  auto* day = Own(new Shift("DAY", 0, 28800));
  auto* night = Own(new Shift("NIGHT", 28800, 57600));
  auto* late = Own(new Shift("LATE", 57600, 86400));
  // E1 states its needs with the default group and E2 with LOADERS, while E3 states none. In the
  // cases below the default group is added at the end for E1 but not for E2 or E3.
  Equipment one_slot("E1");
  one_slot.SetOperatorNeeds(none, 0.5, 1, 0.5, 1, 0, 0, 60);
  Equipment two_slots("E2");
  two_slots.SetOperatorNeeds(loaders, 0.5, 1, 0, 0, 0, 0, 60);
  Equipment no_needs("E3");

  // Both tools get the same assignments, so a difference between their results comes from their
  // needs. Nothing is assigned for LATE or for processing.
  for (Equipment* equipment : {&one_slot, &two_slots}) {
    model_.SetShiftOperator(OPERATOR_LOAD, day, equipment, loaders);
    model_.SetShiftOperator(OPERATOR_LOAD, night, equipment, unloaders);
    model_.SetShiftOperator(OPERATOR_UNLOAD, night, equipment, unloaders);
  }

  using Groups = std::vector<OperatorGroup*>;
  // Not in order of creation, so the result shows that the caller's order is kept. LATE has no
  // assignment and adds nothing: NIGHT gives UNLOADERS, then DAY gives LOADERS.
  const std::vector<Shift*> night_then_day = {night, late, day};
  // The unload case passes DAY as well, but only NIGHT has an unload assignment, so one group
  // comes back. Without shifts E1 still gets the default group.
  const struct {
    const char* what;
    Groups found;
    Groups expected;
  } cases[] = {
      {"load, shift order, one slot", model_.GetOperatorGroupsForLoad(night_then_day, &one_slot),
       {unloaders, loaders, none}},
      {"load, two slots", model_.GetOperatorGroupsForLoad(night_then_day, &two_slots),
       {unloaders, loaders}},
      {"unload", model_.GetOperatorGroupsForUnload({day, night}, &two_slots), {unloaders}},
      {"process: nothing assigned", model_.GetOperatorGroupsForProcess({day}, &two_slots), {}},
      {"no shifts, one slot", model_.GetOperatorGroupsForLoad({}, &one_slot), {none}},
      {"no needs at all", model_.GetOperatorGroupsForLoad({day}, &no_needs), {}},
      {"null equipment", model_.GetOperatorGroupsForLoad({day}, nullptr), {}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
}

TEST_F(ModelDataRelationsTest, GroupsServedByAResourceAreOrderedById) {
  auto* operators = Own(new OperatorGroup("OPS"));
  auto* reticle = Own(new Reticle("RT", 1));
  auto* g1 = Own(new EquipmentGroup(nullptr, nullptr, "G1"));
  auto* g2 = Own(new EquipmentGroup(nullptr, nullptr, "G2"));
  // G2 is filed first and then again; the result must still hold each group once, with G1 in
  // front.
  for (EquipmentGroup* group : {g2, g1, g2}) {
    model_.AddGroupOfOperatorGroup(operators, group);
    model_.AddGroupOfReticle(reticle, group);
    model_.AddGroupOfOperatorGroup(model_.GetDefaultOperatorGroup(), group);
  }
  const ModelData::EquipmentGroupSet both = {g1, g2};
  EXPECT_EQ(model_.GetGroupsOfOperatorGroup(operators), both);
  EXPECT_EQ(model_.GetGroupsOfReticle(reticle), both);
  // The default operator group serves no group, whatever was filed for it.
  EXPECT_TRUE(model_.GetGroupsOfOperatorGroup(model_.GetDefaultOperatorGroup()).empty());
  // Nothing was filed for the default reticle, and null is accepted; both give an empty set.
  EXPECT_TRUE(model_.GetGroupsOfReticle(model_.GetDefaultReticle()).empty());
  EXPECT_TRUE(model_.GetGroupsOfReticle(nullptr).empty());
}

TEST_F(ModelDataRelationsTest, WorkcenterQueriesCopyTheSlotOrLeaveTheSetAlone) {
  auto* group = Own(new EquipmentGroup(nullptr, nullptr, "G"));
  auto* wc1 = Own(new Workcenter("WC1"));
  auto* wc2 = Own(new Workcenter("WC2"));
  auto* wc3 = Own(new Workcenter("WC3"));
  // Filed in reverse, as the result is a set and does not depend on the order of entry.
  model_.AddWorkcenterOfGroup(group, wc2);
  model_.AddWorkcenterOfGroup(group, wc1);
  model_.AddNextWorkcenterOfGroup(group, wc3);
  model_.AddNextWorkcenterOf(wc1, wc2);

  using Set = ModelData::WorkcenterSet;
  // The starting content of the caller's set. The first case expects WC1 and WC2 without WC3, so a
  // found slot replaces the content; the cases without a slot expect WC3 to remain.
  const Set untouched = {wc3};
  // The queries take the group id by pointer, so null can be passed for no id at all.
  const int group_id = group->GetId();
  // One group is listed here, so an id five higher has no slot.
  const int past_end = group_id + 5;
  const int negative = -1;
  const struct {
    const char* what;
    std::function<void(Set&)> query;
    Set expected;
  } cases[] = {
      {"of group", [&](Set& s) { model_.GetWorkcentersOfGroup(&group_id, s); }, {wc1, wc2}},
      {"next of group", [&](Set& s) { model_.GetNextWorkcentersOfGroup(&group_id, s); }, {wc3}},
      {"next of work centre", [&](Set& s) { model_.GetNextWorkcentersOf(wc1, s); }, {wc2}},
      {"null id", [&](Set& s) { model_.GetWorkcentersOfGroup(nullptr, s); }, untouched},
      {"id past the end", [&](Set& s) { model_.GetWorkcentersOfGroup(&past_end, s); }, untouched},
      {"negative id", [&](Set& s) { model_.GetNextWorkcentersOfGroup(&negative, s); }, untouched},
      {"work centre without slot", [&](Set& s) { model_.GetNextWorkcentersOf(wc3, s); },
       untouched},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case, so one query cannot change the start of the next.
    Set found = untouched;
    c.query(found);
    EXPECT_EQ(found, c.expected) << c.what;
  }
}

// --- time windows and kanbans ----------------------------------------------------------

// Kanbans of one name share their slots: each finds the listed kanbans of
// its name, itself included, and the answer follows the list as it grows.
TEST_F(ModelDataRelationsTest, KanbansSharingANameFindEachOtherInListOrder) {
  Route* route = NewRoute("R");
  std::vector<Step*> s = NewSteps(route, 2);
  Kanban* a = Own(new Kanban("K", route, s[0], s[1], 1));
  Kanban* b = Own(new Kanban("L", route, s[0], s[1], 1));
  Kanban* c = Own(new Kanban("K", route, s[0], s[1], 1));
  // Has the right name but is never listed. Its own query comes back empty, and it does not appear
  // in the answers for the listed kanbans either.
  Kanban unlisted("K", route, s[0], s[1], 1);
  using Kanbans = std::vector<const Kanban*>;
  EXPECT_EQ(model_.ViewKanbansSharingName(*a), (Kanbans{a, c}));
  EXPECT_EQ(model_.ViewKanbansSharingName(*c), (Kanbans{a, c}));
  EXPECT_EQ(model_.ViewKanbansSharingName(*b), (Kanbans{b}));
  EXPECT_TRUE(model_.ViewKanbansSharingName(unlisted).empty());
  // Listed after L was first queried. The next answer grows from one kanban to two, so an answer
  // must not be kept as if it were final.
  Kanban* d = Own(new Kanban("L", route, s[0], s[1], 1));
  EXPECT_EQ(model_.ViewKanbansSharingName(*b), (Kanbans{b, d}));
}

TEST_F(ModelDataRelationsTest, WindowsAndKanbansCoverTheStepsAfterTheStartUpToTheEnd) {
  Route* route = NewRoute("R");
  std::vector<Step*> s = NewSteps(route, 5);
  // The wide pair runs from S1 to S3 and covers S2 and S3; the point pair starts and ends at S2
  // and so has no step after its start.
  auto* wide = new TimeWindow("WIDE", route, s[1], s[3], 3600, {}, {}, 1);
  auto* point = new TimeWindow("POINT", route, s[2], s[2], 3600, {}, {}, 1);
  auto* kanban = new Kanban("K", route, s[1], s[3], 5);
  auto* point_kanban = new Kanban("K0", route, s[2], s[2], 5);
  for (TimeWindow* window : {wide, point}) {
    model_.AddTimeWindow(window);
    model_.AppendToList(window);
    // Start, end and route are separate relations, filed one by one here. The queries below read
    // them through different calls.
    model_.AddTimeWindowStartingAt(window->GetStartStep(), window);
    model_.AddTimeWindowEndingAt(window->GetEndStep(), window);
    model_.AddTimeWindowOfRoute(route, window);
  }
  for (Kanban* k : {kanban, point_kanban}) {
    model_.AddKanban(k);
    model_.AppendToList(k);
    model_.AddKanbanStartingAt(k->GetStartStep(), k);
    model_.AddKanbanEndingAt(k->GetEndStep(), k);
    model_.AddKanbanOfRoute(route, k);
  }

  using Windows = std::vector<TimeWindow*>;
  using Kanbans = std::vector<Kanban*>;
  // Covering a step and starting or ending at it are independent: S1 starts a window without being
  // covered, and S2 is covered by the wide one while the point one both starts and ends there.
  const struct {
    int step;
    Windows windows;
    Kanbans kanbans;
    bool starts;
    bool ends;
  } cases[] = {
      {0, {}, {}, false, false},
      {1, {}, {}, true, false},  // the start step itself is not covered
      {2, {wide}, {kanban}, true, true},  // a segment from S2 to S2 covers nothing
      {3, {wide}, {kanban}, false, true},
      {4, {}, {}, false, false},
  };
  for (const auto& c : cases) {
    const Step* step = s[static_cast<size_t>(c.step)];
    EXPECT_EQ(model_.GetRouteTimeWindows(step), c.windows) << c.step;
    EXPECT_EQ(model_.GetRouteKanbans(step), c.kanbans) << c.step;
    EXPECT_EQ(model_.IsTimeWindowStart(step), c.starts) << c.step;
    EXPECT_EQ(model_.IsTimeWindowEnd(step), c.ends) << c.step;
  }
  // Queries by start or end do list the point window and kanban, although these cover no step.
  EXPECT_EQ(model_.GetTimeWindowsStartingAt(s[2]), Windows{point});
  EXPECT_EQ(model_.GetTimeWindowsEndingAt(s[3]), Windows{wide});
  EXPECT_EQ(model_.GetKanbansAt(s[1]), std::vector<Kanban*>{kanban});
  EXPECT_EQ(model_.GetKanbansEndingAt(s[2]), std::vector<Kanban*>{point_kanban});
  EXPECT_TRUE(model_.GetTimeWindowsStartingAt(nullptr).empty());
  EXPECT_TRUE(model_.GetRouteTimeWindows(nullptr).empty());
  // The default step belongs to the default route, for which no kanban was filed.
  EXPECT_TRUE(model_.GetRouteKanbans(model_.GetDefaultStep()).empty());
}

TEST_F(ModelDataRelationsTest, LinkedWindowsAreEachListedOnceEvenAroundACycle) {
  // W1 <-> W2 link each other, W3 -> W1 one way, W4 stands alone; the default
  // window holds id 0.
  std::vector<TimeWindow*> w = {model_.GetDefaultTimeWindow()};
  for (const char* name : {"W1", "W2", "W3", "W4"}) {
    w.push_back(new TimeWindow(name));
    model_.AddTimeWindow(w.back());
  }
  w[1]->AddLinkedWindow(w[2]);
  w[2]->AddLinkedWindow(w[1]);
  w[3]->AddLinkedWindow(w[1]);
  // A link to itself must not list W3 twice.
  w[3]->AddLinkedWindow(w[3]);

  // Links are followed onwards but not backwards: from 3 the walk reaches 1 and then 2, whereas
  // from 1 it never reaches 3. The starting window is part of the result, so 4 gives itself, and
  // the ids 9 and -1, which no window has, add nothing.
  const struct {
    int from;
    std::vector<int> expected;
  } cases[] = {{1, {-1, 1, 2}}, {2, {-1, 1, 2}}, {3, {-1, 1, 2, 3}}, {4, {-1, 4}},
               {9, {-1}},       {-1, {-1}}};
  for (const auto& c : cases) {
    std::vector<int> ids = {-1};  // appended to, never cleared
    model_.GetLinkedTimeWindowIds(c.from, ids);
    EXPECT_EQ(ids, c.expected) << c.from;
  }
}

TEST_F(ModelDataRelationsTest, WindowStepIdsFollowTheCoveredSteps) {
  Route* route = NewRoute("R");
  std::vector<Step*> s = NewSteps(route, 3);
  auto* window = new TimeWindow("W", route, s[0], s[2], 60, {}, {}, 1);
  model_.AddTimeWindow(window);
  // Added out of route order on purpose: the ids are expected as S0, S2, S1, the order in which
  // the steps were added.
  for (Step* step : {s[0], s[2], s[1]}) window->AddStep(step);
  std::vector<int> ids;
  model_.GetTimeWindowStepIds(window->GetId(), ids);
  EXPECT_EQ(ids, (std::vector<int>{s[0]->GetId(), s[2]->GetId(), s[1]->GetId()}));
  // An unknown window id adds nothing and clears nothing, so the three ids from the call before
  // remain.
  model_.GetTimeWindowStepIds(42, ids);
  EXPECT_EQ(ids.size(), 3u);
}

// --- push-pull and bank steps --------------------------------------------------------------

TEST_F(ModelDataRelationsTest, PushPullQueriesByStepIdTakeASubStepAsItsGroupStep) {
  Route* route = NewRoute("R");
  std::vector<Step*> s = NewSteps(route, 3);
  auto* g_start = Own(new EquipmentGroup(nullptr, nullptr, "G_START"));
  auto* g_end = Own(new EquipmentGroup(nullptr, nullptr, "G_END"));
  auto* g_sub = Own(new EquipmentGroup(nullptr, nullptr, "G_SUB"));
  // S1 is left without an equipment group, which gives the null end group of P1 further down.
  s[0]->SetEquipmentGroup(g_start);
  s[2]->SetEquipmentGroup(g_end);
  // S2 has a sub-step: it stands in the maps as S2.
  Step* sub = NewLooseStep("S2.1");
  sub->SetStepType(Step::kSubStep);
  sub->SetGroupStep(s[2]);
  sub->SetEquipmentGroup(g_sub);

  // The two segments meet at S1, which ends P1 and starts P2. The last argument is the pull number
  // that the cases expect: 0 for P1 and 1 for P2.
  auto* first = new PushPull("P1", route, s[0], s[1], 7, 0);
  auto* second = new PushPull("P2", route, s[1], s[2], 9, 1);
  for (PushPull* segment : {first, second}) {
    model_.AddPushPull(segment);
    model_.AppendToList(segment);
    model_.AddPushPullStartingAt(segment->GetStartStep(), segment);
    model_.AddPushPullEndingAt(segment->GetEndStep(), segment);
  }
  auto* third = new PushPull("P3", route, s[1], s[2], 3, 1);  // same pull name as P2
  model_.AddPushPull(third);
  model_.AppendToList(third);
  // P3 is filed at its start only, so S1 starts two segments, listed in the order in which they
  // were filed.
  model_.AddPushPullStartingAt(s[1], third);

  // S1 ends P1 with number 0 and starts P2 with number 1, and 0 is expected. The sub-step answers
  // like S2, and ids without a step give false, false and -1.
  const struct {
    int step_id;
    bool starts;
    bool ends;
    int pull_number;
  } cases[] = {
      {s[0]->GetId(), true, false, 0},
      {s[1]->GetId(), true, true, 0},  // ends P1, starts P2: the end answers
      {s[2]->GetId(), false, true, 1},
      {sub->GetId(), false, true, 1},
      {999, false, false, -1},
      {-1, false, false, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(model_.IsPushPullStart(c.step_id), c.starts) << c.step_id;
    EXPECT_EQ(model_.IsPushPullEnd(c.step_id), c.ends) << c.step_id;
    EXPECT_EQ(model_.GetPullNumberAt(c.step_id), c.pull_number) << c.step_id;
  }
  EXPECT_EQ(model_.GetPushPullsAt(s[1]), (std::vector<PushPull*>{second, third}));
  EXPECT_EQ(model_.GetPushPullsEndingAt(s[1]), std::vector<PushPull*>{first});
  // Asked by the id of the segment: P2 was made with 9. An unknown id gives 0 and not an error.
  EXPECT_EQ(model_.GetPullWip(second->GetId()), 9);
  EXPECT_EQ(model_.GetPullWip(99), 0);
  EXPECT_EQ(model_.GetPushPullEndGroup(first->GetId()), nullptr);  // S1 has no group
  // S2 has no sub-step list of its own yet: its own group.
  EXPECT_EQ(model_.GetPushPullEndGroup(second->GetId()), g_end);
  // Once the end step lists a sub-step, the end group is that of the sub-step, so the same query
  // changes from G_END to G_SUB.
  s[2]->AddSubStep(sub);
  EXPECT_EQ(model_.GetPushPullEndGroup(second->GetId()), g_sub);
  EXPECT_EQ(model_.GetPushPullEndGroup(-1), nullptr);
}

TEST_F(ModelDataRelationsTest, BankConditionAppliesOnlyWithTheOptionAndAboveItsLimit) {
  Step* bank = NewLooseStep("BANK");
  Step* other = NewLooseStep("OTHER");
  auto* condition = new BankStepCondition(bank, 86400, 0);
  // Registering the condition and attaching it to its step are two calls; the query starts from
  // the step.
  model_.AddBankStepCondition(condition);
  model_.SetBankStepCondition(bank, condition);

  // The limit is 86400 and must be exceeded: 100000 gives the condition, exactly 86400 gives null.
  // With the option off even 100000 gives null, as does a step without a condition.
  const struct {
    bool option;
    const Step* step;
    int64_t duration;
    BankStepCondition* expected;
  } cases[] = {
      {false, bank, 100000, nullptr}, {true, bank, 100000, condition},
      {true, bank, 86400, nullptr},   {true, other, 100000, nullptr},
      {true, nullptr, 100000, nullptr},
  };
  for (const auto& c : cases) {
    // The option is kept in the store between calls, so it is set anew for every case.
    model_.SetOption(OPTION_BANK_STEP, c.option);
    EXPECT_EQ(model_.GetBankStepCondition(c.step, c.duration), c.expected)
        << c.option << " " << (c.step ? c.step->GetName() : "null") << " " << c.duration;
  }
}

// --- recipes, routes, products and equipment -----------------------------------------------

TEST_F(ModelDataRelationsTest, KeyedListsGiveCopiesOrEmpty) {
  Route* route = NewRoute("R");
  std::vector<Step*> s = NewSteps(route, 2);
  auto* recipe = Own(new Recipe("RC"));
  auto* p1 = Own(new Product("P1", nullptr, nullptr, 0));
  auto* p2 = Own(new Product("P2", nullptr, nullptr, 0));
  Equipment equipment("E1");
  EquipmentTime entry;
  // S1 is filed before S0 to show that the steps of a recipe keep the order of entry.
  model_.AddRecipeStep(recipe, s[1]);
  model_.AddRecipeStep(recipe, s[0]);
  // P2 is filed first and twice; the products of a route come back once each and in id order,
  // unlike the steps of a recipe.
  model_.AddRouteProduct(route, p2);
  model_.AddRouteProduct(route, p1);
  model_.AddRouteProduct(route, p2);
  model_.AddEquipmentTimeOf(&equipment, &entry);
  // The lot is keyed by name here and not by id, and its batch ids come back as a sorted set.
  model_.AddBatchIdOfLot("LOT1", 5);
  model_.AddBatchIdOfLot("LOT1", 3);

  EXPECT_EQ(model_.GetRecipeEntries(recipe), (std::vector<Step*>{s[1], s[0]}));
  EXPECT_EQ(model_.GetRouteProducts(route), (std::vector<Product*>{p1, p2}));
  EXPECT_EQ(model_.GetEquipmentList(&equipment), std::vector<EquipmentTime*>{&entry});
  EXPECT_EQ(model_.GetBatchIdsOfLot("LOT1"), (std::set<int>{3, 5}));

  // A key for which nothing was filed gives an empty result, and so does a null route.
  EXPECT_TRUE(model_.GetRecipeEntries(model_.GetDefaultRecipe()).empty());
  EXPECT_TRUE(model_.GetRouteProducts(model_.GetDefaultRoute()).empty());
  EXPECT_TRUE(model_.GetRouteProducts(nullptr).empty());
  EXPECT_TRUE(model_.GetBatchIdsOfLot("LOT2").empty());
  Equipment without("E2");
  EXPECT_TRUE(model_.GetEquipmentList(&without).empty());
}

// --- route dedication flags ----------------------------------------------------------------

TEST_F(ModelDataRelationsTest, DedicationFlagsAreTrueWithoutThePipeAndFalseUntilSetWithIt) {
  Route* route = NewRoute("R");
  auto* recipe = Own(new Recipe("RC"));
  auto* group = Own(new EquipmentGroup(nullptr, nullptr, "G"));
  auto* product = Own(new Product("P", nullptr, nullptr, 0));
  // The dedication table is asked for by product but kept by route, so the product needs a route
  // before its table can be found.
  product->SetRoute(model_.GetDefaultFab(), route);

  // With the option off the answer is true, and asking leaves no entry behind, as the next line
  // checks.
  EXPECT_TRUE(model_.GetRouteDedicationFlag(route, recipe, group));
  EXPECT_TRUE(model_.GetProductDedicationTable(product).empty());  // option off: nothing stored

  model_.SetOption(OPTION_PIPE, true);
  // With the option on, a flag that was never set reads as false. The table fetched next holds an
  // explicit false entry although no setter has been called.
  EXPECT_FALSE(model_.GetRouteDedicationFlag(route, recipe, group));
  ModelData::RouteDedicationTable table = model_.GetProductDedicationTable(product);
  // An assertion, because the subscript below would insert an empty entry for a missing recipe and
  // hide its absence.
  ASSERT_EQ(table.count(recipe), 1u);
  EXPECT_EQ(table[recipe], (std::map<EquipmentGroup*, bool, RecordIdLess>{{group, false}}));

  model_.SetRouteDedicationFlag(route, recipe, group, true);
  EXPECT_TRUE(model_.GetRouteDedicationFlag(route, recipe, group));
  // The table is fetched again because the earlier one is a copy and does not see the flag set
  // since.
  EXPECT_TRUE(model_.GetProductDedicationTable(product)[recipe][group]);
  // Setting the flag for one route leaves other routes at false, and a null route also reads as
  // false while the option is on.
  EXPECT_FALSE(model_.GetRouteDedicationFlag(model_.GetDefaultRoute(), recipe, group));
  EXPECT_FALSE(model_.GetRouteDedicationFlag(nullptr, recipe, group));
  EXPECT_TRUE(model_.GetProductDedicationTable(nullptr).empty());
}

TEST_F(ModelDataRelationsTest, ProductDedicationTableIsThatOfTheRouteInTheLastFab) {
  // F1 is listed before F2, so F2 counts as the last fab whichever route is entered first.
  auto* fab1 = Own(new Fab("F1"));
  auto* fab2 = Own(new Fab("F2"));
  Route* in_fab1 = NewRoute("R1");
  Route* in_fab2 = NewRoute("R2");
  auto* recipe = Own(new Recipe("RC"));
  auto* group = Own(new EquipmentGroup(nullptr, nullptr, "G"));
  auto* product = Own(new Product("P", nullptr, nullptr, 0));
  // Entered in the other order: the fab ids decide.
  product->SetRoute(fab2, in_fab2);
  product->SetRoute(fab1, in_fab1);
  // The two routes get opposite flags, so the result tells them apart: true can only come from R2.
  // If the route entered last decided, the answer would be false.
  model_.SetRouteDedicationFlag(in_fab1, recipe, group, false);
  model_.SetRouteDedicationFlag(in_fab2, recipe, group, true);
  ModelData::RouteDedicationTable table = model_.GetProductDedicationTable(product);
  EXPECT_TRUE(table[recipe][group]);
}

// --- operations -----------------------------------------------------------------------

TEST_F(ModelDataRelationsTest, OperationsAreFoundByTheirKeys) {
  Route* route = NewRoute("R");
  std::vector<Step*> s = NewSteps(route, 2);
  auto* product = Own(new Product("P", nullptr, nullptr, 0));
  auto* group = Own(new EquipmentGroup(nullptr, nullptr, "G"));
  auto* step_operation = Own(new Operation("R|S0|P"));
  auto* group_operation = Own(new Operation("G|P"));
  auto* lot_type_operation = Own(new Operation("S0|PROD"));
  // Stands for S0 in the step lookup, so the operation filed under S0 must be found through it.
  Step* sub = NewLooseStep("S0.1");
  sub->SetStepType(Step::kSubStep);
  sub->SetGroupStep(s[0]);
  // A step entry is found only if the step also has its slot 4 filled. S1 gets an entry below but
  // no slot, and its lookup is expected to give null.
  s[0]->SetOperationSlot(4, step_operation);
  sub->SetOperationSlot(4, step_operation);
  model_.SetStepEntry(product, route, s[0], step_operation);
  model_.SetStepEntry(product, route, s[1], step_operation);  // S1 has no slot 4
  model_.SetGroupEntry(product, group, group_operation);
  // Filed for lot type 0 and S0 together; changing either the type or the step in the lookup gives
  // null.
  model_.SetOperationForLotType(0, s[0], lot_type_operation);

  // Each kind of entry is tried with its full key and then with one part replaced or null, so a
  // lookup that ignored that part would return an operation where null is expected.
  const struct {
    const char* what;
    Operation* found;
    Operation* expected;
  } cases[] = {
      {"step entry", model_.FindStepEntry(route, product, s[0]), step_operation},
      {"sub-step as its group step", model_.FindStepEntry(route, product, sub), step_operation},
      {"step without slot 4", model_.FindStepEntry(route, product, s[1]), nullptr},
      {"null route", model_.FindStepEntry(nullptr, product, s[0]), nullptr},
      {"other product", model_.FindStepEntry(route, model_.GetDefaultProduct(), s[0]), nullptr},
      {"group entry", model_.FindGroupEntry(product, group), group_operation},
      {"group entry, other product", model_.FindGroupEntry(model_.GetDefaultProduct(), group),
       nullptr},
      {"group entry, null group", model_.FindGroupEntry(product, nullptr), nullptr},
      {"lot type", model_.FindOperationForLotType(0, s[0]), lot_type_operation},
      {"other lot type", model_.FindOperationForLotType(1, s[0]), nullptr},
      {"lot type, other step", model_.FindOperationForLotType(0, s[1]), nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.what;
}

}  // namespace

}  // namespace model_data_relations_test
