/*
 * Spreads each statistics record about a lot's life, from registration and moves to completion,
 * over the collectors that count it. A handler turns the record's ids into names, updates the lot
 * collector, and passes the event on to the product, group, recipe, work-centre, variable,
 * time-window or kanban collectors whose output is on. Several handlers depend on call order,
 * because they read the lot's record either before the lot collector overwrites it or just after
 * it was brought up to date. A split also leaves its place in a store kept here, which the merge
 * takes back and the completion of a lot empties.
 */
#include "stats/LotLifeHandler.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "kernel/Console.h"
#include "model/ModelData.h"
#include "model/Step.h"
#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/KanbanStat.h"
#include "stats/LotInfo.h"
#include "stats/LotStatInfo.h"
#include "stats/ProductInfo.h"
#include "stats/RecipeStat.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/StatRecord.h"
#include "stats/StatUtil.h"
#include "stats/TimeWindowStat.h"
#include "stats/VariableStat.h"
#include "stats/WorkcenterStat.h"

namespace {

// Also the bound for every index into the four-element arrays of value ids, so it must not exceed
// 4; index 3 is the product x group value.
constexpr int kVariables = StatManager::VARIABLE_STAT_COUNT;

// The number of alternatives the lot is sent to at once with the record's
// step, when that is one of several none of which is chosen by rate; else 0.
// The model is built before the run and no longer changes these.
int32_t AlternativesOf(const StatRecord& r) {
  // No alternative step in the record means a move to one step.
  if (r.alt_step_id_ == -1) return 0;
  const ModelData& model = *ModelData::GetInstance();
  const Step* step = model.GetStep(r.alt_step_id_);
  const Step* routeStep = step != nullptr ? step->GetGroupStep() : nullptr;
  if (routeStep == nullptr || !model.IsStepWithoutRateChoice(routeStep)) return 0;
  // A choice among a single sub-step counts as 0, so that the caller treats it as a plain move;
  // three sub-steps give 3.
  const size_t count = routeStep->ViewSubSteps().size();
  return count > 1 ? static_cast<int32_t>(count) : 0;
}

}  // namespace

// ---- Registration and moves

void LotLifeHandler::RegisterLot(const StatRecord& r, bool productChain) {
  // A split-off part is counted under its parent, which registered already.
  if (r.parent_lot_id_ != -1) return;
  // Both times are needed: the lot's record takes the unclamped time as its fab start and the
  // clamped one as the start of its statistics.
  const int64_t clamped = stats_.ClampedTime(r);
  const bool beforeStart = stats_.IsBeforeStart(r);
  const std::string& fabName = stats_.GetName(STAT_NAME_FAB, r.fab_id_);
  const std::string& productName = stats_.GetName(STAT_NAME_PRODUCT, r.product_id_);
  const std::string& groupName = stats_.GetName(STAT_NAME_PRODUCT_GROUP, r.product_group_id_);
  const std::string& group2Name = stats_.GetName(STAT_NAME_PRODUCT_GROUP, r.product_group_2_id_);
  const std::string& lotTypeName = stats_.GetName(STAT_NAME_LOT_TYPE, r.lot_type_id_);

  stats_.GetLotInfo()->InsertLotInfo(
      r.lot_id_, r.lot_type_id_, stats_.GetName(STAT_NAME_LOT, r.lot_name_id_), fabName,
      productName, groupName, group2Name, lotTypeName, r.time_, clamped, r.fab_due_date_,
      r.wafer_qty_, beforeStart, r.mask_layer_, r.lot_weight_);
  if (stats_.IsPeriodOutputOn()) {
    stats_.GetProductInfo()->InsertLot(r.product_id_, r.fab_id_, r.lot_type_id_, productName,
                                       fabName, groupName, group2Name, lotTypeName, r.lot_id_,
                                       r.wafer_qty_, clamped, beforeStart, r.total_mask_layers_,
                                       r.return_product_, r.product_non_option_step_count_,
                                       r.total_raw_process_time_, productChain);
  }
}

