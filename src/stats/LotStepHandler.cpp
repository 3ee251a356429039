#include "stats/LotStepHandler.h"

#include <array>
#include <string>

#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/LotInfo.h"
#include "stats/LotStatInfo.h"
#include "stats/ProductInfo.h"
#include "stats/RecipeStat.h"
#include "stats/StatManager.h"
#include "stats/StatNameKind.h"
#include "stats/StatRecord.h"
#include "stats/StatUtil.h"
#include "stats/VariableStat.h"
#include "stats/WorkcenterStat.h"

// ---- Queue

void LotStepHandler::SetArrivalInfo(const StatRecord& r) {
  const int32_t root = r.GetRootLotId();
  // The lot's places at the recipe and the work centre miss: asked for now,
  // they arrive while the lot and group records are handled. The drain asked
  // for the recipe's line records ahead.
  if (stats_.IsRecipeOutputOn()) stats_.GetRecipeStat()->PrefetchArrival(r.recipe_id_, root);
  if (stats_.IsWorkcenterOutputOn()) stats_.GetWorkcenterStat()->PrefetchLot(root);
  const int64_t clamped = stats_.ClampedTime(r);
  const bool beforeStart = stats_.IsBeforeStart(r);

  stats_.GetLotInfo()->SetArrivalInfo(r.lot_id_, r.parent_lot_id_, LotInfo::StepKeyOf(r),
                                      stats_.GetName(STAT_NAME_STEP, r.step_id_),
                                      stats_.GetName(STAT_NAME_STEP, r.sub_step_id_),
                                      stats_.GetName(STAT_NAME_STEP, r.alt_step_id_), clamped);

  if (stats_.IsEqptOutputOn()) {
    stats_.GetEqptGroupStat()->AddLot(r.eqpt_group_id_, root, r.wafer_qty_, r.time_, clamped,
                                      beforeStart);
  }
  // Every lot arrival passes here: the names are read only for the outputs
  // that print them.
  const bool recipes = stats_.IsRecipeOutputOn();
  const bool workCenters = stats_.IsWorkcenterOutputOn();
  if (!recipes && !workCenters) return;
  const std::string& workCenterName = stats_.GetName(STAT_NAME_WORK_CENTER, r.work_center_id_);
  if (recipes) {
    stats_.GetRecipeStat()->InsertLot(r.recipe_id_, r.fab_id_,
                                      stats_.GetName(STAT_NAME_RECIPE, r.recipe_id_),
                                      stats_.GetName(STAT_NAME_FAB, r.fab_id_), workCenterName,
                                      root, clamped, r.wafer_qty_, beforeStart);
  }
  if (workCenters) {
    stats_.GetWorkcenterStat()->InsertLot(r.work_center_id_, root, r.wafer_qty_, clamped, r.time_,
                                          beforeStart, workCenterName);
  }
}

void LotStepHandler::SetAltStepArrivalInfo(const StatRecord& r) {
  const int32_t root = r.GetRootLotId();
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  LotInfo& lots = *stats_.GetLotInfo();

  LotStatInfo* lot = lots.GetLotStatInfo(root);
  // The lot starts at the values it was not at before. Its places there
  // miss: asked for now, they arrive while the lot and equipment records
  // are handled, and the starts come after those (the collectors share
  // nothing, so the order does not show).
  std::array<bool, StatManager::VARIABLE_STAT_COUNT> starts{};
  // A lot sent to several alternatives at once, one of which has the value
  // it had, kept that value: taken at one of another value, it leaves it
  // now. (Otherwise it left the value at the move, and nothing is found
  // there now.)
  std::array<int32_t, StatManager::VARIABLE_STAT_COUNT> leaves;
  leaves.fill(-1);
  if (lot != nullptr) {
    for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i) {
      const int32_t current = lot->stat_var_value_ids_[i];
      if (!stats_.IsVariableStatOn(i) || values[i] == current) continue;
      if (r.alt_step_id_ != -1) leaves[i] = current;
      if (values[i] == -1) continue;
      starts[i] = true;
      stats_.GetVariableStat(i)->PrefetchLot(root);
    }
  }
  lots.SetAltStepArrivalInfo(r.lot_id_, r.parent_lot_id_, r.eqpt_group_id_, r.recipe_id_,
                             LotInfo::StepKeyOf(r), values, r.work_center_id_, r.wafer_qty_,
                             r.time_);
  if (lot != nullptr) {
    // A lot held at its step queued from the end of the hold.
    int64_t queueStart = r.time_;
    // The stay at the value left ended with the move-out, where the stay at
    // the new one began.
    int64_t moveOut = r.time_;
    if (const StepStatInfo* step = lot->curstepinfo_) {
      queueStart = step->hold_end_time_ != 0 ? step->hold_end_time_ : step->arrival_time_;
      if (step->moveoutpreoptime_ != 0) moveOut = step->moveoutpreoptime_;
    }
    if (stats_.IsEqptOutputOn()) {
      stats_.GetEqptStat()->SetEndLotQueueForMachTime(r.eqpt_id_, root, r.batch_id_, queueStart,
                                                      stats_.ClampedTime(r));
    }
    for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i) {
      if (leaves[i] != -1) stats_.GetVariableStat(i)->SetCompletedLot(leaves[i], root, moveOut);
      if (starts[i]) stats_.GetVariableStat(i)->SetStartedLot(values[i], root);
    }
    RemoveAltLotInfo(*lot, r.time_, r.fab_id_);
  }
  stats_.NoteLastEventTime(r);
}

