#include "stats/LotInfo.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "ipc/IpcChannel.h"
#include "platform/TimeText.h"
#include "kernel/Console.h"
#include "stats/PrefetchLines.h"
#include "stats/StatNameKind.h"
#include "stats/StatRowCursor.h"
#include "stats/StatRowWriter.h"
#include "stats/StatUtil.h"
#include "kernel/TimeUnits.h"

namespace {


constexpr std::array<const char*, LotStatRow::CELL_COUNT> LOT_STAT_COLUMNS = {
    "LotID",
    "Id",
    "ProductName",
    "FabStartTime",
    "CompleteTime",
    "TotalFabCycleTime",
    "TotalCycleTime",
    "TotalProcTime",
    "TotalQueueTime",
    "TotalTravelTime",
    "TotalHoldTime",
    "TotalLoad/UnloadTime",
    "StepCompleted",
    "CurStep",
    "ScrappedLot",
    "StepSkippedCount",
    "SplitCount",
    "ReworkCount",
    "StartWaferQty",
    "CurrWaferQty",
    "FabDueDate",
    "CurrMaskLayer",
    "Fab",
    "DPML",
    "LotType",
    "ProductGroup",
    "ProductGroup2",
    "LotWeight",
};

// Cells of the stat_lot row, by column.
enum LotStatCell {
  LS_LOT_ID,
  LS_ID,
  LS_PRODUCT,
  LS_FAB_START,
  LS_COMPLETE,
  LS_FAB_CYCLE,
  LS_CYCLE,
  LS_PROCESS,
  LS_QUEUE,
  LS_TRAVEL,
  LS_HOLD,
  LS_LOAD,
  LS_STEPS_COMPLETED,
  LS_CUR_STEP,
  LS_SCRAPPED,
  LS_SKIPPED,
  LS_SPLITS,
  LS_REWORKS,
  LS_START_WAFERS,
  LS_CURR_WAFERS,
  LS_DUE_DATE,
  LS_MASK_LAYER,
  LS_FAB,
  LS_DPML,
  LS_LOT_TYPE,
  LS_PRODUCT_GROUP,
  LS_PRODUCT_GROUP2,
  LS_WEIGHT,
};

constexpr std::array<const char*, LotEventRow::CELL_COUNT> LOT_EVENT_COLUMNS = {
    "Id",
    "LotID",
    "ProductName",
    "RouteName",
    "Step",
    "Substep",
    "AltStep",
    "EquipmentGroup",
    "Equipment",
    "RecipeName",
    "StatVariable_1",
    "StatVariable_2",
    "StatVariable_3",
    "WorkCenter",
    "Reticle",
    "FabStartTime",
    "MoveOutFromPreOpTime",
    "ArrivalTime",
    "StartWaitOperatorTime",
    "StartLoadTime",
    "StartProcessTime",
    "CompletedProcessTime",
    "CompleteUnloadTime",
    "ScrappedLotTime",
    "WaferQty",
    "Kanban",
    "TimeWindowExpiryTime",
    "LotType",
    "EarliestStartFlag",
    "StepSeqNr",
    "IsPartialCompleteProcess",
    "Stage",
    "Hold",
    "TotalHoldTime",
    "StatVariable_ProductEG",
    "FabDueDate",
};

// The columns of "stat_wip.csv", whose rows are written cell by cell.
constexpr std::array<const char*, 16> WIP_COLUMNS = {
    "PeriodNumber",   "SnapshotTime", "Id",      "LotID",        "ProductName",    "RouteName",
    "Step",           "Substep",      "AltStep", "CurrWaferQty", "StatVariable_1", "StatVariable_2",
    "StatVariable_3", "WorkCenter",   "Kanban",  "Hold",
};

constexpr std::array<const char*, LotMoveRow::CELL_COUNT> LOT_MOVE_COLUMNS = {
    "Id",        "LotID",      "RouteName", "Step", "Substep",  "AltStep", "EquipmentGroup",
    "Equipment", "RecipeName", "Reticle",   "Move", "DateTime",
};

// Cells of the lot event row, by column.
enum LotEventCell {
  EV_ID,
  EV_LOT_ID,
  EV_PRODUCT,
  EV_ROUTE,
  EV_STEP,
  EV_SUB_STEP,
  EV_ALT_STEP,
  EV_EQPT_GROUP,
  EV_EQUIPMENT,
  EV_RECIPE,
  EV_STAT_VAR_1,
  EV_STAT_VAR_2,
  EV_STAT_VAR_3,
  EV_WORK_CENTER,
  EV_RETICLE,
  EV_FAB_START,
  EV_MOVE_OUT_PRE_OP,
  EV_ARRIVAL,
  EV_START_WAIT_OPERATOR,
  EV_START_LOAD,
  EV_START_PROCESS,
  EV_COMPLETE_PROCESS,
  EV_COMPLETE_UNLOAD,
  EV_SCRAPPED,
  EV_WAFER_QTY,
  EV_KANBAN,
  EV_TW_EXPIRY,
  EV_LOT_TYPE,
  EV_EARLIEST_START,
  EV_STEP_SEQ_NR,
  EV_PARTIAL_COMPLETE,
  EV_STAGE,
  EV_HOLD,
  EV_TOTAL_HOLD_TIME,
  EV_PRODUCT_EG,
  EV_FAB_DUE_DATE,
};

// What a step record goes back to its pool as. Copied from here: building a
// fresh one on the stack and copying that over stalled on the copy reading
// back what had just been written.
const StepStatInfo kBlankStep;
static_assert(std::is_trivially_copyable_v<StepStatInfo>);

// One message line: the text, then the lot id.
void SayLot(const char* text, int32_t lotId) { consolePrintf("%s%d\n", text, lotId); }

template <size_t N>
std::string JoinColumns(const std::array<const char*, N>& columns) {
  std::string joined;
  for (const char* column : columns) {
    if (!joined.empty()) joined += ',';
    joined += column;
  }
  return joined;
}

// A time cell that stays empty while the time is unset.
void SetTimeCell(std::string& cell, int64_t time) {
  cell.clear();
  if (time != 0) AppendTimeText(cell, time);
}

// The time's text, 0 included, written into the cell's own buffer.
void AssignTimeCell(std::string& cell, int64_t time) {
  cell.clear();
  AppendTimeText(cell, time);
}

// Seconds summed over a lot's steps, as minutes.
std::string MinutesCell(const SampleTotal& samples) {
  return DoubleToString(static_cast<double>(samples.Sum()) / 60.0);
}

// A figure that is left empty when it is exactly 0.
std::string NonZeroCell(double value) {
  return value == 0.0 ? std::string() : DoubleToString(value);
}

// A name cell that stays empty while the name was never filled in.
void SetNameCell(std::string& cell, const StatText& text) {
  if (text.IsNull())
    cell.clear();
  else
    cell = text.Str();
}

// Asks the cache for what the lot event row of the lot at the step reads
// past the two records: the pooled names, each likely a miss, and the lot's
// name, where its time window started and the texts of its dates, which lie
// past the part of the lot's record asked for ahead. One load and one hint
// each, unrolled: a list walked in a loop is built on the stack first, which
// costs as much again.
void PrefetchEventRowReads(const LotStatInfo& lot, const StepStatInfo& step) {
  const auto prefetch = [](const auto&... texts) { (PrefetchLine(&texts.Pooled()), ...); };
  prefetch(step.step_name_, lot.product_name_, step.route_name_, step.sub_step_name_,
           step.alt_step_name_, step.eqpt_group_name_, step.eqpt_name_, step.recipe_name_,
           step.stat_var_names_[0], step.stat_var_names_[1], step.stat_var_names_[2],
           step.work_center_name_, step.reticle_name_, lot.lot_type_name_, step.stage_name_);
  PrefetchLine(&lot.lot_name_);
  PrefetchLine(&lot.tw_key_step_id_);
}

// Copies what a step record was sent to: its names, ids and the previous move-out.
void CopyStepTarget(const StepStatInfo& from, StepStatInfo& to) {
  to.route_name_ = from.route_name_;
  to.step_name_ = from.step_name_;
  to.sub_step_name_ = from.sub_step_name_;
  to.alt_step_name_ = from.alt_step_name_;
  to.eqpt_group_name_ = from.eqpt_group_name_;
  to.recipe_name_ = from.recipe_name_;
  to.stat_var_names_ = from.stat_var_names_;
  to.work_center_name_ = from.work_center_name_;
  to.eqpt_group_id_ = from.eqpt_group_id_;
  to.recipe_id_ = from.recipe_id_;
  to.work_center_id_ = from.work_center_id_;
  to.moveoutpreoptime_ = from.moveoutpreoptime_;
  to.step_seq_nr_ = from.step_seq_nr_;
}

// The record of a waiting lot that has passed its end of queue and waits at
// the step it was taken at (for an operator, say) until its load starts.
// None while it has pending records: those come from a move, which follows
// any end of queue, so they are where the lot is.
StepStatInfo* TakenStep(const LotStatInfo& lot) {
  return lot.pending_steps_.Empty() ? lot.curstepinfo_ : nullptr;
}

// The record of the step a waiting lot is at: the first it is sent to, or,
// past its end of queue, the one it was taken at, where its queue runs on
// until its load starts.
StepStatInfo* WaitingStep(const LotStatInfo& lot) {
  StepStatInfo* pending = lot.pending_steps_.First();
  return pending != nullptr ? pending : TakenStep(lot);
}

// The unload's span so far at time, 0 while it has not started.
int64_t UnloadSpan(const StepStatInfo& step, int64_t time) {
  if (step.startunloadtime_ == 0) return 0;
  const int64_t span = TimeDiff(time, step.startunloadtime_);
  return span > 0 ? span : 0;
}

// Where the lot's queue at its step starts: its arrival, or the end of the
// hold it was kept in at the step, whose span is its hold time and not its
// queue time too. A hold that ended before the arrival (the arrival raised
// to the statistics start) moves nothing. 0 while the lot has not arrived.
int64_t QueueStart(const StepStatInfo& step) {
  if (step.arrival_time_ == 0) return 0;
  return std::max(step.arrival_time_, step.hold_end_time_);
}

// What a lot sent back to its queue at time spent at its step since the
// last span its record counted: from the end of its finished load, else
// from the start of the load cut short, else (never loaded) from the start
// of its queue; never from before that start, which the statistics start
// may have raised past the load.
int64_t LostQueueSpan(const StepStatInfo& step, int64_t time) {
  int64_t from = step.complete_load_time_ != 0 ? step.complete_load_time_ : step.startloadtime_;
  const int64_t queued = QueueStart(step);
  if (from == 0 || from < queued) from = queued;
  if (from == 0) return 0;
  const int64_t span = TimeDiff(time, from);
  return span > 0 ? span : 0;
}

}  // namespace

