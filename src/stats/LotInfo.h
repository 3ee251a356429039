#pragma once
// The lot collector of the statistics: one LotStatInfo per registered lot,
// with the step records of the steps it is heading for, waiting at or being
// worked at, and the files built from them: "stat_lot.csv" (a row per lot,
// at its completion or at the end of the run, and the lot KPI of a completed
// lot), "stat_lotevent.csv" (a row per finished step), "stat_wip.csv" (a
// snapshot of the lots in the fab at each report period end) and
// "trace_lotmove.csv" (layout only; nothing produces its rows).
//
// The statistics manager owns it and calls it from the statistics thread
// during the run, and from the simulation thread before the run (headers) and
// after the statistics thread has been joined (end of run). No lock.
//
// Lots are found by lot id through LotStatInfoTable, and every walk over the
// lots runs in ascending lot id. Step records come from a pool: a record that
// is finished, displaced or dropped goes back to the pool, and a lot that
// leaves gives back all of its records, so the pool stays as large as the
// work in progress, whatever the length of the run.
//
// Operations that name an unknown lot print their "Trace Management" line (or
// nothing, for the silent ones) and change nothing. Where an operation takes
// a second lot id, the records are those of the second lot unless it is -1.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ipc/LotKpi.h"
#include "stats/LotStatInfo.h"
#include "stats/LotStatInfoTable.h"
#include "stats/PrefetchLines.h"
#include "stats/SmallIdMap.h"
#include "stats/StatOutputFile.h"
#include "stats/StatTextPool.h"
#include "stats/StatUtil.h"
#include "stats/StepStatInfo.h"

// The names of where a lot is sent at its next step, as handles the step
// record keeps.
struct StepTargetNames {
  StatText eqpt_group;
  StatText route;
  StatText step;
  StatText sub_step;
  StatText alt_step;
  StatText recipe;
  // Statistic-variable values 1 to 3, then the product x group value.
  std::array<StatText, 4> stat_var_values;
  StatText work_center;
  StatText stage;
};

// The cells of one "stat_lot.csv" row, in file order.
struct LotStatRow {
  static constexpr int CELL_COUNT = 28;
  std::array<std::string, CELL_COUNT> cells_;
};

// The cells of one "stat_lotevent.csv" row, in file order.
struct LotEventRow {
  static constexpr int CELL_COUNT = 36;
  std::array<std::string, CELL_COUNT> cells_;
};

// The cells of one "trace_lotmove.csv" row, in file order.
struct LotMoveRow {
  static constexpr int CELL_COUNT = 12;
  std::array<std::string, CELL_COUNT> cells_;
};

class LotInfo {
 public:
  // Rows of "stat_lotevent.csv" and "trace_lotmove.csv" pending before an
  // append to the file.
  static constexpr int32_t EVENT_ROW_LIMIT = 5000;
  // Rows of "stat_lot.csv" pending before an append to the file: finished
  // lots leave no trace in memory beyond the next append.
  static constexpr int32_t LOT_STAT_ROW_LIMIT = 5000;

  // Every file goes into outputFolder (the model folder). All outputs start
  // off; nothing is written until the statistics manager switches them on.
  explicit LotInfo(const std::string& outputFolder);
  LotInfo(const LotInfo&) = delete;
  LotInfo& operator=(const LotInfo&) = delete;
  ~LotInfo();

  // ---- Registration and lookup