void LotStepHandler::RemoveAltLotInfo(LotStatInfo& lot, int64_t time, int32_t fabId) {
  const int32_t lotId = lot.lot_id_;
  AltPlaceList& others = lot.other_places_;
  if (others.Empty()) return;
  if (stats_.IsEqptOutputOn()) {
    others.ForEach(AltPlaceList::EQPT_GROUP, [&](int32_t groupId) {
      stats_.GetEqptGroupStat()->RemoveLot(groupId, lotId, time);
    });
  }
  for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i) {
    if (!stats_.IsVariableStatOn(i)) continue;
    others.ForEach(AltPlaceList::VALUE_1 + i, [&](int32_t valueId) {
      stats_.GetVariableStat(i)->RemoveLot(valueId, lotId, time);
    });
  }
  if (stats_.IsRecipeOutputOn()) {
    others.ForEach(AltPlaceList::RECIPE, [&](int32_t recipeId) {
      stats_.GetRecipeStat()->RemoveAltLotInfo(recipeId, fabId, lotId, time);
    });
  }
  if (stats_.IsWorkcenterOutputOn()) {
    others.ForEach(AltPlaceList::WORK_CENTER, [&](int32_t workCenterId) {
      stats_.GetWorkcenterStat()->RemoveLot(workCenterId, lotId, time);
    });
  }
  others.Clear();
}

// ---- Load

void LotStepHandler::SetStartLoadTime(const StatRecord& r) {
  // The lot's place at the work centre, the equipment's slot there and the
  // recipe's index slot (which the process start reads) were asked for by
  // the drain, records ahead.
  LotInfo& lots = *stats_.GetLotInfo();
  lots.SetStartLoadTime(r.lot_id_, r.time_);
  const LotStatInfo* lot = lots.GetLotStatInfo(r.lot_id_);
  const StepStatInfo* step = lot != nullptr ? lot->curstepinfo_ : nullptr;
  if (stats_.IsEqptOutputOn()) {
    const StatChamberIds chambers = r.GetChambers();
    const int64_t clamped = stats_.ClampedTime(r);
    stats_.GetEqptStat()->SetStartLoadTime(r.eqpt_id_, r.lot_id_, r.batch_id_, r.wafer_qty_,
                                           chambers, clamped, r.recipe_id_,
                                           stats_.IsBeforeStart(r));
    // The group's queue runs from the lot's own arrival, not raised to the
    // statistics start, so it ends at the lot's own load start too: a lot
    // loading before the start queued until then, not until the start.
    stats_.GetEqptGroupStat()->SetStartLoadedTime(r.eqpt_group_id_, r.lot_id_, r.wafer_qty_,
                                                  r.time_,
                                                  step != nullptr ? step->travel_time_ : 0);
  }
  if (stats_.IsWorkcenterOutputOn()) {
    stats_.GetWorkcenterStat()->SetStartLoadTime(r.work_center_id_, r.eqpt_id_, r.lot_id_,
                                                 stats_.GetName(STAT_NAME_EQUIPMENT, r.eqpt_id_),
                                                 step != nullptr ? step->hold_time_ : 0,
                                                 r.wafer_qty_, r.time_);
  }
}

void LotStepHandler::SetCompleteLoadTime(const StatRecord& r) {
  stats_.NoteLastEventTime(r);
  stats_.GetLotInfo()->SetCompleteLoadTime(r.lot_id_, r.time_);
  if (stats_.IsEqptOutputOn())
    stats_.GetEqptStat()->SetCompleteLoadTime(r.eqpt_id_, r.lot_id_, r.batch_id_, r.time_);
}