LotInfo::LotInfo(const std::string& outputFolder)
    : lot_stat_file_(outputFolder, "stat_lot.csv", LOT_STAT_ROW_LIMIT),
      lot_event_file_(outputFolder, "stat_lotevent.csv", EVENT_ROW_LIMIT),
      wip_file_(outputFolder, "stat_wip.csv"),
      lot_move_file_(outputFolder, "trace_lotmove.csv", EVENT_ROW_LIMIT) {
  // The lot-move trace has no switch: its rows reach the file whenever
  // someone adds them.
  lot_move_file_.SetOutput(true);
}

LotInfo::~LotInfo() = default;

// ---------------------------------------------------------------- lookup

LotStatInfo* LotInfo::FindLot(int32_t lotId, int32_t secondLotId) const {
  return GetLotStatInfo(secondLotId != -1 ? secondLotId : lotId);
}

LotStatInfo* LotInfo::FindLotOrSay(int32_t lotId, int32_t secondLotId, const char* missing) const {
  LotStatInfo* lot = FindLot(lotId, secondLotId);
  if (lot == nullptr) SayLot(missing, lotId);
  return lot;
}

void LotInfo::InsertLotInfo(int32_t lotId, int32_t lotTypeId, std::string_view lotName,
                            std::string_view fabName, std::string_view productName,
                            std::string_view productGroupName, std::string_view productGroup2Name,
                            std::string_view lotTypeName, int64_t fabStartTime,
                            int64_t statStartTime, int64_t dueDate, int32_t startWaferQty,
                            bool releasedBeforeWindow, int32_t maskLayer, double lotWeight) {
  const auto [slot, made] = lots_.Emplace(lotId);
  if (made) {
    slot->lot_name_ = lotName;
    slot->curr_wafer_qty_ = startWaferQty;
    slot->stat_start_time_ = releasedBeforeWindow ? statStartTime : fabStartTime;
  } else {
    // A lot registered again (a product chain) keeps its name and its wafers
    // and starts its statistics at the new release, never raised.
    slot->stat_start_time_ = fabStartTime;
    slot->written_ = false;
  }
  LotStatInfo& lot = *slot;
  lot.lot_type_id_ = lotTypeId;
  lot.fab_name_ = Name(fabName);
  lot.product_name_ = Name(productName);
  lot.product_group_name_ = Name(productGroupName);
  lot.product_group2_name_ = Name(productGroup2Name);
  lot.lot_type_name_ = Name(lotTypeName);
  lot.fab_start_time_ = fabStartTime;
  lot.due_date_ = dueDate;
  lot.start_wafer_qty_ = startWaferQty;
  lot.mask_layer_ = maskLayer;
  lot.lot_weight_ = lotWeight;
}

// ---------------------------------------------------------------- steps

void LotInfo::SetNextEqptGroupInfo(
    int32_t lotId, int32_t routeId, int32_t secondLotId, int32_t eqptGroupId, int32_t stepId,
    int32_t subStepId, int32_t altStepId, int32_t recipeId,
    const std::array<int32_t, 4>& statVarValueIds, int32_t workCenterId, int32_t maskLayer,
    std::string_view eqptGroupName, std::string_view routeName, std::string_view stepName,
    std::string_view subStepName, std::string_view altStepName, std::string_view recipeName,
    std::string_view statVar1Name, std::string_view statVar2Name, std::string_view statVar3Name,
    std::string_view productEgName, std::string_view workCenterName, std::string_view stageName,
    int32_t waferQty, int64_t moveOutTime, int32_t stepSeqNr) {
  StepTargetIds ids;
  ids.route = routeId;
  ids.step = stepId;
  ids.sub_step = subStepId;
  ids.alt_step = altStepId;
  ids.work_center = workCenterId;
  ids.stat_var_values = statVarValueIds;
  StepTargetNames names = TargetNames(eqptGroupName, routeName, stepName, subStepName,
                                      altStepName, recipeName, statVar1Name, statVar2Name,
                                      statVar3Name, productEgName, workCenterName, eqptGroupId,
                                      recipeId, ids);
  names.stage = Name(stageName);
  SetNextEqptGroupInfo(lotId, secondLotId, eqptGroupId, stepId, subStepId, altStepId, recipeId,
                       statVarValueIds, workCenterId, maskLayer, names, waferQty, moveOutTime,
                       stepSeqNr);
}

void LotInfo::SetNextEqptGroupInfo(int32_t lotId, int32_t secondLotId, int32_t eqptGroupId,
                                   int32_t stepId, int32_t subStepId, int32_t stepKey,
                                   int32_t recipeId,
                                   const std::array<int32_t, 4>& statVarValueIds,
                                   int32_t workCenterId, int32_t maskLayer,
                                   const StepTargetNames& names, int32_t waferQty,
                                   int64_t moveOutTime, int32_t stepSeqNr) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, secondLotId,
      "Trace Management [Lot Info] SetNextEqptGroupInfo : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  lot->step_state_ = LotStatInfo::STEP_WAITING;

  StepStatInfo* step = AcquireStepTarget(names, eqptGroupId, recipeId, waferQty);
  step->stage_name_ = names.stage;
  step->work_center_id_ = workCenterId;
  step->moveoutpreoptime_ = moveOutTime;
  step->step_seq_nr_ = stepSeqNr;
  // A second move to the same alternative replaces the first; nothing reads
  // the replaced record any more.
  ReleaseStepStatInfo(lot->pending_steps_.Put(stepKey, step));

  lot->cur_step_id_ = stepId;
  lot->cur_sub_step_id_ = subStepId;
  if (!lot->in_rework_) lot->mask_layer_ = maskLayer;

  // A window closed at the move-in of the step just left stops showing
  // here; the windows still open show on.
  if (lot->window_closed_) ShowOpenWindows(*lot);
  lot->earliest_start_ = false;
  for (size_t i = 0; i < statVarValueIds.size(); ++i) {
    if (statVarValueIds[i] != -1)
      lot->other_places_.AddIfAbsent(AltPlaceList::VALUE_1 + static_cast<int32_t>(i),
                                     statVarValueIds[i]);
  }
}

void LotInfo::SetArrivalInfo(int32_t lotId, int32_t secondLotId, int32_t stepKey,
                             const std::string& stepName, const std::string& subStepName,
                             const std::string& altStepName, int64_t arrivalTime) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, secondLotId,
      "Trace Management [Lot Info] Set Arrival Info : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  StepStatInfo* step = lot->pending_steps_.Find(stepKey);
  if (step == nullptr) {
    consolePrintf(
        "Trace Management [Lot Info] Set Arrival Info : alt step id cannot be "
        "found%d,%.*s,%.*s,%.*s\n",
        lotId, static_cast<int>(stepName.size()), stepName.data(),
        static_cast<int>(subStepName.size()), subStepName.data(),
        static_cast<int>(altStepName.size()), altStepName.data());
    return;
  }
  step->arrival_time_ = arrivalTime;
  if (step->moveoutpreoptime_ != 0 && step->moveoutpreoptime_ < arrivalTime)
    step->travel_time_ += TimeDiff(arrivalTime, step->moveoutpreoptime_);
  else
    step->travel_time_ = 0;
  // A lot's first arrival stands in for the move-out it never had.
  if (lot->skipped_steps_ == 0 && lot->completed_step_count_ == 0)
    step->moveoutpreoptime_ = arrivalTime;
  lot->earliest_start_ = false;
}