  // Creates the lot's record, or refreshes one registered before.
  void InsertLotInfo(int32_t lotId, int32_t lotTypeId, std::string_view lotName,
                     std::string_view fabName, std::string_view productName,
                     std::string_view productGroupName, std::string_view productGroup2Name,
                     std::string_view lotTypeName, int64_t fabStartTime, int64_t statStartTime,
                     int64_t dueDate, int32_t startWaferQty, bool releasedBeforeWindow,
                     int32_t maskLayer, double lotWeight);
  // Null when the lot is not registered. Nearly every record looks its lot
  // up: a read of the id table and the record's address follows.
  LotStatInfo* GetLotStatInfo(int32_t lotId) const { return lots_.Find(lotId); }
  // Asks the cache for the core of the lot's record, for a record of the
  // lot soon after; the rest is read by few records.
  void PrefetchLot(int32_t lotId) const {
    PrefetchLines(lots_.FindIndexed(lotId), LotStatInfo::CORE_LINES * PREFETCH_LINE);
  }
  // Then, once that has arrived, the step records it points at: the one it
  // works at and the first it is heading for, the lines their handling reads.
  // For a record that ends the lot's step (stepEnd), the whole current
  // record, and while the lot event rows are on the lot's name, which the
  // row prints. For the start of the unload (unloadStart) while the rows
  // are on, the whole current record as well: its handling reads the row's
  // name handles there.
  void PrefetchLotSteps(int32_t lotId, bool stepEnd = false, bool unloadStart = false) const {
    const LotStatInfo* lot = lots_.FindIndexed(lotId);
    if (lot == nullptr) return;
    if (stepEnd) {
      // The record goes back to the pool blank, every line of it written.
      PrefetchObject(lot->curstepinfo_);
      if (lot_event_file_.IsOutputOn()) PrefetchLine(&lot->lot_name_);
    } else if (unloadStart && lot_event_file_.IsOutputOn()) {
      PrefetchObject(lot->curstepinfo_);
    } else {
      PrefetchLines(lot->curstepinfo_, StepStatInfo::HANDLING_LINES * PREFETCH_LINE);
    }
    PrefetchLines(lot->pending_steps_.First(), StepStatInfo::HANDLING_LINES * PREFETCH_LINE);
  }
  size_t GetLotCount() const { return lots_.Size(); }
  // Calls f(lotId, record) for every lot, in ascending lot id.
  template <class F>
  void ForEachLot(F&& f) const {
    lots_.ForEach(std::forward<F>(f));
  }

  // ---- Steps: move, arrival, queue, load, process, unload

  // The key of a lot's pending and split-off step records: the step the lot
  // is sent to, the lowest level a record names (its alternative step, else
  // its sub-step, else its step). Each candidate of a move to one of
  // several alternatives has a record of its own under its own step, while
  // the levels above are shared by all of them. The operations below that
  // take a step key file and find the records under it; the overload of
  // SetNextEqptGroupInfo that takes names files its record under the
  // alternative-step id it is given.
  static int32_t StepKey(int32_t stepId, int32_t subStepId, int32_t altStepId) {
    if (altStepId != -1) return altStepId;
    return subStepId != -1 ? subStepId : stepId;
  }
  // The key of the step a statistics record names.
  template <class Record>
  static int32_t StepKeyOf(const Record& r) {
    return StepKey(r.step_id_, r.sub_step_id_, r.alt_step_id_);
  }

