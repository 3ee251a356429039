/*
 * Tests a route step: finding its equipment time, opening and closing it by flow modifications,
 * linking it into group steps, and reading its values by index. The time lookup goes through two
 * tables, one by equipment and one by equipment group, each keyed further by product and stage.
 * Availability depends on the order of calls, because asking about a time retires the periods that
 * ended before it. Group links are kept on both sides, in the member and in the group's member
 * list. The fixtures reset ModelData before a test body runs.
 */
#include "model/Step.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/AlternativeOption.h"
#include "model/BranchOption.h"
#include "model/Equipment.h"
#include "model/EquipmentGroup.h"
#include "model/EquipmentTime.h"
#include "model/FlowModification.h"
#include "model/Lot.h"
#include "model/ModelData.h"
#include "model/Operation.h"
#include "model/Product.h"
#include "model/Route.h"
#include "model/Stage.h"

namespace step_test {

namespace {

class StepTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }
};

// --- process-time lookup ----------------------------------------------------

// Which row of which table an entry is filed under. The lot is of product A
// and the step's stage is S; "*" and "DEFAULT_NO_VALUE" are the fallbacks.
enum Table { BY_EQUIPMENT, BY_GROUP };
// PRODUCT_ANY files the entry under the product "*".
enum ProductKey { PRODUCT_A, PRODUCT_OTHER, PRODUCT_ANY };
enum StageKey { STAGE_S, STAGE_OTHER, STAGE_EMPTY };

struct Filed {
  Table table;
  ProductKey product;
  StageKey stage;
  // The key is then present in the table but leads to no entry, which is a different case from a
  // missing key.
  bool null_entry = false;  // filed, but as a null entry
};

class EquipmentTimeLookup : public StepTest {
 protected:
  // Files the entries and returns the index of the one the step finds, -1 for
  // none.
  int IndexFound(const std::vector<Filed>& filed) {
    auto by_equipment = std::make_shared<EquipmentTimeTable>();
    auto by_group = std::make_shared<EquipmentTimeTable>();
    // An entry is created even for a null filing, so positions in entries_ and in the filed list
    // stay the same. The tables hold raw pointers to these objects, which stay put while the
    // vector grows.
    entries_.clear();
    for (const Filed& f : filed) {
      entries_.push_back(std::make_unique<EquipmentTime>());
      EquipmentTimeTable& table = f.table == BY_EQUIPMENT ? *by_equipment : *by_group;
      const int row = f.table == BY_EQUIPMENT ? equipment_.GetId() : group_.GetId();
      table[row][ProductOf(f.product)->GetId()][StageOf(f.stage)->GetId()] =
          f.null_entry ? nullptr : entries_.back().get();
    }
    Step step("S10", nullptr);
    step.SetStage(&stage_);
    // The tables are set in two calls on purpose: a null argument leaves the table set earlier in
    // place.
    step.SetEquipmentTimeTable(by_equipment, nullptr);
    step.SetEquipmentTimeTable(nullptr, by_group);
    EquipmentTime* found = step.FindEquipmentTime(&product_, &group_, &equipment_, &any_product_,
                                                  &empty_stage_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (entries_[i].get() == found) return static_cast<int>(i);
    }
    // -2 means a pointer that belongs to none of the filed entries, so that such a result cannot
    // pass for "nothing found".
    return found == nullptr ? -1 : -2;
  }

  Product* ProductOf(ProductKey key) {
    return key == PRODUCT_A ? &product_ : key == PRODUCT_OTHER ? &other_product_ : &any_product_;
  }
  Stage* StageOf(StageKey key) {
    return key == STAGE_S ? &stage_ : key == STAGE_OTHER ? &other_stage_ : &empty_stage_;
  }

  Product any_product_{"*", nullptr, nullptr, 0};
  Product product_{"A", nullptr, nullptr, 0};
  Product other_product_{"B", nullptr, nullptr, 0};
  Stage empty_stage_{"DEFAULT_NO_VALUE"};
  Stage stage_{"S"};
  Stage other_stage_{"T"};
  Equipment equipment_{"E1"};
  EquipmentGroup group_{nullptr, nullptr, "G1"};
  std::vector<std::unique_ptr<EquipmentTime>> entries_;
};