void LotInfo::SetAltStepArrivalInfo(int32_t lotId, int32_t secondLotId, int32_t eqptGroupId,
                                    int32_t recipeId, int32_t stepKey,
                                    const std::array<int32_t, 4>& statVarValueIds,
                                    int32_t workCenterId, int32_t waferQty, int64_t time) {
  LotStatInfo* lot = FindLot(lotId, secondLotId);
  if (lot == nullptr) return;
  StepStatInfo* step = lot->pending_steps_.Take(stepKey);
  if (step == nullptr) {
    consolePrintf(
        "Trace Management [Lot Info]: Alt Step to arrival time is incorrect for lot id: %d,%s\n",
        lotId, TimeToString(time).c_str());
    step = lot->pending_steps_.TakeFirst();
    if (step == nullptr) step = AcquireStepStatInfo();
  }
  // A second end of queue without an unload in between drops the first record.
  ReleaseStepStatInfo(lot->curstepinfo_);
  lot->curstepinfo_ = step;
  step->wafer_qty_ = waferQty;
  step->start_wait_operator_time_ = time;

  lot->stat_var_value_ids_ = statVarValueIds;
  AltPlaceList& others = lot->other_places_;
  for (size_t i = 0; i < statVarValueIds.size(); ++i) {
    if (statVarValueIds[i] != -1)
      others.Remove(AltPlaceList::VALUE_1 + static_cast<int32_t>(i), statVarValueIds[i]);
  }
  for (const StepStatMap::Entry& entry : lot->pending_steps_) {
    const StepStatInfo& other = *entry.second;
    // The group, the recipe and the work centre count a lot from its arrival:
    // an alternative it was taken from while still on its way there never
    // counted it, and has nothing to withdraw.
    if (other.arrival_time_ == 0) continue;
    if (other.eqpt_group_id_ != eqptGroupId)
      others.AddIfAbsent(AltPlaceList::EQPT_GROUP, other.eqpt_group_id_);
    if (other.recipe_id_ != recipeId) others.AddIfAbsent(AltPlaceList::RECIPE, other.recipe_id_);
    if (other.work_center_id_ != workCenterId)
      others.AddIfAbsent(AltPlaceList::WORK_CENTER, other.work_center_id_);
  }
  for (const StepStatMap::Entry& entry : lot->pending_steps_) ReleaseStepStatInfo(entry.second);
  lot->pending_steps_.Clear();
}

void LotInfo::SetRejoinQueueInfo(int32_t lotId, int32_t stepKey, int64_t time) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info] Set Rejoin Queue Info : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  lot->step_state_ = LotStatInfo::STEP_WAITING;
  StepStatInfo* current = lot->curstepinfo_;
  if (current == nullptr) {
    SayLot(
        "Trace Management [Lot Info] Set Rejoin Queue Info : Lot current step is NULL for lot id ",
        lotId);
    return;
  }
  StepStatInfo* step = AcquireStepStatInfo();
  CopyStepTarget(*current, *step);
  step->stage_name_ = current->stage_name_;
  step->wafer_qty_ = current->wafer_qty_;
  // The step goes on, so what the lot spent at it so far stays with it: the
  // spans are sampled only when it unloads, and a lot's totals must still
  // add up to its cycle time. The travel, the finished holds and loads keep
  // their own kinds; the work the interruption undid (a load cut short, the
  // processing) only kept the lot waiting, as the equipment group counts it
  // too, and joins its queue time up to the rejoin. The queue runs on from
  // the rejoin, which is never earlier than the arrival it replaces (that
  // one may have been raised to the statistics start).
  step->travel_time_ = current->travel_time_;
  step->hold_time_ = current->hold_time_;
  step->load_time_ = current->load_time_;
  step->queue_time_ = current->queue_time_ + LostQueueSpan(*current, time);
  step->arrival_time_ = std::max(time, current->arrival_time_);

  if (lot->pending_steps_.Size() >= 2) {
    for (const StepStatMap::Entry& entry : lot->pending_steps_) ReleaseStepStatInfo(entry.second);
    lot->pending_steps_.Clear();
  }
  ReleaseStepStatInfo(current);
  lot->curstepinfo_ = nullptr;
  ReleaseStepStatInfo(lot->pending_steps_.Put(stepKey, step));
}

void LotInfo::SetStartLoadTime(int32_t lotId, int64_t time) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info] SetStartLoadTime : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  lot->step_state_ = LotStatInfo::STEP_LOADING;
  StepStatInfo* step = lot->curstepinfo_;
  if (step == nullptr) {
    SayLot(
        "Trace Management [Lot Info]: Start Load Time: Cur Arrival Step is undefined for lotid: ",
        lotId);
    return;
  }
  step->startloadtime_ = time;
  // The arrival is raised to the statistics start, the load start is not: a
  // lot already loading at the start queued for none of the window. A lot
  // held at the step queues from the end of its hold, as at its group.
  if (const int64_t queued = QueueStart(*step); queued != 0) {
    const int64_t span = TimeDiff(time, queued);
    if (span > 0) step->queue_time_ += span;
  }
}

void LotInfo::SetCompleteLoadTime(int32_t lotId, int64_t time) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info] SetCompleteLoadTime : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  StepStatInfo* step = lot->curstepinfo_;
  if (step == nullptr) {
    SayLot("Trace Management [Lot Info] SetCompleteLoadTime : curstepinfo is null: ", lotId);
    return;
  }
  if (step->startloadtime_ == 0) {
    SayLot("Trace Management [Lot Info] SetCompleteLoadTime : startloadtime_ is null: ", lotId);
    return;
  }
  const int64_t span = TimeDiff(time, step->startloadtime_);
  if (span > 0) step->load_time_ += span;
  step->complete_load_time_ = time;
}

void LotInfo::SetStartProcessInfo(int32_t lotId, std::string_view eqptName,
                                  std::string_view reticleName, int64_t time,
                                  int32_t earliestStartFlag, int32_t eqptId, int32_t reticleId) {
  SetStartProcessInfo(lotId, NameAt(STAT_NAME_EQUIPMENT, eqptId, eqptName),
                      NameAt(STAT_NAME_RETICLE, reticleId, reticleName), time, earliestStartFlag);
}

void LotInfo::SetStartProcessInfo(int32_t lotId, StatText eqptName, StatText reticleName,
                                  int64_t time, int32_t earliestStartFlag) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info] Set Start Process Info : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  lot->step_state_ = LotStatInfo::STEP_PROCESSING;
  if (StepStatInfo* step = lot->curstepinfo_) {
    step->stack_process_time_ = time;
    step->eqpt_name_ = eqptName;
    step->reticle_name_ = reticleName;
  } else {
    SayLot(
        "Trace Management [Lot Info]: Start Process Time: Cur Arrival Step is undefined for "
        "lotid: ",
        lotId);
  }
  if (earliestStartFlag == 1) lot->earliest_start_ = true;
}

void LotInfo::SetCompleteIntervalTime(int32_t lotId, int64_t time) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info]SetCompleteIntervalTime : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  StepStatInfo* step = lot->curstepinfo_;
  if (step == nullptr) {
    SayLot("Trace Management [Lot Info] SetCompleteIntervalTime : curstepinfo is null: ", lotId);
    return;
  }
  if (step->stack_process_time_ == 0) {
    SayLot("Trace Management [Lot Info] SetCompleteIntervalTime : stack_process_time_ is null: ",
           lotId);
    return;
  }
  step->interval_time_ += TimeDiff(time, step->stack_process_time_);
}

void LotInfo::SetCompleteProcessTime(int32_t lotId, int64_t time) {
  LotStatInfo* lot = FindLotOrSay(lotId, -1,
                                  "Trace Management [Lot Info] Set Complete Process Info : Lotid "
                                  "cannot be found in the list: ");
  if (lot == nullptr) return;
  StepStatInfo* step = lot->curstepinfo_;
  if (step == nullptr) {
    SayLot("Trace Management [Lot Info] SetCompleteProcessTime : curstepinfo is null: ", lotId);
  } else if (step->stack_process_time_ == 0) {
    SayLot("Trace Management [Lot Info] SetCompleteProcessTime : stack_process_time_ is null: ",
           lotId);
  } else {
    step->process_time_ += TimeDiff(time, step->stack_process_time_);
    step->complete_process_time_ = time;
  }
  lot->partial_complete_ = false;
}

void LotInfo::SetPartialCompleteInfo(int32_t lotId, int64_t time) {
  LotStatInfo* lot = GetLotStatInfo(lotId);
  if (lot == nullptr) return;
  lot->partial_complete_ = true;
  StepStatInfo* step = lot->curstepinfo_;
  if (step == nullptr || step->stack_process_time_ == 0) return;
  // Every partial completion and the final one count from the same start.
  step->process_time_ += TimeDiff(time, step->stack_process_time_);
  step->complete_process_time_ = time;
  if (partial_complete_rows_) ProcessLotEventRecord(*lot, *step);
}

void LotInfo::SetStartUnloadTime(int32_t lotId, int64_t time) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info] Set Start Unload Info : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  StepStatInfo* step = lot->curstepinfo_;
  if (step == nullptr) {
    SayLot("Trace Management [Lot Info] SetStartUnloadTime : curstepinfo is null: ", lotId);
    return;
  }
  step->startunloadtime_ = time;
  // The unload's end follows, a record or more later, and its row would
  // wait on the names right at its start (the step's and the tool's most):
  // asked for now, they have arrived by then.
  if (lot_event_file_.IsOutputOn()) PrefetchEventRowReads(*lot, *step);
}