// ---- Process

void LotStepHandler::SetStartProcessInfo(const StatRecord& r) {
  // The recipe's index slot was asked for by the drain at the load start and
  // again records ahead of this one.
  const int64_t clamped = stats_.ClampedTime(r);
  const std::string& eqptName = stats_.GetName(STAT_NAME_EQUIPMENT, r.eqpt_id_);
  stats_.GetLotInfo()->SetStartProcessInfo(
      r.lot_id_, stats_.GetNameText(STAT_NAME_EQUIPMENT, r.eqpt_id_),
      stats_.GetNameText(STAT_NAME_RETICLE, r.reticle_id_), clamped, r.dispatch_filter_);
  if (stats_.IsEqptOutputOn()) {
    const StatChamberIds chambers = r.GetChambers();
    stats_.GetEqptStat()->SetStartProcessLotInfo(r.eqpt_id_, r.lot_id_, r.batch_id_, r.recipe_id_,
                                                 chambers, clamped, false, r.thp_, r.wafer_qty_,
                                                 r.batch_wl_type_, r.max_lot_in_batch_);
    stats_.GetEqptGroupStat()->SetCompletedLoadTime(r.eqpt_group_id_, r.lot_id_, r.wafer_qty_,
                                                    clamped, false,
                                                    stats_.IsBeforeStart(r));
  }
  if (stats_.IsRecipeOutputOn()) {
    stats_.GetRecipeStat()->SetStartProcessInfo(
        r.recipe_id_, r.eqpt_id_, r.eqpt_group_id_, r.fab_id_,
        stats_.GetName(STAT_NAME_RECIPE, r.recipe_id_), eqptName,
        stats_.GetName(STAT_NAME_EQPT_GROUP, r.eqpt_group_id_),
        stats_.GetName(STAT_NAME_FAB, r.fab_id_), r.batch_id_);
  }
}

void LotStepHandler::SetPartialCompleteLot(const StatRecord& r) {
  stats_.GetLotInfo()->SetPartialCompleteInfo(r.lot_id_, r.time_);
  if (!stats_.IsEqptOutputOn()) return;
  const StatChamberIds chambers = r.GetChambers();
  stats_.GetEqptStat()->SetPartialCompleteLot(r.eqpt_id_, r.lot_id_, r.batch_id_, r.wafer_qty_,
                                              chambers, r.time_, r.thp_);
  stats_.GetEqptGroupStat()->SetPartialCompleteLot(r.eqpt_group_id_, r.lot_id_, r.time_);
}

void LotStepHandler::SetCompleteIntervalTime(const StatRecord& r) {
  if (stats_.IsEqptOutputOn()) {
    stats_.GetEqptGroupStat()->SetCompleteIntervalTime(r.eqpt_group_id_, r.lot_id_, r.time_);
    stats_.GetEqptStat()->SetCompleteIntervalTime(r.eqpt_id_, r.lot_id_, r.time_);
  }
  stats_.GetLotInfo()->SetCompleteIntervalTime(r.lot_id_, r.time_);
}

void LotStepHandler::SetCompleteProcessTime(const StatRecord& r) {
  stats_.GetLotInfo()->SetCompleteProcessTime(r.lot_id_, r.time_);
  if (stats_.IsEqptOutputOn()) {
    const StatChamberIds chambers = r.GetChambers();
    stats_.GetEqptStat()->SetCompleteProcessLotInfo(r.eqpt_id_, r.lot_id_, chambers, r.time_,
                                                    r.thp_, r.wafer_qty_);
    stats_.GetEqptGroupStat()->SetCompletedLoadTime(r.eqpt_group_id_, r.lot_id_, r.wafer_qty_,
                                                    r.time_, true, false);
  }
  stats_.NoteLastEventTime(r);
}

// ---- Unload

void LotStepHandler::SetStartUnloadTime(const StatRecord& r) {
  // The unload's end follows, often after other records, and reads the
  // lot's place at the recipe last, after its other asks have filled the
  // queue of misses: asked for now, the place is in the cache by then.
  if (stats_.IsRecipeOutputOn()) stats_.GetRecipeStat()->PrefetchLotPlace(r.lot_id_);
  stats_.GetLotInfo()->SetStartUnloadTime(r.lot_id_, r.time_);
  if (stats_.IsEqptOutputOn())
    stats_.GetEqptStat()->SetStartUnloadTime(r.eqpt_id_, r.lot_id_, r.batch_id_, r.time_);
}