// Works in three stages whose order matters. The variable statistics are moved first, while the
// lot's record still names the values it is counted at; then the lot collector files the new step;
// then, at the last of several alternatives, the values that no candidate carries are closed. With
// a lot at value 7 and candidates at 8 and 9, the first record enters it at 8, and the second
// enters it at 9 and closes 7. With candidates at 7 and 9 it stays at 7 and is also entered at 9.
void LotLifeHandler::SetNextEqptGroupInfo(const StatRecord& r) {
  const int32_t root = r.GetRootLotId();
  const int64_t clamped = stats_.ClampedTime(r);
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  LotInfo& lots = *stats_.GetLotInfo();

  // A move to a step of several alternatives comes as one record per
  // alternative, and the lot waits at each. It is entered at every
  // candidate's value and keeps the value it has until the last record
  // shows whether a candidate carries that one too; if one does, the lot
  // leaves it only once it is taken at another value
  // (LotStepHandler::SetAltStepArrivalInfo).
  int32_t alternatives = -1;  // not asked until a value changes; 0: a move to one step
  // Marks the variables whose present value this record does not carry. The marks last for one
  // record, and those of the last candidate are the ones used: if that candidate carries the value
  // itself, there is nothing to close.
  std::array<bool, kVariables> kept{};
  if (const LotStatInfo* lot = lots.GetLotStatInfo(root)) {
    const bool beforeStart = stats_.IsBeforeStart(r);
    for (int i = 0; i < kVariables; ++i) {
      if (!stats_.IsVariableStatOn(i)) continue;
      const int32_t current = lot->stat_var_value_ids_[i];
      // A value the lot keeps is neither closed nor counted again.
      if (current == values[i]) continue;
      // Asked at most once per record, since the answer needs a walk through the model and is the
      // same for each variable.
      if (alternatives == -1) alternatives = AlternativesOf(r);
      // A plain move hands over the old and the new value in one call. At most one of them is -1,
      // as equal values were skipped above.
      if (alternatives == 0) {
        stats_.GetVariableStat(i)->MoveLot(current, values[i], root, r.time_, r.wafer_qty_,
                                           clamped, r.time_, beforeStart);
        continue;
      }
      // A candidate without a value for this variable enters the lot nowhere, but the present
      // value is still marked below, so that it can be closed if no other candidate carries it.
      if (values[i] != -1) {
        stats_.GetVariableStat(i)->InsertLot(values[i], root, r.wafer_qty_, clamped, r.time_,
                                             beforeStart);
      }
      kept[static_cast<size_t>(i)] = current != -1;
    }
  }

  // The parent id goes in as the second lot id, so the step of a split-off part is filed with its
  // parent, the same record a part's variable values were read from above.
  lots.SetNextEqptGroupInfo(r.lot_id_, r.parent_lot_id_, r.eqpt_group_id_, r.step_id_,
                            r.sub_step_id_, LotInfo::StepKeyOf(r), r.recipe_id_, values,
                            r.work_center_id_, r.mask_layer_, TargetNamesOf(r), r.wafer_qty_,
                            clamped, r.step_seq_nr_);
  // 0 is a plain move, settled above. -1 means that no variable changed at this record, so there
  // is no value to close.
  if (alternatives <= 0) return;
  const LotStatInfo* lot = lots.GetLotStatInfo(root);
  // Each alternative's record is filed under its own step: the last one
  // fills the count. A value none of them carries is left at the move, as a
  // move to one step leaves it.
  if (lot == nullptr || lot->pending_steps_.Size() != static_cast<size_t>(alternatives)) return;
  // Reached once per move to several alternatives: with three of them, the calls that leave one
  // and two pending records have returned above.
  for (int i = 0; i < kVariables; ++i) {
    if (!kept[static_cast<size_t>(i)]) continue;
    const int32_t current = lot->stat_var_value_ids_[i];
    bool offered = false;
    // The lists of values are addressed by VALUE_1 plus the variable's index, so their kinds must
    // stay consecutive and in the order of the variables.
    lot->other_places_.ForEach(AltPlaceList::VALUE_1 + i,
                               [&](int32_t valueId) { offered = offered || valueId == current; });
    if (!offered) stats_.GetVariableStat(i)->SetCompletedLot(current, root, r.time_);
  }
}