  void SetNextEqptGroupInfo(
      int32_t lotId, int32_t routeId, int32_t secondLotId, int32_t eqptGroupId, int32_t stepId,
      int32_t subStepId, int32_t altStepId, int32_t recipeId,
      const std::array<int32_t, 4>& statVarValueIds, int32_t workCenterId, int32_t maskLayer,
      std::string_view eqptGroupName, std::string_view routeName, std::string_view stepName,
      std::string_view subStepName, std::string_view altStepName, std::string_view recipeName,
      std::string_view statVar1Name, std::string_view statVar2Name, std::string_view statVar3Name,
      std::string_view productEgName, std::string_view workCenterName, std::string_view stageName,
      int32_t waferQty, int64_t moveOutTime, int32_t stepSeqNr);
  // As above, with the names as handles already: the statistics thread
  // hands over the registry's, so that nothing is looked up by its text.
  // The record is filed under stepKey.
  void SetNextEqptGroupInfo(int32_t lotId, int32_t secondLotId, int32_t eqptGroupId,
                            int32_t stepId, int32_t subStepId, int32_t stepKey,
                            int32_t recipeId, const std::array<int32_t, 4>& statVarValueIds,
                            int32_t workCenterId, int32_t maskLayer, const StepTargetNames& names,
                            int32_t waferQty, int64_t moveOutTime, int32_t stepSeqNr);
  // The names serve only the message of an unknown alternative: taken by
  // reference, they are not read otherwise.
  void SetArrivalInfo(int32_t lotId, int32_t secondLotId, int32_t stepKey,
                      const std::string& stepName, const std::string& subStepName,
                      const std::string& altStepName, int64_t arrivalTime);
  void SetAltStepArrivalInfo(int32_t lotId, int32_t secondLotId, int32_t eqptGroupId,
                             int32_t recipeId, int32_t stepKey,
                             const std::array<int32_t, 4>& statVarValueIds, int32_t workCenterId,
                             int32_t waferQty, int64_t time);
  void SetRejoinQueueInfo(int32_t lotId, int32_t stepKey, int64_t time);
  void SetStartLoadTime(int32_t lotId, int64_t time);
  void SetCompleteLoadTime(int32_t lotId, int64_t time);
  // earliestStartFlag 1 marks the lot's process start as an earliest start.
  // eqptId and reticleId: the registry ids the names were read under, which
  // let the name pool find them by id; -1 when the caller has none.
  void SetStartProcessInfo(int32_t lotId, std::string_view eqptName, std::string_view reticleName,
                           int64_t time, int32_t earliestStartFlag, int32_t eqptId = -1,
                           int32_t reticleId = -1);
  // As above, with the names as handles already.
  void SetStartProcessInfo(int32_t lotId, StatText eqptName, StatText reticleName, int64_t time,
                           int32_t earliestStartFlag);
  void SetCompleteIntervalTime(int32_t lotId, int64_t time);
  void SetCompleteProcessTime(int32_t lotId, int64_t time);
  void SetPartialCompleteInfo(int32_t lotId, int64_t time);
  void SetStartUnloadTime(int32_t lotId, int64_t time);
  // Closes the lot's current step: totals, a lot event row, record released.
  // The step name serves only the messages, and is not read otherwise.
  void SetCompleteUnLoadTime(int32_t lotId, const std::string& stepName, int64_t time,
                             int32_t maskLayer);

  // ---- Holds, splits, merges, rework, scrap, time windows

  void SetStartHoldInfo(int32_t lotId, int32_t secondLotId, int32_t stepKey, int64_t time);
  void SetEndHoldInfo(int32_t lotId, int32_t secondLotId, int32_t stepKey, int64_t time);
  void SetSkipStepInfo(int32_t lotId);
  void SetSplitLotInfo(int32_t lotId, int32_t secondLotId, int32_t stepKey, int32_t waferQty);
  // The wafers split off earlier run on as the lot (from the merge step,
  // where its other wafers wait for them): their split-off record is
  // dropped. That is the one under stepKey, else the one of waferQty wafers,
  // else the first; the lot's Id goes back down.
  void SetMergeLotInfo(int32_t lotId, int32_t stepKey, int32_t waferQty);
  // Registers newLotId, split for good from sourceLotId, named after the
  // source with "_" and a run-wide counter appended; its step record is
  // filed under stepKey.
  void SetPermanentSplitInfo(int32_t newLotId, int32_t sourceLotId, int32_t eqptGroupId,
                             int32_t stepId, int32_t subStepId, int32_t altStepId, int32_t recipeId,
                             std::string_view eqptGroupName, std::string_view routeName,
                             std::string_view stepName, std::string_view subStepName,
                             std::string_view altStepName, std::string_view recipeName,
                             std::string_view statVar1Name, std::string_view statVar2Name,
                             std::string_view statVar3Name, std::string_view productEgName,
                             std::string_view workCenterName, int32_t waferQty, int64_t time,
                             int32_t stepKey);
  void SetReworkInfo(int32_t lotId);
  void SetCompleteReworkStepInfo(int32_t lotId);
  void SetScrappedLotInfo(int32_t lotId, int32_t scrappedQty, int64_t time);
  // Time windows. The lot event rows show the earliest expiry among the
  // windows the lot has open, from the step after the one that opened the
  // first of them. A window opens at a move-out (windowId, lasting
  // windowSeconds from time; one already open keeps the earlier expiry)
  // and closes at a move-in. The step of that move-in still shows the
  // closed window; from the lot's next move on the rows show what is still
  // open, and nothing once every window has closed. Closing a window the
  // lot did not open changes nothing.
  void SetStartTimeWindowMvout(int32_t lotId, int32_t windowId, int32_t stepId,
                               int32_t subStepId, int64_t time, int64_t windowSeconds);
  void MarkTimeWindowMvout(int32_t lotId, int32_t windowId);

