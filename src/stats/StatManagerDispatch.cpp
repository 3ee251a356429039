// StatManager: the record dispatch. Every record maps to one action; the
// action runs its handler and, for a lot's start, update and end, the
// rolling and stage follow-ups, rolling first. The dispatch keeps no state
// of its own beyond the manager's period clocks.

#include <array>

#include "stats/EqptGroupStat.h"
#include "stats/EqptStat.h"
#include "stats/LotInfo.h"
#include "stats/LotLifeHandler.h"
#include "stats/LotStepHandler.h"
#include "stats/ProductInfo.h"
#include "stats/ProductStat.h"
#include "stats/RecipeStat.h"
#include "stats/RollingStat.h"
#include "stats/StageStat.h"
#include "stats/StatAction.h"
#include "stats/StatManager.h"
#include "stats/StatUtil.h"
#include "stats/VariableStat.h"
#include "stats/WorkcenterStat.h"

void StatManager::ProcessStatRecord(const StatRecord& r) {
  if (record_observer_) record_observer_(r);
  LotStepHandler& step = *lot_step_handler_;
  LotLifeHandler& life = *lot_life_handler_;
  switch (GetStatAction(r.type_)) {
    case StatAction::ACTION_REGISTER_LOT:
    case StatAction::ACTION_START_PRODUCT_CHAIN:
      life.RegisterLot(r, r.type_ == StatEventType::START_PRODUCT_CHAIN);
      rolling_stat_->InsertLot(r);
      stage_stat_->InsertLot(r);
      break;
    case StatAction::ACTION_PERMANENT_SPLIT:
      life.SetPermanentSplitInfo(r);
      rolling_stat_->InsertLot(r);
      stage_stat_->InsertLot(r);
      break;
    case StatAction::ACTION_LOT_ARRIVAL:
      step.SetArrivalInfo(r);
      rolling_stat_->UpdateLot(r);
      stage_stat_->UpdateLot(r);
      break;
    case StatAction::ACTION_SPLIT:
      life.SetSplitLotInfo(r);
      rolling_stat_->UpdateLot(r);
      stage_stat_->UpdateLot(r);
      break;
    case StatAction::ACTION_LOT_TRIGGER:
      life.SetMergeLotInfo(r);
      rolling_stat_->UpdateLot(r);
      stage_stat_->UpdateLot(r);
      break;
    case StatAction::ACTION_LOT_COMPLETE:
    case StatAction::ACTION_END_PRODUCT_CHAIN:
      life.SetLotCompleteInfo(r, r.type_ == StatEventType::END_PRODUCT_CHAIN);
      rolling_stat_->SetCompletedLot(r);
      stage_stat_->SetCompletedLot(r);
      break;
    case StatAction::ACTION_COMPLETE_PROCESS:
      step.SetCompleteProcessTime(r);
      rolling_stat_->SetCompleteProcessLot(r);
      stage_stat_->UpdateProcessLot(r);
      break;
    case StatAction::ACTION_START_PROCESS:
      step.SetStartProcessInfo(r);
      rolling_stat_->SetStartProcessLot(r);
      stage_stat_->UpdateProcessLot(r);
      break;
    case StatAction::ACTION_PARTIAL_COMPLETE:
      step.SetPartialCompleteLot(r);
      break;
    case StatAction::ACTION_COMPLETE_INTERVAL:
      step.SetCompleteIntervalTime(r);
      break;
    case StatAction::ACTION_START_LOAD:
      step.SetStartLoadTime(r);
      break;
    case StatAction::ACTION_START_UNLOAD:
      step.SetStartUnloadTime(r);
      break;
    case StatAction::ACTION_COMPLETE_UNLOAD:
      step.SetCompleteUnloadInfo(r);
      break;
    case StatAction::ACTION_COMPLETE_LOAD:
      step.SetCompleteLoadTime(r);
      break;
    case StatAction::ACTION_QUEUE_END:
      step.SetAltStepArrivalInfo(r);
      break;
    case StatAction::ACTION_SKIP_STEP:
      step.SetSkipStepInfo(r);
      break;
    case StatAction::ACTION_REJOIN_QUEUE:
      step.SetRejoinQueueInfo(r);
      break;
    case StatAction::ACTION_REWORK:
      step.SetReworkInfo(r);
      break;
    case StatAction::ACTION_PAST_REWORK_TRIGGER:
      step.SetCompleteReworkStepInfo(r);
      break;
    case StatAction::ACTION_NEXT_EQPT_GROUP:
      life.SetNextEqptGroupInfo(r);
      break;
    case StatAction::ACTION_HOLD_START:
      life.SetStartHoldInfo(r);
      break;
    case StatAction::ACTION_HOLD_END:
      life.SetEndHoldInfo(r);
      break;
    case StatAction::ACTION_SCRAP:
      life.SetScrappedLotInfo(r);
      break;
    case StatAction::ACTION_TIME_WINDOW_EXCEED:
      life.SetExceedTimeLot(r);
      break;
    case StatAction::ACTION_TIME_WINDOW_START:
      life.SetStartTimeWindowInfo(r);
      break;
    case StatAction::ACTION_TIME_WINDOW_END:
      life.SetEndTimeWindowInfo(r);
      break;
    case StatAction::ACTION_TIME_WINDOW_TRIGGER:
      life.SetTriggerLotTime(r);
      break;
    case StatAction::ACTION_CONSUME_KANBAN:
      life.SetConsumeKanban(r);
      break;
    case StatAction::ACTION_RELEASE_KANBAN:
      life.SetReleaseKanban(r);
      break;
    case StatAction::ACTION_DOWN_START:
      SetStartMachDownTime(r);
      break;
    case StatAction::ACTION_DOWN_END:
      SetEndMachDownTime(r);
      break;
    case StatAction::ACTION_SETUP_START:
      SetStartSetupTime(r);
      break;
    case StatAction::ACTION_SETUP_END:
      SetCompleteSetupTime(r);
      break;
    case StatAction::ACTION_SHIFT_START:
      SetShiftStartTime(r);
      break;
    case StatAction::ACTION_SHIFT_END:
      SetShiftEndTime(r);
      break;
    case StatAction::ACTION_BREAK_START:
      SetBreakStartTime(r);
      break;
    case StatAction::ACTION_BREAK_END:
      SetBreakEndTime(r);
      break;
    case StatAction::ACTION_CONSUME_OPERATOR:
      SetConsumeOperator(r);
      break;
    case StatAction::ACTION_RELEASE_OPERATOR:
      SetReleaseOperator(r);
      break;
    case StatAction::ACTION_WAIT_RETICLE:
      SetWaitReticleTime(r);
      break;
    case StatAction::ACTION_EQPT_SHIFT_START:
      SetEqptShiftTime(r);
      break;
    case StatAction::ACTION_EQPT_SHIFT_END:
      SetEqptShiftEndTime(r);
      break;
    case StatAction::ACTION_CONSUME_EXTRA_CHAMBER:
      HandleConsumeExtraChamberRecord(r);
      break;
    case StatAction::ACTION_DISPATCH_CALC:
      SetDispatchCalcInfo(r);
      break;
    case StatAction::ACTION_REPORT_PERIOD_END:
      GenerateEndReport(r.time_);
      break;
    case StatAction::ACTION_FAB_PERIOD_END:
      CloseFabPeriod(r.time_);
      break;
    case StatAction::ACTION_ROLLING_PERIOD_END:
      rolling_stat_->ProcessPeriodEnd(r.time_);
      break;
    case StatAction::ACTION_NONE_12:
    case StatAction::ACTION_SCHEDULED_DOWN:
    case StatAction::ACTION_UNSCHEDULED_DOWN:
    case StatAction::ACTION_NONE_17:
    case StatAction::ACTION_ENGINEERING_DOWN:
    case StatAction::ACTION_LOT_MERGE:
    case StatAction::ACTION_NONE_43:
    case StatAction::ACTION_NONE_44:
    case StatAction::ACTION_NST_DOWN:
    case StatAction::ACTION_NOT_HANDLED:
      break;
  }
}