StepTargetNames LotLifeHandler::TargetNamesOf(const StatRecord& r) const {
  // Every move passes here with a dozen names: the registry's handles are
  // copied, and no name is read.
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  StepTargetNames names;
  names.eqpt_group = stats_.GetNameText(STAT_NAME_EQPT_GROUP, r.eqpt_group_id_);
  names.route = stats_.GetNameText(STAT_NAME_ROUTE, r.route_id_);
  names.step = stats_.GetNameText(STAT_NAME_STEP, r.step_id_);
  names.sub_step = stats_.GetNameText(STAT_NAME_STEP, r.sub_step_id_);
  names.alt_step = stats_.GetNameText(STAT_NAME_STEP, r.alt_step_id_);
  names.recipe = stats_.GetNameText(STAT_NAME_RECIPE, r.recipe_id_);
  // Kept in the order of the value ids, which the lot collector receives beside these names and
  // pairs with them by index.
  for (int i = 0; i < kVariables; ++i)
    names.stat_var_values[static_cast<size_t>(i)] =
        stats_.GetNameText(STAT_NAME_STAT_VARIABLE_VALUE, values[static_cast<size_t>(i)]);
  names.work_center = stats_.GetNameText(STAT_NAME_WORK_CENTER, r.work_center_id_);
  names.stage = stats_.GetNameText(STAT_NAME_STAGE, r.stage_id_);
  return names;
}

// ---- Completion

void LotLifeHandler::SetLotCompleteInfo(const StatRecord& r, bool productChain) {
  LotInfo& lots = *stats_.GetLotInfo();
  // The pointer is used down to the product statistics, so nothing in between may remove the lot.
  // It stays null for an unknown lot, for which the variable and product statistics are skipped.
  const LotStatInfo* lot = lots.GetLotStatInfo(r.lot_id_);
  if (lot != nullptr) {
    // The lot leaves the values it was last counted at.
    for (int i = 0; i < kVariables; ++i) {
      const int32_t current = lot->stat_var_value_ids_[i];
      if (current != -1 && stats_.IsVariableStatOn(i))
        stats_.GetVariableStat(i)->SetCompletedLot(current, r.lot_id_, r.time_);
    }
  }
  // Writes the lot's row, so it has to run while the record still holds the steps and counts that
  // the reset or removal below clears.
  lots.SetLotCompleteInfo(r.lot_id_, r.time_, productChain);
  if (lot != nullptr && stats_.IsPeriodOutputOn()) {
    stats_.GetProductInfo()->InsertLotCompletedInfo(r.fab_id_, r.product_id_, lot->lot_type_id_,
                                                    *lot, r.time_, productChain);
  }
  // Last: the product statistics read the record this ends.
  if (productChain) {
    lots.ResetLotStatInfo(r.lot_id_);
  } else {
    lots.RemoveLot(r.lot_id_);
    // Places of parts that were never merged would otherwise keep their slots, and a later lot
    // under the same id would take them for its own.
    ForgetSplitPlaces(r.lot_id_);
  }
}

// ---- Holds and scrap

