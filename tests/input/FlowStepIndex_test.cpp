/*
 * Turns process-flow rows, given as names, into a three-level tree of steps and checks what comes
 * out: a head step per route and step name, route steps below it told apart by sub-step and
 * alternative option, and alternative steps below those. The tests first resolve names, which
 * creates whatever is missing, then resolve or look up the same names again and compare pointers.
 * Because resolving and looking up share one index and one model, the model's step count shows
 * whether a call created something it should have found. Options and branch group steps are
 * checked as by-products of the same calls.
 */
#include "input/FlowStepIndex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/ModelData.h"
#include "model/Route.h"
#include "model/Step.h"

namespace flow_step_index_test {

namespace {

class FlowStepIndexTest : public ::testing::Test {
 protected:
  // The model is a process-wide singleton, so it is emptied before the route is added; steps or
  // options left by an earlier test would upset the exact counts and lists compared below.
  void SetUp() override {
    ModelData::ResetForTests();
    route_ = new Route("R1", nullptr);
    model_.AddRoute(route_);
    model_.AppendToList(route_);
  }
  void TearDown() override { ModelData::ResetForTests(); }

  // A row as the passes prepare it: SUB_STEP and ALTERNATIVE_NO default to
  // "DEFAULT_NO_VALUE".
  static FlowStepNames Names(std::string step, std::string sub_step = "DEFAULT_NO_VALUE",
                             std::string alternative_no = "DEFAULT_NO_VALUE",
                             std::string altg_group = "", std::string altg_option = "",
                             std::string branch_group = "", std::string branch_option = "") {
    // The order here must follow the fields of FlowStepNames. All seven are strings, so two
    // swapped names would still compile and merely resolve a different step.
    return {step,       sub_step,     alternative_no, altg_group,
            altg_option, branch_group, branch_option};
  }

  // Steps of all levels count, so one new row can raise this by three: head, route step and
  // alternative step.
  size_t StepCount() const { return model_.ViewAllSteps().size(); }

