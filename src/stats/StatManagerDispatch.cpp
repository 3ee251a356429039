// StatManager: the record dispatch. Every record maps to one action; the
// action runs its handler and, for a lot's start, update and end, the
// rolling and stage follow-ups, rolling first, and for a scrap the rolling
// one. The dispatch keeps no state of its own beyond the manager's period
// clocks.

#include <array>
#include <cstddef>
#include <cstdint>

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
#include "stats/StatEventType.h"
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
      rolling_stat_->PrefetchArrival(r);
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
      rolling_stat_->PrefetchProcess(r);
      step.SetCompleteProcessTime(r);
      rolling_stat_->SetCompleteProcessLot(r);
      stage_stat_->UpdateProcessLot(r);
      break;
    case StatAction::ACTION_START_PROCESS:
      rolling_stat_->PrefetchProcess(r);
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
      // The dispatch decision that started the lot, when it left its own
      // record out.
      if (r.counter_value_ >= 0.0) SetDispatchCalcInfo(r);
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
      rolling_stat_->SetScrappedLot(r);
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
    case StatAction::ACTION_RELEASE_CHAMBERS:
      HandleReleaseChambersRecord(r);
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

void StatManager::HandleReleaseChambersRecord(const StatRecord& r) {
  if (!eqpt_output_on_) return;
  eqpt_stat_->SetReleaseChambers(r.eqpt_id_, r.GetChambers(), r.time_, r.lot_id_);
}

// ---- Hints for the records queued next

// Only the lot's own record, the step records it points at and, with the
// equipment outputs on, the lines of the equipment's and of its group's
// record that the kind of record reads and the lot's place in the group
// table are asked for, and each only for the kinds of record whose handler
// reads it: every line asked for and not read takes a slot of the core's
// queue of misses from one that is. Their addresses cost one read of a
// dense table (and then of the record asked for before); so do the few
// lines of the recipes and work centres asked for below. The collectors'
// other tables would cost a chain of reads to address, each itself a likely
// miss, and hints for them saved the handlers no more than they cost
// (bench/README.md has the figures).

namespace {

struct HintReads {
  enum Lot : uint8_t { NO_LOT, ROOT_LOT, OWN_LOT };
  using Eqpt = EqptStat::LotEventReads;
  using Group = EqptGroupStat::LotEventReads;
  // Whose lot record the handler reads: the lot's root (a split-off part's
  // parent) or the record's own lot.
  Lot lot = NO_LOT;
  Eqpt eqpt = Eqpt::NONE;     // the lines of the equipment's record
  bool group_place = false;   // the lot's place in the equipment-group table
  Group group = Group::NONE;  // the lines of the group's record
};

constexpr HintReads HintReadsOf(StatAction action) {
  using A = StatAction;
  using E = HintReads::Eqpt;
  using G = HintReads::Group;
  constexpr auto kRoot = HintReads::ROOT_LOT;
  constexpr auto kOwn = HintReads::OWN_LOT;
  switch (action) {
    case A::ACTION_LOT_ARRIVAL:
      return {kRoot, E::NONE, true, G::ARRIVAL};
    case A::ACTION_HOLD_END:
    case A::ACTION_SPLIT:
      return {kRoot, E::NONE, true};
    case A::ACTION_QUEUE_END:
      return {kRoot, E::QUEUE_END, true};
    case A::ACTION_NEXT_EQPT_GROUP:
    case A::ACTION_HOLD_START:
      return {kRoot, E::NONE, false};
    case A::ACTION_START_LOAD:
      return {kOwn, E::LOAD_START, true, G::LOAD_START};
    case A::ACTION_START_PROCESS:
      return {kOwn, E::PROCESS_START, true};
    case A::ACTION_COMPLETE_INTERVAL:
      return {kOwn, E::INTERVAL_END, true, G::INTERVAL_END};
    case A::ACTION_COMPLETE_PROCESS:
      return {kOwn, E::PROCESS_END, true, G::PROCESS_END};
    case A::ACTION_COMPLETE_UNLOAD:
      return {kOwn, E::UNLOAD_END, true, G::UNLOAD_END};
    case A::ACTION_PARTIAL_COMPLETE:
      return {kOwn, E::ALL, true};
    case A::ACTION_SCRAP:
      return {kOwn, E::NONE, true};
    case A::ACTION_COMPLETE_LOAD:
    case A::ACTION_START_UNLOAD:
      return {kOwn, E::HANDLING, false};
    case A::ACTION_LOT_TRIGGER:
      return {kOwn, E::NONE, true};
    case A::ACTION_REJOIN_QUEUE:
    case A::ACTION_SKIP_STEP:
    case A::ACTION_REWORK:
    case A::ACTION_PAST_REWORK_TRIGGER:
    case A::ACTION_LOT_COMPLETE:
    case A::ACTION_END_PRODUCT_CHAIN:
    case A::ACTION_TIME_WINDOW_START:
    case A::ACTION_TIME_WINDOW_END:
    case A::ACTION_TIME_WINDOW_TRIGGER:
    case A::ACTION_TIME_WINDOW_EXCEED:
    case A::ACTION_CONSUME_KANBAN:
    case A::ACTION_RELEASE_KANBAN:
      return {kOwn, E::NONE, false};
    default:
      return {};
  }
}

// Indexed by the action's value; built once at compile time.
constexpr size_t kActionSlots = static_cast<size_t>(StatAction::ACTION_NOT_HANDLED) + 1;
constexpr std::array<HintReads, kActionSlots> MakeHintTable() {
  std::array<HintReads, kActionSlots> table{};
  for (size_t i = 0; i < kActionSlots; ++i) table[i] = HintReadsOf(static_cast<StatAction>(i));
  return table;
}
constexpr std::array<HintReads, kActionSlots> kHintReads = MakeHintTable();

}  // namespace