void LotInfo::SetCompleteUnLoadTime(int32_t lotId, const std::string& stepName, int64_t time,
                                    int32_t maskLayer) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info] Set Complete Unload Info : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  lot->last_move_out_time_ = time;
  lot->step_state_ = LotStatInfo::STEP_UNLOADED;
  if (!lot->in_rework_) lot->mask_layer_ = maskLayer;
  StepStatInfo* step = lot->curstepinfo_;
  if (step == nullptr) {
    consolePrintf(
        "Trace Management [Lot Info]: SetCompleteUnLoadTime: curstepinfo IS NULL%d at step%.*s\n",
        lotId, static_cast<int>(stepName.size()), stepName.data());
    return;
  }
  step->complete_unload_time_ = time;
  ++lot->completed_step_count_;
  if (step->startunloadtime_ == 0)
    consolePrintf(
        "Trace Management [Lot Info]: SetCompleteUnLoadTime: startunloadtime_ IS NULL%d at "
        "step%.*s\n",
        lotId, static_cast<int>(stepName.size()), stepName.data());

  // The unload is the lot's load/unload time as much as its load is: without
  // it a lot's spans fall short of its cycle time by every unload.
  step->load_time_ += UnloadSpan(*step, time);
  if (step->hold_time_ > 0) lot->hold_samples_.Add(step->hold_time_);
  if (step->travel_time_ > 0) lot->travel_samples_.Add(step->travel_time_);
  lot->queue_samples_.Add(step->queue_time_);
  lot->process_samples_.Add(step->process_time_);
  lot->interval_samples_.Add(step->interval_time_);
  lot->load_samples_.Add(step->load_time_);
  if (step->moveoutpreoptime_ != 0)
    lot->step_cycle_samples_.Add(TimeDiff(time, step->moveoutpreoptime_));
  else
    consolePrintf(
        "Trace Management [Lot Info]: SetCompleteUnLoadTime: moveoutpreoptime_ IS NULL%d at "
        "step%.*s\n",
        lotId, static_cast<int>(stepName.size()), stepName.data());

  ProcessLotEventRecord(*lot, *step);
  ReleaseStepStatInfo(step);
  lot->curstepinfo_ = nullptr;
}

// ---------------------------------------------------------------- holds, splits, ...

void LotInfo::SetStartHoldInfo(int32_t lotId, int32_t secondLotId, int32_t stepKey,
                               int64_t time) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, secondLotId,
      "Trace Management [Lot Info] Set Start Hold Info : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  if (StepStatInfo* step = lot->pending_steps_.Find(stepKey)) step->hold_start_time_ = time;
}

void LotInfo::SetEndHoldInfo(int32_t lotId, int32_t secondLotId, int32_t stepKey, int64_t time) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, secondLotId,
      "Trace Management [Lot Info] Set End Hold Info : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  StepStatInfo* step = lot->pending_steps_.Find(stepKey);
  if (step == nullptr) {
    consolePrintf(
        "Trace Management [Lot Info] Set End Hold Info : Alt Step ID : %dFor LOT ID: %d\n",
        stepKey, lot->lot_id_);
    return;
  }
  step->hold_time_ += TimeDiff(time, step->hold_start_time_);
  step->hold_end_time_ = time;
}

void LotInfo::SetSkipStepInfo(int32_t lotId) {
  if (LotStatInfo* lot = GetLotStatInfo(lotId)) ++lot->skipped_steps_;
}

void LotInfo::SetSplitLotInfo(int32_t lotId, int32_t secondLotId, int32_t stepKey,
                              int32_t waferQty) {
  LotStatInfo* lot = FindLot(lotId, secondLotId);
  if (lot == nullptr) return;
  ++lot->split_count_;
  StepStatInfo* pending = lot->pending_steps_.Find(stepKey);
  if (pending == nullptr) return;
  // One split-off part per alternative: a further split at the same
  // alternative only moves wafers between the lots.
  if (lot->split_off_steps_.Find(stepKey) == nullptr) {
    StepStatInfo* part = AcquireStepStatInfo();
    CopyStepTarget(*pending, *part);
    part->arrival_time_ = pending->arrival_time_;
    part->wafer_qty_ = pending->wafer_qty_ - waferQty;
    lot->split_off_steps_.Put(stepKey, part);
  }
  pending->wafer_qty_ = waferQty;
  lot->split_off_parts_ = lot->split_count_;
}

void LotInfo::SetMergeLotInfo(int32_t lotId, int32_t stepKey, int32_t waferQty) {
  LotStatInfo* lot = GetLotStatInfo(lotId);
  if (lot == nullptr) return;
  lot->step_state_ = LotStatInfo::STEP_WAITING;
  // The part was filed under the step it was split off at, which is not the
  // merge step the record names: it is found by its wafers instead.
  StepStatMap& parts = lot->split_off_steps_;
  int32_t key = stepKey;
  if (parts.Find(key) == nullptr) {
    if (parts.Empty()) return;
    key = parts.begin()->first;
    for (const StepStatMap::Entry& entry : parts) {
      if (entry.second->wafer_qty_ == waferQty) {
        key = entry.first;
        break;
      }
    }
  }
  ReleaseStepStatInfo(parts.Take(key));
  lot->split_off_parts_ = parts.Empty() ? 0 : lot->split_off_parts_ - 1;
}

void LotInfo::SetPermanentSplitInfo(int32_t newLotId, int32_t sourceLotId, int32_t eqptGroupId,
                                    int32_t stepId, int32_t subStepId, int32_t altStepId,
                                    int32_t recipeId, std::string_view eqptGroupName,
                                    std::string_view routeName, std::string_view stepName,
                                    std::string_view subStepName, std::string_view altStepName,
                                    std::string_view recipeName, std::string_view statVar1Name,
                                    std::string_view statVar2Name, std::string_view statVar3Name,
                                    std::string_view productEgName, std::string_view workCenterName,
                                    int32_t waferQty, int64_t time, int32_t stepKey) {
  LotStatInfo* source = GetLotStatInfo(sourceLotId);
  if (source == nullptr) return;
  // The counter runs over the whole run, whichever lot is split.
  const int32_t serial = split_counter_++;
  if (auto [lot, made] = lots_.Emplace(newLotId); made) {
    lot->lot_name_ = source->lot_name_ + "_" + IntToString(serial);
    lot->lot_type_id_ = source->lot_type_id_;
    lot->fab_name_ = source->fab_name_;
    lot->product_name_ = source->product_name_;
    lot->lot_type_name_ = source->lot_type_name_;
    lot->product_group_name_ = source->product_group_name_;
    lot->product_group2_name_ = source->product_group2_name_;
    lot->fab_start_time_ = source->fab_start_time_;
    lot->due_date_ = source->due_date_;
    lot->stat_start_time_ = source->stat_start_time_;
    lot->mask_layer_ = source->mask_layer_;
    lot->lot_weight_ = source->lot_weight_;
    lot->start_wafer_qty_ = waferQty;
    lot->curr_wafer_qty_ = waferQty;

    // The stage, the work-centre id and the sequence number stay unset.
    // The route and the variable values come without their ids.
    StepTargetIds ids;
    ids.step = stepId;
    ids.sub_step = subStepId;
    ids.alt_step = altStepId;
    StepStatInfo* step = AcquireStepTarget(
        TargetNames(eqptGroupName, routeName, stepName, subStepName, altStepName, recipeName,
                    statVar1Name, statVar2Name, statVar3Name, productEgName, workCenterName,
                    eqptGroupId, recipeId, ids),
        eqptGroupId, recipeId, waferQty);
    step->moveoutpreoptime_ = time;
    step->arrival_time_ = time;
    lot->pending_steps_.Put(stepKey, step);
    lot->cur_step_id_ = stepId;
    lot->cur_sub_step_id_ = subStepId;
  }
  // An id already registered keeps its record; only the source gives up wafers.
  if (source->curr_wafer_qty_ - waferQty > 0) source->curr_wafer_qty_ -= waferQty;
}

void LotInfo::SetReworkInfo(int32_t lotId) {
  if (LotStatInfo* lot = GetLotStatInfo(lotId)) {
    ++lot->rework_count_;
    ++lot->open_reworks_;
    lot->in_rework_ = true;
  }
}

void LotInfo::SetCompleteReworkStepInfo(int32_t lotId) {
  LotStatInfo* lot = FindLotOrSay(lotId, -1,
                                  "Trace Management [Lot Info] SetCompleteReworkStepInfo : Lotid "
                                  "cannot be found in the list: ");
  if (lot == nullptr) return;
  // A loop counts twice: its start and its way back. A rework that returns
  // through a return route marks its way back twice, at the return move and
  // again when the lot passes the step that sent it to rework; the second
  // mark finds no open rework and is not counted.
  if (lot->open_reworks_ > 0) {
    ++lot->rework_count_;
    --lot->open_reworks_;
  }
  lot->in_rework_ = false;
}

void LotInfo::SetScrappedLotInfo(int32_t lotId, int32_t scrappedQty, int64_t time) {
  LotStatInfo* lot = GetLotStatInfo(lotId);
  if (lot == nullptr || scrappedQty < 0) return;
  const int32_t before = lot->curr_wafer_qty_;
  lot->curr_wafer_qty_ = before - scrappedQty;
  if (scrappedQty == before) {
    lot->scrapped_ = true;
    lot->scrap_time_ = time;
  }
}