void LotLifeHandler::SetStartHoldInfo(const StatRecord& r) {
  const int32_t root = r.GetRootLotId();
  const int64_t clamped = stats_.ClampedTime(r);
  LotInfo& lots = *stats_.GetLotInfo();
  // The lot collector is told whatever outputs are on; the product statistics below depend on the
  // period output.
  lots.SetStartHoldInfo(r.lot_id_, r.parent_lot_id_, LotInfo::StepKeyOf(r), clamped);
  if (!stats_.IsPeriodOutputOn()) return;
  // The lot type comes from the lot's own record, found under the root id, so a lot that is not
  // registered adds nothing to the product statistics.
  if (const LotStatInfo* lot = lots.GetLotStatInfo(root)) {
    stats_.GetProductInfo()->InsertStartHoldInfo(r.fab_id_, r.product_id_, lot->lot_type_id_, root,
                                                 clamped);
  }
}

void LotLifeHandler::SetEndHoldInfo(const StatRecord& r) {
  const int32_t root = r.GetRootLotId();
  const int64_t clamped = stats_.ClampedTime(r);
  LotInfo& lots = *stats_.GetLotInfo();
  lots.SetEndHoldInfo(r.lot_id_, r.parent_lot_id_, LotInfo::StepKeyOf(r), clamped);
  // The group hears of a hold here, at its end; SetStartHoldInfo makes no such call.
  if (stats_.IsEqptOutputOn())
    stats_.GetEqptGroupStat()->SetEndHoldLotTime(r.eqpt_group_id_, root, clamped);
  if (!stats_.IsPeriodOutputOn()) return;
  if (const LotStatInfo* lot = lots.GetLotStatInfo(root)) {
    stats_.GetProductInfo()->InsertEndHoldInfo(r.fab_id_, r.product_id_, lot->lot_type_id_, root,
                                               clamped);
  }
}

void LotLifeHandler::SetScrappedLotInfo(const StatRecord& r) {
  // In a scrap record the wafer count is the number scrapped, not the number left. A negative
  // count is dropped before it reaches a collector, while 0 passes through.
  const int32_t scrapped = r.wafer_qty_;
  if (scrapped < 0) return;
  LotInfo& lots = *stats_.GetLotInfo();
  // Comes first, because the wafer count read further down must already reflect this scrap.
  lots.SetScrappedLotInfo(r.lot_id_, scrapped, r.time_);

  if (stats_.IsEqptOutputOn()) {
    stats_.GetEqptStat()->AddScrappedLot(r.eqpt_id_, scrapped);
    stats_.GetEqptGroupStat()->SetScrappedLot(r.eqpt_group_id_, scrapped);
  }
  if (stats_.IsPeriodOutputOn()) {
    if (const LotStatInfo* lot = lots.GetLotStatInfo(r.lot_id_)) {
      stats_.GetProductInfo()->SetScrappedLotInfo(r.fab_id_, r.product_id_, lot->lot_type_id_,
                                                  r.lot_id_, scrapped, r.time_);
    }
  }
  // Whether the lot has any wafer left: a collector may hold the lot with
  // other wafers than the scrap names (the sample of a sampled step).
  const LotStatInfo* lot = lots.GetLotStatInfo(r.lot_id_);
  // Stays false for a scrap of 0, even when the lot already stands at 0 wafers, and for a lot that
  // is not registered.
  const bool emptied = scrapped > 0 && lot != nullptr && lot->curr_wafer_qty_ == 0;
  if (stats_.IsWorkcenterOutputOn()) {
    stats_.GetWorkcenterStat()->SetScrappedLot(r.work_center_id_, r.lot_id_, scrapped, r.time_,
                                               emptied);
  }
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  for (int i = 0; i < kVariables; ++i) {
    // The scrap is booked at the values the record names, not at those in the lot's record; -1 is
    // a variable without a value at this step.
    if (values[i] != -1 && stats_.IsVariableStatOn(i)) {
      stats_.GetVariableStat(i)->SetScrappedLotInfo(values[i], r.lot_id_, scrapped, r.time_,
                                                    emptied);
    }
  }
}

// ---- Splits and merges

