// The lot: ids and the three copy forms, quantity, splits, planned scrap,
// rework, position and times, time windows, kanbans, agent decisions, family.
#include "model/Lot.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "model/Kanban.h"
#include "model/ModelData.h"

namespace lot_test {

namespace {

using LotPtr = std::unique_ptr<Lot>;

// The reset also sets the lot ids back to 0. Tests that expect a certain id, such as 7 for a copy,
// depend on that and on the number of lots made before it.
class LotTest : public ::testing::Test {
 protected:
  void SetUp() override { ModelData::ResetForTests(); }

  // The four ids, the release time and the due date all differ, so two swapped arguments would
  // show. Other tests build on these numbers, for example the shift by 100 that expects 1100 and
  // 5100.
  static LotPtr NewLot(int quantity = 25) {
    return LotPtr(new Lot(1, 2, 3, 4, quantity, 1000, 5000, "L1", "PROD"));
  }
};

TEST_F(LotTest, Construction_SetsTheArgumentsAndTheDefaults) {
  LotPtr lot = NewLot(25);
  EXPECT_EQ(lot->GetId(), 0);
  EXPECT_EQ(lot->GetRootId(), 0);
  EXPECT_EQ(lot->GetName(), "L1");
  EXPECT_EQ(lot->GetLotType(), "PROD");
  EXPECT_EQ(lot->GetQuantity(), 25);
  EXPECT_EQ(lot->GetWaferCount(), 25);
  // Widened to int64_t so that ids, flags and times fit one list, with a label that ties each
  // value to its expected number.
  const std::vector<std::pair<const char*, int64_t>> fields = {
      {"product", lot->GetProductId()},
      {"route", lot->GetRouteId()},
      {"step", lot->GetStepId()},
      {"recipe", lot->GetRecipeId()},
      {"reticle", lot->GetReticleId()},
      {"group", lot->GetGroupId()},
      {"stage", lot->GetStageId()},
      {"last equipment", lot->GetLastEquipmentId()},
      {"last step", lot->GetLastStepId()},
      {"priority", lot->GetPriority()},
      {"rule-attribute priority", lot->GetRuleAttributePriority()},
      {"chain", lot->GetProductChainId()},
      {"litho marker", lot->GetLithoChainMarker()},
      {"end step", lot->GetEndStepId()},
      {"wafer start", lot->GetWaferStartId()},
      {"agent sequence", lot->GetAgentSequence()},
      {"arrival stamp", lot->GetArrivalStamp()},
      {"release", lot->GetReleaseTime()},
      {"due", lot->GetDueDate()},
      {"arrival", lot->GetArrivalTime()},
      {"second due", lot->GetSecondDueDate()},
      {"third due", lot->GetThirdDueDate()},
      {"equipment state", lot->GetEquipmentState()},
      {"state equipment", lot->GetStateEquipmentId()},
      {"kanban state", lot->GetKanbanState()},
      {"saved quantity", lot->GetSavedQuantity()},
  };
  // An id not yet set is -1 and a priority not yet set is 9999. The stage, which starts at 0, and
  // the arrival stamp, which starts at 1, break the pattern. The second and third due dates start
  // with the value of the due date, not as unset.
  const std::map<std::string, int64_t> expected = {
      {"product", 1},           {"route", 2},          {"step", 3},
      {"recipe", 4},            {"reticle", -1},       {"group", -1},
      {"stage", 0},             {"last equipment", -1}, {"last step", -1},
      {"priority", 9999},       {"rule-attribute priority", 9999},
      {"chain", -1},            {"litho marker", -1},  {"end step", -1},
      {"wafer start", -1},      {"agent sequence", 0}, {"arrival stamp", 1},
      {"release", 1000},        {"due", 5000},         {"arrival", -1},
      {"second due", 5000},     {"third due", 5000},   {"equipment state", -1},
      {"state equipment", -1},  {"kanban state", 1},   {"saved quantity", 0},
  };
  // The lookup by at() throws for a label that the map lacks, so a field added to the list above
  // needs an entry in the map too.
  for (const auto& [name, value] : fields) EXPECT_EQ(value, expected.at(name)) << name;
  EXPECT_EQ(lot->GetRemainingFraction(), 1.0);
  EXPECT_EQ(lot->GetStatisticsWeight(), 1.0);
  // The empty answers of the collections a new lot has not used.
  EXPECT_EQ(lot->GetReturnStep(), (Lot::ReturnStep{-1, -1}));
  EXPECT_EQ(lot->GetMinTimeWindowPriority(), 9999);
  // No entry reads as the largest possible time, so code that looks for the earliest entry must
  // not take it for a real one.
  EXPECT_EQ(lot->GetTimeWindowEntryTime(0), INT64_MAX);
  EXPECT_EQ(lot->GetDecisionBatch(0), -1);
  EXPECT_EQ(lot->GetTargetScrap(3), 0);
  EXPECT_EQ(lot->GetSplitState(0), 0);
  EXPECT_TRUE(lot->GetChildren().empty());
  EXPECT_FALSE(lot->IsInKanban(""));
  EXPECT_FALSE(lot->IsInAnyKanban());
}

TEST_F(LotTest, Ids_CountFromZeroAndNextLotIdTakesOne) {
  LotPtr first = NewLot();
  // The call uses up the id it returns, which is why the lot built next gets 2 and not 1. A lot
  // that is not a copy is its own root.
  EXPECT_EQ(Lot::NextLotId(), 1);
  LotPtr third = NewLot();
  EXPECT_EQ(first->GetId(), 0);
  EXPECT_EQ(third->GetId(), 2);
  EXPECT_EQ(third->GetRootId(), 2);
}

TEST_F(LotTest, CopyIds_CloneKeepsBothNewLotCopiesTakeTheSourceAsRoot) {
  std::vector<LotPtr> lots;
  // Ids are used up so that the source of the copies has an id, 7, that differs from its root, 3.
  // With a fresh lot both would be equal, and a copy that took the wrong one of the two would go
  // unnoticed.
  for (int i = 0; i < 4; ++i) lots.push_back(NewLot());  // ids 0..3
  for (int i = 0; i < 3; ++i) Lot::NextLotId();            // 4..6
  LotPtr lot7(lots[3]->CloneAsNewLot());
  ASSERT_EQ(lot7->GetId(), 7);
  ASSERT_EQ(lot7->GetRootId(), 3);

  // The order of these calls fixes the ids: the split takes 8 and the new-lot copy 9. Clone stands
  // for the same lot and repeats both of its numbers.
  LotPtr split(lot7->SplitCopy());
  LotPtr copy(lot7->CloneAsNewLot());
  LotPtr clone(lot7->Clone());
  EXPECT_EQ(split->GetId(), 8);
  EXPECT_EQ(split->GetRootId(), 7);  // the source's id, not its root
  EXPECT_EQ(copy->GetId(), 9);
  EXPECT_EQ(copy->GetRootId(), 7);
  EXPECT_EQ(clone->GetId(), 7);
  EXPECT_EQ(clone->GetRootId(), 3);
}

// A lot with something in every field that a copy may leave behind.
LotPtr FullLot() {
  LotPtr lot(new Lot(1, 2, 3, 4, 25, 1000, 5000, "FULL", "PROD"));
  lot->SetPriority(7);
  lot->SetHold(9000);
  lot->SetDecision(11, 2);
  // The lot serves as its own child because only the length of the list is read later, and that
  // must be 0 in the copies.
  lot->AddChild(lot.get());
  lot->Split(5, 20);                // 20 wafers left; applied 20
  lot->RecordVirtualSplit(15, 21);  // applied and virtual 21, split-off 5, merge list [21]
  lot->SetMergeMarker(1);
  lot->AddTargetScrap(3, 2);
  // Has to come after the virtual split, which folds a saved quantity back in and leaves 0. In the
  // other order nothing would be saved, and the copies that should carry 15 could not be told from
  // the one that should not.
  lot->ReduceQuantity(10);          // saved quantity 15
  // Priority 4 is below the 9999 of a lot without windows, so a copy that took it along would be
  // noticed.
  lot->SetTimeWindowEntry(30, 700, 4);
  lot->AddTimeWindow(30, 1, 4);
  lot->SetKanbanState(2);
  lot->AddKanban(40, "K", 800);
  // Static because the lot keeps the pointer and is returned to the caller; a plain local would be
  // gone by then.
  static const Kanban waited("W");
  lot->AddWaitingKanban(&waited);
  lot->PushReturnStep(50, 51);
  lot->AddReworkId(52);
  lot->SetRuleAttributeValues({{1, 0.5}});
  lot->SetStatisticsWeight(3.0);
  return lot;
}

// What a copy carries of FullLot, each read as a number.
std::map<std::string, double> Carried(const Lot& lot) {
  // Flags, counts and times share one table as doubles, and the numbers are small enough to be
  // held exactly, so they can be compared without a tolerance. The keys used here, such as
  // equipment 11, rule 21, step 3 and rework id 52, must match those in FullLot; otherwise a
  // getter gives its empty answer and the check no longer looks at the stored value.
  return {
      {"priority", lot.GetPriority()},
      {"on hold", lot.IsOnHold()},
      {"hold end", static_cast<double>(lot.GetHoldEndTime())},
      {"decision", lot.GetDecisionBatch(11)},
      {"children", static_cast<double>(lot.GetChildren().size())},
      {"applied", static_cast<double>(lot.GetAppliedSplitRules().size())},
      {"virtual", static_cast<double>(lot.GetVirtualSplits().size())},
      {"merge list", static_cast<double>(lot.GetMergeList().size())},
      {"split-off", lot.GetParentSplitQty(21)},
      {"merge marker", lot.GetMergeMarker()},
      {"scrap", lot.GetTargetScrap(3)},
      {"saved", lot.GetSavedQuantity()},
      {"tw entry", lot.HasTimeWindowEntries()},
      {"tw kinds", lot.HasTimeWindowKinds()},
      {"tw priority", lot.GetMinTimeWindowPriority()},
      {"kanban state", lot.GetKanbanState()},
      {"kanban", lot.IsInKanban("K")},
      {"waited", static_cast<double>(lot.GetWaitingKanbans().size())},
      {"rework", lot.GetReturnStep().route_id},
      {"rework id", lot.HasReworkId(52)},
      {"rule values", static_cast<double>(lot.GetRuleAttributeValues().size())},
      {"weight", lot.GetStatisticsWeight()},
  };
}

TEST_F(LotTest, CopyForms_CarryWhatEachFormKeeps) {
  LotPtr lot = FullLot();
  // Copied by every form: scalars, the hold flag, rework and rule values.
  // Never: decisions, children, hold end time, planned scrap; weight 1.0.
  std::map<std::string, double> common = {
      {"priority", 7},  {"on hold", 1},  {"hold end", 0},  {"decision", -1},
      {"children", 0},  {"scrap", 0},    {"rework", 50},   {"rework id", 1},
      {"rule values", 1}, {"weight", 1.0},
  };
  // The own map holds the fields on which the three forms differ; the fields they share are in the
  // common map.
  struct Case {
    const char* form;
    std::function<LotPtr(const Lot&)> copy;
    std::map<std::string, double> own;
  };
  // Clone drops the split history, windows and kanbans but keeps the merge marker and the saved
  // 15. SplitCopy is the reverse for those two and carries the virtual splits and the windows.
  // CloneAsNewLot keeps all of these, kanbans included. The window priority is back at 9999 in
  // each form, even where the entries are carried.
  const std::vector<Case> cases = {
      {"Clone",
       [](const Lot& l) { return l.Clone(); },
       {{"applied", 0}, {"virtual", 0}, {"merge list", 0}, {"split-off", 0},
{"merge marker", 1}, {"saved", 15}, {"tw entry", 0},
        {"tw kinds", 0}, {"tw priority", 9999}, {"kanban state", 1}, {"kanban", 0},
        {"waited", 0}}},
      {"SplitCopy",
       [](const Lot& l) { return l.SplitCopy(); },
       {{"applied", 0}, {"virtual", 1}, {"merge list", 0}, {"split-off", 0},
{"merge marker", 0}, {"saved", 0}, {"tw entry", 1},
        {"tw kinds", 1}, {"tw priority", 9999}, {"kanban state", 1}, {"kanban", 0},
        {"waited", 0}}},
      {"CloneAsNewLot",
       [](const Lot& l) { return l.CloneAsNewLot(); },
       {{"applied", 2}, {"virtual", 1}, {"merge list", 1}, {"split-off", 5},
{"merge marker", 1}, {"saved", 15}, {"tw entry", 1},
        {"tw kinds", 1}, {"tw priority", 9999}, {"kanban state", 2}, {"kanban", 1},
        {"waited", 1}}},
  };
  for (const Case& c : cases) {
    LotPtr copy(c.copy(*lot));
    std::map<std::string, double> expected = common;
    // Inserting does not overwrite, so a field listed in both maps would keep the common value and
    // the form's own would be ignored without notice.
    expected.insert(c.own.begin(), c.own.end());
    const std::map<std::string, double> actual = Carried(*copy);
    for (const auto& [field, value] : expected) EXPECT_EQ(actual.at(field), value) << c.form << " " << field;
    EXPECT_EQ(copy->GetName(), "FULL") << c.form;
  }
  // The source keeps what it had.
  EXPECT_EQ(lot->GetDecisionBatch(11), 2);
  EXPECT_EQ(lot->GetStatisticsWeight(), 3.0);
}

TEST_F(LotTest, CopyForms_OwnTheirCollections) {
  LotPtr lot = FullLot();
  LotPtr copy(lot->CloneAsNewLot());
  // These calls take the entries out of the copy's return stack, merge list, kanbans and time
  // windows. If one of these were shared with the source, the checks on the source below would
  // find its entry gone.
  copy->PopReturnStep();
  copy->MergeSplit(21);
  copy->RemoveKanban(40, "K");
  copy->RemoveTimeWindow(30);
  EXPECT_EQ(lot->GetReturnStep(), (Lot::ReturnStep{50, 51}));
  EXPECT_EQ(lot->GetMergeList(), std::vector<int>{21});
  EXPECT_TRUE(lot->IsInKanban("K"));
  EXPECT_TRUE(lot->IsInAnyKanban());
  // The copy left its only kanban; a lot whose kanbans were cleared holds none.
  EXPECT_FALSE(copy->IsInAnyKanban());
  lot->ClearKanbans();
  EXPECT_FALSE(lot->IsInAnyKanban());
  EXPECT_EQ(lot->GetTimeWindowEntryTime(30), 700);
}

TEST_F(LotTest, ReduceQuantity_FollowsTheSavedQuantityThenRestores) {
  LotPtr lot = NewLot(20);
  struct Step {
    int n;
    int quantity;
    int saved;
  };
  // The rows run on one lot, each starting from what the row before left. A new value must be
  // above 0 and below a limit: the current quantity while nothing is saved, the saved quantity
  // after that. So 15 is accepted after 12 because it is below 20, while 22 and 20 change nothing.
  // The saved 20 is written once and not replaced by the later 12.
  const std::vector<Step> steps = {
      {25, 20, 0},  // not below the quantity
      {0, 20, 0},   {-4, 20, 0},
      {12, 12, 20},  // saves 20
      {15, 15, 20},  // below the saved 20: set, although above 12
      {22, 15, 20},  // not below the saved quantity
      {20, 15, 20},
  };
  for (const Step& s : steps) {
    lot->ReduceQuantity(s.n);
    EXPECT_EQ(lot->GetQuantity(), s.quantity) << "n=" << s.n;
    EXPECT_EQ(lot->GetSavedQuantity(), s.saved) << "n=" << s.n;
  }
  // The quantity is 15 now, but the wafer count is still 20: a reduction holds wafers back without
  // removing them, which is what lets the next call return to 20.
  EXPECT_EQ(lot->GetWaferCount(), 20);
  lot->RestoreQuantity();
  EXPECT_EQ(lot->GetQuantity(), 20);
  EXPECT_EQ(lot->GetSavedQuantity(), 0);
  lot->SetQuantity(18);
  lot->RestoreQuantity();  // nothing saved: no change
  EXPECT_EQ(lot->GetQuantity(), 18);
}

// The number taken is held between 0 and the quantity: asking for 30 of 25 takes 25, and asking
// for -5 takes none. Unlike a reduction, taking wafers lowers the wafer count as well, and nothing
// is saved to restore.
TEST_F(LotTest, TakeWafers_TakesAtMostTheQuantityAndNeverAdds) {
  struct Case {
    int n;
    int taken;
    int left;
  };
  for (const Case& c : std::vector<Case>{{30, 25, 0}, {10, 10, 15}, {25, 25, 0}, {0, 0, 25},
                                         {-5, 0, 25}}) {
    // A new lot for each case, since taking wafers lowers the quantity the next case would start
    // from.
    LotPtr lot = NewLot(25);
    EXPECT_EQ(lot->TakeWafers(c.n), c.taken) << c.n;
    EXPECT_EQ(lot->GetQuantity(), c.left) << c.n;
    EXPECT_EQ(lot->GetWaferCount(), c.left) << c.n;
  }
}

TEST_F(LotTest, Split_MakesAChildAndAppliesTheRule) {
  struct Case {
    const char* name;
    int reduce_to;  // 0: no reduction before the split
    int q;
    int child;
    int parent;
  };
  // In the second row the lot is reduced to 10 and must be back at 25 before the 5 leave, so the
  // parent keeps 20; splitting the reduced quantity would leave it 5. In the last two rows the
  // child's size is held between 0 and the lot's quantity.
  const std::vector<Case> cases = {
      {"plain", 0, 5, 5, 20},
      {"restores a saved quantity first", 10, 5, 5, 20},
      {"more than the lot", 0, 30, 25, 0},
      {"negative", 0, -2, 0, 25},
  };
  for (const Case& c : cases) {
    LotPtr lot = NewLot(25);
    lot->AddKanban(1, "K", 5);
    if (c.reduce_to > 0) lot->ReduceQuantity(c.reduce_to);
    LotPtr child(lot->Split(c.q, 6));
    EXPECT_EQ(child->GetQuantity(), c.child) << c.name;
    EXPECT_EQ(child->GetWaferCount(), c.child) << c.name;
    EXPECT_EQ(lot->GetQuantity(), c.parent) << c.name;
    EXPECT_EQ(lot->GetWaferCount(), c.parent) << c.name;
    EXPECT_EQ(lot->GetSavedQuantity(), 0) << c.name;
    // The rule counts as applied on the parent alone, and even when no wafer moves, as in the
    // negative case.
    EXPECT_EQ(lot->GetAppliedSplitRules(), std::set<int>{6}) << c.name;
    EXPECT_TRUE(child->GetAppliedSplitRules().empty()) << c.name;
    EXPECT_EQ(child->GetRootId(), lot->GetId()) << c.name;
    // The parent joined K before the split; the child does not inherit that place.
    EXPECT_FALSE(child->IsInKanban("K")) << c.name;
  }
}

TEST_F(LotTest, VirtualSplit_RunsThePartsInTurnAndMerges) {
  LotPtr lot = NewLot(25);
  // No second lot is made. The lot itself runs on with the first 15 wafers, and the remaining 10
  // are only noted under rule 4.
  lot->RecordVirtualSplit(15, 4);
  EXPECT_EQ(lot->GetQuantity(), 15);
  EXPECT_EQ(lot->GetParentSplitQty(4), 10);
  EXPECT_EQ(lot->GetMergeList(), std::vector<int>{4});
  EXPECT_EQ(lot->GetSplitState(4), 0);
  EXPECT_TRUE(lot->IsSplitRuleApplied(4));

  // The parts change places: the noted 10 become the quantity, and the 15 that ran first are kept
  // as the child part. State 1 marks that the second part is running.
  lot->StartSplitPart(4);
  EXPECT_EQ(lot->GetQuantity(), 10);
  EXPECT_EQ(lot->GetChildSplitQty(4), 15);
  EXPECT_EQ(lot->GetSplitState(4), 1);

  // The merge adds the part kept aside to the running one, 15 + 10 = 25, and clears both notes,
  // the state and the applied mark of the rule.
  lot->MergeSplit(4);
  EXPECT_EQ(lot->GetQuantity(), 25);
  EXPECT_TRUE(lot->GetAppliedSplitRules().empty());
  EXPECT_TRUE(lot->GetMergeList().empty());
  EXPECT_EQ(lot->GetParentSplitQty(4), 0);
  EXPECT_EQ(lot->GetChildSplitQty(4), 0);
  EXPECT_EQ(lot->GetSplitState(4), 0);
  EXPECT_EQ(lot->GetVirtualSplits(), std::set<int>{4});  // stays recorded
}

TEST_F(LotTest, VirtualSplit_OfAReducedLotSplitsTheSavedQuantity) {
  LotPtr lot = NewLot(25);
  lot->ReduceQuantity(20);
  // The split starts from the saved 25 and not from the reduced 20, so the other part is 25 - 15 =
  // 10; from 20 it would be 5. The saved quantity is used up by this.
  lot->RecordVirtualSplit(15, 4);
  EXPECT_EQ(lot->GetParentSplitQty(4), 10);
  EXPECT_EQ(lot->GetSavedQuantity(), 0);
  EXPECT_EQ(lot->GetQuantity(), 15);
}

TEST_F(LotTest, StartSplitPart_NeedsAVirtualSplitOfTheRule) {
  LotPtr lot = NewLot(25);
  lot->StartSplitPart(4);  // never applied
  LotPtr child(lot->Split(5, 6));
  lot->StartSplitPart(6);  // applied by a real split: no split-off part to run
  // The 20 is what the real split left, 25 - 5. Neither call to start a part may change it, so
  // being applied is not enough: the rule must also have a noted part.
  EXPECT_EQ(lot->GetQuantity(), 20);
  EXPECT_EQ(lot->GetSplitState(6), 0);
  EXPECT_EQ(lot->GetChildSplitQty(6), 0);
}

TEST_F(LotTest, MergeList_DropsEveryOccurrenceOfTheRule) {
  LotPtr lot = NewLot(25);
  // Rule 4 is recorded on both sides of rule 5, so a removal that stopped at the first match would
  // leave {5, 4}.
  lot->RecordVirtualSplit(20, 4);
  lot->RecordVirtualSplit(18, 5);
  lot->RecordVirtualSplit(15, 4);
  EXPECT_EQ(lot->GetMergeList(), (std::vector<int>{4, 5, 4}));
  lot->MergeSplit(4);
  EXPECT_EQ(lot->GetMergeList(), std::vector<int>{5});
}

TEST_F(LotTest, TargetScrap_AddUpdateRemove) {
  LotPtr lot = NewLot();
  lot->AddTargetScrap(5, 2);
  lot->AddTargetScrap(7, 3);
  lot->AddTargetScrap(5, 4);  // a later add for a step replaces its wafers
  EXPECT_EQ(lot->GetTargetScrap(5), 4);
  // The step list grows with each add, even for a step that already has a plan, while the wafers
  // are kept once per step. Step 5 is therefore listed twice, and its removal has to drop both.
  EXPECT_EQ(lot->GetTargetScrapSteps(), (std::vector<int>{5, 7, 5}));
  lot->UpdateTargetScrap(7, 1);
  lot->UpdateTargetScrap(9, 1);  // no plan for step 9: nothing
  EXPECT_EQ(lot->GetTargetScrap(7), 1);
  EXPECT_EQ(lot->GetTargetScrap(9), 0);
  lot->RemoveTargetScrap(5);
  EXPECT_EQ(lot->GetTargetScrap(5), 0);
  EXPECT_EQ(lot->GetTargetScrapSteps(), std::vector<int>{7});
}

TEST_F(LotTest, Rework_ReturnStacksAndDepth) {
  LotPtr lot = NewLot();
  // Popping with nothing on the stack is allowed and answers with the same pair of -1 that an
  // empty lot reports.
  EXPECT_EQ(lot->PopReturnStep(), (Lot::ReturnStep{-1, -1}));
  EXPECT_EQ(lot->GetBackFromRework(), 1);  // set even without a return point
  lot->SetBackFromRework(0);

  // Return points nest: the one pushed last, step 20 on route 2, comes back first, and then step
  // 10 on route 1. Looking with GetReturnStep leaves the stack as it is, while a pop takes the top
  // away and marks the lot as back from rework.
  lot->PushReturnStep(1, 10);
  lot->PushReturnStep(2, 20);
  EXPECT_EQ(lot->GetReturnStep(), (Lot::ReturnStep{2, 20}));
  EXPECT_EQ(lot->PopReturnStep(), (Lot::ReturnStep{2, 20}));
  EXPECT_EQ(lot->GetBackFromRework(), 1);
  EXPECT_EQ(lot->GetReturnStep(), (Lot::ReturnStep{1, 10}));
  EXPECT_EQ(lot->PopReturnStep(), (Lot::ReturnStep{1, 10}));
  EXPECT_EQ(lot->GetReturnStep(), (Lot::ReturnStep{-1, -1}));

  lot->IncrementReworkDepth();
  lot->IncrementReworkDepth();
  EXPECT_TRUE(lot->IsInRework());
  EXPECT_EQ(lot->DecrementReworkDepth(), 1);
  EXPECT_EQ(lot->DecrementReworkDepth(), 0);
  // One decrement more than there were increments. The depth stops at 0; at -1 the next rework
  // would only bring it up to 0, and the lot would not count as in rework.
  EXPECT_EQ(lot->DecrementReworkDepth(), 0);
  EXPECT_FALSE(lot->IsInRework());

  lot->AddReworkId(8);
  EXPECT_TRUE(lot->HasReworkId(8));
  EXPECT_FALSE(lot->HasReworkId(9));
}

TEST_F(LotTest, Completion_HoldsTimesPast2038) {
  LotPtr lot = NewLot();
  // The braces widen INT32_MAX to 64 bits before the addition, which would overflow in 32 bits.
  // The result does not fit a 32-bit integer, so a narrower field anywhere on the way would change
  // it.
  const int64_t after_2038 = int64_t{INT32_MAX} + 86400;
  // The reservation and the sequence 3 are set first so that their resets can be seen. Recording
  // the completion takes the current step, 3, as the last step, zeroes the reservation and moves
  // the agent sequence to INT_MAX.
  lot->SetReservation(after_2038 - 10);
  lot->SetAgentSequence(3);
  lot->RecordCompletion(12, after_2038);
  EXPECT_EQ(lot->GetLastCompletionTime(), after_2038);
  EXPECT_EQ(lot->GetLastEquipmentId(), 12);
  EXPECT_EQ(lot->GetLastStepId(), 3);
  EXPECT_EQ(lot->GetReservationTime(), 0);
  EXPECT_EQ(lot->GetAgentSequence(), INT_MAX);
}

TEST_F(LotTest, Position_ClearsReticleAndReservation) {
  LotPtr lot = NewLot();
  // A reservation for time 0 counts as none.
  lot->SetReservation(0);
  EXPECT_FALSE(lot->IsReserved());
  lot->SetReservation(100);
  EXPECT_TRUE(lot->IsReserved());
  EXPECT_EQ(lot->GetReservationTime(), 100);
  lot->SetReticleId(9);
  lot->SetPosition(20, 30, 40, 50);
  EXPECT_EQ(lot->GetRouteId(), 20);
  EXPECT_EQ(lot->GetStepId(), 30);
  EXPECT_EQ(lot->GetRecipeId(), 40);
  EXPECT_EQ(lot->GetGroupId(), 50);
  EXPECT_EQ(lot->GetReticleId(), -1);
  EXPECT_FALSE(lot->IsReserved());
  // SetPosition ends the reservation but leaves its time at 100, so ask IsReserved and not the
  // time whether a reservation holds.
  EXPECT_EQ(lot->GetReservationTime(), 100);

  lot->SetStage(6, 777);
  EXPECT_EQ(lot->GetStageId(), 6);
  EXPECT_EQ(lot->GetStageEntryTime(), 777);
}

TEST_F(LotTest, Times_HoldShiftAndRemainingFraction) {
  LotPtr lot = NewLot();
  // The shift moves the release time and the first due date only; the other two due dates stay at
  // 5000 although they started out equal to the first.
  lot->ShiftTimes(100);
  EXPECT_EQ(lot->GetReleaseTime(), 1100);
  EXPECT_EQ(lot->GetDueDate(), 5100);
  EXPECT_EQ(lot->GetSecondDueDate(), 5000);
  EXPECT_EQ(lot->GetThirdDueDate(), 5000);

  lot->SetHold(3000);
  EXPECT_TRUE(lot->IsOnHold());
  EXPECT_EQ(lot->GetHoldEndTime(), 3000);
  lot->ClearHold();
  EXPECT_FALSE(lot->IsOnHold());
  EXPECT_EQ(lot->GetHoldEndTime(), 0);

  lot->SetRejoin(1, 14);
  EXPECT_EQ(lot->GetRejoin(), 1);
  EXPECT_EQ(lot->GetRejoinEquipmentId(), 14);

  // The fraction has a floor of 0.01, so it can't become zero or negative. NaN needs its own row:
  // each ordering comparison with it is false, so a plain test for values below 0.01 would let it
  // through.
  const std::vector<std::pair<double, double>> fractions = {
      {0.5, 0.5}, {0.01, 0.01}, {0.001, 0.01}, {-1.0, 0.01}, {std::nan(""), 0.01}};
  for (const auto& [given, kept] : fractions) {
    lot->SetRemainingFraction(given);
    EXPECT_EQ(lot->GetRemainingFraction(), kept) << given;
  }
}

TEST_F(LotTest, TimeWindows_EntryKindsAndPriority) {
  LotPtr lot = NewLot();
  // Entering sets the window's priority to 5. Adding a kind can lower it but not raise it, so 7
  // leaves it alone and 3 replaces it.
  lot->SetTimeWindowEntry(1, 100, 5);
  lot->AddTimeWindow(1, 0, 7);  // not smaller: priority stays 5
  EXPECT_EQ(lot->GetMinTimeWindowPriority(), 5);
  lot->AddTimeWindow(1, 1, 3);
  EXPECT_EQ(lot->GetMinTimeWindowPriority(), 3);
  // Window 2 has no entry, so no priority: 4 is not below the 0 it counts as.
  lot->AddTimeWindow(2, 0, 4);
  EXPECT_EQ(lot->GetMinTimeWindowPriority(), 3);
  EXPECT_TRUE(lot->HasTimeWindowKind(1, 0));
  EXPECT_TRUE(lot->HasTimeWindowKind(1, 1));
  EXPECT_FALSE(lot->HasTimeWindowKind(1, 2));
  EXPECT_TRUE(lot->HasTimeWindowKind(2, 0));
  EXPECT_EQ(lot->GetTimeWindowEntryTime(1), 100);
  EXPECT_EQ(lot->GetTimeWindowEntryTime(2), INT64_MAX);

  lot->RemoveTimeWindow(2);  // never entered: kept
  EXPECT_TRUE(lot->HasTimeWindowKind(2, 0));
  lot->RemoveTimeWindow(1);
  EXPECT_FALSE(lot->HasTimeWindowKind(1, 0));
  EXPECT_EQ(lot->GetTimeWindowEntryTime(1), INT64_MAX);
  EXPECT_EQ(lot->GetMinTimeWindowPriority(), 9999);
  // Entries and kinds are kept apart: window 2 still has its kind 0 but was never entered, so the
  // first answer is false and the second true.
  EXPECT_FALSE(lot->HasTimeWindowEntries());
  EXPECT_TRUE(lot->HasTimeWindowKinds());

  lot->AddTimeWindow(3, 0, -1);  // below the 0 of a missing priority
  EXPECT_EQ(lot->GetMinTimeWindowPriority(), -1);

  // Entered windows are counted beside the block: entering one twice counts
  // once, and only the last removal leaves none.
  lot->SetTimeWindowEntry(4, 200, 1);
  lot->SetTimeWindowEntry(4, 210, 1);
  lot->SetTimeWindowEntry(6, 220, 1);
  lot->RemoveTimeWindow(4);
  EXPECT_TRUE(lot->HasTimeWindowEntries());
  // Window 4 is already gone. If this second removal lowered the count again, the count would
  // reach 0 while window 6 is still entered.
  lot->RemoveTimeWindow(4);
  EXPECT_TRUE(lot->HasTimeWindowEntries());
  lot->RemoveTimeWindow(6);
  EXPECT_FALSE(lot->HasTimeWindowEntries());
}

// The entries are walked in window-id order whatever order the lot entered
// them in (the records of windows ended together follow it); entering a
// window again replaces its time.
TEST_F(LotTest, TimeWindows_EntriesAreViewedByWindowId) {
  LotPtr lot = NewLot();
  // A lot without entries answers null and not an empty list, so callers must check before they
  // read through the pointer.
  EXPECT_EQ(lot->ViewTimeWindowEntries(), nullptr);
  lot->SetTimeWindowEntry(5, 500, 1);
  lot->SetTimeWindowEntry(2, 200, 1);
  lot->SetTimeWindowEntry(9, 900, 1);
  lot->SetTimeWindowEntry(2, 250, 1);
  using Entries = Lot::TimeWindowEntries;
  ASSERT_NE(lot->ViewTimeWindowEntries(), nullptr);
  EXPECT_EQ(*lot->ViewTimeWindowEntries(), (Entries{{2, 250}, {5, 500}, {9, 900}}));
  // The order must also hold after a removal: 7 takes its place between 2 and 9 and is not put at
  // the end.
  lot->RemoveTimeWindow(5);
  lot->SetTimeWindowEntry(7, 700, 1);
  EXPECT_EQ(*lot->ViewTimeWindowEntries(), (Entries{{2, 250}, {7, 700}, {9, 900}}));
  EXPECT_EQ(lot->GetTimeWindowEntryTime(7), 700);
  EXPECT_EQ(lot->GetTimeWindowEntryTime(5), INT64_MAX);
}

TEST_F(LotTest, Kanbans_ByIdNameAndWaitingList) {
  LotPtr lot = NewLot();
  lot->AddKanban(1, "K1", 10);
  lot->AddKanban(2, "K2", 20);
  EXPECT_TRUE(lot->IsInKanban("K1"));
  lot->RemoveKanban(1, "K1");
  EXPECT_FALSE(lot->IsInKanban("K1"));
  EXPECT_TRUE(lot->IsInKanban("K2"));

  // Two records of the name A stand for one kanban: removing either
  // removes both.
  const Kanban a("A");
  const Kanban b("B");
  const Kanban other_a("A");
  // Adding does not look for duplicates: a is listed twice, and other_a, a separate record of the
  // same name, is listed as well.
  for (const Kanban* kanban : {&a, &b, &a, &other_a}) lot->AddWaitingKanban(kanban);
  // A null is ignored; the list checked below has just the four records.
  lot->AddWaitingKanban(nullptr);
  // Clearing drops the kanbans the lot is in, here K2, and leaves the waiting list alone.
  lot->ClearKanbans();
  EXPECT_FALSE(lot->IsInKanban("K2"));
  EXPECT_EQ(lot->GetWaitingKanbans(), (std::vector<const Kanban*>{&a, &b, &a, &other_a}));
  // The match goes by name, so this one call takes out three records, both of a and the one of
  // other_a.
  lot->RemoveWaitingKanban(&other_a);
  EXPECT_EQ(lot->ViewWaitingKanbans(), std::vector<const Kanban*>{&b});
}

TEST_F(LotTest, AgentDecisions_PerEquipment) {
  LotPtr lot = NewLot();
  // Batch 0 is a real decision. HasDecisionFor must therefore go by whether an entry exists and
  // not by a non-zero batch; a missing entry reads as -1.
  lot->SetDecision(3, 0);
  lot->SetDecision(4, 7);
  // A second decision for the same equipment replaces the first, so 8 is expected and not 7.
  lot->SetDecision(4, 8);
  EXPECT_TRUE(lot->HasDecisionFor(3));
  EXPECT_EQ(lot->GetDecisionBatch(3), 0);
  EXPECT_EQ(lot->GetDecisionBatch(4), 8);
  EXPECT_FALSE(lot->HasDecisionFor(5));
  lot->RemoveDecision(3);
  EXPECT_FALSE(lot->HasDecisionFor(3));
  lot->ClearDecisions();
  EXPECT_EQ(lot->GetDecisionBatch(4), -1);
}

TEST_F(LotTest, Family_ChildrenInOrder) {
  LotPtr parent = NewLot();
  // SplitCopy does not enter the copy in the parent's family; the child flag, the parent pointer
  // and the list of children are three separate calls.
  LotPtr a(parent->SplitCopy());
  LotPtr b(parent->SplitCopy());
  a->SetChild(true);
  a->SetParent(parent.get());
  parent->AddChild(a.get());
  parent->AddChild(b.get());
  EXPECT_EQ(parent->GetChildren(), (std::vector<Lot*>{a.get(), b.get()}));
  EXPECT_EQ(a->GetParent(), parent.get());
  EXPECT_TRUE(a->IsChild());
  // Only the pointers are dropped. The children belong to the unique_ptrs of this test and live
  // on.
  parent->ClearChildren();
  EXPECT_TRUE(parent->GetChildren().empty());
}

TEST_F(LotTest, RuleAttributeValues_AreReplacedWhole) {
  LotPtr lot = NewLot();
  lot->SetRuleAttributeValues({{1, 0.5}, {2, 1.5}});
  // The new map takes the place of the old one and is not merged into it, so keys 1 and 2 are
  // gone; an empty map clears the values.
  lot->SetRuleAttributeValues({{3, 2.0}});
  EXPECT_EQ(lot->GetRuleAttributeValues(), (std::map<int, double>{{3, 2.0}}));
  lot->SetRuleAttributeValues({});
  EXPECT_TRUE(lot->GetRuleAttributeValues().empty());
}

}  // namespace

}  // namespace lot_test