void LotInfo::SetStartTimeWindowMvout(int32_t lotId, int32_t windowId, int32_t stepId,
                                      int32_t subStepId, int64_t time, int64_t windowSeconds) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info] SetStartTimeWindowMvout : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  OpenWindows& open = open_windows_[lotId];
  if (open.Empty()) {
    // The first window of a run of overlapping ones: the step it starts at
    // shows no expiry.
    lot->tw_key_set_ = true;
    lot->tw_key_step_id_ = stepId;
    lot->tw_key_sub_step_id_ = subStepId;
  }
  // A window started again while open keeps its first expiry, which still
  // stands: the earlier start's expiry events are not withdrawn.
  const int64_t expiry = time + windowSeconds;
  const int64_t* running = open.Find(windowId);
  if (running == nullptr || expiry < *running) open.Put(windowId, expiry);
  // The step whose move-in closed a window has had its row: the rows from
  // here on show the windows open now, the new one among them.
  ShowOpenWindows(*lot);
}

void LotInfo::MarkTimeWindowMvout(int32_t lotId, int32_t windowId) {
  LotStatInfo* lot = FindLotOrSay(
      lotId, -1,
      "Trace Management [Lot Info] SetStartTimeWindowMvout : Lotid cannot be found in the list: ");
  if (lot == nullptr) return;
  const auto found = open_windows_.find(lotId);
  if (found == open_windows_.end() || !found->second.Erase(windowId)) return;
  lot->tw_expiry_count_ = static_cast<int32_t>(found->second.Size());
  // The step the lot moves in at still shows the window; its next move
  // lets go of it.
  lot->window_closed_ = true;
}

void LotInfo::ShowOpenWindows(LotStatInfo& lot) {
  lot.window_closed_ = false;
  const auto found = open_windows_.find(lot.lot_id_);
  const OpenWindows* open = found != open_windows_.end() ? &found->second : nullptr;
  if (open == nullptr || open->Empty()) {
    lot.tw_expiry_count_ = 0;
    lot.tw_expiry_time_ = 0;
    lot.tw_key_set_ = false;
    return;
  }
  int64_t earliest = open->begin()->second;
  for (const OpenWindows::Entry& window : *open) earliest = std::min(earliest, window.second);
  lot.tw_expiry_count_ = static_cast<int32_t>(open->Size());
  lot.tw_expiry_time_ = earliest;
}

// ---------------------------------------------------------------- kanbans, leaving

void LotInfo::AddKanban(int32_t lotId, std::string_view kanbanName) {
  if (LotStatInfo* lot = GetLotStatInfo(lotId)) lot->kanban_names_.push_back(Name(kanbanName));
}

void LotInfo::SetReleaseKanban(int32_t lotId, std::string_view kanbanName) {
  LotStatInfo* lot = GetLotStatInfo(lotId);
  if (lot == nullptr || lot->kanban_names_.empty()) return;
  std::vector<StatText>& names = lot->kanban_names_;
  auto found = std::find_if(names.begin(), names.end(),
                            [&](const StatText& name) { return name.Str() == kanbanName; });
  if (found != names.end()) {
    names.erase(found);
    return;
  }
  consolePrintf(
      "Trace Management [Lot Info] SetReleaseKanban: Lotid: %s didn't consume kanban%.*s\n",
      lot->lot_name_.c_str(), static_cast<int>(kanbanName.size()), kanbanName.data());
}

void LotInfo::RemoveLot(int32_t lotId) {
  LotStatInfo* lot = lots_.Find(lotId);
  if (lot == nullptr) return;
  ReleaseLotSteps(*lot);
  if (!open_windows_.empty()) open_windows_.erase(lotId);
  lots_.Erase(lotId);
}

void LotInfo::ReleaseLotSteps(LotStatInfo& lot) {
  ReleaseStepStatInfo(lot.curstepinfo_);
  lot.curstepinfo_ = nullptr;
  for (const StepStatMap::Entry& entry : lot.pending_steps_) ReleaseStepStatInfo(entry.second);
  lot.pending_steps_.Clear();
  for (const StepStatMap::Entry& entry : lot.split_off_steps_) ReleaseStepStatInfo(entry.second);
  lot.split_off_steps_.Clear();
}

// ---------------------------------------------------------------- completion, end of run

void LotInfo::SetLotCompleteInfo(int32_t lotId, int64_t time, bool keep) {
  LotStatInfo* lot = GetLotStatInfo(lotId);
  if (lot == nullptr) return;
  lot->completed_ = true;
  WriteLotStatRow(*lot, time);
  if (keep) lot->written_ = true;
}

void LotInfo::ResetLotStatInfo(int32_t lotId) {
  LotStatInfo* lot = GetLotStatInfo(lotId);
  if (lot == nullptr) return;
  lot->stat_var_value_ids_ = {-1, -1, -1, -1};
  lot->cur_step_id_ = -1;
  lot->cur_sub_step_id_ = -1;
  lot->mask_layer_ = -1;
  lot->step_state_ = LotStatInfo::STEP_WAITING;
  lot->fab_start_time_ = 0;
  lot->scrap_time_ = 0;
  lot->scrapped_ = false;
  lot->completed_ = false;
  lot->partial_complete_ = false;
  lot->in_rework_ = false;
  lot->window_closed_ = false;
  lot->earliest_start_ = false;
  lot->skipped_steps_ = 0;
  lot->split_count_ = 0;
  lot->rework_count_ = 0;
  lot->open_reworks_ = 0;
  lot->completed_step_count_ = 0;
  for (SampleTotal* samples :
       {&lot->process_samples_, &lot->queue_samples_, &lot->travel_samples_, &lot->hold_samples_,
        &lot->load_samples_, &lot->step_cycle_samples_, &lot->interval_samples_})
    samples->Clear();
  lot->other_places_.Clear();
  lot->kanban_names_.clear();
  lot->tw_expiry_count_ = 0;
  lot->tw_key_set_ = false;
  lot->tw_key_step_id_ = -1;
  lot->tw_key_sub_step_id_ = -1;
  if (const auto found = open_windows_.find(lotId); found != open_windows_.end())
    found->second.Clear();
  ReleaseLotSteps(*lot);
}

bool LotInfo::CompareFabStartTime(const LotStatInfo* a, const LotStatInfo* b) {
  if (a->fab_start_time_ != b->fab_start_time_) return a->fab_start_time_ < b->fab_start_time_;
  return a->lot_id_ < b->lot_id_;
}

void LotInfo::WriteUnfinishedLots(int64_t endTime) {
  std::vector<LotStatInfo*> order;
  order.reserve(lots_.Size());
  lots_.ForEach([&order](int32_t, LotStatInfo& lot) { order.push_back(&lot); });
  std::sort(order.begin(), order.end(), CompareFabStartTime);
  for (LotStatInfo* lot : order) {
    if (lot->written_) continue;
    CloseUnfinishedLot(*lot, endTime);
    WriteLotStatRow(*lot, endTime);
  }
  FlushLotStat();
  FlushLotEvents();
}

void LotInfo::CloseUnfinishedLot(LotStatInfo& lot, int64_t time) {
  if (lot.scrapped_ || lot.completed_) return;
  StepStatInfo* step = lot.curstepinfo_;
  switch (lot.step_state_) {
    case LotStatInfo::STEP_LOADING:
    case LotStatInfo::STEP_PROCESSING:
      if (step == nullptr) break;
      // What the lot spent at the step before its load (its queue ended with
      // the load start) counts as its unload would count it: a lot's totals
      // add up to its cycle time, still being worked at or not.
      if (step->hold_time_ > 0) lot.hold_samples_.Add(step->hold_time_);
      if (step->travel_time_ > 0) lot.travel_samples_.Add(step->travel_time_);
      lot.queue_samples_.Add(step->queue_time_);
      if (lot.step_state_ == LotStatInfo::STEP_LOADING) {
        // A load that has completed already holds its whole span; only one
        // still going on runs to the end.
        if (step->startloadtime_ != 0 && step->complete_load_time_ == 0)
          step->load_time_ += TimeDiff(time, step->startloadtime_);
      } else if (step->stack_process_time_ != 0) {
        // Likewise a completed process, waiting for or in its unload. A
        // partial completion does not end the process.
        if (step->complete_process_time_ == 0 || lot.partial_complete_)
          step->process_time_ += TimeDiff(time, step->stack_process_time_);
        lot.process_samples_.Add(step->process_time_);
      }
      // An unload under way counts up to the end.
      lot.load_samples_.Add(step->load_time_ + UnloadSpan(*step, time));
      break;
    case LotStatInfo::STEP_WAITING:
      if (StepStatInfo* pending = WaitingStep(lot)) {
        bool travelled = true;
        // A hold still going on runs to the end: the lot's hold time and its
        // step's row show it, and the lot has not queued since it began.
        const bool holdOpen = pending->hold_start_time_ != 0 && pending->hold_end_time_ == 0;
        // A hold that ended while the lot still waits at the step counts
        // as well, and so do the holds a lot sent back to its queue had.
        if (holdOpen) {
          pending->hold_time_ += TimeDiff(time, pending->hold_start_time_);
          lot.hold_samples_.Add(pending->hold_time_);
        } else if (pending->hold_end_time_ != 0 || pending->hold_time_ > 0) {
          lot.hold_samples_.Add(pending->hold_time_);
        }
        // Only a lot sent back to its queue has loaded at the step already.
        if (pending->load_time_ > 0) lot.load_samples_.Add(pending->load_time_);
        if (pending->arrival_time_ != 0) {
          // The queue runs from the arrival, or from the end of the hold.
          if (!holdOpen) pending->queue_time_ += TimeDiff(time, QueueStart(*pending));
          lot.queue_samples_.Add(pending->queue_time_);
        } else if (!holdOpen && pending->hold_end_time_ == 0) {
          travelled = false;
          // Still on its way from the previous step.
          if (pending->moveoutpreoptime_ != 0) {
            const int64_t onTheWay = TimeDiff(time, pending->moveoutpreoptime_);
            if (onTheWay > 0) lot.travel_samples_.Add(onTheWay);
          }
        }
        if (travelled && pending->travel_time_ > 0) lot.travel_samples_.Add(pending->travel_time_);
      }
      break;
    default:
      break;
  }
  WriteUnfinishedLotEvents(lot);
}