// ---- Hints for the records queued next

// They follow the handlers above: each asks for what its record's handler
// reads, under the same lot id and only for the outputs that are on. A hint
// that misses (an id the collector does not know) asks for nothing.

void StatManager::PrefetchFar(const StatRecord& r) const {
  const int32_t root = r.GetRootLotId();
  const LotInfo& lots = *lot_info_;
  auto values = [&](int32_t lotId) {
    const std::array<int32_t, 4> ids = r.GetStatVarValueIds();
    for (int i = 0; i < VARIABLE_STAT_COUNT; ++i) {
      if (ids[static_cast<size_t>(i)] != -1 && IsVariableStatOn(i))
        variable_stats_[i]->PrefetchLot(ids[static_cast<size_t>(i)], lotId);
    }
  };
  switch (GetStatAction(r.type_)) {
    case StatAction::ACTION_LOT_ARRIVAL:
      lots.PrefetchLot(r.lot_id_);
      if (recipe_output_on_) recipe_stat_->PrefetchLot(r.recipe_id_, root);
      if (workcenter_output_on_) workcenter_stat_->PrefetchLot(r.work_center_id_, root);
      break;
    case StatAction::ACTION_QUEUE_END:
      lots.PrefetchLot(root);
      values(root);
      break;
    case StatAction::ACTION_NEXT_EQPT_GROUP:
      lots.PrefetchLot(root);
      if (root != r.lot_id_) lots.PrefetchLot(r.lot_id_);
      values(root);
      break;
    case StatAction::ACTION_START_LOAD:
      lots.PrefetchLot(r.lot_id_);
      if (workcenter_output_on_) workcenter_stat_->PrefetchLot(r.work_center_id_, r.lot_id_);
      break;
    case StatAction::ACTION_COMPLETE_UNLOAD:
      lots.PrefetchLot(r.lot_id_);
      values(r.lot_id_);
      if (recipe_output_on_) recipe_stat_->PrefetchLot(r.recipe_id_, r.lot_id_);
      if (workcenter_output_on_) workcenter_stat_->PrefetchLot(r.work_center_id_, r.lot_id_);
      break;
    default:
      // Load, process and the rest: the lot's own record. The equipment's
      // and the group's records are few enough to stay in the cache.
      if (r.lot_id_ != -1) lots.PrefetchLot(r.lot_id_);
      break;
  }
}