  // ---- Kanbans and leaving the fab

  void AddKanban(int32_t lotId, std::string_view kanbanName);
  void SetReleaseKanban(int32_t lotId, std::string_view kanbanName);
  // Forgets the lot and gives its step records back to the pool.
  void RemoveLot(int32_t lotId);

  // ---- Completion and the end of the run

  // The lot has left the fab (keep false) or finished one product of a
  // chain and goes on (keep true): its stat_lot row, and for a kept lot the
  // mark that the end of the run must not write it again. Nothing for an
  // unknown lot.
  void SetLotCompleteInfo(int32_t lotId, int64_t time, bool keep);
  // Clears a kept lot's record for its next product: its steps, samples,
  // counts and flags. Its identity, wafers, due date, last move-out and the
  // written mark stay. Nothing for an unknown lot.
  void ResetLotStatInfo(int32_t lotId);
  // The end of the run at endTime: every lot not yet written, in order of
  // fab start (then lot id), gets its open span closed, its lot event rows
  // and its stat_lot row; then "stat_lot.csv" and "stat_lotevent.csv" are
  // written out.
  void WriteUnfinishedLots(int64_t endTime);
  // Closes what the lot spent at the step it is at up to time (its travel,
  // hold, queue, load, process and unload so far) into its samples, then
  // writes its lot event rows. Nothing, not even rows, for a scrapped or
  // completed lot.
  void CloseUnfinishedLot(LotStatInfo& lot, int64_t time);
  // The lot's "stat_lotevent.csv" rows at the end of the run: its split-off
  // parts, then the steps it waits at or is worked at.
  void WriteUnfinishedLotEvents(const LotStatInfo& lot);
  // The end-of-run order: earlier fab start first, then lower lot id.
  static bool CompareFabStartTime(const LotStatInfo* a, const LotStatInfo* b);

  // ---- Step record pool

  // A record with default values, marked in use.
  StepStatInfo* AcquireStepStatInfo();
  // Back to defaults; onto the free list only when it was in use, so a
  // record given back twice is pooled once.
  void ReleaseStepStatInfo(StepStatInfo* record);
  // Every record the pool has made, and those in use now.
  size_t GetStepRecordCount() const { return records_.size(); }
  size_t GetStepRecordsInUse() const { return records_.size() - free_records_.size(); }

  // ---- Files

  // Output switch of "stat_lot.csv"; (re)writes its header.
  void SetLotStatOutput(bool on);
  bool IsLotStatOutputOn() const { return lot_stat_file_.IsOutputOn(); }
  // Starts "stat_lot.csv" afresh with its header while the output is on.
  void WriteLotStatHeader();
  void AddLotStatRow(const LotStatRow& row);
  void FlushLotStat();
  // The lot's row. A lot still in the fab counts up to time (or its scrap),
  // a completed one up to its last move-out (to time when it never moved
  // out); a completed lot with the output on first pushes its lot KPI.
  void WriteLotStatRow(const LotStatInfo& lot, int64_t time);
  // Sees every lot KPI just before it is pushed.
  void SetLotKpiObserver(std::function<void(const LotKpi&)> observer) {
    lot_kpi_observer_ = std::move(observer);
  }

  // Output switch of "stat_lotevent.csv" and whether partial completions
  // write rows; (re)writes its header.
  void SetLotEventOutput(bool on, bool partialCompleteRows);
  // Output switch of "stat_wip.csv"; (re)writes its header.
  void SetWipOutput(bool on);
  bool IsLotEventOutputOn() const { return lot_event_file_.IsOutputOn(); }
  bool IsWipOutputOn() const { return wip_file_.IsOutputOn(); }
  bool IsPartialCompleteRowsOn() const { return partial_complete_rows_; }

  // The lot event row of the lot at one of its steps.
  void ProcessLotEventRecord(const LotStatInfo& lot, const StepStatInfo& step);
  void AddLotEventRow(const LotEventRow& row);
  void WriteLotEventHeader();
  void FlushLotEvents();