void LotInfo::FillLotCells(const LotStatInfo& lot, int32_t id) {
  std::array<std::string, LotEventRow::CELL_COUNT>& cells = event_row_.cells_;
  cells[EV_ID] = IntToString(id);
  cells[EV_LOT_ID] = lot.lot_name_;
  cells[EV_PRODUCT] = lot.product_name_.Str();
  AssignTimeCell(cells[EV_FAB_START], lot.fab_start_time_);
  AssignTimeCell(cells[EV_FAB_DUE_DATE], lot.due_date_);
  cells[EV_LOT_TYPE] = lot.lot_type_name_.Str();
  cells[EV_EARLIEST_START] = lot.earliest_start_ ? "Y" : "N";
  cells[EV_PARTIAL_COMPLETE] = lot.partial_complete_ ? "Y" : "N";
  SetTimeCell(cells[EV_TW_EXPIRY], ShownExpiry(lot));
  cells[EV_KANBAN] = KanbanCell(lot);
}

void LotInfo::FillStepCells(const StepStatInfo& step, bool allTargets) {
  std::array<std::string, LotEventRow::CELL_COUNT>& cells = event_row_.cells_;
  cells[EV_ROUTE] = step.route_name_.Str();
  cells[EV_STEP] = step.step_name_.Str();
  cells[EV_SUB_STEP] = step.sub_step_name_.Str();
  cells[EV_ALT_STEP] = step.alt_step_name_.Str();
  const std::pair<LotEventCell, const StatText*> targets[] = {
      {EV_EQPT_GROUP, &step.eqpt_group_name_},   {EV_RECIPE, &step.recipe_name_},
      {EV_STAT_VAR_1, &step.stat_var_names_[0]}, {EV_STAT_VAR_2, &step.stat_var_names_[1]},
      {EV_STAT_VAR_3, &step.stat_var_names_[2]}, {EV_WORK_CENTER, &step.work_center_name_},
  };
  for (const auto& [cell, name] : targets) {
    if (allTargets)
      cells[cell] = name->Str();
    else
      SetNameCell(cells[cell], *name);
  }
  SetNameCell(cells[EV_STAGE], step.stage_name_);
  cells[EV_WAFER_QTY] = IntToString(step.wafer_qty_);
  SetTimeCell(cells[EV_MOVE_OUT_PRE_OP], step.moveoutpreoptime_);
  SetTimeCell(cells[EV_ARRIVAL], step.arrival_time_);
  cells[EV_STEP_SEQ_NR] = IntToString(step.step_seq_nr_);
  cells[EV_HOLD] = step.hold_time_ > 0 ? "Y" : "N";
  cells[EV_TOTAL_HOLD_TIME] = DoubleToString(static_cast<double>(step.hold_time_) / 60.0);
  // Where and how far the step was worked at: filled by the caller.
  for (LotEventCell cell :
       {EV_EQUIPMENT, EV_RETICLE, EV_PRODUCT_EG, EV_START_WAIT_OPERATOR, EV_START_LOAD,
        EV_START_PROCESS, EV_COMPLETE_PROCESS, EV_COMPLETE_UNLOAD, EV_SCRAPPED})
    cells[cell].clear();
}

void LotInfo::WriteUnfinishedLotEvents(const LotStatInfo& lot) {
  // Rows that the file would discard are not built.
  if (!lot_event_file_.IsOutputOn()) return;
  std::array<std::string, LotEventRow::CELL_COUNT>& cells = event_row_.cells_;
  // Split-off parts carry their position among the parts as their Id.
  int32_t position = 0;
  for (const StepStatMap::Entry& entry : lot.split_off_steps_) {
    FillLotCells(lot, position++);
    FillStepCells(*entry.second, true);
    AddLotEventRow(event_row_);
  }
  const StepStatInfo* step = nullptr;  // the step the lot has been taken at
  switch (lot.step_state_) {
    case LotStatInfo::STEP_WAITING:
      for (const StepStatMap::Entry& entry : lot.pending_steps_) {
        FillLotCells(lot, lot.split_off_parts_);
        FillStepCells(*entry.second, false);
        AddLotEventRow(event_row_);
      }
      step = TakenStep(lot);
      break;
    case LotStatInfo::STEP_LOADING:
    case LotStatInfo::STEP_PROCESSING:
      step = lot.curstepinfo_;
      break;
    default:
      break;
  }
  if (step == nullptr) return;
  FillLotCells(lot, lot.split_off_parts_);
  FillStepCells(*step, false);
  SetNameCell(cells[EV_EQUIPMENT], step->eqpt_name_);
  SetNameCell(cells[EV_RETICLE], step->reticle_name_);
  SetTimeCell(cells[EV_START_LOAD], step->startloadtime_);
  SetTimeCell(cells[EV_START_WAIT_OPERATOR], step->start_wait_operator_time_);
  if (lot.step_state_ == LotStatInfo::STEP_PROCESSING) {
    SetTimeCell(cells[EV_START_PROCESS], step->stack_process_time_);
    SetNameCell(cells[EV_PRODUCT_EG], step->product_eg_name_);
  }
  AddLotEventRow(event_row_);
}

// ---------------------------------------------------------------- pool

StepTargetNames LotInfo::TargetNames(
    std::string_view eqptGroupName, std::string_view routeName, std::string_view stepName,
    std::string_view subStepName, std::string_view altStepName, std::string_view recipeName,
    std::string_view statVar1Name, std::string_view statVar2Name, std::string_view statVar3Name,
    std::string_view productEgName, std::string_view workCenterName, int32_t eqptGroupId,
    int32_t recipeId, const StepTargetIds& ids) {
  const std::array<int32_t, 4>& values = ids.stat_var_values;
  StepTargetNames names;
  names.route = NameAt(STAT_NAME_ROUTE, ids.route, routeName);
  names.step = NameAt(STAT_NAME_STEP, ids.step, stepName);
  names.sub_step = NameAt(STAT_NAME_STEP, ids.sub_step, subStepName);
  names.alt_step = NameAt(STAT_NAME_STEP, ids.alt_step, altStepName);
  names.eqpt_group = NameAt(STAT_NAME_EQPT_GROUP, eqptGroupId, eqptGroupName);
  names.recipe = NameAt(STAT_NAME_RECIPE, recipeId, recipeName);
  names.stat_var_values = {NameAt(STAT_NAME_STAT_VARIABLE_VALUE, values[0], statVar1Name),
                           NameAt(STAT_NAME_STAT_VARIABLE_VALUE, values[1], statVar2Name),
                           NameAt(STAT_NAME_STAT_VARIABLE_VALUE, values[2], statVar3Name),
                           NameAt(STAT_NAME_STAT_VARIABLE_VALUE, values[3], productEgName)};
  names.work_center = NameAt(STAT_NAME_WORK_CENTER, ids.work_center, workCenterName);
  return names;
}

StepStatInfo* LotInfo::AcquireStepTarget(const StepTargetNames& names, int32_t eqptGroupId,
                                         int32_t recipeId, int32_t waferQty) {
  StepStatInfo* step = AcquireStepStatInfo();
  step->route_name_ = names.route;
  step->step_name_ = names.step;
  step->sub_step_name_ = names.sub_step;
  step->alt_step_name_ = names.alt_step;
  step->eqpt_group_name_ = names.eqpt_group;
  step->recipe_name_ = names.recipe;
  step->stat_var_names_ = {names.stat_var_values[0], names.stat_var_values[1],
                           names.stat_var_values[2]};
  step->product_eg_name_ = names.stat_var_values[3];
  step->work_center_name_ = names.work_center;
  step->eqpt_group_id_ = eqptGroupId;
  step->recipe_id_ = recipeId;
  step->wafer_qty_ = waferQty;
  return step;
}

StepStatInfo* LotInfo::AcquireStepStatInfo() {
  StepStatInfo* record;
  if (!free_records_.empty()) {
    record = free_records_.back();
    free_records_.pop_back();
  } else {
    record = &records_.emplace_back();
  }
  record->in_use_ = true;
  return record;
}