void StatManager::PrefetchNear(const StatRecord& r) const {
  switch (GetStatAction(r.type_)) {
    case StatAction::ACTION_LOT_ARRIVAL:
      lot_info_->PrefetchLotSteps(r.lot_id_);
      if (eqpt_output_on_) eqpt_group_stat_->PrefetchLot(r.eqpt_group_id_, r.GetRootLotId());
      break;
    case StatAction::ACTION_QUEUE_END:
    case StatAction::ACTION_NEXT_EQPT_GROUP:
      lot_info_->PrefetchLotSteps(r.GetRootLotId());
      break;
    case StatAction::ACTION_START_LOAD:
    case StatAction::ACTION_START_PROCESS:
    case StatAction::ACTION_PARTIAL_COMPLETE:
    case StatAction::ACTION_COMPLETE_INTERVAL:
    case StatAction::ACTION_COMPLETE_PROCESS:
    case StatAction::ACTION_COMPLETE_UNLOAD:
      lot_info_->PrefetchLotSteps(r.lot_id_);
      if (eqpt_output_on_) eqpt_group_stat_->PrefetchLot(r.eqpt_group_id_, r.lot_id_);
      break;
    case StatAction::ACTION_COMPLETE_LOAD:
    case StatAction::ACTION_START_UNLOAD:
      lot_info_->PrefetchLotSteps(r.lot_id_);
      break;
    default:
      break;
  }
}

// ---- Fab-report period

void StatManager::CloseFabPeriod(int64_t endTime) {
  fab_period_seen_ = true;
  if (!period_output_on_) return;
  fab_period_end_ = endTime;
  // Two ends at the same instant close a period of length 0: it is passed
  // on as it is, and each collector treats a length of 0 or less as empty.
  const int64_t length = TimeDiff(fab_period_end_, fab_period_start_);
  product_info_->ProcessPeriodEnd(fab_period_start_, fab_period_end_, length, period_option_,
                                  fab_period_number_, inter_fab_stat_.get(), fab_stat_.get(),
                                  lot_type_stat_.get(), false, true, fab_period_seen_);
  inter_fab_stat_->ProcessPeriodEnd(fab_period_start_, fab_period_end_, length, period_option_,
                                    fab_period_number_);
  fab_period_start_ = endTime;
  ++fab_period_number_;
}