  // Rows of every lot in the fab at the end of a report period, then written out.
  void WriteWipSnapshot(int64_t endTime, int32_t periodNumber);
  void WriteWipHeader();
  void FlushWip();

  void AddLotMoveRow(const LotMoveRow& row);
  void WriteLotMoveHeader();
  void FlushLotMoves();

  // "Lot Stat: <number of lots>".
  void PrintLotCount() const;

 private:
  LotStatInfo* FindLot(int32_t lotId, int32_t secondLotId) const;
  // As FindLot; a lot not found prints the missing text followed by lotId.
  LotStatInfo* FindLotOrSay(int32_t lotId, int32_t secondLotId, const char* missing) const;
  StatText Name(std::string_view text) { return names_.Intern(text); }
  // A name read from the statistics registry under (kind, id).
  StatText NameAt(int32_t kind, int32_t id, std::string_view text) {
    return names_.InternAt(kind, id, text);
  }
  // The registry ids of the names a step record is sent to, -1 where the
  // caller has none.
  struct StepTargetIds {
    int32_t route = -1;
    int32_t step = -1;
    int32_t sub_step = -1;
    int32_t alt_step = -1;
    int32_t work_center = -1;
    std::array<int32_t, 4> stat_var_values = {-1, -1, -1, -1};
  };
  // The pool's handles of the names of where a lot is sent; the stage is
  // left to the caller.
  StepTargetNames TargetNames(std::string_view eqptGroupName, std::string_view routeName,
                              std::string_view stepName, std::string_view subStepName,
                              std::string_view altStepName, std::string_view recipeName,
                              std::string_view statVar1Name, std::string_view statVar2Name,
                              std::string_view statVar3Name, std::string_view productEgName,
                              std::string_view workCenterName, int32_t eqptGroupId,
                              int32_t recipeId, const StepTargetIds& ids);
  // A record from the pool holding where the lot is sent (the stage aside).
  StepStatInfo* AcquireStepTarget(const StepTargetNames& names, int32_t eqptGroupId,
                                  int32_t recipeId, int32_t waferQty);
  // Gives back the records a lot references and empties its step maps.
  void ReleaseLotSteps(LotStatInfo& lot);
  // The lot's kanbans in the order taken, joined by "|".
  static std::string KanbanCell(const LotStatInfo& lot);
  // The time-window expiry a lot event row shows, 0 for an empty cell.
  static int64_t ShownExpiry(const LotStatInfo& lot);
  // The lot's rows show its open time windows from now on: the earliest
  // expiry among them, or none (and no start step) when none is open.
  void ShowOpenWindows(LotStatInfo& lot);
  // The cells of an end-of-run lot event row that come from the lot.
  void FillLotCells(const LotStatInfo& lot, int32_t id);
  // The cells of an end-of-run lot event row that come from the step:
  // where it was sent, its wafers, times and hold. allTargets copies the
  // group, recipe, variable and work-centre names as they are ("NULL"
  // included); otherwise those print empty while unset.
  void FillStepCells(const StepStatInfo& step, bool allTargets);

  int32_t split_counter_ = 0;  // names of permanent splits; never reset

  // The expiries of the time windows each lot has open, by window id; only
  // lots that opened a window have an entry, kept until the lot goes, so
  // that its windows come and go without allocating. Read at window starts
  // and closes and at the move after a close, never for a row.
  using OpenWindows = SmallIdMap<int64_t, 2>;
  std::unordered_map<int32_t, OpenWindows> open_windows_;

  // Records are never freed before the collector: lots point at them.
  std::deque<StepStatInfo> records_;
  std::vector<StepStatInfo*> free_records_;  // reused last-in first-out

  StatTextPool names_;
  LotStatInfoTable lots_;

  StatOutputFile lot_stat_file_;
  StatOutputFile lot_event_file_;
  StatOutputFile wip_file_;
  StatOutputFile lot_move_file_;
  bool partial_complete_rows_ = false;
  // Rows are built here, so that their cells keep their capacity from row to row.
  LotStatRow lot_stat_row_;
  LotEventRow event_row_;
  // The day of the lot event rows' step times, from row to row.
  DayTimeText event_days_;
  std::function<void(const LotKpi&)> lot_kpi_observer_;
};