// The lookup tries the equipment row first, then the group row. Within a row it takes the exact
// product or else "*", and under that product the exact stage or else the empty stage. It does not
// go back: once product A is found in a row, "*" is not tried there, even if A lacks the stage. A
// row that ends without an entry, or with a null one, passes the search on to the group row.
TEST_F(EquipmentTimeLookup, EquipmentRowWinsThenExactKeysThenFallbacks) {
  const struct {
    const char* what;
    std::vector<Filed> filed;
    // Position in the filed list of the entry that must be found, or -1 for none.
    int expected;
  } cases[] = {
      {"equipment row with only '*' beats the group row for the exact product",
       {{BY_GROUP, PRODUCT_A, STAGE_S}, {BY_EQUIPMENT, PRODUCT_ANY, STAGE_EMPTY}},
       1},
      {"equipment row without the product or '*': the group row decides",
       {{BY_EQUIPMENT, PRODUCT_OTHER, STAGE_S}, {BY_GROUP, PRODUCT_A, STAGE_S}},
       1},
      {"equipment row whose product lacks the stage and the empty stage",
       {{BY_EQUIPMENT, PRODUCT_A, STAGE_OTHER}, {BY_GROUP, PRODUCT_ANY, STAGE_EMPTY}},
       1},
      {"the product found is not left for '*' when it lacks the stage",
       {{BY_EQUIPMENT, PRODUCT_A, STAGE_OTHER}, {BY_EQUIPMENT, PRODUCT_ANY, STAGE_S}},
       -1},
      {"equipment entry filed as null: the group row decides",
       {{BY_EQUIPMENT, PRODUCT_A, STAGE_S, true}, {BY_GROUP, PRODUCT_A, STAGE_S}},
       1},
      {"exact product beats '*'",
       {{BY_EQUIPMENT, PRODUCT_ANY, STAGE_S}, {BY_EQUIPMENT, PRODUCT_A, STAGE_EMPTY}},
       1},
      {"exact stage beats the empty stage",
       {{BY_GROUP, PRODUCT_A, STAGE_EMPTY}, {BY_GROUP, PRODUCT_A, STAGE_S}},
       1},
      {"group row without a usable key", {{BY_GROUP, PRODUCT_OTHER, STAGE_S}}, -1},
      {"nothing filed", {}, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexFound(c.filed), c.expected) << c.what;
}

TEST_F(EquipmentTimeLookup, WithoutTablesOrKeysFindsNothing) {
  Step step("S10", nullptr);
  EXPECT_FALSE(step.HasEquipmentTimeTable());
  EXPECT_EQ(step.FindEquipmentTime(&product_, &group_, &equipment_, &any_product_, &empty_stage_),
            nullptr);
  // A table filed under no product: missing records never match a key.
  auto table = std::make_shared<EquipmentTimeTable>();
  EquipmentTime entry;
  (*table)[equipment_.GetId()][product_.GetId()][stage_.GetId()] = &entry;
  step.SetEquipmentTimeTable(table, nullptr);
  EXPECT_TRUE(step.HasEquipmentTimeTable());
  // The equipment row exists, but with neither a product nor a "*" product there is no key to look
  // up in it.
  EXPECT_EQ(step.FindEquipmentTime(nullptr, nullptr, &equipment_, nullptr, nullptr), nullptr);
  // Here the product has an entry, but without equipment and group there is no row to start from.
  EXPECT_EQ(step.FindEquipmentTime(&product_, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(StepTest, FindEquipmentTimeTakesProductAndGroupFromTheLot) {
  // The lot's current step (registered in the store) is in group G2, while
  // the asked step is in G1: the row of G2 is used.
  ModelData model;
  auto* product = new Product("A", nullptr, nullptr, 0);
  model.AddProduct(product);
  // G1 is the asked step's own group. Both groups get an entry below, so a lookup that used this
  // group would return for_g1 and fail.
  EquipmentGroup g1(nullptr, nullptr, "G1");
  auto* g2 = new EquipmentGroup(nullptr, nullptr, "G2");
  model.AddEquipmentGroup(g2);
  auto* current = new Step("CURRENT", nullptr);
  current->SetEquipmentGroup(g2);
  model.AddStep(current);
  Stage stage("S");

  Step asked("ASKED", nullptr);
  asked.SetEquipmentGroup(&g1);
  asked.SetStage(&stage);
  EquipmentTime for_g1;
  EquipmentTime for_g2;
  auto by_group = std::make_shared<EquipmentTimeTable>();
  (*by_group)[g1.GetId()][product->GetId()][stage.GetId()] = &for_g1;
  (*by_group)[g2->GetId()][product->GetId()][stage.GetId()] = &for_g2;
  asked.SetEquipmentTimeTable(nullptr, by_group);

  Equipment equipment("E1");
  // The lot refers to its product and its current step by id, which is why those two are added to
  // the model while the asked step is not.
  Lot lot(product->GetId(), 0, current->GetId(), 0, 25, 0, 0, "L1", "P");
  EXPECT_EQ(asked.FindEquipmentTime(model, &lot, &equipment), &for_g2);
  // An id of -1 names no product, so the lookup gives null even though the group row exists.
  Lot unknown_product(-1, 0, current->GetId(), 0, 25, 0, 0, "L2", "P");
  EXPECT_EQ(asked.FindEquipmentTime(model, &unknown_product, &equipment), nullptr);
  EXPECT_EQ(asked.FindEquipmentTime(model, nullptr, &equipment), nullptr);
}

// --- flow modifications -----------------------------------------------------

struct Period {
  int64_t start;
  int64_t end;
  // Code 0 closes the step during the period. The other codes used here, 1 to 3, mark windows in
  // which the step is open.
  int function_code;
};

// Probes of one case must be listed in ascending time, since they run on the same step and ended
// periods are dropped on the way.
struct Probe {
  int64_t time;
  int expected;
};

// A window still ahead closes the step until it starts, but an ended one no longer counts. With
// the single window 100 to 200 the step is closed at 50, open at 150 and open again at 250. With a
// second window from 300 to 400 it is closed at 200, because that one is still to come. A period
// of code 0 closes the step even inside a window, and both its ends count as closed.
TEST_F(StepTest, IsAvailableAtWalksThePeriodsInTime) {
  const struct {
    const char* what;
    std::vector<Period> periods;
    std::vector<Probe> probes;
  } cases[] = {
      {"no periods", {}, {{0, 1}, {1000, 1}}},
      {"closed during a function-0 period",
       {{100, 200, 0}},
       {{50, 1}, {100, 0}, {150, 0}, {200, 0}, {250, 1}}},
      {"open only inside a window", {{100, 200, 1}}, {{50, 0}, {150, 1}, {250, 1}}},
      {"closed inside a window's closed period",
       {{0, 1000, 2}, {300, 400, 0}},
       {{200, 1}, {350, 0}, {500, 1}}},
      {"the next window ahead closes the step",
       {{0, 100, 1}, {300, 400, 1}},
       {{50, 1}, {200, 0}, {350, 1}}},
  };
  for (const auto& c : cases) {
    // Each case needs a new step, as the probes change the lists the step keeps.
    Step step("S", nullptr);
    std::vector<std::unique_ptr<FlowModification>> owned;
    for (const Period& p : c.periods) {
      owned.push_back(std::make_unique<FlowModification>(&step, p.start, p.end, p.function_code));
      step.AddFlowModification(owned.back().get());
    }
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(step.IsAvailableAt(probe.time, probe.time), probe.expected)
          << c.what << " at " << probe.time;
    }
  }
}

TEST_F(StepTest, IsAvailableAtRetiresEndedPeriodsForGood) {
  Step step("S", nullptr);
  FlowModification off(&step, 100, 200, 0);
  step.AddFlowModification(&off);
  // Asking is what moves the period: it ended at 200, before 250, so this call takes it off the
  // active list and puts it on the retired one.
  EXPECT_EQ(step.IsAvailableAt(250, 250), 1);
  EXPECT_TRUE(step.GetOffFlowModifications().empty());
  EXPECT_EQ(step.GetRetiredFlowModifications(), std::vector<FlowModification*>{&off});
  // Times must not go back: the retired period no longer closes the step.
  EXPECT_EQ(step.IsAvailableAt(150, 150), 1);
}

// When the second time lies before the first, the answer is 1 for a step without flow
// modifications and 0 for a step that has one. The period 0 to 10 covers neither 100 nor 50, and
// the answer is still 0.
TEST_F(StepTest, IsAvailableAtWithSecondTimeBeforeTimeOnlyAsksForPeriods) {
  Step bare("BARE", nullptr);
  EXPECT_EQ(bare.IsAvailableAt(100, 50), 1);
  Step modified("MODIFIED", nullptr);
  FlowModification off(&modified, 0, 10, 0);
  modified.AddFlowModification(&off);
  EXPECT_EQ(modified.IsAvailableAt(20, 20), 1);  // retires the period
  EXPECT_EQ(modified.IsAvailableAt(100, 50), 0);  // a retired period still counts
}

// Windows are sorted by start and then by end: 100 to 200, 100 to 500, 300 to 400, whatever the
// order of adding. Codes 1 and 3 share that list, while code 0 has its own.
TEST_F(StepTest, FlowModificationsKeepOneSortedListPerKind) {
  Step step("S", nullptr);
  FlowModification late(&step, 300, 400, 1);
  FlowModification long_one(&step, 100, 500, 3);
  FlowModification short_one(&step, 100, 200, 1);
  FlowModification off(&step, 0, 50, 0);
  for (FlowModification* m : {&late, &long_one, &off, &short_one}) step.AddFlowModification(m);
  EXPECT_EQ(step.GetFlowModifications(),
            (std::vector<FlowModification*>{&short_one, &long_one, &late}));
  EXPECT_EQ(step.GetOffFlowModifications(), std::vector<FlowModification*>{&off});
}

// --- groups and options -----------------------------------------------------

TEST_F(StepTest, MembersJoinTheirGroupStepInOrder) {
  Step group("G", nullptr);
  Step first("M1", nullptr);
  Step second("M2", nullptr);
  // Members are told apart by object and not by name, so a second M1 joins as its own entry.
  // FindMember then returns the earlier of the two.
  Step namesake("M1", nullptr);
  EXPECT_EQ(group.GetFirstMember(), nullptr);
  EXPECT_EQ(group.GetLastMember(), nullptr);
  for (Step* member : {&first, &second, &namesake}) EXPECT_TRUE(member->SetGroupStep(&group));
  // Joining the same group again counts as success, unlike adding an option twice, which returns
  // false.
  EXPECT_TRUE(first.SetGroupStep(&group));  // again: still one entry
  EXPECT_EQ(group.GetMembers(), (std::vector<Step*>{&first, &second, &namesake}));
  EXPECT_EQ(group.GetFirstMember(), &first);
  EXPECT_EQ(group.GetLastMember(), &namesake);
  EXPECT_EQ(group.FindMember("M1"), &first);
  EXPECT_EQ(group.FindMember("M3"), nullptr);
  EXPECT_EQ(second.GetGroupStep(), &group);
}

TEST_F(StepTest, AStepBelongsToOneGroupAndGroupLinksNeverLoop) {
  Step outer("OUTER", nullptr);
  Step inner("INNER", nullptr);
  Step other("OTHER", nullptr);
  Step member("M", nullptr);
  ASSERT_TRUE(inner.SetGroupStep(&outer));
  ASSERT_TRUE(member.SetGroupStep(&other));
  // Changing the group must update both lists; a member left behind in OTHER would be listed in
  // two groups.
  ASSERT_TRUE(member.SetGroupStep(&inner));  // moves out of OTHER
  EXPECT_TRUE(other.GetMembers().empty());
  // The search climbs the group links to the step that has no group itself. A step outside any
  // group gets null, not itself.
  EXPECT_EQ(member.GetTopGroupStep(), &outer);
  EXPECT_EQ(inner.GetTopGroupStep(), &outer);
  EXPECT_EQ(outer.GetTopGroupStep(), nullptr);

  // OUTER contains INNER, which contains M, so this link would close a circle and the climb to the
  // top would not end. The refusal leaves both sides as they were.
  EXPECT_FALSE(outer.SetGroupStep(&member));  // member lies below outer
  EXPECT_FALSE(outer.SetGroupStep(&outer));
  EXPECT_EQ(outer.GetGroupStep(), nullptr);
  EXPECT_TRUE(member.GetMembers().empty());

  // Null takes the step out of its group, and the group's list loses it too.
  ASSERT_TRUE(member.SetGroupStep(nullptr));
  EXPECT_TRUE(inner.GetMembers().empty());
}

// The result tells whether the option was added: false for a repeat and for null, with the list
// unchanged in both cases.
TEST_F(StepTest, OptionsAreListedOnce) {
  Step group("G", nullptr);
  BranchOption branch("B1", nullptr);
  BranchOption other_branch("B2", nullptr);
  AlternativeOption alternative("A1", nullptr);
  EXPECT_TRUE(group.AddBranchGroup(&branch));
  EXPECT_FALSE(group.AddBranchGroup(&branch));
  EXPECT_TRUE(group.AddBranchGroup(&other_branch));
  EXPECT_FALSE(group.AddBranchGroup(nullptr));
  EXPECT_EQ(group.GetBranchGroups(), (std::vector<BranchOption*>{&branch, &other_branch}));
  EXPECT_TRUE(group.AddAlternativeGroup(&alternative));
  EXPECT_FALSE(group.AddAlternativeGroup(&alternative));
  EXPECT_EQ(group.GetAlternativeGroups(), std::vector<AlternativeOption*>{&alternative});
}

// --- values read by index ---------------------------------------------------

TEST_F(StepTest, IndexedValuesFallBackOutsideTheirVectors) {
  Step step("S", nullptr);
  step.SetStandardLeadTime(42.5);
  step.SetCycleTimeParams({1, 2, 3, 4, 5, 6});
  step.SetSecondParams({7, 8});
  // A cycle-time index outside the vector gives the standard lead time, 42.5 here, while a second
  // parameter gives 0. Six values make index 5 the last valid one and 6 the first to fall back;
  // negative indexes fall back as well.
  const struct {
    int index;
    double cycle_time_param;
    double second_param;
  } cases[] = {{0, 1, 7}, {1, 2, 8}, {5, 6, 0}, {6, 42.5, 0}, {7, 42.5, 0}, {-1, 42.5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(step.GetCycleTimeParam(c.index), c.cycle_time_param) << c.index;
    EXPECT_EQ(step.GetSecondParam(c.index), c.second_param) << c.index;
  }
}

// Kind 0 returns the step's main operation and takes no notice of the index, kind 1 reads the slot
// at the index, and kind 2 gives null. An empty slot and an index without a slot both read as
// null.
TEST_F(StepTest, GetOperationSlotByKind) {
  Step step("S", nullptr);
  Operation operation("OP");
  Operation slot_operation("SLOT");
  step.SetOperation(&operation);
  step.SetOperationSlot(3, &slot_operation);
  step.SetOperationSlot(5, &slot_operation);  // no such slot: ignored
  const struct {
    int kind;
    int index;
    Operation* expected;
  } cases[] = {{0, 3, &operation}, {1, 3, &slot_operation}, {1, 0, nullptr},
               {1, 5, nullptr},    {1, -1, nullptr},        {2, 3, nullptr}};
  for (const auto& c : cases) {
    EXPECT_EQ(step.GetOperationSlot(c.kind, c.index), c.expected) << c.kind << "," << c.index;
  }
}

TEST_F(StepTest, ChangedMaskLayerBecomesTheRoutesLast) {
  Route route("R", nullptr);
  Step first("S1", &route);
  Step second("S2", &route);
  first.SetMaskLayer(3);
  EXPECT_EQ(route.GetLastMaskLayer(), 3);
  // Gives the route a value that neither step has, so that passing on the unchanged 0 below would
  // show up as a 0 on the route.
  route.SetLastMaskLayer(5);
  second.SetMaskLayer(0);  // unchanged on the step: the route keeps its value
  EXPECT_EQ(route.GetLastMaskLayer(), 5);
  second.SetMaskLayer(5);
  EXPECT_EQ(second.GetMaskLayer(), 5);
  EXPECT_EQ(route.GetLastMaskLayer(), 5);
}

// Position and litho cluster order start at -1 rather than 0, so a check for "not set" has to
// compare with -1; the group time starts at 0.
TEST_F(StepTest, FreshStepHasItsInitialValues) {
  Step step("S", nullptr);
  EXPECT_EQ(step.GetPosition(), -1);
  EXPECT_EQ(step.GetStepType(), Step::kOutsideRoute);
  EXPECT_FALSE(step.IsSubStep());
  EXPECT_EQ(step.GetLithoClusterOrder(), -1);
  EXPECT_TRUE(step.IsMain());
  EXPECT_TRUE(step.IsDedicated());
  EXPECT_EQ(step.GetGroupTime(), 0);
  for (Operation* slot : step.GetOperationSlots()) EXPECT_EQ(slot, nullptr);
}

// The parts only some steps have read as empty until set, and setting one
// leaves the others empty; a step can be made and deleted through the store's
// path (operator new and delete of the pool) any number of times.
TEST_F(StepTest, RareValuesReadEmptyUntilSet) {
  auto step = std::make_unique<Step>("S", nullptr);
  EXPECT_EQ(step->GetRework().route, nullptr);
  EXPECT_EQ(step->GetSplitRule(), nullptr);
  EXPECT_TRUE(step->GetCycleTimeParams().empty());
  EXPECT_TRUE(step->GetFlowModifications().empty());
  EXPECT_TRUE(step->ViewBranchGroups().empty());
  EXPECT_TRUE(step->ViewAlternativeGroups().empty());
  EXPECT_EQ(step->GetReticleNeeds(), nullptr);
  // Without flow modifications the step is available whichever of the two times is the later.
  EXPECT_EQ(step->IsAvailableAt(10, 20), 1);
  EXPECT_EQ(step->IsAvailableAt(20, 10), 1);
  EXPECT_FALSE(step->AddBranchGroup(nullptr));

  Route route("R", nullptr);
  Step back("B", &route);
  // Sets the rework alone. The checks that follow make sure that the parameters, the options and
  // the availability still read as they did before.
  step->SetRework(nullptr, &route, &back, nullptr, nullptr);
  EXPECT_EQ(step->GetRework().route, &route);
  EXPECT_EQ(step->GetRework().step, &back);
  EXPECT_TRUE(step->GetSecondParams().empty());
  EXPECT_TRUE(step->ViewBranchGroups().empty());
  EXPECT_EQ(step->IsAvailableAt(10, 20), 1);
  // With no cycle-time parameters even index 0 is outside the vector, so the standard lead time is
  // returned.
  EXPECT_EQ(step->GetCycleTimeParam(0), step->GetStandardLeadTime());

  // There is nothing to compare here: the loop passes if 5000 steps can be made and deleted in
  // each of three rounds. Rounds two and three allocate after the steps of the round before were
  // freed.
  std::vector<std::unique_ptr<Step>> many;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 5000; ++i) many.push_back(std::make_unique<Step>("M", nullptr));
    many.clear();
  }
}

}  // namespace

}  // namespace step_test