void LotInfo::ReleaseStepStatInfo(StepStatInfo* record) {
  if (record == nullptr) return;
  const bool wasInUse = record->in_use_;
  // A line at a time: the whole record's assignment compiles to a string
  // move, whose start-up takes longer than the record's plain moves (every
  // unload gives a record back).
  static_assert(sizeof(StepStatInfo) % PREFETCH_LINE == 0);
  auto* to = reinterpret_cast<unsigned char*>(record);
  const auto* from = reinterpret_cast<const unsigned char*>(&kBlankStep);
  for (size_t at = 0; at < sizeof(StepStatInfo); at += PREFETCH_LINE)
    std::memcpy(to + at, from + at, PREFETCH_LINE);
  if (wasInUse) free_records_.push_back(record);
}

// ---------------------------------------------------------------- lot file

void LotInfo::SetLotStatOutput(bool on) {
  lot_stat_file_.SetOutput(on);
  WriteLotStatHeader();
}

void LotInfo::WriteLotStatHeader() { lot_stat_file_.WriteHeader(JoinColumns(LOT_STAT_COLUMNS)); }

void LotInfo::AddLotStatRow(const LotStatRow& row) {
  if (!lot_stat_file_.IsOutputOn()) return;
  for (const std::string& cell : row.cells_) lot_stat_file_.AddCell(cell);
  lot_stat_file_.EndRow();
}

void LotInfo::FlushLotStat() { lot_stat_file_.Flush(); }

void LotInfo::WriteLotStatRow(const LotStatInfo& lot, int64_t time) {
  // Durations are in minutes. A completed lot counts to its last move-out;
  // one still in the fab to the end time, or to its scrap. A lot that
  // completes without ever moving out (every step sampled out at its
  // release) counts to its completion, the time it is written at.
  const bool completed = lot.completed_;
  const int64_t completeTime = lot.last_move_out_time_ != 0 ? lot.last_move_out_time_ : time;
  double fabCycle = 0.0;
  double cycle = 0.0;
  double dpml = 0.0;  // whole days in the fab per mask layer
  if (completed) {
    const int64_t inFab = TimeDiff(completeTime, lot.fab_start_time_);
    fabCycle = static_cast<double>(inFab) / 60.0;
    cycle = static_cast<double>(TimeDiff(completeTime, lot.stat_start_time_)) / 60.0;
    if (lot.mask_layer_ != 0)
      dpml = static_cast<double>(inFab / kSecondsPerDay) / static_cast<double>(lot.mask_layer_);
  } else {
    const int64_t end = lot.scrapped_ ? lot.scrap_time_ : time;
    cycle = static_cast<double>(TimeDiff(end, lot.stat_start_time_)) / 60.0;
  }

  std::array<std::string, LotStatRow::CELL_COUNT>& cells = lot_stat_row_.cells_;
  cells[LS_LOT_ID] = lot.lot_name_;
  cells[LS_ID] = "0";
  cells[LS_PRODUCT] = lot.product_name_.Str();
  AssignTimeCell(cells[LS_FAB_START], lot.fab_start_time_);
  if (completed)
    AssignTimeCell(cells[LS_COMPLETE], completeTime);
  else
    cells[LS_COMPLETE].clear();
  cells[LS_FAB_CYCLE] = NonZeroCell(fabCycle);
  cells[LS_CYCLE] = DoubleToString(cycle);
  cells[LS_PROCESS] = MinutesCell(lot.process_samples_);
  cells[LS_QUEUE] = MinutesCell(lot.queue_samples_);
  cells[LS_TRAVEL] = MinutesCell(lot.travel_samples_);
  cells[LS_HOLD] = MinutesCell(lot.hold_samples_);
  cells[LS_LOAD] = MinutesCell(lot.load_samples_);
  cells[LS_STEPS_COMPLETED] = IntToString(lot.completed_step_count_);
  cells[LS_CUR_STEP].clear();
  if (!completed) {
    const StepStatInfo* step =
        lot.curstepinfo_ != nullptr ? lot.curstepinfo_ : lot.pending_steps_.First();
    if (step != nullptr) cells[LS_CUR_STEP] = step->step_name_.Str();
  }
  cells[LS_SCRAPPED] = lot.scrapped_ ? "TRUE" : "FALSE";
  cells[LS_SKIPPED] = IntToString(lot.skipped_steps_);
  cells[LS_SPLITS] = IntToString(lot.split_count_);
  cells[LS_REWORKS] = IntToString(lot.rework_count_);
  cells[LS_START_WAFERS] = IntToString(lot.start_wafer_qty_);
  cells[LS_CURR_WAFERS] = IntToString(lot.curr_wafer_qty_);
  if (lot.due_date_ != 0)
    AssignTimeCell(cells[LS_DUE_DATE], lot.due_date_);
  else
    cells[LS_DUE_DATE].clear();
  cells[LS_MASK_LAYER] = IntToString(lot.mask_layer_);
  cells[LS_FAB] = lot.fab_name_.Str();
  cells[LS_DPML] = NonZeroCell(dpml);
  cells[LS_LOT_TYPE] = lot.lot_type_name_.Str();
  cells[LS_PRODUCT_GROUP] = lot.product_group_name_.Str();
  cells[LS_PRODUCT_GROUP2] = lot.product_group2_name_.Str();
  cells[LS_WEIGHT] = DoubleToString(lot.lot_weight_);

  // Only lots that leave the fab tell the agent, and only while the lot file
  // is on. The channel logs a failed push; the statistics go on regardless.
  if (completed && lot_stat_file_.IsOutputOn()) {
    LotKpi kpi;
    kpi.lot_name_ = cells[LS_LOT_ID];
    kpi.product_name_ = cells[LS_PRODUCT];
    kpi.fab_start_time_ = FormatTimeUtc(lot.fab_start_time_);
    kpi.fab_complete_time_ = FormatTimeUtc(completeTime);
    kpi.total_fab_cycle_time_ = cells[LS_FAB_CYCLE];
    kpi.total_cycle_time_ = cells[LS_CYCLE];
    kpi.total_proc_time_ = cells[LS_PROCESS];
    kpi.total_queue_time_ = cells[LS_QUEUE];
    kpi.total_travel_time_ = cells[LS_TRAVEL];
    kpi.total_hold_time_ = cells[LS_HOLD];
    kpi.total_load_unload_time_ = cells[LS_LOAD];
    kpi.step_completed_ = cells[LS_STEPS_COMPLETED];
    kpi.scrapped_lot_ = cells[LS_SCRAPPED];
    kpi.step_skipped_count_ = cells[LS_SKIPPED];
    kpi.split_count_ = cells[LS_SPLITS];
    kpi.rework_count_ = cells[LS_REWORKS];
    kpi.start_wafer_qty_ = cells[LS_START_WAFERS];
    kpi.curr_wafer_qty_ = cells[LS_CURR_WAFERS];
    kpi.fab_due_date_ = FormatTimeUtc(lot.due_date_);  // also for no due date
    kpi.dpml_ = dpml == 0.0 ? "0" : cells[LS_DPML];
    kpi.lot_type_ = cells[LS_LOT_TYPE];
    kpi.product_group_ = cells[LS_PRODUCT_GROUP];
    if (lot_kpi_observer_) lot_kpi_observer_(kpi);
    std::vector<LotKpi> rows;
    rows.push_back(std::move(kpi));
    IpcChannel::Instance().PushLotKPI(rows);
  }
  AddLotStatRow(lot_stat_row_);
}

// ---------------------------------------------------------------- lot event file

void LotInfo::SetLotEventOutput(bool on, bool partialCompleteRows) {
  lot_event_file_.SetOutput(on);
  partial_complete_rows_ = partialCompleteRows;
  WriteLotEventHeader();
}

void LotInfo::WriteLotEventHeader() { lot_event_file_.WriteHeader(JoinColumns(LOT_EVENT_COLUMNS)); }

void LotInfo::FlushLotEvents() { lot_event_file_.Flush(); }

void LotInfo::AddLotEventRow(const LotEventRow& row) {
  if (!lot_event_file_.IsOutputOn()) return;
  for (const std::string& cell : row.cells_) lot_event_file_.AddCell(cell);
  lot_event_file_.EndRow();
}

int64_t LotInfo::ShownExpiry(const LotStatInfo& lot) {
  // The step that started the time window does not show its expiry; the
  // later steps of the window do.
  const bool shown =
      lot.tw_key_set_ && lot.tw_expiry_time_ != 0 &&
      (lot.tw_key_step_id_ != lot.cur_step_id_ || lot.tw_key_sub_step_id_ != lot.cur_sub_step_id_);
  return shown ? lot.tw_expiry_time_ : 0;
}

std::string LotInfo::KanbanCell(const LotStatInfo& lot) {
  std::string cell;
  for (size_t i = 0; i < lot.kanban_names_.size(); ++i) {
    if (i > 0) cell += '|';
    cell += lot.kanban_names_[i].Str();
  }
  return cell;
}