void LotLifeHandler::SetSplitLotInfo(const StatRecord& r) {
  // The part's record is filed under the step it is split off at, the key SetMergeLotInfo looks
  // under first if the merge happens at that same step.
  stats_.GetLotInfo()->SetSplitLotInfo(r.lot_id_, r.parent_lot_id_, LotInfo::StepKeyOf(r),
                                       r.wafer_qty_);
  if (stats_.IsEqptOutputOn())
    stats_.GetEqptGroupStat()->SetSplitLot(r.eqpt_group_id_, r.lot_id_, r.wafer_qty_, r.time_);
  if (stats_.IsRecipeOutputOn()) {
    stats_.GetRecipeStat()->UpdateSplitLotInfo(r.recipe_id_, r.fab_id_, r.lot_id_, r.wafer_qty_,
                                               r.time_);
  }
  if (stats_.IsWorkcenterOutputOn()) {
    stats_.GetWorkcenterStat()->SetSplitLot(r.work_center_id_, r.lot_id_, r.wafer_qty_,
                                            r.time_);
  }
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  for (int i = 0; i < kVariables; ++i) {
    if (values[i] != -1 && stats_.IsVariableStatOn(i))
      stats_.GetVariableStat(i)->SetPartialLot(values[i], r.lot_id_, r.wafer_qty_, r.time_);
  }
  // Remembered whatever outputs are on. SetMergeLotInfo compares this place with that of the merge
  // to tell a merge on the spot from one elsewhere. The -1 is the link to an older place, which is
  // filled in when the place is stored.
  RememberSplitPlace(r.lot_id_, {r.recipe_id_, r.fab_id_, r.work_center_id_, -1, values});
}

