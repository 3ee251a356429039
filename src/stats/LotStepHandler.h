#pragma once
// The statistics records of a lot's passage through one step, fanned out to
// the collectors that count it: arrival at the group's queue, end of queue
// (the chosen alternative), load, process (intervals, partial and full
// completion), unload, and the rejoins, skips and rework that interrupt
// that order.
//
// Each handler calls the lot collector (LotInfo) always, and every other
// collector only while the statistics manager's flag of that collector's
// family is on, in a fixed order. A lookup that misses skips only that
// collector's part; no handler stops the run.
//
// Arrivals and ends of queue count a lot in groups, recipes, work centres
// and statistic-variable values under its root lot (the parent of a
// split-off part); load, process and unload pass the record's own lot.
//
// Owned by the statistics manager; statistics thread only, one record at a
// time. It keeps no state of its own: the manager's last-event map is the
// only thing besides the collectors that it changes.
#include <cstdint>

class StatManager;
class StatRecord;
struct LotStatInfo;

class LotStepHandler {
 public:
  explicit LotStepHandler(StatManager& manager) : stats_(manager) {}
  LotStepHandler(const LotStepHandler&) = delete;
  LotStepHandler& operator=(const LotStepHandler&) = delete;

  // LOT_TO_MACHSET_EVENT: the lot reaches the queue of a group. A group that
  // already holds the root lot changes nothing; one that does not counts it
  // as present at the statistics start when it came before that, else as
  // an arrival.
  void SetArrivalInfo(const StatRecord& record);
  // LOT_WAIT_OPERATOR_LOAD_EVENT: the lot leaves the queue for the chosen
  // equipment and alternative, and is withdrawn from the alternatives it
  // did not take. Notes the moment from which it waits for operators.
  void SetAltStepArrivalInfo(const StatRecord& record);
  // Withdraws the lot (the record's lot id) at time from every group,
  // statistic-variable value, recipe and work centre of the alternatives it
  // did not take, and empties the four lists; the lists are emptied also
  // for the collectors whose output is off.
  void RemoveAltLotInfo(LotStatInfo& lot, int64_t time, int32_t fabId);

  // LOT_START_LOAD_EVENT.
  void SetStartLoadTime(const StatRecord& record);
  // LOT_COMPLETE_LOAD_EVENT: the loading time since the handling start the
  // equipment noted for the batch (or the lot) joins its handling total; the
  // start is used up either way. Notes the operator-wait moment.
  void SetCompleteLoadTime(const StatRecord& record);
  // LOT_START_PROCESS_EVENT.
  void SetStartProcessInfo(const StatRecord& record);
  // LOT_PARTIAL_COMPLETE_PROCESS_EVENT.
  void SetPartialCompleteLot(const StatRecord& record);
  // MACH_INTERVAL_COMPLETE_EVENT: an interval-time sample for the group and
  // the equipment, from the lot's process start there.
  void SetCompleteIntervalTime(const StatRecord& record);
  // LOT_COMPLETE_PROCESS_EVENT. Notes the operator-wait moment.
  void SetCompleteProcessTime(const StatRecord& record);
  // LOT_START_UNLOAD_EVENT: the equipment notes the handling start under the
  // batch, or the lot when there is no batch.
  void SetStartUnloadTime(const StatRecord& record);
  // LOT_COMPLETE_UNLOAD_EVENT: the step ends; the collectors get the step's
  // queue, process, step-cycle and interval times as the lot collector has
  // just closed them (0 for a lot it does not know).
  void SetCompleteUnloadInfo(const StatRecord& record);
  // LOT_REJOIN_QUEUE: the lot goes back into a queue; its operator-wait
  // moment is dropped.
  void SetRejoinQueueInfo(const StatRecord& record);
  // LOT_SKIP_STEP_EVENT.
  void SetSkipStepInfo(const StatRecord& record);
  // LOT_REWORK_EVENT.
  void SetReworkInfo(const StatRecord& record);
  // LOT_PAST_REWORK_TRIGGER_EVENT; ignored for a split-off part.
  void SetCompleteReworkStepInfo(const StatRecord& record);

 private:
  StatManager& stats_;
};