  // Bound when the fixture is constructed, before SetUp resets the model, so the tests rely on the
  // reset keeping the same instance.
  ModelData& model_ = *ModelData::GetInstance();
  // Declared after model_ because members are initialised in declaration order and the index is
  // built from that reference.
  FlowStepIndex index_{model_};
  Route* route_ = nullptr;
};

// The two rows differ in ALTERNATIVE_NO alone, so they share the head and the route step and part
// only at the lowest level: 1 head + 1 route step + 2 alternatives = 4 steps.
TEST_F(FlowStepIndexTest, TwoAlternativesOfOneRouteStep) {
  const FlowSteps first = index_.ResolveFlowStep(route_, Names("A", "DEFAULT_NO_VALUE", "1"));
  const FlowSteps second = index_.ResolveFlowStep(route_, Names("A", "DEFAULT_NO_VALUE", "2"));
  EXPECT_EQ(first.head, second.head);
  EXPECT_EQ(first.route_step, second.route_step);
  EXPECT_EQ(first.head->GetName(), "A");
  // The head only gathers its members and is not itself a step of the route, which its type
  // records.
  EXPECT_EQ(first.head->GetStepType(), Step::kOutsideRoute);
  EXPECT_EQ(first.head->GetMembers(), std::vector<Step*>{first.route_step});
  EXPECT_EQ(first.route_step->GetMembers(),
            (std::vector<Step*>{first.alternative_step, second.alternative_step}));
  EXPECT_EQ(second.alternative_step->GetName(), "2");
  EXPECT_EQ(second.alternative_step->GetGroupStep(), first.route_step);
  // Every new step is registered by id and listed; the route's order is
  // left to the caller.
  EXPECT_EQ(StepCount(), 4u);
  EXPECT_EQ(model_.GetStep(second.alternative_step->GetId()), second.alternative_step);
  EXPECT_EQ(route_->GetStepCount(), 0);
  // Resolving again finds, creates nothing.
  const FlowSteps again = index_.ResolveFlowStep(route_, Names("A", "DEFAULT_NO_VALUE", "2"));
  EXPECT_EQ(again.alternative_step, second.alternative_step);
  EXPECT_EQ(StepCount(), 4u);
}

// The option name is part of what identifies a route step. The same C, S and 1 under O1, O2 and no
// option give three route steps below one head, listed in the order they were made.
TEST_F(FlowStepIndexTest, EachAlternativeOptionHasItsOwnRouteStep) {
  const FlowSteps o1 = index_.ResolveFlowStep(route_, Names("C", "S", "1", "G", "O1"));
  const FlowSteps o2 = index_.ResolveFlowStep(route_, Names("C", "S", "1", "G", "O2"));
  const FlowSteps none = index_.ResolveFlowStep(route_, Names("C", "S", "1"));
  EXPECT_EQ(o1.head, o2.head);
  EXPECT_NE(o1.route_step, o2.route_step);
  EXPECT_NE(none.route_step, o1.route_step);
  EXPECT_EQ(o1.head->GetMembers(),
            (std::vector<Step*>{o1.route_step, o2.route_step, none.route_step}));
  AlternativeOption* option1 = index_.FindAlternativeOption(route_, "G", "O1");
  AlternativeOption* option2 = index_.FindAlternativeOption(route_, "G", "O2");
  ASSERT_NE(option1, nullptr);
  ASSERT_NE(option2, nullptr);
  // An option's first step is the route step of the row that created the option, and each of the
  // two options here has its own.
  EXPECT_EQ(option1->GetFirstStep(), o1.route_step);
  EXPECT_EQ(option2->GetFirstStep(), o2.route_step);
  // The option is set on the alternative step as well as on its route step.
  EXPECT_EQ(o2.alternative_step->GetAlternativeOption(), option2);
  EXPECT_EQ(none.route_step->GetAlternativeOption(), nullptr);
  EXPECT_EQ(index_.GetAlternativeOption(option2->GetId()), option2);
  EXPECT_EQ(model_.GetAllAlternativeOptions(), (std::vector<AlternativeOption*>{option1, option2}));

  // Options are told apart by name only: O1 of another group finds the same
  // route step, which then points to the last option named.
  const FlowSteps other = index_.ResolveFlowStep(route_, Names("C", "S", "1", "H", "O1"));
  EXPECT_EQ(other.route_step, o1.route_step);
  EXPECT_EQ(o1.route_step->GetAlternativeOption(), index_.FindAlternativeOption(route_, "H", "O1"));
  // Naming H and O1 redirects the step's pointer only; the option of group G still has this route
  // step as its first step.
  EXPECT_EQ(option1->GetFirstStep(), o1.route_step);
}

// A group named without an option is ignored for both kinds of group: the steps are made as usual,
// but no option is created or attached.
TEST_F(FlowStepIndexTest, OptionsNeedBothTheGroupAndTheOption) {
  const FlowSteps alternative = index_.ResolveFlowStep(route_, Names("A", "S", "1", "G", ""));
  EXPECT_EQ(alternative.route_step->GetAlternativeOption(), nullptr);
  EXPECT_TRUE(model_.GetAllAlternativeOptions().empty());

  const FlowSteps branch =
      index_.ResolveFlowStep(route_, Names("B", "S", "1", "", "", "BG", ""));
  EXPECT_EQ(branch.route_step->GetBranchOption(), nullptr);
  // The step that stands for a branch group is made together with an option, so a group name alone
  // leaves none behind.
  EXPECT_EQ(index_.FindBranchGroupStep(route_, "BG"), nullptr);
  EXPECT_TRUE(model_.GetAllBranchOptions().empty());
}

// Steps A and B name the same branch option, so the first row creates the option and its group
// step and the second finds both.
TEST_F(FlowStepIndexTest, BranchOptionAndGroupStepAreMadeOnce) {
  const FlowSteps a = index_.ResolveFlowStep(route_, Names("A", "S", "1", "", "", "B", "X"));
  const FlowSteps b = index_.ResolveFlowStep(route_, Names("B", "S", "1", "", "", "B", "X"));
  BranchOption* option = index_.FindBranchOption(route_, "B", "X");
  ASSERT_NE(option, nullptr);
  // Options are stored under route name, group and option joined by semicolons, so equal option
  // names in different groups stay apart.
  EXPECT_EQ(FlowStepIndex::OptionKey(route_, "B", "X"), "R1;B;X");
  EXPECT_EQ(model_.GetAllBranchOptions(), std::vector<BranchOption*>{option});
  EXPECT_EQ(option->GetName(), "X");
  // B joins the option later and does not replace A as its first step.
  EXPECT_EQ(option->GetFirstStep(), a.route_step);
  EXPECT_EQ(b.route_step->GetBranchOption(), option);
  EXPECT_EQ(b.alternative_step->GetBranchOption(), option);
  const Step* group = index_.FindBranchGroupStep(route_, "B");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetStepType(), Step::kBranchGroup);
  EXPECT_EQ(group->GetName(), "B");
  // The group step is a step in its own right, reached by the group's name; the steps of its
  // options are not its members.
  EXPECT_TRUE(group->ViewMembers().empty());
  EXPECT_EQ(model_.GetStep(group->GetId()), group);
  // Two rows that differ only in their branch option share the route step.
  const FlowSteps y = index_.ResolveFlowStep(route_, Names("A", "S", "1", "", "", "B", "Y"));
  EXPECT_EQ(y.route_step, a.route_step);
  // The shared route step points to the option named last, so it has moved from X to Y.
  EXPECT_EQ(a.route_step->GetBranchOption(), index_.FindBranchOption(route_, "B", "Y"));
}

// Levels are resolved from the top down, and a level without a name ends the descent. The slots
// below it stay null, while the levels above are still created and returned.
TEST_F(FlowStepIndexTest, ResolveWithoutSubStepOrAlternativeStopsAtThatLevel) {
  const FlowSteps head_only = index_.ResolveFlowStep(route_, Names("A", "", ""));
  EXPECT_NE(head_only.head, nullptr);
  EXPECT_EQ(head_only.route_step, nullptr);
  EXPECT_EQ(head_only.alternative_step, nullptr);
  const FlowSteps no_alternative = index_.ResolveFlowStep(route_, Names("A", "S", ""));
  EXPECT_NE(no_alternative.route_step, nullptr);
  EXPECT_EQ(no_alternative.alternative_step, nullptr);
}

TEST_F(FlowStepIndexTest, LookupFindsOnlyWhatResolveMade) {
  const FlowSteps made = index_.ResolveFlowStep(route_, Names("A", "S", "1", "G", "O1", "B", "X"));
  // Taken before any lookup, so that the comparison at the end proves that no lookup, failed or
  // not, adds a step.
  const size_t steps = StepCount();
  // Out-slots that a failed lookup must leave as they were.
  Step sentinel("sentinel", route_);
  // Every slot starts at a step that no lookup can return, which tells a slot left alone from one
  // that was set to null.
  const FlowSteps untouched{&sentinel, &sentinel, &sentinel};

  // The return value and the writing of the slots are separate facts: when no alternative is
  // named, the lookup returns false but still fills in the head and the route step.
  struct Case {
    const char* name;
    FlowStepNames names;
    bool found;
    bool written;
  };
  const Case cases[] = {
      {"all levels", Names("A", "S", "1", "G", "O1", "B", "X"), true, true},
      {"branch option plays no part beyond existing", Names("A", "S", "1", "G", "O1"), true, true},
      {"unknown head step", Names("Z", "S", "1", "G", "O1"), false, false},
      {"unknown sub-step", Names("A", "T", "1", "G", "O1"), false, false},
      {"unknown alternative", Names("A", "S", "2", "G", "O1"), false, false},
      {"alternative under another option", Names("A", "S", "1", "G", "O2"), false, false},
      {"alternative without its option", Names("A", "S", "1"), false, false},
      {"branch option never made", Names("A", "S", "1", "G", "O1", "B", "W"), false, false},
      {"no alternative named", Names("A", "S", "", "G", "O1"), false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, since an earlier lookup may have overwritten the slots.
    FlowSteps found = untouched;
    EXPECT_EQ(index_.LookupFlowStep(route_, c.names, found), c.found);
    if (!c.written) {
      EXPECT_EQ(found.head, &sentinel);
      EXPECT_EQ(found.route_step, &sentinel);
      EXPECT_EQ(found.alternative_step, &sentinel);
      continue;
    }
    EXPECT_EQ(found.head, made.head);
    EXPECT_EQ(found.route_step, made.route_step);
    // When the slots are written without a full match, the alternative is set to null and does not
    // keep the sentinel.
    EXPECT_EQ(found.alternative_step, c.found ? made.alternative_step : nullptr);
  }
  // Without a sub-step the lookup writes the head step alone.
  FlowSteps head_only = untouched;
  EXPECT_FALSE(index_.LookupFlowStep(route_, Names("A", "", ""), head_only));
  EXPECT_EQ(head_only.head, made.head);
  EXPECT_EQ(head_only.route_step, nullptr);
  EXPECT_EQ(StepCount(), steps);
}

// Twenty route steps under one head, with each sub-step name used twice, so a search by name alone
// would return the wrong step for half of the rows.
TEST_F(FlowStepIndexTest, HeadStepWithManySubStepsFindsTheSameSteps) {
  // Past a few members a head step is searched through a hash index; the
  // answers must stay those of the scan: the first step of a name and option.
  // Rows 0-9 name S0..S9 without option, rows 10-19 the same names in option
  // O of group G.
  const auto names_of = [](int row, const std::string& group = "G") {
    // Row 3 and row 13 both give S3; row 3 has no option and row 13 has option O.
    const std::string sub_step = "S" + std::to_string(row % 10);
    return row < 10 ? Names("A", sub_step, "1") : Names("A", sub_step, "1", group, "O");
  };
  std::vector<Step*> made;
  for (int row = 0; row < 20; ++row) {
    made.push_back(index_.ResolveFlowStep(route_, names_of(row)).route_step);
  }
  // P is created through another head step, so the lookups with P below have to fail on A's
  // members and not because the option is unknown.
  index_.ResolveFlowStep(route_, Names("B", "S", "1", "G", "P"));  // option P exists
  const Step* head = index_.FindHeadStep(route_, "A");
  EXPECT_EQ(head->GetMembers(), made);
  const size_t steps = StepCount();

  for (int row = 0; row < 20; ++row) {
    SCOPED_TRACE(row);
    const Step* expected = made[static_cast<size_t>(row)];
    EXPECT_EQ(index_.ResolveFlowStep(route_, names_of(row)).route_step, expected);
    FlowSteps found;
    ASSERT_TRUE(index_.LookupFlowStep(route_, names_of(row), found));
    EXPECT_EQ(found.route_step, expected);
    if (row >= 10) {
      // Option O of another group is the same option by name.
      EXPECT_EQ(index_.ResolveFlowStep(route_, names_of(row, "H")).route_step, expected);
    }
    // Option P has no step of that name.
    EXPECT_FALSE(index_.LookupFlowStep(route_, Names("A", "S" + std::to_string(row % 10), "1",
                                                     "G", "P"),
                                       found));
  }
  // The repeated rows, including those that name group H, found their steps and made none.
  EXPECT_EQ(StepCount(), steps);
  // A new name is still made once, and the next row finds it.
  Step* added = index_.ResolveFlowStep(route_, Names("A", "NEW", "1")).route_step;
  // A step added after the head has grown large must be findable at once; otherwise this second
  // call would make a duplicate.
  EXPECT_EQ(index_.ResolveFlowStep(route_, Names("A", "NEW", "1")).route_step, added);
  EXPECT_EQ(head->ViewMembers().back(), added);
}

// Head steps are kept by route and name together, so step A of R2 is a new head although R1
// already has an A. Finding a head never creates it: B stays unknown.
TEST_F(FlowStepIndexTest, HeadStepsAreKeptPerRoute) {
  auto* other = new Route("R2", nullptr);
  model_.AddRoute(other);
  const FlowSteps r1 = index_.ResolveFlowStep(route_, Names("A"));
  const FlowSteps r2 = index_.ResolveFlowStep(other, Names("A"));
  EXPECT_NE(r1.head, r2.head);
  EXPECT_EQ(index_.FindHeadStep(other, "A"), r2.head);
  EXPECT_EQ(index_.FindHeadStep(other, "B"), nullptr);
  EXPECT_EQ(r2.route_step->GetRoute(), other);
}

}  // namespace

}  // namespace flow_step_index_test