// The part is first brought to the merge step in the recipe, work-centre and variable statistics,
// then the lot's record follows. The variable statistics must come before the lot collector, as
// they need the value the lot was counted at until now. The group has no remembered place and is
// always told at the record's own group.
void LotLifeHandler::SetMergeLotInfo(const StatRecord& r) {
  if (stats_.IsEqptOutputOn())
    stats_.GetEqptGroupStat()->SetMergeLot(r.eqpt_group_id_, r.lot_id_, r.wafer_qty_, r.time_);
  // The part waits where it was split off; without a remembered place, where
  // the record is.
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  // Filled from the record first, because TakeSplitPlace leaves it untouched when the lot has no
  // place. The comparisons below then find equal ids and take the branch of a merge on the spot,
  // so the result of the call need not be checked.
  SplitPlace parked{r.recipe_id_, r.fab_id_, r.work_center_id_, -1, values};
  TakeSplitPlace(r.lot_id_, &parked);
  if (stats_.IsRecipeOutputOn()) {
    RecipeStat& recipes = *stats_.GetRecipeStat();
    // Recipe and fab have to match together. A part split off at recipe 4 and merged at recipe 9
    // is sent from 4 to 9, and so is one that keeps its recipe but changes the fab.
    if (parked.recipe_id == r.recipe_id_ && parked.fab_id == r.fab_id_) {
      recipes.UpdateTriggerParentLotInfo(r.recipe_id_, r.fab_id_, r.lot_id_, r.wafer_qty_,
                                         r.time_);
    } else {
      recipes.SendSplitPart(parked.recipe_id, parked.fab_id, r.recipe_id_, r.fab_id_,
                            stats_.GetName(STAT_NAME_RECIPE, r.recipe_id_),
                            stats_.GetName(STAT_NAME_FAB, r.fab_id_),
                            stats_.GetName(STAT_NAME_WORK_CENTER, r.work_center_id_), r.lot_id_,
                            r.wafer_qty_, r.time_);
    }
  }
  if (stats_.IsWorkcenterOutputOn()) {
    WorkcenterStat& centers = *stats_.GetWorkcenterStat();
    // Decided apart from the recipe: a part may change its recipe and stay at its work centre, or
    // the other way round.
    if (parked.work_center_id == r.work_center_id_) {
      centers.SetMergeLot(r.work_center_id_, r.lot_id_, r.wafer_qty_, r.time_);
    } else {
      centers.SendSplitPart(parked.work_center_id, r.work_center_id_, r.lot_id_, r.wafer_qty_,
                            r.time_, stats_.GetName(STAT_NAME_WORK_CENTER, r.work_center_id_));
    }
  }
  LotInfo& lots = *stats_.GetLotInfo();
  if (const LotStatInfo* lot = lots.GetLotStatInfo(r.lot_id_)) {
    for (int i = 0; i < kVariables; ++i) {
      if (!stats_.IsVariableStatOn(i)) continue;
      VariableStat& variable = *stats_.GetVariableStat(i);
      const int32_t current = lot->stat_var_value_ids_[i];
      // Two different wafer groups are moved here. For a lot counted at value 5, with its part
      // parked at 3 and the merge step at 8, the lot is closed at 5 and the part is sent from 3 to
      // 8. A lot already counted at 8 is not closed, as it stays there.
      if (current != -1 && current != values[i])
        variable.SetCompletedLot(current, r.lot_id_, r.time_);
      variable.SendSplitPart(parked.stat_var_value_ids[static_cast<size_t>(i)], values[i],
                             r.lot_id_, r.wafer_qty_, r.time_);
    }
  }
  // From here on the lot's own record is rewritten, so an unknown lot has nothing left to do.
  if (lots.GetLotStatInfo(r.lot_id_) == nullptr) return;
  const int32_t key = LotInfo::StepKeyOf(r);
  // The split-off record is dropped before the lot is sent on, so the wafers are not held by the
  // old part and the new step at once.
  lots.SetMergeLotInfo(r.lot_id_, key, r.wafer_qty_);
  // The lot goes to the merge step without travel; neither a move nor an
  // arrival record follows.
  const int64_t clamped = stats_.ClampedTime(r);
  // The second lot id is -1, so the records are those of the lot itself. Move and arrival get the
  // same clamped time, which makes the travel between them zero.
  lots.SetNextEqptGroupInfo(r.lot_id_, -1, r.eqpt_group_id_, r.step_id_, r.sub_step_id_, key,
                            r.recipe_id_, values, r.work_center_id_,
                            r.mask_layer_, TargetNamesOf(r), r.wafer_qty_, clamped,
                            r.step_seq_nr_);
  lots.SetArrivalInfo(r.lot_id_, -1, key, stats_.GetName(STAT_NAME_STEP, r.step_id_),
                      stats_.GetName(STAT_NAME_STEP, r.sub_step_id_),
                      stats_.GetName(STAT_NAME_STEP, r.alt_step_id_), clamped);
}

// Keeps the places of a lot as a chain through a shared vector, newest first, and reuses freed
// slots before the vector grows. If a lot splits twice into slots 0 and 1, slot 1 has older 0,
// slot 0 has older -1, and the map points at 1.
void LotLifeHandler::RememberSplitPlace(int32_t lotId, const SplitPlace& place) {
  int32_t at;
  if (free_split_places_.empty()) {
    at = static_cast<int32_t>(split_places_.size());
    split_places_.push_back(place);
  } else {
    at = free_split_places_.back();
    free_split_places_.pop_back();
    split_places_[static_cast<size_t>(at)] = place;
  }
  // Looked up before Put replaces the entry, else the new place would link to itself. Whatever
  // link the caller put into the place is overwritten here.
  const int32_t* newest = newest_split_places_.Find(lotId);
  split_places_[static_cast<size_t>(at)].older = newest != nullptr ? *newest : -1;
  newest_split_places_.Put(lotId, at);
}