void LotInfo::ProcessLotEventRecord(const LotStatInfo& lot, const StepStatInfo& step) {
  // The names lie in the name pool and the date texts in a table by day,
  // each likely a miss: all of them are asked for before the first is
  // read, so that the misses overlap instead of following one another.
  const bool on = lot_event_file_.IsOutputOn();
  if (on) PrefetchEventRowReads(lot, step);
  if (step.step_name_.IsNull()) {
    consolePrintf("[Lot Stat] ProcessLotEventRecord %s\n", lot.lot_name_.c_str());
    return;
  }
  // A row that the file would discard is not built.
  if (!on) return;

  // A row for every finished step, written in column order straight into
  // the file's buffer.
  StatRowCursor row(lot_event_file_, event_days_);
  row.Int(lot.split_off_parts_);                // EV_ID
  row.Text(lot.lot_name_);                      // EV_LOT_ID
  row.Name(lot.product_name_);                  // EV_PRODUCT
  row.Name(step.route_name_);                   // EV_ROUTE
  row.Name(step.step_name_);                    // EV_STEP
  row.Name(step.sub_step_name_);                // EV_SUB_STEP
  row.Name(step.alt_step_name_);                // EV_ALT_STEP
  row.NameOrBlank(step.eqpt_group_name_);       // EV_EQPT_GROUP
  row.NameOrBlank(step.eqpt_name_);             // EV_EQUIPMENT
  row.NameOrBlank(step.recipe_name_);           // EV_RECIPE
  row.NameOrBlank(step.stat_var_names_[0]);     // EV_STAT_VAR_1
  row.NameOrBlank(step.stat_var_names_[1]);     // EV_STAT_VAR_2
  row.NameOrBlank(step.stat_var_names_[2]);     // EV_STAT_VAR_3
  row.NameOrBlank(step.work_center_name_);      // EV_WORK_CENTER
  row.NameOrBlank(step.reticle_name_);          // EV_RETICLE
  row.Time(lot.fab_start_time_, lot.fab_start_text_);  // EV_FAB_START, 0 included
  row.TimeIfSet(step.moveoutpreoptime_);        // EV_MOVE_OUT_PRE_OP
  row.TimeIfSet(step.arrival_time_);            // EV_ARRIVAL
  row.TimeIfSet(step.start_wait_operator_time_);  // EV_START_WAIT_OPERATOR
  row.TimeIfSet(step.startloadtime_);           // EV_START_LOAD
  row.TimeIfSet(step.stack_process_time_);      // EV_START_PROCESS
  row.TimeIfSet(step.complete_process_time_);   // EV_COMPLETE_PROCESS
  // A partial completion's row shows how far processing got.
  row.TimeIfSet(step.complete_unload_time_ != 0 ? step.complete_unload_time_
                : lot.partial_complete_         ? step.complete_process_time_
                                                : 0);  // EV_COMPLETE_UNLOAD
  row.TimeIfSet(lot.scrap_time_);               // EV_SCRAPPED
  row.Int(step.wafer_qty_);                     // EV_WAFER_QTY
  if (lot.kanban_names_.empty())
    row.Text({});                               // EV_KANBAN
  else
    row.Text(KanbanCell(lot));
  row.TimeIfSet(ShownExpiry(lot));              // EV_TW_EXPIRY
  row.Name(lot.lot_type_name_);                 // EV_LOT_TYPE
  row.YesNo(lot.earliest_start_);               // EV_EARLIEST_START
  row.Int(step.step_seq_nr_);                   // EV_STEP_SEQ_NR
  row.YesNo(lot.partial_complete_);             // EV_PARTIAL_COMPLETE
  row.NameOrBlank(step.stage_name_);            // EV_STAGE
  row.YesNo(step.hold_time_ > 0);               // EV_HOLD
  row.Fixed2(static_cast<double>(step.hold_time_) / 60.0);  // EV_TOTAL_HOLD_TIME
  row.Text({});                                 // EV_PRODUCT_EG
  row.Time(lot.due_date_, lot.due_date_text_);  // EV_FAB_DUE_DATE, 0 included
  row.End();
}

// ---------------------------------------------------------------- WIP file

void LotInfo::SetWipOutput(bool on) {
  wip_file_.SetOutput(on);
  WriteWipHeader();
}

void LotInfo::WriteWipHeader() {
  // Every line of the file, the header too, ends with two commas.
  wip_file_.WriteHeader(JoinColumns(WIP_COLUMNS) + ",,");
}

void LotInfo::FlushWip() { wip_file_.Flush(); }

void LotInfo::WriteWipSnapshot(int64_t endTime, int32_t periodNumber) {
  if (wip_file_.IsOutputOn()) {
    // A row per step record of every lot in the fab, each written straight
    // into its row's text; the snapshot time is one day for them all.
    DayTimeText days;
    // The cells of one step record; texts as stored, "NULL" included. Two
    // empty cells end every row.
    auto addStepRow = [&](const LotStatInfo& lot, const std::string& kanban, int32_t id,
                          const StepStatInfo& step, std::string_view hold) {
      StatRowWriter row(wip_file_, days);
      row.Int(periodNumber);       // PeriodNumber
      row.Time(endTime + 1);       // SnapshotTime
      row.Int(id);                 // Id
      row.Text(lot.lot_name_);     // LotID
      row.Name(lot.product_name_);  // ProductName
      row.Name(step.route_name_);  // RouteName
      row.Name(step.step_name_);   // Step
      row.Name(step.sub_step_name_);  // Substep
      row.Name(step.alt_step_name_);  // AltStep
      row.Int(step.wafer_qty_);       // CurrWaferQty
      row.Name(step.stat_var_names_[0]);  // StatVariable_1
      row.Name(step.stat_var_names_[1]);  // StatVariable_2
      row.Name(step.stat_var_names_[2]);  // StatVariable_3
      row.Name(step.work_center_name_);   // WorkCenter
      row.Text(kanban);                   // Kanban
      row.Text(hold);                     // Hold
      row.Text({});
      row.Text({});
      row.End();
    };
    // The lots' records and their step records were last read long before
    // the period end, each on lines of its own: the lots are listed first,
    // and the walk asks for the lines of the lot eight ahead that its rows
    // read and, once they have come, for the step records of the lot four
    // ahead.
    std::vector<const LotStatInfo*> order;
    order.reserve(lots_.Size());
    lots_.ForEach([&order](int32_t, const LotStatInfo& lot) { order.push_back(&lot); });
    constexpr size_t kLotsAhead = 8;
    auto askLot = [](const LotStatInfo& lot) {
      PrefetchLine(&lot.curstepinfo_);
      PrefetchLine(&lot.pending_steps_);
      PrefetchLine(&lot.product_name_);
      PrefetchLine(&lot.lot_name_);
      PrefetchLine(&lot.split_off_steps_);
    };
    auto askSteps = [](const LotStatInfo& lot) {
      if (lot.scrapped_ || lot.completed_) return;
      PrefetchLine(lot.lot_name_.data());
      if (lot.step_state_ == LotStatInfo::STEP_WAITING && !lot.pending_steps_.Empty())
        PrefetchObject(lot.pending_steps_.First());
      else
        PrefetchObject(lot.curstepinfo_);
    };
    for (size_t i = 0; i < order.size() && i < kLotsAhead; ++i) askLot(*order[i]);
    for (size_t i = 0; i < order.size(); ++i) {
      if (i + kLotsAhead < order.size()) askLot(*order[i + kLotsAhead]);
      if (i + kLotsAhead / 2 < order.size()) askSteps(*order[i + kLotsAhead / 2]);
      const LotStatInfo& lot = *order[i];
      if (lot.scrapped_ || lot.completed_) continue;
      const std::string kanban = KanbanCell(lot);
      int32_t position = 0;
      for (const StepStatMap::Entry& entry : lot.split_off_steps_)
        addStepRow(lot, kanban, position++, *entry.second, "0");
      switch (lot.step_state_) {
        case LotStatInfo::STEP_WAITING:
          for (const StepStatMap::Entry& entry : lot.pending_steps_) {
            const StepStatInfo& step = *entry.second;
            const bool onHold = step.hold_start_time_ != 0 && step.hold_end_time_ == 0;
            addStepRow(lot, kanban, lot.split_off_parts_, step, onHold ? "1" : "0");
          }
          // A hold starts only before the end of queue: past it, the lot is
          // not on hold.
          if (const StepStatInfo* taken = TakenStep(lot))
            addStepRow(lot, kanban, lot.split_off_parts_, *taken, "0");
          break;
        case LotStatInfo::STEP_LOADING:
        case LotStatInfo::STEP_PROCESSING:
          if (lot.curstepinfo_ != nullptr)
            addStepRow(lot, kanban, lot.split_off_parts_, *lot.curstepinfo_, "0");
          break;
        default:
          break;
      }
    }
  }
  FlushWip();
}

// ---------------------------------------------------------------- lot-move trace

void LotInfo::WriteLotMoveHeader() {
  // Every line of the trace, the header too, ends with a comma.
  lot_move_file_.WriteHeader(JoinColumns(LOT_MOVE_COLUMNS) + ",");
}

void LotInfo::AddLotMoveRow(const LotMoveRow& row) {
  for (const std::string& cell : row.cells_) lot_move_file_.AddCell(cell);
  lot_move_file_.AddCell("");
  lot_move_file_.EndRow();
}

void LotInfo::FlushLotMoves() { lot_move_file_.Flush(); }

void LotInfo::PrintLotCount() const { consolePrintf("Lot Stat: %zu\n", lots_.Size()); }