int32_t StatManager::PrefetchFar(const StatRecord& r) const {
  const StatAction action = GetStatAction(r.type_);
  const HintReads reads = kHintReads[static_cast<size_t>(action)];
  if (reads.lot == HintReads::NO_LOT) return -1;
  const int32_t lotId = reads.lot == HintReads::ROOT_LOT ? r.GetRootLotId() : r.lot_id_;
  if (lotId == -1) return -1;
  lot_info_->PrefetchLot(lotId);
  if (eqpt_output_on_) {
    if (reads.eqpt != HintReads::Eqpt::NONE)
      eqpt_stat_->PrefetchLotEvent(r.eqpt_id_, reads.eqpt);
    if (reads.group_place) eqpt_group_stat_->PrefetchLot(lotId);
    if (reads.group != HintReads::Group::NONE)
      eqpt_group_stat_->PrefetchLotEvent(r.eqpt_group_id_, reads.group);
  }
  // The first waits of an arrival, a load start and a process start are on
  // the recipe's line, the recipe's index slot and the work centre's place,
  // whose addresses cost a read of a short index or none.
  switch (action) {
    case StatAction::ACTION_LOT_ARRIVAL:
      if (recipe_output_on_) recipe_stat_->PrefetchRecipe(r.recipe_id_);
      break;
    case StatAction::ACTION_START_LOAD:
      if (recipe_output_on_) recipe_stat_->PrefetchStart(r.recipe_id_, r.eqpt_id_, r.fab_id_);
      if (workcenter_output_on_) workcenter_stat_->PrefetchLoadStart(lotId, r.eqpt_id_);
      break;
    case StatAction::ACTION_START_PROCESS:
      if (recipe_output_on_) recipe_stat_->PrefetchStart(r.recipe_id_, r.eqpt_id_, r.fab_id_);
      break;
    default:
      break;
  }
  // The move to the next group reads the split-off part's record as well.
  if (action == StatAction::ACTION_NEXT_EQPT_GROUP && r.lot_id_ != lotId)
    lot_info_->PrefetchLot(r.lot_id_);
  return lotId;
}

void StatManager::PrefetchNear(const StatRecord& r, int32_t lotId) const {
  if (lotId == -1) return;
  // The unload's start and end are each the one type of their action: no
  // lookup of the action.
  lot_info_->PrefetchLotSteps(lotId, r.type_ == StatEventType::LOT_COMPLETE_UNLOAD_EVENT,
                              r.type_ == StatEventType::LOT_START_UNLOAD_EVENT);
}

bool StatManager::IsLotEventOutputOn() const { return lot_info_->IsLotEventOutputOn(); }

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