// Takes the newest place first, so nested splits are undone in reverse order. Returns false and
// leaves the output as it was when the lot has none.
bool LotLifeHandler::TakeSplitPlace(int32_t lotId, SplitPlace* place) {
  const int32_t* newest = newest_split_places_.Find(lotId);
  if (newest == nullptr) return false;
  // Copied out of the map, since Put or Erase below changes the entry the pointer refers to, and
  // the slot to be freed would be lost.
  const int32_t at = *newest;
  *place = split_places_[static_cast<size_t>(at)];
  // The link is followed from the copy. Removing the entry with the last place is what makes the
  // next call return false.
  if (place->older != -1)
    newest_split_places_.Put(lotId, place->older);
  else
    newest_split_places_.Erase(lotId);
  // From now on the slot may be reused, so the link in the caller's copy must not be followed any
  // more.
  free_split_places_.push_back(at);
  return true;
}

// Ends because each successful call shortens the lot's chain by one; the places themselves are
// discarded.
void LotLifeHandler::ForgetSplitPlaces(int32_t lotId) {
  SplitPlace place;
  while (TakeSplitPlace(lotId, &place)) {
  }
}

// Makes a new lot of the wafers instead of a part that merges again, so no split place is
// remembered.
void LotLifeHandler::SetPermanentSplitInfo(const StatRecord& r) {
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  // The return type is spelled out to pass the reference on; a deduced one would copy the string
  // at each call.
  auto name = [this](int32_t kind, int32_t id) -> const std::string& {
    return stats_.GetName(kind, id);
  };
  LotInfo& lots = *stats_.GetLotInfo();
  // Has to come first: it registers the new lot, and the product statistics below read the lot
  // type from that record.
  lots.SetPermanentSplitInfo(
      r.lot_id_, r.parent_lot_id_, r.eqpt_group_id_, r.step_id_, r.sub_step_id_, r.alt_step_id_,
      r.recipe_id_, name(STAT_NAME_EQPT_GROUP, r.eqpt_group_id_),
      name(STAT_NAME_ROUTE, r.route_id_), name(STAT_NAME_STEP, r.step_id_),
      name(STAT_NAME_STEP, r.sub_step_id_), name(STAT_NAME_STEP, r.alt_step_id_),
      name(STAT_NAME_RECIPE, r.recipe_id_), name(STAT_NAME_STAT_VARIABLE_VALUE, values[0]),
      name(STAT_NAME_STAT_VARIABLE_VALUE, values[1]),
      name(STAT_NAME_STAT_VARIABLE_VALUE, values[2]),
      name(STAT_NAME_STAT_VARIABLE_VALUE, values[3]),
      name(STAT_NAME_WORK_CENTER, r.work_center_id_), r.wafer_qty_, r.time_, LotInfo::StepKeyOf(r));
  if (stats_.IsPeriodOutputOn()) {
    if (const LotStatInfo* lot = lots.GetLotStatInfo(r.lot_id_)) {
      stats_.GetProductInfo()->InsertLotParmanentSplitInfo(r.product_id_, r.fab_id_,
                                                           lot->lot_type_id_, r.parent_lot_id_,
                                                           r.lot_id_, r.wafer_qty_, r.time_);
    }
  }
  // The variable statistics get both ids in one call, unlike the group, recipe and work centre,
  // which here are told about the parent alone.
  for (int i = 0; i < kVariables; ++i) {
    if (values[i] != -1 && stats_.IsVariableStatOn(i)) {
      stats_.GetVariableStat(i)->SetSplitLot(values[i], r.lot_id_, r.parent_lot_id_, r.wafer_qty_,
                                             r.time_);
    }
  }
  // The new lot arrives at the step as a lot of its own: its wafers leave
  // the parent at the group, the recipe and the work centre first.
  const bool beforeStart = stats_.IsBeforeStart(r);
  if (stats_.IsEqptOutputOn()) {
    stats_.GetEqptGroupStat()->SplitOffWafers(r.eqpt_group_id_, r.parent_lot_id_, r.wafer_qty_,
                                              r.time_, beforeStart);
  }
  if (stats_.IsRecipeOutputOn()) {
    stats_.GetRecipeStat()->SplitOffWafers(r.recipe_id_, r.fab_id_, r.parent_lot_id_,
                                           r.wafer_qty_, r.time_, beforeStart);
  }
  if (stats_.IsWorkcenterOutputOn()) {
    stats_.GetWorkcenterStat()->SplitOffWafers(r.work_center_id_, r.parent_lot_id_, r.wafer_qty_,
                                               r.time_, beforeStart);
  }
}