void LotStepHandler::SetCompleteUnloadInfo(const StatRecord& r) {
  // The variables', the work centre's and the recipe's lookups below miss on
  // the lot's places, the values' counts, the equipment's figures, the
  // recipe and its index slot: asked for now, they arrive together while
  // the lot and equipment records are handled.
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i) {
    if (values[i] != -1 && stats_.IsVariableStatOn(i))
      stats_.GetVariableStat(i)->PrefetchStepEnd(values[i], r.lot_id_);
  }
  if (stats_.IsWorkcenterOutputOn())
    stats_.GetWorkcenterStat()->PrefetchCompletion(r.work_center_id_, r.eqpt_id_, r.lot_id_);
  if (stats_.IsRecipeOutputOn())
    stats_.GetRecipeStat()->PrefetchUnload(r.recipe_id_, r.eqpt_id_, r.fab_id_);
  LotInfo& lots = *stats_.GetLotInfo();
  lots.SetCompleteUnLoadTime(r.lot_id_, stats_.GetName(STAT_NAME_STEP, r.step_id_), r.time_,
                             r.mask_layer_);
  if (stats_.IsEqptOutputOn()) {
    stats_.GetEqptStat()->SetEndMachBusyTime(r.eqpt_id_, r.lot_id_, r.batch_id_, r.wafer_qty_,
                                             r.time_);
    stats_.GetEqptGroupStat()->SetCompletedLot(r.eqpt_group_id_, r.lot_id_, r.wafer_qty_,
                                               r.time_);
  }

  // The newest samples are the step just closed.
  int64_t queueTime = 0;
  int64_t processTime = 0;
  int64_t stepCycleTime = 0;
  int64_t intervalTime = 0;
  if (const LotStatInfo* lot = lots.GetLotStatInfo(r.lot_id_)) {
    queueTime = lot->queue_samples_.Last();
    processTime = lot->process_samples_.Last();
    stepCycleTime = lot->step_cycle_samples_.Last();
    intervalTime = lot->interval_samples_.Last();
  }

  for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i) {
    if (values[i] == -1 || !stats_.IsVariableStatOn(i)) continue;
    stats_.GetVariableStat(i)->SetCompleteProcessInfo(values[i], r.lot_id_, r.time_, queueTime,
                                                      processTime, r.sps_main_flag_);
  }
  if (stats_.IsRecipeOutputOn()) {
    stats_.GetRecipeStat()->SetLotCompleteUnloadTime(
        r.recipe_id_, r.eqpt_id_, r.eqpt_group_id_, r.batch_id_, r.fab_id_, queueTime, processTime,
        stepCycleTime, intervalTime, r.wafer_qty_, r.lot_id_, r.time_);
  }
  if (stats_.IsWorkcenterOutputOn()) {
    stats_.GetWorkcenterStat()->SetCompletedLotInfo(r.work_center_id_, r.eqpt_id_, r.lot_id_,
                                                    r.time_, queueTime, processTime, r.wafer_qty_,
                                                    r.sps_main_flag_, r.optional_step_);
  }
  if (stats_.IsPeriodOutputOn()) {
    stats_.GetProductInfo()->InsertLotCompletedStep(
        r.fab_id_, r.product_id_, r.lot_type_id_, r.wafer_qty_,
        r.optional_step_ || !r.sps_main_flag_, r.is_litho_flag_);
  }
}

// ---- Rejoin, skip, rework

void LotStepHandler::SetRejoinQueueInfo(const StatRecord& r) {
  stats_.ClearLastEventTime(r);
  stats_.GetLotInfo()->SetRejoinQueueInfo(r.lot_id_, LotInfo::StepKeyOf(r), r.time_);
}

void LotStepHandler::SetSkipStepInfo(const StatRecord& r) {
  stats_.GetLotInfo()->SetSkipStepInfo(r.lot_id_);
  const std::array<int32_t, 4> values = r.GetStatVarValueIds();
  for (int i = 0; i < StatManager::VARIABLE_STAT_COUNT; ++i) {
    if (values[i] != -1 && stats_.IsVariableStatOn(i))
      stats_.GetVariableStat(i)->AddSkippedLot(values[i], r.wafer_qty_);
  }
}

void LotStepHandler::SetReworkInfo(const StatRecord& r) {
  stats_.GetLotInfo()->SetReworkInfo(r.lot_id_);
}

void LotStepHandler::SetCompleteReworkStepInfo(const StatRecord& r) {
  // Only a lot of its own counts a completed rework step; a split-off part's
  // record changes nothing.
  if (r.parent_lot_id_ == -1) stats_.GetLotInfo()->SetCompleteReworkStepInfo(r.lot_id_);
}