// ---- Time windows

void LotLifeHandler::SetStartTimeWindowInfo(const StatRecord& r) {
  if (r.time_window_id_ == -1) return;
  // Takes the unclamped time, because the window lasts from its real opening; a clamped time that
  // differs would shift the expiry shown in the lot event rows.
  stats_.GetLotInfo()->SetStartTimeWindowMvout(r.lot_id_, r.time_window_id_, r.step_id_,
                                               r.sub_step_id_, r.time_, r.tw_constraint_);
  if (stats_.IsTimeWindowOutputOn()) {
    // Gets the unclamped and the clamped time, and whether the record lies before the start of the
    // statistics.
    stats_.GetTimeWindowStat()->SetStartTimeWindowLot(r.time_window_id_, r.lot_id_, r.wafer_qty_,
                                                      r.time_, stats_.ClampedTime(r),
                                                      stats_.IsBeforeStart(r));
  }
}

void LotLifeHandler::SetEndTimeWindowInfo(const StatRecord& r) {
  if (r.time_window_id_ == -1) return;
  // Told even while the time-window output is off, since the lot event rows show the windows a lot
  // still has open.
  stats_.GetLotInfo()->MarkTimeWindowMvout(r.lot_id_, r.time_window_id_);
  if (stats_.IsTimeWindowOutputOn())
    stats_.GetTimeWindowStat()->SetEndTimeWindowLot(r.time_window_id_, r.lot_id_, r.time_);
}

void LotLifeHandler::SetExceedTimeLot(const StatRecord& r) {
  // Concerns the time-window statistics alone: the lot's record is not touched, so the window
  // stays open there until SetEndTimeWindowInfo closes it.
  if (r.time_window_id_ == -1 || !stats_.IsTimeWindowOutputOn()) return;
  stats_.GetTimeWindowStat()->SetExceedTimeLot(r.time_window_id_, r.lot_id_);
}

// Like an exceeded window, this leaves the windows in the lot's record as they are.
void LotLifeHandler::SetTriggerLotTime(const StatRecord& r) {
  if (r.time_window_id_ == -1 || !stats_.IsTimeWindowOutputOn()) return;
  stats_.GetTimeWindowStat()->SetTriggerLotTime(r.time_window_id_, r.lot_id_);
}

// ---- Kanbans

void LotLifeHandler::SetConsumeKanban(const StatRecord& r) {
  if (r.kanban_id_ == -1) return;
  const std::string& name = stats_.GetName(STAT_NAME_KANBAN, r.kanban_id_);
  // The lot keeps its list of kanbans whatever the kanban output is set to; just the kanban's own
  // statistics depend on that switch.
  stats_.GetLotInfo()->AddKanban(r.lot_id_, name);
  if (stats_.IsKanbanOutputOn()) stats_.GetKanbanStat()->SetConsumeKanban(r.kanban_id_, name);
}

void LotLifeHandler::SetReleaseKanban(const StatRecord& r) {
  if (r.kanban_id_ == -1) return;
  // The lot's list is searched by name, so this must be the same registry name that
  // SetConsumeKanban added; the kanban statistics go by id.
  stats_.GetLotInfo()->SetReleaseKanban(r.lot_id_, stats_.GetName(STAT_NAME_KANBAN, r.kanban_id_));
  if (stats_.IsKanbanOutputOn()) stats_.GetKanbanStat()->SetReleaseKanban(r.kanban_id_);
}
